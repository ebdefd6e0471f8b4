// The delay and the reverb run their two channels side by side in FloatPair lanes, and the effects'
// refresh counters wrap by masking. Each must give the same bits as the code it replaced, on the
// paths the heavy patch never takes too: other filter types and morphs, the ping-pong delay,
// synced times, sample rates whose reverb filters shrink to a single slot, uneven channels and
// blocks longer than prepared.

#include <gtest/gtest.h>

#include "EffectsTestRig.h"
#include "LegacyEffects.h"
#include "engine/Delay.h"
#include "engine/Verb.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

/** The same value: equal bits, or NaN on both sides (a NaN's payload is not pinned). */
bool sameValue (float a, float b)
{
    if (std::isnan (a) && std::isnan (b))
        return true;

    std::uint32_t x, y;
    std::memcpy (&x, &a, sizeof x);
    std::memcpy (&y, &b, sizeof y);
    return x == y;
}

/** Seeded per-sample modulation of some targets, as routed slots give it: each sample a target
    keeps its value, jumps to one of its landmarks or drifts. */
struct Modulation
{
    struct Route
    {
        TargetParameterInfo* holder;
        std::vector<float> landmarks;
    };

    explicit Modulation (unsigned seed) : engine (seed) {}

    void add (MatrixHost& rig, const juce::ParameterID& id, std::vector<float> landmarks)
    {
        auto& holder = rig.target (id);
        holder.routeCount.store (1);
        holder.value.store (landmarks.front());
        routes.push_back ({ &holder, std::move (landmarks) });
    }

    void step()
    {
        for (auto& route : routes)
        {
            const auto draw = uniform (engine);
            auto v = route.holder->value.load();

            if (draw < 0.1f)
                v = route.landmarks[(size_t) (uniform (engine) * (float) route.landmarks.size()) % route.landmarks.size()];
            else if (draw < 0.4f)
                v = juce::jlimit (0.0f, 1.0f, v + 0.02f * (uniform (engine) - 0.5f));

            route.holder->value.store (v);
        }
    }

    std::mt19937 engine;
    std::uniform_real_distribution<float> uniform { 0.0f, 1.0f };
    std::vector<Route> routes;
};
} // namespace

TEST (EffectsLaneTwins, FilterPairStepsMatchTheOneChannelSteps)
{
    using Type = juce::dsp::StateVariableTPTFilterType;

    // Finite noise, then the values that probe the blend's sign tests and NaN handling.
    auto left = seededNoise (4000, 101, 2.0f);
    auto right = seededNoise (4000, 103, 2.0f);
    const float specials[] = { 0.0f, -0.0f, 1.0e-30f, -1.0e-30f, 1.0e30f, -1.0e30f, inf, -inf, notANumber };

    for (size_t i = 0; i < 200; ++i)
    {
        left.push_back (specials[i % std::size (specials)]);
        right.push_back (specials[(i * 7 + 3) % std::size (specials)]);
    }

    const float morphs[] = { 0.0f, 0.25f, 0.4999999f, 0.5f, 0.5000001f, 0.75f, 0.9999999f, 1.0f, -0.25f, 1.25f };

    for (const auto rate : { 22050.0, 44100.0, 96000.0 })
    {
        for (const auto cutoff : { 5.0f, 650.0f, 9000.0f })
        {
            SCOPED_TRACE (juce::String (cutoff) + " Hz at " + juce::String (rate));

            for (const auto type : { Type::lowpass, Type::bandpass, Type::highpass })
            {
                TptFilter pair, single;

                for (auto* f : { &pair, &single })
                {
                    f->prepare (stereoSpec (rate));
                    f->setType (type);
                    f->setCutoffFrequency (cutoff);
                }

                for (size_t i = 0; i < left.size(); ++i)
                {
                    // Every third sample steps one channel alone, as the ping-pong delay does, so
                    // the lanes' states must stay exactly where the single steps leave them.
                    if (i % 3 == 2)
                    {
                        ASSERT_TRUE (sameValue (pair.processSample (1, right[i]), single.processSample (1, right[i]))) << i;
                        continue;
                    }

                    const auto y = pair.processPair ({ left[i], right[i] });
                    ASSERT_TRUE (sameValue (y.left(), single.processSample (0, left[i]))) << "type " << (int) type << ", sample " << i;
                    ASSERT_TRUE (sameValue (y.right(), single.processSample (1, right[i]))) << "type " << (int) type << ", sample " << i;
                }
            }

            for (const auto morph : morphs)
            {
                MorphFilter pair, single;

                for (auto* f : { &pair, &single })
                {
                    f->prepare (stereoSpec (rate));
                    f->setCutoffFrequency (cutoff);
                }

                for (size_t i = 0; i < left.size(); ++i)
                {
                    const auto y = pair.processPair ({ left[i], right[i] }, morph);
                    ASSERT_TRUE (sameValue (y.left(), single.processSample (0, left[i], morph))) << "morph " << morph << ", sample " << i;
                    ASSERT_TRUE (sameValue (y.right(), single.processSample (1, right[i], morph))) << "morph " << morph << ", sample " << i;
                }
            }
        }
    }
}

