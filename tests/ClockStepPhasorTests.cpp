/*
 * Checks the arithmetic that turns a transport position or a rate into a step's phase, increment
 * and boundaries. Most tests are tables of cases built on one tempo, 120 bpm at 44.1 kHz, where a
 * beat is 22050 samples. The early ones compare with hand-worked values. The later ones set the
 * quick routines against a slow reference: subtracting the truncated value, walking the steps from
 * zero, or advancing the phase one sample at a time.
 */
#include <gtest/gtest.h>

#include "modulation/StepPhasor.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
// Fills the tempo fields so that they agree with each other; the remaining fields keep their
// defaults. The tempo must not be zero, because it divides.
TempoClock clockAt (juce::int64 position, float bpm = 120.0f, float sampleRate = 44100.0f)
{
    TempoClock clock;
    clock.position = position;
    clock.bpm = bpm;
    clock.sampleRate = sampleRate;
    clock.samplesPerBeat = (60.0f / bpm) * sampleRate;
    clock.beatsPerSample = 1.0f / clock.samplesPerBeat;
    return clock;
}
}

TEST (ClockStepPhasor, FreePeriodSpansSixtyFourBeatsToASixteenthOfABeat)
{
    struct Case
    {
        float rate;
        float beats;
    };
    // The points fit 64 × 2^(-10 × rate): rate 0.5 gives 64 / 32 = 2 beats and rate 1 gives 64 /
    // 1024 = 0.0625.
    const Case cases[] = { { 0.0f, 64.0f }, { 0.5f, 2.0f }, { 1.0f, 0.0625f } };

    for (const auto& c : cases)
    {
        // The tolerance scales with the period, so 64 beats and a sixteenth of a beat are held to
        // the same relative precision.
        EXPECT_NEAR (StepPhasor::freePeriodInBeats (c.rate), c.beats, c.beats * 1.0e-5f) << c.rate;
        const auto clock = clockAt (12345);
        EXPECT_NEAR (StepPhasor::freeIncrement (c.rate, clock), 1.0f / (c.beats * 22050.0f), 1.0e-5f / (c.beats * 22050.0f)) << c.rate;
    }
}

TEST (ClockStepPhasor, PlainSyncedPhaseIsThePositionWithinTheStep)
{
    struct Case
    {
        float stepBeats;
        juce::int64 position;
        float phase;
    };
    // A quarter-beat step lasts 5512.5 samples, so position 5512 is still in the first step, while
    // 5513 is already half a sample into the second.
    const Case cases[] = {
        { 1.0f, 0, 0.0f },
        { 1.0f, 11025, 0.5f },
        { 1.0f, 22049, 22049.0f / 22050.0f },
        { 1.0f, 22050, 0.0f },
        { 1.0f, 22050 * 7 + 5512, 5512.0f / 22050.0f },
        { 0.25f, 5512, 5512.0f / 5512.5f },
        { 0.25f, 5513, 0.5f / 5512.5f },
        { 4.0f, 88200 + 44100, 0.5f }
    };

    for (const auto& c : cases)
    {
        const auto result = StepPhasor::plainSynced (c.stepBeats, clockAt (c.position));
        EXPECT_NEAR (result.phase, c.phase, 1.0e-6f) << c.stepBeats << " at " << c.position;
        EXPECT_FLOAT_EQ (result.increment, 1.0f / (c.stepBeats * 22050.0f));
    }
}

TEST (ClockStepPhasor, PlainSyncedPhaseStaysExactHoursIntoTheTransport)
{
    // Past 2^24 samples a float no longer holds every position; the unswung sources must still
    // find their step on the same sample as the clock does, however long the session runs.
    struct Case
    {
        float stepBeats;
        juce::int64 stepsIn;
        juce::int64 offset;
    };
    // 20000 steps of 11025 samples is position 220500000, where neighbouring floats are 16 apart.
    // An offset of 1 would vanish if the position went through a float.
    const Case cases[] = {
        { 0.5f, 20000, 0 }, // about 1 h 23 min at 1/8: exactly on a step start
        { 0.5f, 20000, 1 },
        { 0.5f, 20000, 11024 }, // the last sample of the step
        { 2.0f, 3000, 3 },
        { 1.0f, 9000, 7 }
    };

    for (const auto& c : cases)
    {
        // The cast loses nothing because these step lengths are whole: 11025, 44100 and 22050
        // samples. A quarter-beat case would be cut to 5512 and leave the grid.
        const auto length = (juce::int64) (c.stepBeats * 22050.0f);
        const auto result = StepPhasor::plainSynced (c.stepBeats, clockAt (c.stepsIn * length + c.offset));
        EXPECT_FLOAT_EQ (result.phase, (float) c.offset / (float) length) << c.stepBeats << " +" << c.offset;
    }
}

