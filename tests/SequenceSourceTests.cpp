#include <gtest/gtest.h>

#include "ModSourceRig.h"
#include "modulation/Sequence.h"

#include <cmath>
#include <random>

using sourcerig::Rig;

namespace
{
// Synced at rate 1 a step lasts a sixteenth of a beat: 1378.125 samples at 120 bpm, 44100 Hz.
constexpr double stepSamples = 22050.0 / 16.0;

const char* const valueIds[] = { "Seq Value One 1", "Seq Value Two 1", "Seq Value Three 1", "Seq Value Four 1", "Seq Value Five 1" };
const float stepValues[] = { 0.1f, 0.3f, 1.0f, 0.5f, 0.2f };

Sequence& makeSequence (Rig& rig, float steps, float probability, int infoIndex = 6)
{
    auto& seq = rig.add<Sequence> ("Sequencer", 1, infoIndex);
    rig.set ("Seq Rate 1", 1.0f);
    rig.set ("Seq Sync 1", 1.0f);
    rig.set ("Seq Steps 1", steps);
    rig.set ("Seq Probability 1", probability);

    for (int i = 0; i < 5; ++i)
        rig.set (valueIds[i], stepValues[i]);

    return seq;
}

// Runs `count` steps and gives the output in the middle of each, with the step then shown.
struct Played
{
    std::vector<float> values;
    std::vector<int> shown;
};

Played play (Rig& rig, Sequence& seq, int count)
{
    Played played;
    std::vector<float> out;
    auto next = (juce::int64) std::ceil ((double) rig.clock.position / stepSamples - 0.5);

    for (int k = 0; k < count; ++k, ++next)
    {
        const auto middle = (juce::int64) std::ceil (((double) next + 0.5) * stepSamples);

        while (rig.clock.position <= middle)
            rig.runBlock (seq, (int) std::min<juce::int64> (64, middle + 1 - rig.clock.position), out);

        played.values.push_back (out.back());
        played.shown.push_back (rig.matrix.getDisplay().getInfoExtra (6) / 10000);
    }

    return played;
}

// The values of those steps as the parameters hold them (-1: nothing played yet).
std::vector<float> valuesOf (const Rig& rig, const std::vector<int>& indices)
{
    std::vector<float> v;

    for (int i : indices)
        v.push_back (i < 0 ? 0.0f : rig.get (valueIds[i]));

    return v;
}
} // namespace

TEST (SequenceSource, StepsSetHowManyValuesArePlayed)
{
    struct Case
    {
        float steps;
        std::vector<int> order;
    };

    const Case cases[] = {
        { 0.0f, { 0, 0, 0, 0, 0, 0, 0 } },
        { 1.0f, { 0, 1, 0, 1, 0, 1, 0 } },
        { 2.0f, { 0, 1, 2, 0, 1, 2, 0 } },
        { 4.0f, { 0, 1, 2, 3, 4, 0, 1 } }
    };

    for (const auto& c : cases)
    {
        Rig rig;
        auto& seq = makeSequence (rig, c.steps, 1.0f);
        const auto played = play (rig, seq, (int) c.order.size());

        EXPECT_EQ (played.values, valuesOf (rig, c.order)) << "steps " << c.steps;
        EXPECT_EQ (rig.matrix.getDisplay().getInfoValue (6), (int) (played.values.back() * 10000.0f));
    }
}

TEST (SequenceSource, ProbabilityDecidesWhichStepsTakeTheirValue)
{
    for (float p : { 0.25f, 0.5f, 0.75f })
    {
        const std::uint32_t seed = 31;
        Rig rig (seed);
        auto& seq = makeSequence (rig, 4.0f, p);
        const auto played = play (rig, seq, 40);

        // One draw per step, taken or not; the step index moves on either way.
        std::mt19937 engine (seed);
        std::uniform_real_distribution<float> uniform (0.0f, 1.0f);
        const float probability = rig.get ("Seq Probability 1");
        float value = 0.0f;
        int shown = 0, taken = 0;

        for (int k = 0; k < 40; ++k)
        {
            if (probability > uniform (engine))
            {
                value = rig.get (valueIds[k % 5]);
                shown = k % 5;
                ++taken;
            }

            EXPECT_EQ (played.values[(size_t) k], value) << "step " << k << " probability " << p;
            EXPECT_EQ (played.shown[(size_t) k], shown) << "step " << k << " probability " << p;
        }

        EXPECT_GT (taken, 0);
        EXPECT_LT (taken, 40);
    }
}

