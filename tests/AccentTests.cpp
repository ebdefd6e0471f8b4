/*
 * Checks the accent's level, decay, pattern, ghost notes, random drops and gate behaviour by
 * playing a clock rig block by block. Each test sets the parameters first, runs 512-sample blocks
 * while reading the accent after each sample, and moves the transport on by hand so that the next
 * block continues where the last one ended. Tests about single steps look only at the samples that
 * carry a trigger; the others follow the whole output. Random behaviour is checked by rates over
 * many steps, by the generator's final state and by repeating a run.
 */
#include <gtest/gtest.h>

#include "ClockTestRig.h"

#include <cmath>
#include <set>

using clockrig::afterDraws;
using clockrig::drop_cases;
using clockrig::Kept;
using clockrig::rateValue;
using clockrig::Rig;
using clockrig::rowValue;

namespace
{
// Index of the 1/64 rate: 1378.125 samples a step at 44.1 kHz, hence the run lengths in multiples
// of 1378 below.
constexpr int sixtyFourth = 12;

struct Hit
{
    int step;
    float output;
    int accentRegister;
};

/** Plays from position 0 and notes the accent's output at every trigger's sample. */
std::vector<Hit> accentsAtTriggers (Rig& rig, juce::int64 numSamples)
{
    std::vector<Hit> hits;

    // Whole blocks are played, so the run is rounded up: 1378 * 40 = 55120 samples become 108
    // blocks, or 55296 samples.
    for (juce::int64 done = 0; done < numSamples; done += 512)
    {
        rig.runBlock (512, [&] (int i) {
            const auto& e = rig.matrix.getTriggerBus().triggerAt (i);

            if (e.level > 0.0f)
                hits.push_back ({ e.step, rig.accent->output, rig.accent->accentRegister });
        });
        rig.locate (rig.tempo.position + 512);
    }

    return hits;
}

// Puts the clock at 1/64; a test that wants another rate must set it after this call, or it is
// overwritten.
void setAccent (Rig& rig, float amount, int patternRow, float chance = 0.0f, float ghost = 0.0f)
{
    rig.set ("Clock Rate 1", rateValue (sixtyFourth));
    rig.set ("Accent Amount", amount);
    rig.set ("Accent Pattern", rowValue (patternRow, 29));
    rig.set ("Accent Chance", chance);
    rig.set ("Accent Ghost Notes", ghost);
}
}

TEST (Accent, AmountZeroNeverAccents)
{
    Rig rig;
    setAccent (rig, 0.0f, 0, 0.0f, 1.0f);
    float loudest = 0.0f;

    // 40 blocks are 20480 samples, enough for about fifteen steps.
    for (int block = 0; block < 40; ++block)
    {
        rig.runBlock (512, [&] (int) { loudest = std::max (loudest, rig.accent->output); });
        rig.locate (rig.tempo.position + 512);
    }

    EXPECT_EQ (loudest, 0.0f);
    EXPECT_TRUE (rig.accent->isAccentMod());
}

