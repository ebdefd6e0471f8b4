/*
 * Holds the project's own filter, delay line and ramps against reference implementations, mostly
 * by exact equality. The filter, the delay line and LinearRamp are compared with their JUCE
 * counterparts, and RampPair with two LinearRamps, so its test leans on the one before it. Both
 * sides get the same calls in the same order, and one extra or missing step on either side would
 * put all later samples apart. The random sequences start from fixed seeds, so a failing round can
 * be run again.
 */
#include <gtest/gtest.h>

#include "EffectsTestRig.h"
#include "engine/LinearRamp.h"
#include "engine/RampPair.h"
#include "engine/RingDelay.h"
#include "engine/TptFilter.h"

TEST (EffectsInlineTwins, TptFilterMatchesJucesStateVariableFilterExactly)
{
    using Type = juce::dsp::StateVariableTPTFilterType;

    for (const auto type : { Type::lowpass, Type::bandpass, Type::highpass })
    {
        for (const auto rate : { 22050.0, 44100.0, 96000.0 })
        {
            // All three lie below half of the lowest rate, 11025 Hz, as JUCE's filter requires.
            for (const auto cutoff : { 5.0f, 6500.0f, 10000.0f })
            {
                SCOPED_TRACE (juce::String ((int) type) + ", " + juce::String (cutoff) + " Hz at " + juce::String (rate));
                TptFilter filter;
                juce::dsp::StateVariableTPTFilter<float> reference;

                filter.prepare (stereoSpec (rate));
                reference.prepare (stereoSpec (rate));
                filter.setType (type);
                reference.setType (type);
                filter.setCutoffFrequency (cutoff);
                reference.setCutoffFrequency (cutoff);
                filter.setResonance (1.0f / std::sqrt (2.0f));
                reference.setResonance (1.0f / std::sqrt (2.0f));

                const auto left = seededNoise (3000, 73, 1.0f);
                const auto right = seededNoise (3000, 79, 1.0f);

                for (size_t i = 0; i < left.size(); ++i)
                {
                    // The two channels run on different noise in turn, so a state mixed up between
                    // them would break the equality.
                    ASSERT_EQ (filter.processSample (0, left[i]), reference.processSample (0, left[i]));
                    ASSERT_EQ (filter.processSample (1, right[i]), reference.processSample (1, right[i]));
                }
            }
        }
    }
}

TEST (EffectsInlineTwins, RingDelayMatchesJucesLinearDelayLineExactly)
{
    // Seeded delays over the whole range, fractional and whole, including 0 and the maximum and
    // values beyond it, read on both channels with separate delays as the delay unit reads them.
    for (const auto maximum : { 0, 3, 37, 1000 })
    {
        SCOPED_TRACE (maximum);
        RingDelay line;
        line.prepare (maximum);

        juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> reference;
        reference.setMaximumDelayInSamples (maximum);
        reference.prepare (stereoSpec (44100.0));
        ASSERT_EQ (line.getMaximumDelayInSamples(), reference.getMaximumDelayInSamples());

        // Taken from the reference and not from the loop's value, because JUCE keeps a smallest
        // buffer size: a requested maximum of 0 still yields a longer line.
        const auto top = (float) reference.getMaximumDelayInSamples();
        std::mt19937 engine (83);
        std::uniform_real_distribution<float> delays (0.0f, top);
        std::uniform_real_distribution<float> samples (-1.0f, 1.0f);

        // Even the longest line is written through about twenty times, so reads and writes cross
        // the end of the buffer often.
        for (int i = 0; i < 20000; ++i)
        {
            float d[2];

            for (auto& v : d)
            {
                // Out of seven rounds one reads with no delay, one at the full length, one at a
                // whole number of samples and four in between. The whole numbers matter because
                // interpolation there must give back a single stored sample.
                switch (i % 7)
                {
                    case 0: v = 0.0f; break;
                    case 1: v = top; break;
                    case 2: v = std::floor (delays (engine)); break;
                    default: v = delays (engine); break;
                }
            }

            line.setDelays (d[0], d[1]);
            // Both sides read before they write, so the sample of this round is first heard in the
            // next. Swapping the two on one side would shift it by a sample.
            const auto read = line.readPair();

            for (int ch = 0; ch < 2; ++ch)
            {
                // JUCE's line holds one delay for all channels, so it is set anew before each
                // channel's read, while the tested line takes both at once.
                reference.setDelay (d[ch]);
                ASSERT_EQ (ch == 0 ? read.left() : read.right(), reference.popSample (ch)) << "sample " << i;
            }

            float written[2];

            for (int ch = 0; ch < 2; ++ch)
            {
                written[ch] = samples (engine);
                reference.pushSample (ch, written[ch]);
            }

            line.pushPair ({ written[0], written[1] });
        }
    }
}

