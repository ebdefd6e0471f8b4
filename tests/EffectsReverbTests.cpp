/*
 * Checks the reverb's filter lengths, gains and clearing on signals whose right answer can be
 * worked out by hand, and its ramps against a plain reference. Parameters are set before the
 * reverb is prepared, and the gain tests then feed silence until the ramps stand still, since a
 * gain measured earlier would still be on its way. The ramp test needs no reverb: it applies the
 * same random actions to the lanes and to single ramps, and compares bits after each one.
 */
#include <gtest/gtest.h>

#include "EffectsTestRig.h"
#include "engine/LinearRamp.h"
#include "engine/Verb.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <random>

namespace
{
/** Lets the 10 ms ramps reach their targets on silence, which leaves every buffer at 0. */
void settle (Verb& verb, int samples)
{
    // A ramp takes 441 samples at 44100 Hz and 480 at 48000 Hz, so callers must ask for at least
    // that many.
    for (int i = 0; i < samples; ++i)
    {
        float left = 0.0f, right = 0.0f;
        verb.processSample (left, right);
    }
}
} // namespace

TEST (EffectsReverb, FilterLengthsFollowTheSampleRate)
{
    // The other rates scale the 44100 Hz lengths and drop the fraction: 1116 x 48000 / 44100 =
    // 1214.7 gives 1214. The last row repeats the first, so the lengths must also grow back after
    // the short ones of 22050 Hz.
    const struct
    {
        double rate;
        std::array<int, 8> combsLeft, combsRight;
        std::array<int, 4> allPassesLeft, allPassesRight;
    } cases[] = {
        { 44100.0, { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 }, { 1139, 1211, 1300, 1379, 1445, 1514, 1580, 1640 }, { 556, 441, 341, 225 }, { 579, 464, 364, 248 } },
        { 48000.0, { 1214, 1293, 1389, 1475, 1547, 1622, 1694, 1760 }, { 1239, 1318, 1414, 1500, 1572, 1647, 1719, 1785 }, { 605, 480, 371, 244 }, { 630, 505, 396, 269 } },
        { 96000.0, { 2429, 2586, 2779, 2951, 3095, 3245, 3389, 3520 }, { 2479, 2636, 2829, 3001, 3145, 3295, 3439, 3570 }, { 1210, 960, 742, 489 }, { 1260, 1010, 792, 539 } },
        { 22050.0, { 558, 594, 638, 678, 711, 745, 778, 808 }, { 569, 605, 650, 689, 722, 757, 790, 820 }, { 278, 220, 170, 112 }, { 289, 232, 182, 124 } },
        { 44100.0, { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 }, { 1139, 1211, 1300, 1379, 1445, 1514, 1580, 1640 }, { 556, 441, 341, 225 }, { 579, 464, 364, 248 } }
    };

    MatrixHost rig;
    Verb verb (rig.matrix);

    // One object through every rate in turn: lengths follow each new preparation.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        verb.prepare (stereoSpec (c.rate));

        for (int i = 0; i < Verb::numCombs; ++i)
        {
            EXPECT_EQ (verb.getCombLength (0, i), c.combsLeft[(size_t) i]) << "comb " << i;
            EXPECT_EQ (verb.getCombLength (1, i), c.combsRight[(size_t) i]) << "comb " << i;
        }

        for (int i = 0; i < Verb::numAllPasses; ++i)
        {
            EXPECT_EQ (verb.getAllPassLength (0, i), c.allPassesLeft[(size_t) i]) << "all-pass " << i;
            EXPECT_EQ (verb.getAllPassLength (1, i), c.allPassesRight[(size_t) i]) << "all-pass " << i;
        }
    }
}

