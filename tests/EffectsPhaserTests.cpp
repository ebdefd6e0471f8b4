/*
 * Drives one phaser at a time through short signals and checks its output, its rate and the cutoff
 * its stages report. Parameters are set on a MatrixHost, the phaser is built on that host's matrix
 * and prepared, and a block is opened with beginBlock before its samples and closed with endBlock
 * before the next one opens. A shared helper runs whole blocks and hands each output pair to a
 * callback, which can read the stage frequency in force for that sample. Two tests step the
 * samples themselves, to feed unequal channels or to run a reference filter chain alongside.
 */
#include <gtest/gtest.h>

#include "EffectsTestRig.h"
#include "ExpectAssertion.h"
#include "engine/Phaser.h"

#include <array>
#include <limits>

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

/** Runs whole blocks of input through the phaser as the engine does: block start, samples, block
    end. visit (index, left, right) sees every output sample. */
template <typename Visit>
void run (Phaser& phaser, float bpm, const std::vector<int>& blockLengths, const std::vector<float>& input, Visit&& visit)
{
    // Counts across all blocks, so a callback can check a grid that spans block borders.
    size_t index = 0;

    for (auto length : blockLengths)
    {
        phaser.beginBlock (bpm, length);

        for (int i = 0; i < length; ++i, ++index)
        {
            // A short input repeats: with 1000 samples, index 1000 reads sample 0 again. The input
            // must not be empty, as the remainder would divide by zero.
            float left = input[index % input.size()], right = left;
            phaser.processSample (left, right);
            visit (index, left, right);
        }

        phaser.endBlock (length);
    }
}

std::vector<int> blocksOf (int length, int count)
{
    // Parentheses pick the constructor that fills count entries; braces would build a vector of
    // just these two numbers.
    return std::vector<int> ((size_t) count, length);
}
} // namespace

TEST (EffectsPhaser, StageFrequenciesStayWithinTheirRange)
{
    // 44100 Hz gives 0.49 x rate = 21609, so the top is 20000, while 22050 Hz gives 10804.5 and
    // 8000 Hz gives 3920, both below the centre of 15000. The flags say whether the sweep must
    // touch that end exactly or stay clear of it.
    const struct
    {
        double rate;
        float centre, amount;
        bool reachesTop, reachesBottom;
    } cases[] = {
        { 44100.0, 15000.0f, 0.5f, true, false }, // the sweep rises past min(0.49 x rate, 20000)
        { 22050.0, 15000.0f, 0.5f, true, false }, // where 0.49 x rate is below the centre
        { 8000.0, 15000.0f, 0.5f, true, false },
        { 48000.0, 20.0f, 0.5f, false, true }, // and falls past 20 Hz
        { 96000.0, 2000.0f, 1.0f, false, false },
        { 44100.0, 1000.0f, 0.0f, false, false }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, centre " + juce::String (c.centre) + ", amount " + juce::String (c.amount));
        MatrixHost rig;
        rig.set (PHASER_CENTER, c.centre);
        rig.set (PHASER_AMOUNT, c.amount);
        rig.set (PHASER_MIX, 1.0f);
        Phaser phaser (rig.matrix);
        phaser.prepare (stereoSpec (c.rate, 256));

        const auto top = (float) std::min (0.49 * c.rate, 20000.0);
        EXPECT_EQ (phaser.getMaxFrequency(), top);

        float lowest = inf, highest = 0.0f;
        const auto input = seededNoise (1000, 11);

        // Two seconds: a whole cycle of the 2 Hz sweep that amount 0.5 picks at 120 bpm.
        run (phaser, 120.0f, blocksOf (256, (int) (2.0 * c.rate / 256)), input, [&] (size_t, float left, float right) {
            const auto f = phaser.getStageFrequency();
            // A fatal assertion inside a lambda returns from that call alone, so the run goes on
            // after a failure. NaN fails both comparisons and is caught too.
            ASSERT_TRUE (f >= 20.0f && f <= top) << f;
            ASSERT_TRUE (std::isfinite (left) && std::isfinite (right));
            lowest = std::min (lowest, f);
            highest = std::max (highest, f);
        });

        EXPECT_EQ (highest == top, c.reachesTop) << highest;
        EXPECT_EQ (lowest == 20.0f, c.reachesBottom) << lowest;
    }
}

