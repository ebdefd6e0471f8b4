/*
 * Runs the modulation envelope alone in a test rig and compares its output, sample by sample, with
 * shapes worked out in the tests. Each test builds a rig, adds an envelope through makeEnvelope,
 * may change parameters afterwards, and then runs blocks into a vector. Synced tests measure
 * against steps of the rig's clock, free-running ones against a fixed period. Tests of chance seed
 * a second generator like the rig's and replay its draws, so they depend on the number and order
 * of draws.
 */
#include <gtest/gtest.h>

#include "ModSourceRig.h"
#include "modulation/ModEnvelope.h"

#include <cmath>
#include <random>

using sourcerig::Rig;

namespace
{
// The values fixed here give a plain baseline: curve 0.5 is exponent 1, so both ramps are
// straight, and probability 1 lets the cycles sound. A test that needs something else sets it
// after this call and before running. The number picks the parameter set by its suffix.
ModEnvelope& makeEnvelope (Rig& rig, bool synced, float attack, float decay, int number = 1, int infoIndex = -1)
{
    const juce::String n (number);
    auto& env = rig.add<ModEnvelope> ("Envelope " + n, number, infoIndex);
    rig.set ("Mod Envelope Rate " + n, 0.7f);
    rig.set ("Mod Envelope Sync " + n, synced ? 1.0f : 0.0f);
    rig.set ("Mod Envelope Attack " + n, attack);
    rig.set ("Mod Envelope Decay " + n, decay);
    rig.set ("Mod Envelope Curve " + n, 0.5f);
    rig.set ("Envelope Probability " + n, 1.0f);
    return env;
}

// A tempo at which half a beat is 12800 samples, so that swung steps of 0.5 (19200 and 6400
// samples) start on block boundaries and every block runs at its own step's increment.
void useRoundTempo (Rig& rig)
{
    // The two clock fields are reciprocals and have to be changed together.
    rig.clock.samplesPerBeat = 25600.0f;
    rig.clock.beatsPerSample = 1.0f / 25600.0f;
}

// Compares exactly, so searching for 1.0f relies on the envelope reaching full scale without
// rounding error. Returns -1 when the value does not occur.
int firstAtOrAfter (const std::vector<float>& out, size_t from, float value)
{
    for (size_t i = from; i < out.size(); ++i)
        if (out[i] == value)
            return (int) i;

    return -1;
}
} // namespace

TEST (ModEnvelope, SyncedAttackAndDecayAreFractionsOfTheStep)
{
    struct Case
    {
        float attack, decay, swing;
    };

    const Case cases[] = {
        { 0.1f, 0.2f, 0.0f },
        { 0.8f, 0.6f, 0.0f }, // scaled to 0.571 and 0.429 of the step
        { 0.1f, 0.2f, 0.5f },
        { 0.3f, 0.4f, -0.5f },
        { 0.0f, 0.5f, 0.0f },
        { 0.5f, 0.0f, 0.0f }
    };

    for (const auto& c : cases)
    {
        Rig rig;
        useRoundTempo (rig);
        rig.clock.swing = c.swing;
        auto& env = makeEnvelope (rig, true, c.attack, c.decay);
        const auto out = rig.run (env, 51200, 64);

        // Only a sum above 1 is scaled: 0.8 and 0.6 are each divided by 1.4, while 0.1 and 0.2
        // stay as they are and leave silence after the decay.
        const double sum = c.attack + c.decay;
        const double a = sum > 1.0 ? c.attack / sum : c.attack;
        const double d = sum > 1.0 ? c.decay / sum : c.decay;
        int stepStart = 0;

        for (int k = 0; k < 4; ++k)
        {
            // Even steps grow by the swing and odd ones shrink, so each pair still lasts 25600
            // samples and the four steps fill the 51200 rendered.
            const int length = (int) (12800.0 * ((k % 2) == 0 ? 1.0 + c.swing : 1.0 - c.swing));
            const auto what = [&] { return testing::Message() << "attack " << c.attack << " decay " << c.decay << " swing " << c.swing << " step " << k; };

            const int peak = firstAtOrAfter (out, (size_t) stepStart, 1.0f) - stepStart;
            const double rise = a * length, fall = d * length;
            // Sample i of the attack holds (i + 1) / rise, so a rise of 1280 samples peaks at
            // offset 1279. With no attack the peak is the step's first sample.
            EXPECT_NEAR (peak, std::max (0.0, std::ceil (rise) - 1.0), 1.0) << what();

            const int halfRise = (int) (rise / 2.0);
            const int halfFall = (int) (fall / 2.0);

            if (rise > 2.0)
            {
                EXPECT_NEAR (out[(size_t) (stepStart + halfRise)], (halfRise + 1) / rise, 1.0e-3) << what();
            }

            // A decay of zero makes halfFall zero too; the max keeps the division defined and the
            // check then reads the peak itself.
            EXPECT_NEAR (out[(size_t) (stepStart + peak + halfFall)], 1.0 - halfFall / std::max (fall, 1.0), 1.0e-3) << what();

            if (a + d < 0.99)
            {
                // For attack 0.1 and decay 0.2 without swing this is 1279 + 2560 + 1 = 3840.
                // Scaled cases fill the whole step and have no tail to check.
                const int silentFrom = stepStart + peak + (int) std::ceil (fall) + 1;

                for (int i = silentFrom; i < stepStart + length; ++i)
                    ASSERT_EQ (out[(size_t) i], 0.0f) << what() << " offset " << i - stepStart;
            }

            stepStart += length;
        }
    }
}