TEST (EffectsReverb, FirstEchoOfEachChannelComesFromItsShortestComb)
{
    // An impulse of 1 on both channels puts (1 + 1) x 0.015 into every comb; the first comb
    // returns it alone, the all-passes pass it on at once, and the width decides the cross-feed.
    const struct
    {
        double rate;
        float space;
        // A channel's own combs get 3 x (1 + width) / 2 and the other channel's get 3 x (1 -
        // width) / 2, so width 0.25 gives 1.875 and 1.125. Below width 1 the right side first
        // hears the left's shorter comb, at 1116 and not 1139.
        int leftOnset, rightOnset;
        float leftGain, rightGain;
    } cases[] = {
        { 44100.0, 1.0f, 1116, 1139, 3.0f, 3.0f }, // width 1: no cross-feed
        { 48000.0, 1.0f, 1214, 1239, 3.0f, 3.0f },
        { 44100.0, 0.0f, 1116, 1116, 1.5f, 1.5f }, // width 0: the same tail on both sides
        { 48000.0, 0.0f, 1214, 1214, 1.5f, 1.5f },
        { 44100.0, 0.5f, 1116, 1116, 1.875f, 1.125f } // width 0.25
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("space ") + juce::String (c.space) + " at " + juce::String (c.rate));
        MatrixHost rig;
        rig.set (REVERB_SPACE, c.space);
        // Full mix takes the dry gain to 0; otherwise the impulse itself would be the first
        // non-zero sample.
        rig.set (REVERB_MIX, 1.0f);
        Verb verb (rig.matrix);
        verb.prepare (stereoSpec (c.rate));
        settle (verb, 1000);

        std::vector<float> left, right;

        for (int i = 0; i < 2000; ++i)
        {
            float l = i == 0 ? 1.0f : 0.0f, r = l;
            verb.processSample (l, r);
            left.push_back (l);
            right.push_back (r);
        }

        ASSERT_EQ (firstNonZero (left), c.leftOnset);
        ASSERT_EQ (firstNonZero (right), c.rightOnset);
        EXPECT_NEAR (left[(size_t) c.leftOnset], 0.03f * c.leftGain, 1.0e-6f);
        EXPECT_NEAR (right[(size_t) c.rightOnset], 0.03f * c.rightGain, 1.0e-6f);
    }
}

TEST (EffectsReverb, DryGainIsTwiceOneMinusMix)
{
    const struct
    {
        float mix, dry;
    } cases[] = { { 0.0f, 2.0f }, { 0.25f, 1.5f }, { 0.5f, 1.0f }, { 1.0f, 0.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mix);
        MatrixHost rig;
        rig.set (REVERB_MIX, c.mix);
        Verb verb (rig.matrix);
        verb.prepare (stereoSpec (44100.0));
        settle (verb, 500);

        // Before the shortest comb returns anything the wet outputs are exactly 0.
        const auto noise = seededNoise (1100, 53, 1.0f);

        for (auto in : noise)
        {
            float left = in, right = 0.25f * in;
            verb.processSample (left, right);
            // The dry gains in the table are exact as floats, so equality can be asked for. With
            // gain 0 a negative input gives -0, which still compares equal.
            ASSERT_EQ (left, in * c.dry);
            ASSERT_EQ (right, 0.25f * in * c.dry);
        }
    }
}

TEST (EffectsReverb, PreparationClearsTheTail)
{
    MatrixHost rig;
    rig.set (REVERB_SPACE, 1.0f);
    rig.set (REVERB_MIX, 1.0f);
    Verb verb (rig.matrix);
    verb.prepare (stereoSpec (44100.0));

    for (auto in : seededNoise (5000, 59, 1.0f))
    {
        float left = in, right = in;
        verb.processSample (left, right);
    }

    verb.prepare (stereoSpec (44100.0));

    // Long enough to read the longest comb, 1640 samples, three times over, so a remnant anywhere
    // in it would come out.
    for (int i = 0; i < 5000; ++i)
    {
        float left = 0.0f, right = 0.0f;
        verb.processSample (left, right);
        ASSERT_EQ (left, 0.0f) << "sample " << i;
        ASSERT_EQ (right, 0.0f) << "sample " << i;
    }
}

