// The delay's filters run the two channels side by side in FloatPair lanes, and the ping-pong
// delay steps one channel alone: both paths of a filter must leave the same state and give the
// same bits, for every filter type and morph, on signals that probe the blend's sign tests and
// NaN handling. The rendered effects as a whole are pinned by the engine's identity hashes.

#include <gtest/gtest.h>

#include "EffectsTestRig.h"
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

} // namespace

TEST (EffectsLaneTwins, FilterPairStepsMatchTheOneChannelSteps)
{
    using Type = juce::dsp::StateVariableTPTFilterType;

    // Zeros into the cleared state (responses that are exactly 0 on one side or both), finite
    // noise, then the values that probe the blend's sign tests and NaN handling.
    auto left = seededNoise (4000, 101, 2.0f);
    auto right = seededNoise (4000, 103, 2.0f);
    left.insert (left.begin(), { 0.0f, -0.0f, 0.0f, 0.0f });
    right.insert (right.begin(), { 0.0f, 0.0f, 0.5f, -0.0f });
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