// Each accent decays as A × e^(k (x - A)), k = 14 - 5.5 (1 - A), with x falling from A by
// A × increment / decay length per sample, and ends below 0.00001. The decay length grows with
// the clock rate: 0.029 steps at 64 beats, 0.3221 at one beat, 0.379 at 1/16 beat.
TEST (Accent, DecayLastsAFractionOfTheStepThatGrowsWithTheRate)
{
    struct Case
    {
        const char* rate;
        int rateIndex;
        double stepSamples;
        float decayLength;
        float amount;
    };

    const Case cases[] = {
        { "16 bar", 0, 64 * 22050.0, 0.029f, 1.0f },
        { "16 bar", 0, 64 * 22050.0, 0.029f, 0.25f },
        { "1/4", 7, 22050.0, 0.3221f, 1.0f },
        { "1/4", 7, 22050.0, 0.3221f, 0.5f },
        { "1/64", 12, 1378.125, 0.379f, 1.0f },
        { "1/64", 12, 1378.125, 0.379f, 0.5f }
    };

    for (const auto& c : cases)
    {
        Rig rig (44100.0, 512);
        setAccent (rig, c.amount, 0);
        rig.set ("Clock Rate 1", rateValue (c.rateIndex));

        const double k = 14.0 - 5.5 * (1.0 - c.amount);
        const double perSample = c.amount / (c.stepSamples * c.decayLength);
        // Solves A × e^(k (x - A)) = 0.00001 for the distance x has to fall, then divides by the
        // fall per sample. At 1/4 and amount 1 that is 11.51 / 14 × 7102, about 5841 samples; at
        // amount 0.5 the smaller k and slower fall stretch it to about 13661.
        const double lifetime = std::log (c.amount * 1.0e5) / k / perSample;
        ASSERT_LT (lifetime, c.stepSamples) << "the next trigger would cut the accent short";

        std::vector<float> output;

        // Runs at least three blocks past the expected end, so the fall to 0 is in the recording.
        for (int block = 0; block < (int) lifetime / 512 + 4; ++block)
        {
            rig.runBlock (512, [&] (int) { output.push_back (rig.accent->output); });
            rig.locate (rig.tempo.position + 512);
        }

        EXPECT_NEAR (rig.accent->decayLength, c.decayLength, 1.0e-4f) << c.rate;
        EXPECT_FLOAT_EQ (output[0], c.amount) << c.rate;

        int audible = 0;

        // Stops at the first silent sample, because at 1/64 the recording is long enough to hold
        // the next accent too.
        while (audible < (int) output.size() && output[(size_t) audible] > 0.0f)
            ++audible;

        // x falls by float steps far smaller than x itself, so long decays drift a little.
        EXPECT_NEAR (audible, lifetime, std::max (2.0, lifetime * 2.0e-3)) << c.rate << " amount " << c.amount;

        // A quarter of the way the exponent is a quarter of its final value: for amount 1,
        // e^(-11.51 / 4), about 0.056.
        const int quarterWay = (int) (lifetime / 4.0);
        EXPECT_NEAR (output[(size_t) quarterWay], c.amount * std::exp (-k * quarterWay * perSample), 1.0e-3 * c.amount) << c.rate;
    }
}

// The accent takes the row of its own table and accents that row's hits of the step numbers the
// clock's triggers carry (the rule itself is tested with the tables).
TEST (Accent, EuclideanPatternPicksTheAccentedSteps)
{
    for (const int row : { 0, 1, 15, 28 })
    {
        Rig rig;
        setAccent (rig, 1.0f, row);
        const auto hits = accentsAtTriggers (rig, 1378 * 40);
        ASSERT_GE (hits.size(), 40u);

        // Exact comparison works because ghosts are off and the value is taken on the trigger's
        // own sample, before any decay.
        for (const auto& h : hits)
            EXPECT_EQ (h.output, accent_patterns[(size_t) row].isHit (h.step) ? 1.0f : 0.0f) << "row " << row << ", step " << h.step;
    }
}

// Off the pattern the register rotates left within as many bits as the pattern has steps, its
// returning bit flipped with chance 0.2, and a ghost sounds at 0.2 + 0.5 × register / 2^steps.
TEST (Accent, GhostNotesFollowTheWanderingRegister)
{
    struct Case
    {
        float ghost;
        float amount;
    };

    const Case cases[] = { { 1.0f, 1.0f }, { 1.0f, 0.5f }, { 0.0f, 1.0f } };

    for (const auto& c : cases)
    {
        Rig rig (44100.0, 4096);
        setAccent (rig, c.amount, 27, 0.0f, c.ghost); // (1, 16): only step numbers 0 mod 16 hit

        // About 2000 steps, of which 15 in 16 miss the pattern, giving some 1875 register moves
        // for the flip rate.
        const auto hits = accentsAtTriggers (rig, 1378LL * 2000);
        int previousRegister = 0;
        int flips = 0;
        int moves = 0;

        for (const auto& h : hits)
        {
            if (h.step % 16 == 0)
            {
                EXPECT_EQ (h.output, c.amount);
                EXPECT_EQ (h.accentRegister, previousRegister) << "a hit leaves the register alone";
                continue;
            }

            // The low 15 bits must move up one place whether or not the returning bit was flipped.
            // From 0x8001 the register becomes 0x0003, or 0x0002 with a flip; both give 1 when
            // shifted right, and only the second counts as a flip.
            ASSERT_EQ (h.accentRegister >> 1, previousRegister & 0x7fff) << "step " << h.step;
            flips += ((h.accentRegister & 1) != (previousRegister >> 15)) ? 1 : 0;
            ++moves;
            previousRegister = h.accentRegister;

            // With ghost 0 the step is silent, yet the register must still move. Otherwise a
            // register of 0x8000 gives 0.2 + 0.25 = 0.45, scaled by the amount.
            const float ghostLevel = c.ghost > 0.0f ? 0.2f + 0.5f * (float) h.accentRegister / 65536.0f : 0.0f;
            EXPECT_NEAR (h.output, ghostLevel * c.amount, 1.0e-6f) << "step " << h.step;
        }

        EXPECT_GT (moves, 1800);
        EXPECT_NEAR ((double) flips / moves, 0.2, 0.03) << "ghost " << c.ghost;
    }
}