TEST (ClockStepPhasor, PhaseAdvanceWrapsAndKeepsTheSign)
{
    EXPECT_FLOAT_EQ (StepPhasor::advance (0.25f, 0.5f), 0.75f);
    EXPECT_FLOAT_EQ (StepPhasor::advance (0.75f, 0.5f), 0.25f);
    // A sum of exactly 1 must wrap to 0, so a phase never rests on 1.
    EXPECT_FLOAT_EQ (StepPhasor::advance (0.5f, 0.5f), 0.0f);
    // The whole part is cut towards zero, so the sign survives; rounding down would give 0.75
    // here.
    EXPECT_FLOAT_EQ (StepPhasor::fractionalPart (-0.25f), -0.25f);
}

TEST (ClockStepPhasor, FractionalPartGivesTheBitsOfXMinusItsWholePart)
{
    // Around the ends of the short ranges that skip trunc, where an off-by-one or a lost sign of
    // zero would show; compared bit for bit.
    const float cases[] = { 0.0f, -0.0f, std::nextafter (0.0f, 1.0f), std::nextafter (1.0f, 0.0f), 1.0f,
                            std::nextafter (1.0f, 2.0f), std::nextafter (2.0f, 0.0f), 2.0f, 2.5f, 1.0e7f,
                            -std::nextafter (0.0f, 1.0f), -0.25f, -1.0f, -1.5f, std::nanf (""),
                            std::numeric_limits<float>::infinity() };

    for (const auto x : cases)
    {
        // For -0.0 this is -0.0 minus -0.0, which is +0.0, so handing the input back unchanged
        // would fail. Infinity gives NaN.
        const auto expected = x - std::trunc (x);
        const auto actual = StepPhasor::fractionalPart (x);
        std::uint32_t e, a;
        // Compared as integers because == treats both zeros as equal and never matches a NaN with
        // itself.
        std::memcpy (&e, &expected, sizeof e);
        std::memcpy (&a, &actual, sizeof a);
        EXPECT_EQ (a, e) << x;
    }
}

TEST (ClockStepPhasor, SwungStepsAlternateLongAndShort)
{
    // Swing 0.5 on one beat at 120 bpm and 44.1 kHz: 33075 then 11025 samples.
    StepPhasor::SwingWalk walk;
    walk.setStep (22050.0f, 0.5f);

    struct Case
    {
        juce::int64 position;
        juce::int64 number;
        juce::int64 start;
        juce::int64 end;
        float phase;
    };
    // A long and a short step together last 44100 samples, so 1000 pairs put the next short step
    // at number 2001. A position before zero counts as the start of step 0.
    const Case cases[] = {
        { 0, 0, 0, 33075, 0.0f },
        { 1, 0, 0, 33075, 1.0f / 33075.0f },
        { 33074, 0, 0, 33075, 33074.0f / 33075.0f },
        { 33075, 1, 33075, 44100, 0.0f },
        { 44099, 1, 33075, 44100, 11024.0f / 11025.0f },
        { 44100, 2, 44100, 77175, 0.0f },
        { 77175, 3, 77175, 88200, 0.0f },
        { 44100 * 1000 + 33075 + 5, 2001, 44100 * 1000 + 33075, 44100 * 1001, 5.0f / 11025.0f },
        { -300, 0, 0, 33075, 0.0f }
    };

    for (const auto& c : cases)
    {
        const auto step = walk.locate (c.position);
        EXPECT_EQ (step.number, c.number) << c.position;
        EXPECT_EQ (step.start, c.start) << c.position;
        EXPECT_EQ (step.end, c.end) << c.position;
        EXPECT_NEAR (step.phase, c.phase, 1.0e-6f) << c.position;
        EXPECT_FLOAT_EQ (step.increment, (c.number % 2) == 0 ? 1.0f / 33075.0f : 1.0f / 11025.0f) << c.position;
    }
}

TEST (ClockStepPhasor, SwungSyncedUsesTheTempoClock)
{
    auto clock = clockAt (33075 + 100);
    const auto step = StepPhasor::swungSynced (1.0f, clock, 0.5f);
    EXPECT_EQ (step.number, 1);
    EXPECT_NEAR (step.phase, 100.0f / 11025.0f, 1.0e-6f);

    // Without swing the increment keeps the half sample of the 5512.5-sample step.
    clock = clockAt (100);
    const auto unswung = StepPhasor::swungSynced (0.25f, clock, 0.0f);
    EXPECT_EQ (unswung.number, 0);
    EXPECT_FLOAT_EQ (unswung.increment, 1.0f / 5512.5f);
}