TEST (SequenceSource, ZeroProbabilityHoldsTheValueWhileTheStepsRunOn)
{
    Rig rig;
    auto& seq = makeSequence (rig, 2.0f, 0.0f);
    auto played = play (rig, seq, 3);
    EXPECT_EQ (played.values, valuesOf (rig, { -1, -1, -1 })) << "nothing plays before a step is taken";

    // Steps 0, 1, 2 went by unheard; 0 and 1 play, then four more pass silently (2, 0, 1, 2).
    rig.set ("Seq Probability 1", 1.0f);
    played = play (rig, seq, 2);
    EXPECT_EQ (played.values, valuesOf (rig, { 0, 1 }));

    rig.set ("Seq Probability 1", 0.0f);
    played = play (rig, seq, 4);
    EXPECT_EQ (played.values, valuesOf (rig, { 1, 1, 1, 1 }));
    EXPECT_EQ (played.shown, std::vector<int> ({ 1, 1, 1, 1 }));

    rig.set ("Seq Probability 1", 1.0f);
    played = play (rig, seq, 1);
    EXPECT_EQ (played.values, valuesOf (rig, { 0 }));
    EXPECT_EQ (played.shown.front(), 0);
}

TEST (SequenceSource, LoweringTheStepsBelowTheCurrentStepReturnsToTheFirst)
{
    Rig rig;
    auto& seq = makeSequence (rig, 4.0f, 1.0f);
    auto played = play (rig, seq, 4);
    EXPECT_EQ (played.values, valuesOf (rig, { 0, 1, 2, 3 }));

    // Step 4 was already chosen when the steps dropped; the step after it is the first again.
    rig.set ("Seq Steps 1", 1.0f);
    played = play (rig, seq, 5);
    EXPECT_EQ (played.values, valuesOf (rig, { 4, 0, 1, 0, 1 }));
}

TEST (SequenceSource, FreeStepLengthFollowsTheRate)
{
    struct Case
    {
        float rate;
        double samples;
    };

    const Case cases[] = { { 1.0f, 22050.0 / 16.0 }, { 0.9f, 22050.0 / 8.0 }, { 0.7f, 22050.0 / 2.0 } };

    for (const auto& c : cases)
    {
        Rig rig;
        auto& seq = makeSequence (rig, 4.0f, 1.0f);
        rig.set ("Seq Sync 1", 0.0f);
        rig.set ("Seq Rate 1", c.rate);

        const auto out = rig.run (seq, (int) (c.samples * 6.5), 128);
        // The first step comes with the first wrap of the phase, one sample in.
        const auto steps = sourcerig::changes (out);
        ASSERT_EQ (steps.size(), 7u) << "rate " << c.rate;
        EXPECT_EQ (steps.front(), 1);

        for (size_t i = 1; i < steps.size(); ++i)
            EXPECT_NEAR (steps[i] - steps[i - 1], c.samples, 1.0 + c.samples * 0.002) << "rate " << c.rate;
    }
}

TEST (SequenceSource, SyncedStepsLandOnTheGridWhateverTheBlockSize)
{
    // A sixteenth of 1600 samples: with blocks that divide it, steps begin exactly on block
    // starts, where the grid's phase and the running phase meet.
    for (int blockSize : { 64, 100, 1600, 37 })
    {
        Rig rig;
        rig.clock.samplesPerBeat = 25600.0f;
        rig.clock.beatsPerSample = 1.0f / 25600.0f;
        auto& seq = makeSequence (rig, 4.0f, 1.0f);

        const auto out = rig.run (seq, 1600 * 20, blockSize);
        const auto steps = sourcerig::changes (out);

        EXPECT_EQ (out.front(), rig.get (valueIds[0])) << "block size " << blockSize;
        ASSERT_EQ (steps.size(), 19u) << "block size " << blockSize;

        for (size_t k = 0; k < steps.size(); ++k)
            EXPECT_NEAR (steps[k], 1600 * (int) (k + 1), 1) << "step " << k + 1 << " block size " << blockSize;
    }
}
