/*
 * Tests a stepped random walk against WalkModel, which makes the same draws from an equally seeded
 * generator, so that step values must match exactly. The rig renders the source in blocks,
 * stepValues picks one value per step out of the samples, and the model is stepped once for each
 * of them. Further tests cover the loop that full memory gives, the length and straightness of the
 * glide between steps, the graph queue, and step timing at different block sizes.
 */
#include <gtest/gtest.h>

#include "ModSourceRig.h"
#include "modulation/RandomSource.h"

#include <cmath>
#include <random>

using sourcerig::Rig;

namespace
{
// The walk as the rules describe it, fed by its own copy of the seeded shared generator.
struct WalkModel
{
    explicit WalkModel (std::uint32_t seed) : engine (seed) {}

    // Gives the shape of the gamma draws. From spread 0.75 up the result is the spread itself;
    // below that, with a = 1 - spread, it is 92a(a - 0.25) + 1, so spread 0.5 gives 0.5 × 23 + 1 =
    // 12.5. Adding 1 and taking it off again affects float rounding, which matters because step
    // values are compared for exact equality.
    static float alphaFor (float spread)
    {
        const float a = 1.0f - spread;
        const float b = a > 0.25f ? (((a - 0.25f) * 69.0f) / 0.75f + 1.0f) - 1.0f : -1.0f;
        return a * b + 1.0f;
    }

    float step (float spread, float memory, float length)
    {
        // Built anew for each step: a distribution may keep a spare value between calls, which
        // would alter the draws of the next step.
        std::gamma_distribution<float> gamma (alphaFor (spread), 1.0f);
        const float g1 = gamma (engine);
        const float g2 = gamma (engine);
        // The ratio of the two draws is spread symmetrically about 0.5, so the move lies between
        // -1 and 1 and centres on 0. A large shape keeps moves small; shape 1 makes them uniform.
        float x = g1 / (g2 + g1) * 2.0f - 1.0f + walk;

        if (x > 1.0f || x < 0.0f)
            ++reflections;

        // The walk is within 0 to 1 and a move is at most 1 either way, so one fold is enough: 1.3
        // becomes 0.7 and -0.2 becomes 0.2.
        x = x > 1.0f ? 2.0f - x : (x < 0.0f ? -x : x);

        // The first 32 steps are stored without a memory draw; from then on a step takes one.
        // Memory 0 then keeps the new value, since no draw is below 0.
        if (stored < 32)
        {
            remembered[position] = x;
            ++stored;
        }
        else if (uniform (engine) >= memory)
        {
            remembered[position] = x;
        }
        else
        {
            // The gamma draws are already spent, so a replay uses the same random numbers as a new
            // value would. The walk goes on from the replayed value.
            x = remembered[position];
            ++replays;
        }

        // The slot wraps at the length, at most 32. With length 5 the first 32 steps go round
        // slots 0 to 4, which end up holding the latest five values.
        position = position + 1 < std::min ((size_t) length, (size_t) 32) ? position + 1 : 0;
        walk = x;
        return x;
    }

    std::mt19937 engine;
    std::uniform_real_distribution<float> uniform { 0.0f, 1.0f };
    float walk = 0.0f;
    std::array<float, 32> remembered {};
    size_t position = 0;
    int stored = 0;
    // The two counters let a test demand that these branches were really taken.
    int reflections = 0;
    int replays = 0;
};

// The value of each step: the first output and every output that differs from the one before.
std::vector<float> stepValues (const std::vector<float>& out)
{
    // Needs at least one sample. Two equal steps in a row would be counted as one.
    std::vector<float> values { out.front() };

    for (int i : sourcerig::changes (out))
        values.push_back (out[(size_t) i]);

    return values;
}

// 1378.125 samples, not a whole number, so the distance between steps varies by a sample.
constexpr double sixteenthSamples = 22050.0 / 16.0;
} // namespace

TEST (RandomSource, SpreadSetsTheShapeOfTheStepDistribution)
{
    struct Case
    {
        float spread, alpha;
    };

    // Spread 0.75 is the edge: a is exactly 0.25 and still takes the lower branch.
    const Case cases[] = { { 0.0f, 70.0f }, { 0.5f, 12.5f }, { 0.75f, 0.75f }, { 0.9f, 0.9f }, { 1.0f, 1.0f } };

    for (const auto& c : cases)
        EXPECT_NEAR (WalkModel::alphaFor (c.spread), c.alpha, 1.0e-4f) << "spread " << c.spread;
}

