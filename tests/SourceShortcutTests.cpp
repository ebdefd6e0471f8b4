#include <gtest/gtest.h>

#include "MatrixHost.h"
#include "ModSourceRig.h"
#include "modulation/ModEnvelope.h"
#include "modulation/Quantiser.h"
#include "modulation/ShapeLFO.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

// The sources skip work whose result is already known: powers of 0 and 1, and the quantiser's
// whole mapping while its inputs stand still. Each shortcut must give the very bits the plain
// formula gives, over the settings the rendered patches never reach as well.

namespace
{
std::uint32_t bitsOf (float v)
{
    std::uint32_t bits;
    std::memcpy (&bits, &v, sizeof bits);
    return bits;
}

float denormal() { return std::numeric_limits<float>::denorm_min() * 3.0f; }

float nan() { return std::numeric_limits<float>::quiet_NaN(); }

float inf() { return std::numeric_limits<float>::infinity(); }

// The curve knob's exponent as the plain formula computes it.
float plainExponent (float curve)
{
    if (curve < 0.5f)
        return curve * 0.9f * 2.0f + 0.1f;

    return (curve - 0.5f) * 9.0f * 2.0f + 1.0f;
}

// Runs `check` once as the tests run and once with denormals flushed, as in the audio callback.
template <typename Check>
void withAndWithoutDenormals (Check&& check)
{
    check();

    juce::ScopedNoDenormals noDenormals;
    SCOPED_TRACE ("denormals flushed");
    check();
}
} // namespace

TEST (SourceShortcuts, CurvePowerGivesStdPowsBits)
{
    // Exponents: the curve mapping's range, its ends and what lies outside it (0, negative,
    // NaN), where the powers of 0 are no longer 0.
    const float exponents[] = { 0.1f, 0.55f, 1.0f, 2.0f, 3.0f, 5.5f, 10.0f, 0.0f, -1.0f, -3.0f, nan(), inf() };
    const float bases[] = { 0.0f, -0.0f, denormal(), -denormal(), std::numeric_limits<float>::min(),
                            1.0e-30f, 0.25f, 0.5f, 0.99999994f, 1.0f, 1.00000012f, -0.5f, nan(), inf() };

    withAndWithoutDenormals ([&] {
        for (const auto e : exponents)
            for (const auto b : bases)
                ASSERT_EQ (bitsOf (curvePower (b, e)), bitsOf (std::pow (b, e))) << b << " ^ " << e;

        // curveExponent feeds both the LFO and the envelope: the same mapping as before, bit for bit.
        for (int i = 0; i <= 100; ++i)
        {
            const float curve = (float) i / 100.0f;
            ASSERT_EQ (bitsOf (curveExponent (curve)), bitsOf (plainExponent (curve))) << curve;
        }
    });
}

namespace
{
// The quantiser's sample worked out in full from its readings, every sample.
struct PlainQuantiser
{
    float lastInput = -1.0f;
    float lastNote = 0.0f;
    int scaleIndex = 0;
    bool userMode = false;

    float step (const Quantiser& q, float u, float s, float rootValue, float from, float range, float input)
    {
        userMode = (u != 0.0f);
        const int root = (int) rootValue;
        const int last = userMode ? 11 : (int) q.scaleMasks.size() - 1;
        scaleIndex = juce::jlimit (0, last, (int) (s * (float) last));
        const int mask = userMode ? q.userScales[(size_t) scaleIndex].load() : q.scaleMasks[(size_t) scaleIndex];
        const float span = std::min (127.0f - from, range);

        if (std::abs (input - lastInput) > 0.0001f)
        {
            lastInput = input;
            lastNote = std::trunc (((span + from) - from) * input / 127.0f + from);
        }

        const int mapped = (int) lastNote;
        const int pitchClass = mapped % 12;
        int note = mapped - pitchClass + Quantiser::nearestDegree (mask, root, pitchClass);

        while (note > 127)
            note -= 12;
        while (note < 0)
            note += 12;

        return (float) note / 127.0f;
    }
};
} // namespace

