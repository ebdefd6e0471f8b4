#include <gtest/gtest.h>

#include "ClockTestRig.h"

#include <cmath>

using clockrig::rateValue;
using clockrig::Rig;

namespace
{
constexpr int quarter = 7;
constexpr int stepSamples = 22050; // one beat at 120 bpm and 44.1 kHz

struct Trace
{
    std::vector<float> value;
    std::vector<int> state;
    std::vector<float> output;

    /** First sample at which the envelope is in the state, or -1. */
    int firstIn (int wanted, int from = 0) const
    {
        for (int i = from; i < (int) state.size(); ++i)
            if (state[(size_t) i] == wanted)
                return i;

        return -1;
    }
};

struct Shape
{
    float attack;
    float decay;
    float sustain;
    float curve;
    float length;
    float swing;
};

void setShape (Rig& rig, const Shape& shape)
{
    rig.set ("Clock Rate 1", rateValue (quarter));
    rig.set ("Clock Swing 1", shape.swing);
    rig.set ("Clock Len 1", shape.length);
    rig.set ("Amp Env Attack", shape.attack);
    rig.set ("Amp Env Decay", shape.decay);
    rig.set ("Amp Env Sustain", shape.sustain);
    rig.set ("Amp Env Curve", shape.curve);
}

/** Plays from position 0 (the clock's restart trigger starts a note at once). */
Trace record (Rig& rig, int numSamples)
{
    Trace trace;

    for (int done = 0; done < numSamples; done += 512)
    {
        rig.runBlock (512, [&] (int) {
            trace.value.push_back (rig.envelope->envelopeValue);
            trace.state.push_back (rig.envelope->state);
            trace.output.push_back (rig.envelope->output);
        });
        rig.locate (rig.tempo.position + 512);
    }

    return trace;
}
}

// Curve points are computed four samples ahead, so after every fourth sample of the attack the
// value sits exactly on (1 - e^(-k t)) / (1 - e^(-k)), with k = 1 + 4 × curve and t the
// fraction of the attack gone by.
TEST (AmpEnvelope, AttackFollowsItsCurve)
{
    struct Case
    {
        float curve;
        float shape;
    };

    const Case cases[] = { { 0.0f, 1.0f }, { 0.5f, 3.0f }, { 1.0f, 5.0f } };
    const float attackSamples = 0.2f * (float) stepSamples;

    for (const auto& c : cases)
    {
        Rig rig;
        setShape (rig, { 0.2f, 0.5f, 0.5f, c.curve, 1.0f, 0.0f });
        const auto trace = record (rig, 4608);

        EXPECT_FLOAT_EQ (rig.envelope->attackShape, c.shape);

        for (int n : { 4, 400, 1104, 2204, 3308, 4408 })
        {
            const double t = (double) n / (double) attackSamples;
            const double expected = (1.0 - std::exp (-c.shape * t)) / (1.0 - std::exp (-c.shape));
            EXPECT_NEAR (trace.value[(size_t) n - 1], expected, 2.0e-4) << "curve " << c.curve << " after " << n << " samples";
        }
    }
}