TEST (EffectsPhaser, NonFiniteOrRunawayInputsNeverReachTheStages)
{
    // A tempo or centre that is not a number, infinite or absurd, arriving after a normal block.
    const struct
    {
        float bpm;
        float centreNormalised;
    } cases[] = { { notANumber, 0.5f }, { inf, 0.5f }, { -120.0f, 0.5f }, { 0.0f, 0.5f }, { 1.0e30f, 0.5f }, { 120.0f, notANumber }, { notANumber, notANumber } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.bpm) + " bpm, centre " + juce::String (c.centreNormalised));
        MatrixHost rig;
        rig.set (PHASER_AMOUNT, 0.0f); // the fastest rate
        rig.set (PHASER_MIX, 1.0f);
        Phaser phaser (rig.matrix);
        phaser.prepare (stereoSpec (44100.0, 128));
        const auto input = seededNoise (1000, 5);

        // 512 ordinary samples first, so that the bad value meets filters that already hold a
        // signal.
        run (phaser, 120.0f, blocksOf (128, 4), input, [] (size_t, float, float) {});

        // Wrapped in a lambda so that it can be passed on together with the condition, which is
        // true only for the two rows with a NaN centre.
        const auto arrive = [&] {
            rig.setNormalised (PHASER_CENTER, c.centreNormalised);

            run (phaser, c.bpm, blocksOf (128, 40), input, [&] (size_t, float left, float right) {
                const auto f = phaser.getStageFrequency();
                ASSERT_TRUE (f >= 20.0f && f <= phaser.getMaxFrequency()) << f;
                ASSERT_TRUE (std::isfinite (left) && std::isfinite (right));
            });
        };

        // A host value that is not a number breaks JUCE's contract for parameters, which its
        // debug build asserts on; a release build passes it on, and the phaser must hold.
        expectAssertionIf (std::isnan (c.centreNormalised), arrive);

        // The upper limit is 5512.5 Hz. A rate of NaN fails these comparisons as well.
        EXPECT_TRUE (phaser.getRate() >= 0.0f && phaser.getRate() <= 44100.0f / 8.0f) << phaser.getRate();
    }
}

TEST (EffectsPhaser, AmountPicksRateAndDepth)
{
    // Amount 0 is the fastest rate with no depth, so the stages sit at the centre.
    const struct
    {
        // The rates are multiples of the beat, bpm / 60. At 120 bpm that is 2 Hz, so amount 0
        // gives 16 x 2 = 32 and amount 1 gives 2 / 32 = 0.0625; at 90 bpm amount 0.6 gives half of
        // 1.5, which is 0.75.
        float amount, bpm, rate;
        bool holdsCentre;
    } cases[] = { { 0.0f, 120.0f, 32.0f, true }, { 1.0f, 120.0f, 0.0625f, false }, { 0.6f, 90.0f, 0.75f, false }, { 0.0f, 60.0f, 16.0f, true } };

    for (const auto& c : cases)
    {
        for (const auto centre : { 200.0f, 1000.0f, 5000.0f })
        {
            SCOPED_TRACE (juce::String ("amount ") + juce::String (c.amount) + ", centre " + juce::String (centre));
            MatrixHost rig;
            rig.set (PHASER_AMOUNT, c.amount);
            rig.set (PHASER_CENTER, centre);
            Phaser phaser (rig.matrix);
            phaser.prepare (stereoSpec (48000.0, 480));

            float furthest = 0.0f;
            // 100 blocks of 480 samples make one second. The slowest sweep covers a sixteenth of
            // its cycle in that time, which must still take the stages more than 5 % off the
            // centre.
            run (phaser, c.bpm, blocksOf (480, 100), seededNoise (64, 1), [&] (size_t, float, float) {
                furthest = std::max (furthest, std::abs (phaser.getStageFrequency() / centre - 1.0f));
            });

            EXPECT_NEAR (phaser.getRate(), c.rate, c.rate * 1.0e-6f);

            if (c.holdsCentre)
                EXPECT_LT (furthest, 1.0e-4f);
            else
                EXPECT_GT (furthest, 0.05f);
        }
    }
}

TEST (EffectsPhaser, MixZeroReturnsTheInputWhileTheStagesRun)
{
    MatrixHost rig;
    rig.set (PHASER_AMOUNT, 0.3f);
    rig.set (PHASER_FEEDBACK, 0.9f);
    rig.set (PHASER_MIX, 0.0f);
    Phaser phaser (rig.matrix);
    phaser.prepare (stereoSpec (44100.0, 64));
    const auto noise = seededNoise (64 * 50, 17, 1.0f);

    size_t index = 0;

    for (int block = 0; block < 50; ++block)
    {
        phaser.beginBlock (120.0f, 64);

        for (int i = 0; i < 64; ++i, ++index)
        {
            // The right channel carries half the left, so a swap or a blend of the two would show.
            float left = noise[index], right = 0.5f * noise[index];
            phaser.processSample (left, right);
            ASSERT_EQ (left, noise[index]);
            ASSERT_EQ (right, 0.5f * noise[index]);
        }

        phaser.endBlock (64);
    }
}