// Fractional step lengths must not be rounded per step: step n starts at ceil(n × s) without
// swing, and every pair of swung steps starts at ceil(2k × s), however far the transport ran.
TEST (ClockStepPhasor, SwungStartsFollowTheExactRunningTotal)
{
    struct Case
    {
        float stepSamples;
        float swing;
    };
    const Case cases[] = { { 5512.5f, 0.0f }, { 5512.5f, 0.3f }, { 7350.0f, 0.5f }, { 6784.615f, -0.2f }, { 1378.125f, 0.9f } };

    for (const auto& c : cases)
    {
        StepPhasor::SwingWalk walk;
        walk.setStep (c.stepSamples, c.swing);

        for (juce::int64 k : { 0LL, 1LL, 2LL, 1000LL, 123457LL, 1000000LL })
        {
            const auto start = walk.getStepStart (2 * k);
            // Swing cancels out over a pair, so one formula serves every case. With 1378.125
            // samples and k = 1 the exact start is 2756.25, the step begins at 2757 and the
            // lateness is 0.75.
            const double late = (double) start - 2.0 * (double) k * (double) c.stepSamples;
            EXPECT_GE (late, -1.0e-3) << c.stepSamples << " swing " << c.swing << " pair " << k;
            EXPECT_LT (late, 1.0 + 1.0e-3) << c.stepSamples << " swing " << c.swing << " pair " << k;
            EXPECT_EQ (walk.locate (start).number, 2 * k);
            // The sample before a pair belongs to the previous short or long step, except at k =
            // 0, where position -1 is held in step 0.
            EXPECT_EQ (walk.locate (start - 1).number, std::max<juce::int64> (0, 2 * k - 1));
        }
    }
}

TEST (ClockStepPhasor, LocatingMatchesWalkingEveryStepFromZero)
{
    struct Case
    {
        float stepSamples;
        float swing;
    };
    const Case cases[] = { { 5512.5f, 0.25f }, { 100.3f, -0.7f }, { 33.0f, 0.5f }, { 0.4f, 0.0f } };

    for (const auto& c : cases)
    {
        StepPhasor::SwingWalk walk;
        walk.setStep (c.stepSamples, c.swing);

        juce::int64 number = 0;
        juce::int64 end = walk.getStepStart (1);
        juce::int64 lastStart = 0;

        for (juce::int64 position = 0; position < 200000; position += 7)
        {
            // A stride of seven samples can pass several very short steps, so this has to loop.
            // Positions only rise, so the walk never needs to go back.
            while (position >= end)
            {
                ++number;
                EXPECT_GT (walk.getStepStart (number), lastStart) << "steps never shrink to nothing";
                lastStart = walk.getStepStart (number);
                end = walk.getStepStart (number + 1);
            }

            const auto step = walk.locate (position);
            ASSERT_EQ (step.number, number) << c.stepSamples << " at " << position;
            ASSERT_GE (step.phase, 0.0f);
            ASSERT_LT (step.phase, 1.0f);
        }
    }
}

TEST (ClockStepPhasor, RunToWrapLeavesWhatTheSamplesOneByOneLeave)
{
    // Phases in every power-of-two band (tiny ones, at a band's edge, just below 1), increments of
    // every size (some round to a tie in a band, where the step alternates, some below half a
    // spacing, where the phase stands still) and runs of every length.
    std::mt19937 engine (42);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    std::uniform_int_distribution<int> length (0, 5000), band (1, 40);

    std::vector<float> phases { 0.0f, 1.0e-20f, 0.25f, 0.5f, 0.49999997f, 0.99999994f, 0.75f };
    // Between 0.25 and 0.5 floats are 2^-25 apart, so the first two increments are one and a half
    // and half a spacing, both ties.
    std::vector<float> increments { 3.0f * std::ldexp (1.0f, -26), std::ldexp (1.0f, -26), 1.0e-9f, 1.0f / 48000.0f,
                                    1.0f / 441.0f, 0.2f, 0.49f, 0.5f, 0.7f };

    for (int i = 0; i < 300; ++i)
    {
        // The integer division halves the exponent range to 0..-20, so phases stay larger than
        // many of the increments, which go down to 2^-40.
        phases.push_back (std::ldexp (unit (engine), -band (engine) / 2));
        increments.push_back (std::ldexp (unit (engine), -band (engine)));
    }

    for (const auto start : phases)
    {
        for (const auto increment : increments)
        {
            const auto maxSamples = length (engine);
            // No phase can be -1, so a run of length zero shows whether the previous phase was
            // left alone.
            float phase = start, previous = -1.0f;
            const auto run = StepPhasor::runToWrap (phase, previous, increment, maxSamples);

            float expectedPhase = start, expectedPrevious = -1.0f;
            int expectedRun = 0;

            // An increment of 0.5 or more gives no run at all, even where the next sum would stay
            // below 1, as with 0.25 + 0.5.
            while (expectedRun < maxSamples && increment < 0.5f)
            {
                const auto next = expectedPhase + increment;

                if (! (next > 0.0f && next < 1.0f))
                    break;

                // From 0.75 with increment 0.2 one sample is taken, leaving phase 0.95 and
                // previous 0.75; the next sum, 1.15, ends the run before the wrap.
                expectedPrevious = expectedPhase;
                expectedPhase = StepPhasor::advance (expectedPhase, increment);
                ++expectedRun;
            }

            ASSERT_EQ (run, expectedRun) << start << " + " << increment;
            // Equality is exact because the run must reproduce the rounding of every single
            // addition, not just land close.
            ASSERT_EQ (phase, expectedPhase) << start << " + " << increment << " for " << run;
            ASSERT_EQ (previous, expectedPrevious) << start << " + " << increment << " for " << run;
        }
    }
}