TEST (ModEnvelope, SyncedStartsFollowTheProbabilityDraws)
{
    for (float p : { 0.0f, 0.5f, 1.0f })
    {
        const std::uint32_t seed = 41;
        Rig rig (seed);
        useRoundTempo (rig);
        auto& env = makeEnvelope (rig, true, 0.1f, 0.2f);
        rig.set ("Envelope Probability 1", p);

        const int steps = 24;
        const auto out = rig.run (env, 12800 * steps, 64);

        std::mt19937 engine (seed);
        std::uniform_real_distribution<float> uniform (0.0f, 1.0f);

        for (int k = 0; k < steps; ++k)
        {
            // The comparison is strict, so a draw of exactly 0 still starts nothing at probability
            // 0.
            const bool starts = p > uniform (engine);
            // The envelope ends 3840 samples into a step of 12800, so no tail from one step can
            // raise the maximum of the next.
            const float highest = *std::max_element (out.begin() + k * 12800, out.begin() + (k + 1) * 12800);
            EXPECT_EQ (highest, starts ? 1.0f : 0.0f) << "step " << k << " probability " << p;
        }
    }
}

TEST (ModEnvelope, FreeCyclesFollowOneAnotherWithoutAGap)
{
    struct Case
    {
        float attack, decay;
    };

    // Free, the rate 0.7 gives a period of half a beat, 11025 samples; nothing is scaled.
    const Case cases[] = { { 0.1f, 0.2f }, { 0.8f, 0.6f }, { 0.05f, 0.0f } };

    for (const auto& c : cases)
    {
        Rig rig;
        auto& env = makeEnvelope (rig, false, c.attack, c.decay);
        const auto out = rig.run (env, 60000, 64);

        const double rise = c.attack * 11025.0, fall = c.decay * 11025.0;
        // Each phase takes whole samples, and a zero decay still takes one: attack 0.05 gives 552
        // + 1 = 553 samples.
        const double cycle = std::ceil (rise) + std::max (1.0, std::ceil (fall));
        std::vector<int> peaks;

        for (size_t i = 0; i < out.size(); ++i)
            if (out[i] == 1.0f && (i == 0 || out[i - 1] != 1.0f))
                peaks.push_back ((int) i);

        ASSERT_GE (peaks.size(), 3u) << "attack " << c.attack;
        EXPECT_NEAR (peaks.front(), std::ceil (rise) - 1.0, 1.0) << "the first cycle starts at once";

        for (size_t i = 1; i < peaks.size(); ++i)
            EXPECT_NEAR (peaks[i] - peaks[i - 1], cycle, 1.0) << "attack " << c.attack << " decay " << c.decay;
    }
}

TEST (ModEnvelope, FreeCyclesAreHeardAsTheDrawAtEachEndSays)
{
    const std::uint32_t seed = 43;
    Rig rig (seed);
    auto& env = makeEnvelope (rig, false, 0.1f, 0.2f);
    rig.set ("Envelope Probability 1", 0.5f);

    // Attack and decay last 1102.5 and 2205 samples, the first rounded up to whole samples, which
    // makes a cycle of 3308.
    const int cycle = 1103 + 2205;
    const int cycles = 30;
    const auto out = rig.run (env, cycle * cycles, 64);

    std::mt19937 engine (seed);
    std::uniform_real_distribution<float> uniform (0.0f, 1.0f);
    // The first cycle sounds without a draw.
    bool heard = true;
    int silent = 0;

    for (int k = 0; k < cycles; ++k)
    {
        // Look inside the cycle, clear of the one-sample uncertainty at its edges.
        const float highest = *std::max_element (out.begin() + k * cycle + 2, out.begin() + (k + 1) * cycle - 2);
        EXPECT_EQ (highest, heard ? 1.0f : 0.0f) << "cycle " << k;
        silent += heard ? 0 : 1;
        // Drawn after the check because the draw at the end of cycle k decides cycle k + 1.
        heard = 0.5f > uniform (engine);
    }

    // Both outcomes must occur often enough, or the loop above could pass with hardly a change
    // between heard and silent.
    EXPECT_GT (silent, 5);
    EXPECT_LT (silent, 25);
}