TEST (EffectsPhaser, WetPathIsSixAllPassStagesWithFeedback)
{
    for (const auto feedback : { 0.0f, 0.5f, 0.95f })
    {
        SCOPED_TRACE (feedback);
        MatrixHost rig;
        rig.set (PHASER_AMOUNT, 0.0f); // no depth: one fixed cutoff
        rig.set (PHASER_CENTER, 700.0f);
        rig.set (PHASER_FEEDBACK, feedback);
        rig.set (PHASER_MIX, 1.0f);
        Phaser phaser (rig.matrix);
        phaser.prepare (stereoSpec (44100.0, 100));
        phaser.beginBlock (120.0f, 100);

        std::array<juce::dsp::FirstOrderTPTFilter<float>, 6> reference;

        for (auto& stage : reference)
        {
            stage.prepare (stereoSpec (44100.0, 100));
            stage.setType (juce::dsp::FirstOrderTPTFilterType::allpass);
        }

        float last = 0.0f;
        float worst = 0.0f;

        for (auto in : seededNoise (100, 23, 1.0f))
        {
            float left = in, right = in;
            phaser.processSample (left, right);

            // The feedback is subtracted and arrives one sample late: last holds the sixth stage's
            // previous output times the feedback, and is 0 for the first sample.
            auto v = in - last;

            for (auto& stage : reference)
            {
                // Read after processSample, so the reference filters this sample with the cutoff
                // the phaser reports for it.
                stage.setCutoffFrequency (phaser.getStageFrequency());
                v = stage.processSample (0, v);
            }

            last = v * feedback;
            worst = std::max (worst, std::abs (left - v));
            ASSERT_EQ (left, right);
        }

        EXPECT_LT (worst, 1.0e-6f);
    }
}

TEST (EffectsPhaser, CutoffStepsStayOnTheFourSampleGridAcrossBlocks)
{
    MatrixHost rig;
    rig.set (PHASER_AMOUNT, 0.05f); // index 0: a fast sweep that moves every step
    Phaser phaser (rig.matrix);
    phaser.prepare (stereoSpec (44100.0, 16));

    std::vector<int> lengths;

    // 7 and 16 share no factor, so every length from 1 to 16 comes up before the order repeats: 1,
    // 8, 15, 6 and so on. The second block starts at sample 1, which puts its first grid point,
    // sample 4, at its fourth sample.
    for (int i = 0; i < 400; ++i)
        lengths.push_back (1 + (i * 7) % 16);

    float previous = phaser.getStageFrequency();
    int steps = 0;

    run (phaser, 120.0f, lengths, { 0.0f }, [&] (size_t index, float, float) {
        const auto f = phaser.getStageFrequency();

        if (f != previous)
        {
            EXPECT_EQ (index % 4, 0u) << "cutoff moved at sample " << index;
            ++steps;
        }

        previous = f;
    });

    int total = 0;

    for (auto l : lengths)
        total += l;

    // The lengths add up to 25 x 136 = 3400 samples with 850 grid points, and more than 840 of
    // them must have moved the cutoff.
    EXPECT_GT (steps, total / 4 - 10);
}

TEST (EffectsPhaser, BlockLongerThanPreparedHoldsTheLastCutoffForItsExcess)
{
    // Prepared for 64 samples the sweep holds 64 / 4 + 2 = 18 values; a 256-sample block moves
    // the stages at its first 18 grid points and holds them from there on.
    MatrixHost rig;
    rig.set (PHASER_AMOUNT, 0.05f);
    rig.set (PHASER_MIX, 1.0f);
    Phaser phaser (rig.matrix);
    phaser.prepare (stereoSpec (44100.0, 64));

    const auto input = seededNoise (256, 13);
    float previous = phaser.getStageFrequency();
    // Stays at -1 if the cutoff never moves, which makes the last check fail.
    int lastStep = -1;

    run (phaser, 120.0f, blocksOf (256, 8), input, [&] (size_t index, float left, float right) {
        const auto f = phaser.getStageFrequency();
        ASSERT_TRUE (f >= 20.0f && f <= phaser.getMaxFrequency());
        ASSERT_TRUE (std::isfinite (left) && std::isfinite (right));

        if (f != previous)
        {
            const auto inBlock = (int) (index % 256);
            EXPECT_EQ (inBlock % 4, 0);
            EXPECT_LT (inBlock, 18 * 4) << "sample " << index;
            lastStep = std::max (lastStep, inBlock);
        }

        previous = f;
    });

    // The first of the 18 values belongs to sample 0 and the last to sample 17 x 4 = 68. An
    // earlier last step would mean that part of the sweep went unused.
    EXPECT_EQ (lastStep, 17 * 4);
}