// The segments in time: attack and decay are fractions of the trigger's length in steps, the
// sustain holds until the gate ends, and the release falls in a straight line to silence at the
// end of the envelope's own unswung step. States are recorded after each sample, so a segment's
// first sample is the one in which the previous segment ended.
TEST (AmpEnvelope, SegmentsTurnAroundWhereTheStepSays)
{
    struct Case
    {
        const char* name;
        Shape shape;
        int decayFrom; // -1: never
        int sustainFrom; // -1: never
        int releaseFrom; // -1: never
        int idleFrom; // -1: not before the next trigger
    };

    const Case cases[] = {
        // Length 0.5: attack 0.1 × 0.5 step, decay 0.2 × 0.5 step from 1 down to 0.5 (half of
        // it), gate 11025; the next trigger comes as the release ends.
        { "gate longer than attack and decay", { 0.1f, 0.2f, 0.5f, 0.5f, 0.5f, 0.0f }, 1102, 2205, 11025, -1 },
        // Swing 0.5 gives the restart a gate of half a step, and the attack lasts 0.9 step.
        { "gate shorter than the attack", { 0.9f, 0.5f, 0.5f, 0.5f, 1.0f, 0.5f }, -1, -1, 19844, stepSamples - 1 },
        { "sustain 0 ends without release", { 0.1f, 0.2f, 0.0f, 0.5f, 1.0f, 0.0f }, 2204, -1, -1, 2204 + 4410 },
        // A length of 0 makes attack and decay times of 0 and a gate of 0 samples: the attack
        // ends at its first sample and the note releases over the rest of the step.
        { "length 0", { 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f }, -1, -1, 0, stepSamples - 1 }
    };

    for (const auto& c : cases)
    {
        Rig rig;
        setShape (rig, c.shape);
        const auto trace = record (rig, stepSamples + 512);

        const int decayAt = trace.firstIn (AmpEnvelope::decay);
        const int sustainAt = trace.firstIn (AmpEnvelope::sustain);
        const int releaseAt = trace.firstIn (AmpEnvelope::release);
        const int idleAt = trace.firstIn (AmpEnvelope::idle);

        for (float v : trace.value)
            ASSERT_TRUE (std::isfinite (v)) << c.name;

        const auto near = [&] (int actual, int expected, int tolerance, const char* what) {
            if (expected < 0)
                EXPECT_EQ (actual, -1) << c.name << ": " << what;
            else
                EXPECT_NEAR (actual, expected, tolerance) << c.name << ": " << what;
        };

        near (decayAt, c.decayFrom, 1, "decay");
        near (sustainAt, c.sustainFrom, 2, "sustain");
        // x climbs by float steps, which over a long attack ends a few samples late.
        near (releaseAt, c.releaseFrom, 8, "release");

        if (c.idleFrom >= 0)
            EXPECT_NEAR (idleAt, c.idleFrom, 2) << c.name << ": idle";
        else
            EXPECT_TRUE (idleAt == -1 || idleAt >= stepSamples - 1) << c.name << ": idle at " << idleAt;

        if (sustainAt >= 0)
        {
            EXPECT_FLOAT_EQ (trace.value[(size_t) sustainAt + 1], c.shape.sustain) << c.name;
        }

        if (releaseAt >= 0)
        {
            // A straight line that reaches silence with the step.
            const float from = trace.value[(size_t) releaseAt + 1];
            const int middle = (releaseAt + stepSamples) / 2;
            EXPECT_NEAR (trace.value[(size_t) middle], from * 0.5f, from * 0.01f) << c.name;
            EXPECT_LT (trace.value[(size_t) stepSamples - 1], from * 0.001f) << c.name;
        }

        if (idleAt >= 0)
        {
            for (int i = idleAt + 1; i < stepSamples; ++i)
                ASSERT_EQ (trace.value[(size_t) i], 0.0f) << c.name << " at " << i;
        }
    }
}