TEST (ModEnvelope, CurveBendsTheEnvelopeByAPower)
{
    struct Case
    {
        float curve, exponent;
    };

    // The exponent runs linearly from 0.1 to 1 over the lower half of the curve and from 1 to 10
    // over the upper: 0.25 gives 0.1 + 0.45 = 0.55, 0.75 gives 1 + 4.5 = 5.5.
    const Case cases[] = { { 0.0f, 0.1f }, { 0.25f, 0.55f }, { 0.5f, 1.0f }, { 0.75f, 5.5f }, { 1.0f, 10.0f } };

    for (const auto& c : cases)
    {
        Rig rig;
        auto& env = makeEnvelope (rig, false, 0.1f, 0.2f);
        rig.set ("Mod Envelope Curve 1", c.curve);
        const auto out = rig.run (env, 2000, 64);

        for (int j : { 100, 550, 1000, 1500 })
        {
            // Attack over 1102.5 samples, then the decay over 2205 from the peak at 1102.
            const double x = j < 1102 ? (j + 1) / 1102.5 : 1.0 - (j - 1102) / 2205.0;
            EXPECT_NEAR (out[(size_t) j], std::pow (x, (double) c.exponent), 2.0e-4) << "curve " << c.curve << " sample " << j;
        }
    }
}

TEST (ModEnvelope, AttackDecayAndCurveAreTakenWhenACycleStarts)
{
    Rig rig;
    auto& env = makeEnvelope (rig, false, 0.1f, 0.2f);
    auto out = rig.run (env, 512, 64);

    // Changed at sample 512, midway through the first attack, so a value taken up at once would
    // bend the rest of the ramp.
    rig.set ("Mod Envelope Curve 1", 1.0f);
    rig.set ("Mod Envelope Attack 1", 0.5f);
    const auto rest = rig.run (env, 3308 + 1200, 64);
    out.insert (out.end(), rest.begin(), rest.end());

    EXPECT_NEAR (out[550], 551.0 / 1102.5, 1.0e-4) << "the running cycle keeps its shape";
    EXPECT_EQ (firstAtOrAfter (out, 0, 1.0f), 1102);
    // The second cycle starts at 3308 and rises over 0.5 * 11025 = 5512.5 samples. The old attack
    // with the new curve would give about 0.38 here, the new pair almost nothing.
    EXPECT_NEAR (out[3308 + 1000], std::pow (1001.0 / 5512.5, 10.0), 1.0e-6) << "the next cycle takes the new values";
}

TEST (ModEnvelope, PublishesToItsOwnCellAndQueue)
{
    Rig rig;
    useRoundTempo (rig);
    auto& env = makeEnvelope (rig, true, 0.1f, 0.2f, 2, 5);
    // Instance 1 gets values that would betray a mix-up: probability 0 would silence the envelope,
    // and attack 0.9 would put its peak beyond the 1500 samples run.
    rig.set ("Envelope Probability 1", 0.0f);
    rig.set ("Mod Envelope Attack 1", 0.9f);

    std::vector<float> out;
    rig.runBlock (env, 1500, out);

    EXPECT_NEAR (firstAtOrAfter (out, 0, 1.0f), 1279, 1) << "reads the second instance's parameters";
    EXPECT_EQ (rig.matrix.getDisplay().getInfoValue (5), (int) (out.back() * 10000.0f));
    EXPECT_EQ (rig.matrix.getDisplay().getInfoQueue ("Envelope1")->getNumReady(), 0);

    auto* queue = rig.matrix.getDisplay().getInfoQueue ("Envelope2");
    // One value is queued for every 50 samples, starting with the first, so 1500 samples give 30.
    // The assertion stops the test before a short queue is read.
    ASSERT_EQ (queue->getNumReady(), 30);
    std::vector<int> shown (30);
    queue->read (shown.data(), 30);

    for (size_t k = 0; k < shown.size(); ++k)
        EXPECT_EQ (shown[k], (int) (out[50 * k] * 10000.0f)) << k;
}

TEST (ModEnvelope, WithoutDisplayIndexPublishesNothing)
{
    Rig rig;
    auto& env = makeEnvelope (rig, false, 0.1f, 0.2f);
    // Sample 999 lies high on the attack, at about 0.9, so a value written to a display cell would
    // show up as non-zero.
    rig.run (env, 1000, 100);

    EXPECT_EQ (rig.matrix.getDisplay().getInfoQueue ("Envelope1")->getNumReady(), 0);

    for (int cell = 0; cell < ModMatrix::numInfoCells; ++cell)
        EXPECT_EQ (rig.matrix.getDisplay().getInfoValue (cell), 0);
}