TEST (RandomSource, WalkReflectsRemembersAndLoopsLikeTheSeededModel)
{
    struct Case
    {
        float spread, memory, length;
        std::uint32_t seed;
    };

    const Case cases[] = {
        { 1.0f, 0.0f, 24.0f, 7 },
        { 0.0f, 0.0f, 24.0f, 11 },
        { 0.5f, 0.5f, 5.0f, 13 },
        { 0.9f, 1.0f, 4.0f, 17 },
        { 0.8f, 0.3f, 32.0f, 19 }
    };

    for (const auto& c : cases)
    {
        Rig rig (c.seed);
        auto& random = rig.add<RandomSource> ("Random 1", 1);
        rig.set ("Random Rate 1", 1.0f);
        rig.set ("Random Sync 1", 1.0f);
        rig.set ("Random Spread 1", c.spread);
        rig.set ("Random Memory 1", c.memory);
        rig.set ("Random Length 1", c.length);

        const int steps = 80;
        // Stops 10 samples before the 81st step is due, so that rounding cannot let it in.
        const auto out = rig.run (random, (int) (sixteenthSamples * steps) - 10, 64);
        const auto values = stepValues (out);
        ASSERT_EQ (values.size(), (size_t) steps) << "spread " << c.spread;

        WalkModel model (c.seed);
        // Read back from the rig, so that the model works with the values the parameters really
        // hold.
        const float spread = rig.get ("Random Spread 1");
        const float memory = rig.get ("Random Memory 1");
        const float length = rig.get ("Random Length 1");

        for (int k = 0; k < steps; ++k)
        {
            const float expected = model.step (spread, memory, length);
            ASSERT_EQ (values[(size_t) k], expected) << "step " << k << " spread " << c.spread << " memory " << c.memory;
            ASSERT_TRUE (values[(size_t) k] >= 0.0f && values[(size_t) k] <= 1.0f);
        }

        if (c.spread == 1.0f)
        {
            EXPECT_GT (model.reflections, 10);
        }

        // Replays can begin at the 33rd step, which leaves 48 of the 80 steps for them.
        if (c.memory > 0.0f)
        {
            EXPECT_GT (model.replays, 10);
        }
    }
}

TEST (RandomSource, FullMemoryRepeatsTheLastLengthStepsForEver)
{
    for (float length : { 2.0f, 4.0f, 7.0f, 32.0f })
    {
        Rig rig (23);
        auto& random = rig.add<RandomSource> ("Random 1", 1);
        rig.set ("Random Rate 1", 1.0f);
        rig.set ("Random Sync 1", 1.0f);
        rig.set ("Random Spread 1", 1.0f);
        rig.set ("Random Memory 1", 1.0f);
        rig.set ("Random Length 1", length);

        const auto values = stepValues (rig.run (random, (int) (sixteenthSamples * 120) - 10, 64));
        ASSERT_EQ (values.size(), 120u);

        const auto period = (size_t) length;

        // At length 7, step 32 reads slot 4, which was last written at step 25, seven steps
        // earlier.
        for (size_t k = 32; k < values.size(); ++k)
            ASSERT_EQ (values[k], values[k - period]) << "step " << k << " length " << length;

        // The loop replays the last values stored, not one value over and over.
        EXPECT_NE (values[32], values[33]);
    }
}

TEST (RandomSource, SmoothGlidesOverALengthSetByRateSwingAndPosition)
{
    struct Case
    {
        float rate, swing;
        juce::int64 position;
        float smooth;
        // Samples on which the output moves. The first case has no swing: 0.4 × 0.73 × 0.5 × 22050
        // = 3219.3.
        int glideSamples;
    };

    // One step of the rate value lasts J = rate × 22050 samples; a swung pair of steps splits
    // into J (1 - swing) and J (1 + swing), and the glide lasts 0.4 × smooth of the step the
    // position falls in.
    const Case cases[] = {
        { 0.5f, 0.0f, 0, 0.73f, 3219 },
        { 0.7f, 0.0f, 0, 0.5f, 3086 },
        { 0.5f, 0.5f, 0, 1.0f, 6614 },
        { 0.5f, 0.5f, 10000, 1.0f, 2204 },
        { 0.5f, 0.5f, 25050, 1.0f, 6614 },
        { 0.5f, 0.5f, 22050 * 5 + 6000, 1.0f, 2204 },
        { 0.5f, -0.5f, 0, 1.0f, 2204 },
        { 0.5f, 0.0f, 0, 0.0f, 1 }
    };

    for (const auto& c : cases)
    {
        Rig rig (3);
        auto& random = rig.add<RandomSource> ("Random 1", 1);
        rig.set ("Random Rate 1", c.rate);
        rig.set ("Random Sync 1", 0.0f);
        rig.set ("Random Spread 1", 1.0f);
        // Gets the first step over before smoothing is turned on, so that the run below holds a
        // single step.
        rig.run (random, 100, 50);

        rig.clock.position = c.position;
        rig.clock.swing = c.swing;
        rig.set ("Random Smooth 1", c.smooth);

        // Samples per free-running step: rate 0.5 gives 10^0.30103 = 2 beats, or 44100 samples.
        // Running 1.3 periods leaves room for the whole glide but not for another step.
        const double period = 22050.0 * std::pow (10.0, c.rate * -3.0103002 + 1.80618);
        const auto out = rig.run (random, (int) (period * 1.3), 64);
        const auto moved = sourcerig::changes (out);

        ASSERT_EQ ((int) moved.size(), c.glideSamples) << "rate " << c.rate << " swing " << c.swing << " position " << c.position;

        const float slope = out[(size_t) moved.front()] - out[(size_t) moved.front() - 1];

        // A straight line, but for the last sample, which lands on the target and so absorbs
        // the rounding that the float ramp gathered on the way.
        for (size_t k = 0; k + 1 < moved.size(); ++k)
            ASSERT_NEAR (out[(size_t) moved[k]] - out[(size_t) moved[k] - 1], slope, 1.0e-5f) << "sample " << k;
    }
}