TEST (EffectsReverb, LevelRampsGiveLinearRampsValuesBitForBit)
{
    // The reverb's ramps step in phases and lanes of their own; against five LinearRamps they must
    // give the same floats under any mix of new targets (-0, NaN and repeats among them), steps and
    // long advances, for ramp lengths of none, one step and more.
    const auto bitsOf = [] (float v) {
        // Comparing floats would not do: -0 equals 0, and NaN differs from itself.
        std::uint32_t bits;
        std::memcpy (&bits, &v, sizeof bits);
        return bits;
    };

    const float targets[] = { 0.0f, -0.0f, 1.0f, 0.25f, 0.7f, 2.0f, 1.0e-30f, std::numeric_limits<float>::quiet_NaN() };

    for (const int steps : { 0, 1, 7, 480 })
    {
        SCOPED_TRACE (steps);
        VerbRamps ramps;
        std::array<LinearRamp, VerbRamps::count> reference;
        ramps.reset (steps);

        for (auto& r : reference)
            r.reset (steps);

        std::mt19937 random (61u + (unsigned) steps);
        std::array<float, VerbRamps::count> values {};

        for (int action = 0; action < 20000; ++action)
        {
            // 0 to 5 set a new target and then step as well, 6 to 89 only step, and 90 to 99
            // advance.
            const auto pick = random() % 100;

            if (pick < 6)
            {
                const auto r = (int) (random() % VerbRamps::count);
                const auto target = random() % 3 == 0 ? targets[random() % std::size (targets)] : (float) (random() % 1000) / 997.0f;
                ramps.setTargetValue (r, target);
                reference[(size_t) r].setTargetValue (target);
            }

            if (pick < 90)
            {
                // The lanes are stepped only while something moves, whereas the references are
                // asked every time. The lanes must therefore hold their final values by
                // themselves.
                if (ramps.isMoving())
                    ramps.step();

                for (size_t r = 0; r < reference.size(); ++r)
                    values[r] = reference[r].getNextValue();
            }
            else
            {
                // 0 to 699 steps, so an advance may do nothing, stop inside a ramp or run past the
                // end of the longest, 480.
                const auto n = (int) (random() % 700);
                ramps.advance (n);

                for (size_t r = 0; r < reference.size(); ++r)
                {
                    reference[r].advance (n);
                    values[r] = reference[r].getCurrentValue();
                }
            }

            ASSERT_EQ (bitsOf (ramps.keep.low().left()), bitsOf (values[VerbRamps::damping])) << "action " << action;
            ASSERT_EQ (bitsOf (ramps.keep.high().right()), bitsOf (values[VerbRamps::damping])) << "action " << action;
            // The complement must round exactly as 1 minus the ramp's value does; a ramp of its
            // own could drift from that in the last bit.
            ASSERT_EQ (bitsOf (ramps.pass.high().left()), bitsOf (1.0f - values[VerbRamps::damping])) << "action " << action;
            ASSERT_EQ (bitsOf (ramps.feedbackLanes.high().right()), bitsOf (values[VerbRamps::feedback])) << "action " << action;
            ASSERT_EQ (bitsOf (ramps.dryLanes.right()), bitsOf (values[VerbRamps::dry])) << "action " << action;
            ASSERT_EQ (bitsOf (ramps.wet1Lanes.left()), bitsOf (values[VerbRamps::wet1])) << "action " << action;
            ASSERT_EQ (bitsOf (ramps.wet2Lanes.right()), bitsOf (values[VerbRamps::wet2])) << "action " << action;
            // An early false would stop the stepping above and freeze a ramp short of its target,
            // so the flag must fall with the last of the five.
            ASSERT_EQ (ramps.isMoving(), std::any_of (reference.begin(), reference.end(), [] (auto& r) { return r.isSmoothing(); }));
        }
    }
}