TEST (Accent, ChanceDropsAccentsAndDrawsFromTheSharedGenerator)
{
    for (const auto& c : drop_cases)
    {
        Rig rig;
        setAccent (rig, 1.0f, 0, c.value);
        // A copy taken before the first draw; advanced by the expected draws, it must equal the
        // live generator at the end, so one draw too many or too few fails the test.
        const auto engineAtStart = rig.matrix.getRandom().engine();
        const auto hits = accentsAtTriggers (rig, 1378 * 200);

        int odd = 0;
        int even = 0;
        int keptOdd = 0;
        int keptEven = 0;

        for (const auto& h : hits)
        {
            // Odd and even steps are counted apart because one of the cases drops the odd ones and
            // keeps every even one.
            const bool isOdd = (h.step & 1) != 0;
            (isOdd ? odd : even)++;

            if (h.output == 1.0f)
                (isOdd ? keptOdd : keptEven)++;
            else
                EXPECT_EQ (h.output, 0.0f) << "the previous accent is over before the next step";
        }

        switch (c.kept)
        {
            case Kept::all: EXPECT_EQ (keptOdd + keptEven, odd + even); break;
            case Kept::none: EXPECT_EQ (keptOdd + keptEven, 0); break;
            case Kept::evenOnly:
                EXPECT_EQ (keptOdd, 0);
                EXPECT_EQ (keptEven, even);
                break;
            // Some 200 steps are played, so between about 60 and 140 accents may survive.
            case Kept::aboutHalf: EXPECT_NEAR (keptOdd + keptEven, (odd + even) / 2, (odd + even) / 5); break;
        }

        EXPECT_TRUE (afterDraws (engineAtStart, c, odd, even) == rig.matrix.getRandom().engine()) << "chance " << c.value;
    }
}

TEST (Accent, ClosedGateLetsARunningAccentDieAndStartsNoOther)
{
    Rig rig;
    setAccent (rig, 1.0f, 0);
    // A 1/4 step lasts 22050 samples and the accent about 5841, so it is still sounding when the
    // gate closes after 512.
    rig.set ("Clock Rate 1", rateValue (7));
    rig.runBlock (512);
    rig.locate (512);
    ASSERT_GT (rig.accent->output, 0.1f);

    rig.gate = false;
    float last = 1.0f;
    float lastDropping = 1.0f;

    for (int block = 0; block < 200; ++block)
    {
        rig.runBlock (512, [&] (int) {
            // A new accent would raise the output, so requiring that it never rises also proves
            // that none starts. The 200 blocks span more than four steps.
            EXPECT_LE (rig.accent->output, last);
            last = rig.accent->output;
        });
        rig.locate (rig.tempo.position + 512);
        lastDropping = last;
    }

    EXPECT_EQ (lastDropping, 0.0f);
}

TEST (Accent, SeededGhostsRepeat)
{
    std::vector<int> registers[2];

    for (auto& sequence : registers)
    {
        // A fresh rig for each pass starts the generator and the register over; row 27 misses 15
        // steps in 16, so nearly every step moves the register.
        Rig rig;
        setAccent (rig, 1.0f, 27, 0.0f, 1.0f);

        for (const auto& h : accentsAtTriggers (rig, 1378 * 100))
            sequence.push_back (h.accentRegister);
    }

    EXPECT_EQ (registers[0], registers[1]);
}