TEST (RandomSource, ChangingSmoothMidGlideJumpsToTheTarget)
{
    Rig rig (5);
    auto& random = rig.add<RandomSource> ("Random 1", 1);
    rig.set ("Random Rate 1", 0.5f);
    rig.set ("Random Spread 1", 1.0f);
    rig.run (random, 100, 50);
    rig.set ("Random Smooth 1", 1.0f);

    // The next step falls at sample 44101 and glides over 4410 samples from there.
    auto out = rig.run (random, 44100 - 100 + 1000, 100);
    const auto moved = sourcerig::changes (out);
    ASSERT_FALSE (moved.empty());
    const float from = out[(size_t) moved.front() - 1];
    const float last = out.back();
    ASSERT_NE (from, last);

    rig.set ("Random Smooth 1", 0.5f);
    // About 3400 samples of the glide were left, more than are run here, so an output that is flat
    // from the first sample shows that the rest was skipped.
    const auto after = rig.run (random, 2000, 100);
    const float target = after.back();

    EXPECT_EQ (after.front(), target);
    EXPECT_TRUE (sourcerig::changes (after).empty());
    EXPECT_GT (std::abs (target - last), 0.0f);
}

TEST (RandomSource, EveryFiftiethOutputReachesItsGraphQueue)
{
    Rig rig (9);
    auto& random = rig.add<RandomSource> ("Random 2", 2, 4);
    rig.set ("Random Rate 1", 0.0f);
    rig.set ("Random Rate 2", 1.0f);
    rig.set ("Random Sync 2", 1.0f);
    rig.set ("Random Spread 2", 1.0f);

    std::vector<float> out;
    rig.runBlock (random, 13781, out);

    // Ten steps of a sixteenth show that "Random Rate 2", not "Random Rate 1", drives it.
    EXPECT_EQ (stepValues (out).size(), 10u);

    auto* own = rig.matrix.getDisplay().getInfoQueue ("Random2");
    EXPECT_EQ (rig.matrix.getDisplay().getInfoQueue ("Random1")->getNumReady(), 0);
    ASSERT_EQ (own->getNumReady(), 13781 / 50);

    std::vector<int> shown ((size_t) own->getNumReady());
    own->read (shown.data(), (int) shown.size());

    // Entry k is taken from output number 50 × (k + 1), so entry 0 is sample 49, scaled by 10000
    // and cut to an integer.
    for (size_t k = 0; k < shown.size(); ++k)
        EXPECT_EQ (shown[k], (int) (out[50 * (k + 1) - 1] * 10000.0f)) << k;

    EXPECT_EQ (rig.matrix.getDisplay().getInfoValue (4), 0);
}

TEST (RandomSource, SyncedStepsLandOnTheGridWhateverTheBlockSize)
{
    // A sixteenth of 1600 samples: with blocks that divide it, steps begin exactly on block
    // starts, where the grid's phase replaces the running one.
    for (int blockSize : { 64, 100, 1600, 37 })
    {
        Rig rig (29);
        rig.clock.samplesPerBeat = 25600.0f;
        rig.clock.beatsPerSample = 1.0f / 25600.0f;
        auto& random = rig.add<RandomSource> ("Random 1", 1);
        rig.set ("Random Rate 1", 1.0f);
        rig.set ("Random Sync 1", 1.0f);
        rig.set ("Random Spread 1", 1.0f);

        const auto out = rig.run (random, 1600 * 20, blockSize);
        const auto steps = sourcerig::changes (out);
        // The step at sample 0 has nothing before it to differ from, so 20 steps give 19 changes.
        ASSERT_EQ (steps.size(), 19u) << "block size " << blockSize;

        // 1/25600 has no exact float, so the running phase may cross a step one sample off.
        for (size_t k = 0; k < steps.size(); ++k)
            EXPECT_NEAR (steps[k], 1600 * (int) (k + 1), 1) << "step " << k + 1 << " block size " << blockSize;
    }
}