// The decay runs from 1 to exactly the sustain level along e^((x - 1) k), k = 1 + 6 × curve,
// rescaled to end at the sustain; from 0.98 up it is not rescaled and jumps to the sustain.
TEST (AmpEnvelope, DecayLandsOnTheSustainLevel)
{
    struct Case
    {
        float curve;
        float sustain;
        float shape;
    };

    const Case cases[] = { { 0.0f, 0.3f, 1.0f }, { 1.0f, 0.3f, 7.0f }, { 0.5f, 0.7f, 4.0f }, { 0.5f, 0.99f, 4.0f } };

    for (const auto& c : cases)
    {
        Rig rig;
        setShape (rig, { 0.1f, 0.5f, c.sustain, c.curve, 1.0f, 0.0f });
        const auto trace = record (rig, 16384);

        EXPECT_FLOAT_EQ (rig.envelope->decayShape, c.shape);

        const int decayAt = trace.firstIn (AmpEnvelope::decay);
        const int sustainAt = trace.firstIn (AmpEnvelope::sustain);
        ASSERT_GT (decayAt, 0);
        ASSERT_GT (sustainAt, decayAt);
        EXPECT_NEAR (trace.value[(size_t) decayAt - 1], 1.0f, 2.0e-3f) << "peak, curve " << c.curve;

        // Half way through the decay in x; the value trails the curve by its four-sample lead.
        const float floorValue = std::exp (c.shape * (c.sustain - 1.0f));
        const float middleX = (1.0f + c.sustain) * 0.5f;
        float expected = std::exp ((middleX - 1.0f) * c.shape);

        if (c.sustain < 0.98f)
            expected = (expected - 1.0f) * (c.sustain - 1.0f) / (floorValue - 1.0f) + 1.0f;

        const int middle = (decayAt + sustainAt) / 2;
        EXPECT_NEAR (trace.value[(size_t) middle], expected, 0.01f) << "curve " << c.curve << " sustain " << c.sustain;

        // Without the rescale the curve ends at e^((S - 1) k), below the sustain it then jumps to.
        const float lastDecayValue = c.sustain < 0.98f ? c.sustain : std::exp ((c.sustain - 1.0f) * c.shape);
        EXPECT_NEAR (trace.value[(size_t) sustainAt], lastDecayValue, 0.01f) << "sustain " << c.sustain;
        EXPECT_FLOAT_EQ (trace.value[(size_t) sustainAt + 1], c.sustain);
    }
}

// With a length of 1 every gate ends on the sample of the next trigger, which restarts the
// note from 0 before any release can begin.
TEST (AmpEnvelope, FullLengthNotesRestartWithoutRelease)
{
    Rig rig;
    setShape (rig, { 0.1f, 0.2f, 0.6f, 0.5f, 1.0f, 0.0f });
    const auto trace = record (rig, stepSamples * 3 + 512);

    EXPECT_EQ (trace.firstIn (AmpEnvelope::release), -1);

    for (int start : { stepSamples, 2 * stepSamples, 3 * stepSamples })
    {
        EXPECT_EQ (trace.state[(size_t) start], AmpEnvelope::attack) << start;
        EXPECT_EQ (trace.state[(size_t) start - 1], AmpEnvelope::sustain) << start;
        EXPECT_LT (trace.value[(size_t) start], 0.01f) << start;
        // The smoother hides the jump back to 0.
        EXPECT_NEAR (trace.output[(size_t) start], 0.6f, 0.01f) << start;
    }
}

TEST (AmpEnvelope, ClosedGateGlidesToSilenceInTwoHundredSamples)
{
    for (float sustain : { 1.0f, 0.5f })
    {
        Rig rig;
        setShape (rig, { 0.1f, 0.2f, sustain, 0.5f, 1.0f, 0.0f });
        record (rig, 8192);
        ASSERT_EQ (rig.envelope->state, AmpEnvelope::sustain);
        ASSERT_FLOAT_EQ (rig.envelope->output, sustain);

        rig.gate = false;
        std::vector<float> output;
        rig.runBlock (512, [&] (int) { output.push_back (rig.envelope->output); });

        EXPECT_NEAR (output[99], sustain * 0.5f, 1.0e-4f) << sustain;
        EXPECT_GT (output[198], 0.0f);
        EXPECT_EQ (output[199], 0.0f);
        EXPECT_EQ (output[511], 0.0f);
    }
}

TEST (AmpEnvelope, ResetClearsTheContourButKeepsTheState)
{
    Rig rig;
    setShape (rig, { 0.1f, 0.2f, 0.5f, 0.5f, 1.0f, 0.0f });
    record (rig, 8192);
    ASSERT_EQ (rig.envelope->state, AmpEnvelope::sustain);

    rig.envelope->reset();
    EXPECT_EQ (rig.envelope->envelopeValue, 0.0f);
    EXPECT_EQ (rig.envelope->x, 0.0f);
    EXPECT_EQ (rig.envelope->curvePoint, 0.0f);
    EXPECT_EQ (rig.envelope->pointCounter, 0);
    EXPECT_EQ (rig.envelope->state, AmpEnvelope::sustain);
}