TEST (EffectsInlineTwins, LinearRampMatchesJucesSmoothedValueAndAdvancesByItsSteps)
{
    // Targets that move before, at and after the end of a ramp, ramp lengths changed on the way,
    // and steps taken one at a time or many at once, alone or with other ramps.
    std::mt19937 engine (8);
    std::uniform_real_distribution<float> target (-2.0f, 2.0f);
    std::uniform_int_distribution<int> pick (0, 9), steps (0, 300);

    juce::SmoothedValue<float> reference, partner;
    // The third ramp is given no target and is not compared. It is there as a resting partner
    // between the two moving ones in advanceTogether.
    LinearRamp ramp, other, another;

    for (auto* r : { &ramp, &other, &another })
        r->reset (100);

    reference.reset (100);
    partner.reset (100);

    for (int round = 0; round < 3000; ++round)
    {
        const auto choice = pick (engine);

        // Out of ten draws four move the first ramp's target, one moves the second's, one changes
        // the length and four take steps.
        if (choice < 4)
        {
            const auto t = target (engine);
            reference.setTargetValue (t);
            ramp.setTargetValue (t);
        }
        else if (choice == 4)
        {
            const auto t = target (engine);
            partner.setTargetValue (t);
            other.setTargetValue (t);
        }
        else if (choice == 5)
        {
            // Resetting a JUCE ramp also jumps to its target and ends any movement. A length of 0
            // is among the draws, and then later targets are reached at once.
            const auto length = steps (engine);
            reference.reset (length);
            ramp.reset (length);
        }
        else
        {
            // Each ramp's steps, alone or together; the reference takes them one by one.
            const auto n = steps (engine);

            // The count may be 0 or run far past the end of a ramp, where further steps must leave
            // the value on its target.
            for (int i = 0; i < n; ++i)
            {
                reference.getNextValue();
                partner.getNextValue();
            }

            if (choice == 6)
            {
                for (int i = 0; i < n; ++i)
                {
                    ramp.getNextValue();
                    other.getNextValue();
                }
            }
            else if (choice == 7)
            {
                // The reference adds its step n times, rounding each time, so one addition of n x
                // step could differ in the last bits and fail the exact comparison.
                ramp.advance (n);
                other.advance (n);
            }
            else
            {
                LinearRamp::advanceTogether (n, ramp, another, other);
            }
        }

        ASSERT_EQ (ramp.getCurrentValue(), reference.getCurrentValue()) << "round " << round;
        ASSERT_EQ (ramp.getTargetValue(), reference.getTargetValue()) << "round " << round;
        ASSERT_EQ (ramp.isSmoothing(), reference.isSmoothing()) << "round " << round;
        ASSERT_EQ (other.getCurrentValue(), partner.getCurrentValue()) << "round " << round;
        // These two lines also take a step on each side, so the pairs stay level and every round
        // moves on by at least one sample.
        ASSERT_EQ (ramp.getNextValue(), reference.getNextValue()) << "round " << round;
        ASSERT_EQ (other.getNextValue(), partner.getNextValue()) << "round " << round;
    }
}

TEST (EffectsInlineTwins, RampPairStepsEachLaneAsALinearRamp)
{
    // Lanes given targets together and apart (so that one rests or ends its ramp while the other
    // moves), the same target again, ramp lengths changed on the way, and steps taken one at a
    // time or many at once.
    std::mt19937 engine (21);
    std::uniform_real_distribution<float> target (0.0f, 5000.0f);
    std::uniform_int_distribution<int> pick (0, 9), steps (0, 60);

    RampPair pair;
    LinearRamp lanes[2];
    pair.reset (40);

    for (auto& lane : lanes)
        lane.reset (40);

    for (int round = 0; round < 20000; ++round)
    {
        const auto choice = pick (engine);

        if (choice < 4)
        {
            const auto left = target (engine);
            // Draw 0 hands the right lane its present target again, so only the left one sets off.
            // Draw 1 sends both to the same value, and draws 2 and 3 send them to separate ones.
            const auto right = choice == 0 ? lanes[1].getTargetValue() : choice == 1 ? left
                                                                                     : target (engine);
            pair.setTargetValues (left, right);
            lanes[0].setTargetValue (left);
            lanes[1].setTargetValue (right);
        }
        else if (choice == 4)
        {
            // Lengths run from 0 to 49, so some ramps have no steps at all.
            const auto length = steps (engine) % 50;
            pair.reset (length);

            for (auto& lane : lanes)
                lane.reset (length);
        }
        else if (choice < 7)
        {
            // Up to 60 steps against ramps of at most 49: one call can carry a lane past its end
            // while the other is still moving or already at rest.
            const auto n = steps (engine);
            pair.advance (n);

            for (auto& lane : lanes)
                lane.advance (n);
        }
        else
        {
            // Counts down to and including 0, so between 1 and 8 single steps are taken.
            for (int i = steps (engine) % 8; i >= 0; --i)
            {
                const auto next = pair.getNextValues();
                ASSERT_EQ (next.left(), lanes[0].getNextValue()) << "round " << round;
                ASSERT_EQ (next.right(), lanes[1].getNextValue()) << "round " << round;
            }
        }

        // The pair counts as moving as long as either lane does.
        ASSERT_EQ (pair.isSmoothing(), lanes[0].isSmoothing() || lanes[1].isSmoothing()) << "round " << round;

        for (int lane = 0; lane < 2; ++lane)
        {
            // Checked after every kind of operation, so a lane that drifts is reported in the
            // round where it happens.
            ASSERT_EQ (pair.getCurrentValue (lane), lanes[lane].getCurrentValue()) << "round " << round;
            ASSERT_EQ (pair.getTargetValue (lane), lanes[lane].getTargetValue()) << "round " << round;
        }
    }
}