TEST (EffectsLaneTwins, ReverbMatchesTheOneLaneReverb)
{
    // 150 Hz shrinks the shortest all-passes to size 0, which still hold one slot. Each case
    // prepares twice, the second time at another rate, to move the rings' cursors mid-run.
    const struct
    {
        double rate, secondRate;
        bool modulated;
    } cases[] = {
        { 44100.0, 44100.0, false }, { 48000.0, 96000.0, true }, { 22050.0, 48000.0, true },
        { 150.0, 44100.0, true },    { 96000.0, 150.0, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " then " + juce::String (c.secondRate));
        MatrixHost rig;
        rig.set (REVERB_SPACE, 0.8f);
        rig.set (REVERB_MIX, 0.6f);
        Modulation modulation (7);

        if (c.modulated)
        {
            modulation.add (rig, REVERB_SPACE, { 0.0f, 1.0f, 0.37f });
            modulation.add (rig, REVERB_MIX, { 1.0f, 0.0f, 0.5f });
        }

        Verb verb (rig.matrix);
        legacy::Verb reference (rig.matrix);
        const auto left = seededNoise (12000, 107);
        const auto right = seededNoise (12000, 109);

        for (const auto rate : { c.rate, c.secondRate })
        {
            verb.prepare (stereoSpec (rate));
            reference.prepare (stereoSpec (rate));

            for (size_t i = 0; i < left.size(); ++i)
            {
                modulation.step();
                float l = left[i], r = right[i], refL = left[i], refR = right[i];
                verb.processSample (l, r);
                reference.processSample (refL, refR);
                ASSERT_TRUE (sameValue (l, refL) && sameValue (r, refR)) << "sample " << i;
            }
        }
    }
}

TEST (EffectsLaneTwins, DelayMatchesTheOneLaneDelay)
{
    struct Case
    {
        const char* name;
        double rate;
        float sync, type, morph, feedback;
        bool modulated;
    };

    const Case cases[] = {
        { "two lines, low-pass", 44100.0, 0.0f, 0.0f, 0.0f, 0.6f, false },
        { "ping-pong, band-pass", 44100.0, 0.0f, 1.0f, 0.5f, 0.6f, false },
        { "ping-pong, high-pass, synced", 48000.0, 1.0f, 1.0f, 1.0f, 0.9f, false },
        { "two lines, blended, synced", 96000.0, 1.0f, 0.0f, 0.3f, 1.0f, false },
        { "everything moving", 44100.0, 0.0f, 0.0f, 0.7f, 0.8f, true },
        { "everything moving at 22050", 22050.0, 0.0f, 1.0f, 0.2f, 0.8f, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MatrixHost rig;
        rig.set (DELAY_SYNC, c.sync);
        rig.set (DELAY_TYPE, c.type);
        rig.set (DELAY_TIME_MS, 30.0f);
        rig.setNormalised (DELAY_TIME_MS, 0.1f);
        rig.set (DELAY_FILT_MORPH, c.morph);
        rig.set (DELAY_FEEDBACK, c.feedback);
        rig.set (DELAY_MIX, 0.7f);
        rig.set (DELAY_FILT_CUTOFF, 3000.0f);
        Modulation modulation (11);

        if (c.modulated)
        {
            modulation.add (rig, DELAY_TIME_MS, { 0.0f, 0.01f, 0.05f, 1.0f });
            modulation.add (rig, DELAY_FILT_MORPH, { 0.0f, 0.5f, 1.0f, 0.25f });
            modulation.add (rig, DELAY_FILT_CUTOFF, { 0.0f, 1.0f, 0.5f });
            modulation.add (rig, DELAY_FEEDBACK, { 1.0f, 0.0f, 0.9f });
            modulation.add (rig, DELAY_MIX, { 1.0f, 0.0f });
            modulation.add (rig, DELAY_TYPE, { 0.0f, 1.0f });
            modulation.add (rig, DELAY_SYNC, { 0.0f, 1.0f });
        }

        Delay delay (rig.matrix);
        legacy::Delay reference (rig.matrix);
        delay.prepare (stereoSpec (c.rate));
        reference.prepare (stereoSpec (c.rate));

        // Loud enough to drive the feedback's clipper; the right input differs and is ignored.
        const auto input = seededNoise (30000, 113, 3.0f);

        for (size_t i = 0; i < input.size(); ++i)
        {
            if (i % 64 == 0)
            {
                delay.beginBlock (97.0f);
                reference.beginBlock (97.0f);
            }

            modulation.step();
            float l = input[i], r = -input[i], refL = input[i], refR = -input[i];
            delay.processSample (l, r);
            reference.processSample (refL, refR);
            ASSERT_TRUE (sameValue (l, refL) && sameValue (r, refR)) << "sample " << i;
        }
    }
}