TEST (SourceShortcuts, QuantiserFollowsEveryInputAndUserScaleChangeAsThePlainMappingDoes)
{
    MatrixHost rig;
    Quantiser q ("Quant", 1, &rig.matrix, 5);
    PlainQuantiser plain;

    const juce::ParameterID* const ids[] = { &QUANT_USER_MODE, &SCALE, &ROOT_NOTE, &QUANT_FROM, &QUANT_RANGE, &MIDI_PITCH };
    std::vector<TargetReader> readers;

    for (const auto* id : ids)
        readers.push_back (rig.matrix.getModulatedParameterGetter (id->getParamID()));

    std::mt19937 engine (59);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    std::uniform_int_distribution<int> pick (0, 19);

    // Long runs of unchanged inputs, as in playing, broken by one change at a time: each of the
    // five knobs, a new note, and a user scale edited on the key board while nothing else moves.
    for (int i = 0; i < 20000; ++i)
    {
        switch (pick (engine))
        {
            case 0: rig.set (QUANT_USER_MODE, unit (engine) < 0.5f ? 0.0f : 1.0f); break;
            case 1: rig.setNormalised (SCALE, unit (engine)); break;
            case 2: rig.setNormalised (ROOT_NOTE, unit (engine)); break;
            case 3: rig.setNormalised (QUANT_FROM, unit (engine)); break;
            case 4: rig.setNormalised (QUANT_RANGE, unit (engine)); break;
            case 5: rig.target (MIDI_PITCH).value = unit (engine); break;
            case 6:
            {
                const auto index = (size_t) std::min (11, (int) (unit (engine) * 12.0f));
                q.userScales[index].store ((int) (unit (engine) * 4096.0f));
                break;
            }
            case 7:
                // The key board's edit of the user scale in use.
                if (plain.userMode)
                    q.userScales[(size_t) plain.scaleIndex].fetch_xor (1 << (int) (unit (engine) * 12.0f));
                break;
            default: break;
        }

        const auto expected = plain.step (q, readers[0](), readers[1](), readers[2](), readers[3](), readers[4](), readers[5]());
        q.processSample();

        ASSERT_EQ (bitsOf (q.output), bitsOf (expected)) << "sample " << i;
        ASSERT_EQ (q.scaleIndex.load(), plain.scaleIndex) << "sample " << i;
        ASSERT_EQ (q.userMode.load(), plain.userMode) << "sample " << i;
    }
}

TEST (SourceShortcuts, EnvelopeCurveIsThePowerOfTheStraightEnvelope)
{
    // The curve bends the output only: the draws and the envelope position are the same for
    // every curve, so the curved output must be the plain power of the straight (curve 0.5) one,
    // bit for bit, through attacks of 0, silent free cycles and idle stretches.
    struct Case
    {
        bool synced;
        float attack, decay, probability;
    };

    const Case cases[] = {
        { false, 0.1f, 0.2f, 0.5f },
        { false, 0.0f, 0.3f, 1.0f },
        { true, 0.1f, 0.2f, 0.7f },
        { true, 0.8f, 0.6f, 1.0f }
    };

    const auto render = [] (const Case& c, float curve) {
        sourcerig::Rig rig (71);
        auto& env = rig.add<ModEnvelope> ("Envelope 1", 1);
        rig.set (ENV1_RATE, 0.8f);
        rig.set (ENV1_SYNC, c.synced ? 1.0f : 0.0f);
        rig.set (ENV1_ATTACK, c.attack);
        rig.set (ENV1_DECAY, c.decay);
        rig.set (ENV1_ENVELOPE_CURVE, curve);
        rig.set (ENV1_PROBABILITY, c.probability);
        return rig.run (env, 30000, 256);
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.synced ? "synced" : "free") + " attack " + juce::String (c.attack));
        const auto straight = render (c, 0.5f);

        for (const auto curve : { 0.0f, 0.25f, 0.49f, 0.51f, 0.75f, 1.0f })
        {
            const auto curved = render (c, curve);
            ASSERT_EQ (curved.size(), straight.size());

            for (size_t i = 0; i < curved.size(); ++i)
                ASSERT_EQ (bitsOf (curved[i]), bitsOf (std::pow (straight[i], plainExponent (curve))))
                    << "curve " << curve << ", sample " << i;
        }
    }
}
