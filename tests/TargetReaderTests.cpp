// The engine and the per-sample sources read their parameters through TargetReader: an
// unmodulated value once per block, a modulated one per sample from the lane the matrix fills
// while it runs the block ahead of the engine. Both must give the very floats the matrix's getters
// give, through every kind of range.

#include "ExpectAssertion.h"
#include "ModMatrixAccess.h"
#include "ModMatrixTestSupport.h"
#include "TestProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <random>

using namespace matrixtest;

namespace
{
std::uint32_t bitsOf (float v)
{
    std::uint32_t bits;
    std::memcpy (&bits, &v, sizeof bits);
    return bits;
}

bool sameFloat (float a, float b)
{
    return bitsOf (a) == bitsOf (b) || (std::isnan (a) && std::isnan (b));
}
} // namespace

TEST (TargetReader, RangeConversionIsTheParametersOwnForEveryParameter)
{
    // Every layout parameter (skewed, stepped, switches, decibels, signed ranges) over a dense
    // grid, the range ends, values outside 0..1, signed zero and NaN.
    TestProcessor processor (getParameterLayout());
    ModMatrix matrix;

    for (auto* p : processor.getParameters())
        matrix.addParameterTarget (dynamic_cast<juce::RangedAudioParameter*> (p), {});

    std::vector<float> values { -0.0f, -1.0e-30f, -0.5f, 1.0f, 1.0000001f, 7.0f,
                                std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() };

    for (int i = 0; i <= 20000; ++i)
        values.push_back ((float) i / 20000.0f);

    std::mt19937 engine (3);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    for (int i = 0; i < 20000; ++i)
        values.push_back (unit (engine));

    int checked = 0;

    for (const auto& id : matrix.getTargetIds())
    {
        const auto* holder = matrix.getTarget (id);
        ASSERT_NE (holder->parameter, nullptr);

        for (const auto v : values)
        {
            float ours = 0.0f, juces = 0.0f;
            const auto convert = [&] {
                ours = holder->unitsOf (v);
                juces = holder->parameter->convertFrom0to1 (v);
            };

            // A NaN passes JUCE's limit to 0..1 and its range asserts on it; a release build
            // converts it all the same, and the engine must give the parameter's float for it.
            expectAssertionIf (std::isnan (v), convert);

            ASSERT_TRUE (sameFloat (ours, juces)) << id << " at " << v;
            ++checked;
        }
    }

    EXPECT_EQ (checked, 115 * (int) values.size());
}

TEST (TargetReader, GivesTheGettersReadingOfTheBlockStartOrOfEachSampleTheMatrixRan)
{
    // Blocks of seeded lengths; between blocks routes are made and marked for removal, between
    // samples the host writes and the sources move. A skewed range, a stepped one, a pseudo
    // target read as a note and one read raw.
    MatrixRig rig (false);
    rig.matrix.prepareToPlay (48000.0, 24);

    std::mt19937 engine (17);
    std::uniform_real_distribution<float> unit (-0.1f, 1.1f);

    for (auto* name : { "LFO 1", "LFO 2", "Random 1" })
        rig.source (name).onSample = [&engine, &unit] (FakeSource& s) { s.output = unit (engine); };

    struct Read
    {
        const char* id;
        bool normalised;
        TargetReader reader;
    };

    std::vector<Read> reads { { "Filter Cutoff", false, {} }, { "Synth Gain", false, {} }, { "Midi Pitch", false, {} }, { "Amp Env Level", true, {} } };

    for (auto& r : reads)
        r.reader = rig.matrix.getModulatedParameterGetter (r.id, r.normalised);

    const auto getter = [&rig] (const Read& r) {
        return r.normalised ? ModMatrixTestAccess::normalisedGetter (rig.matrix, r.id, true)()
                            : rig.matrix.getModulatedParameterGetter (r.id)();
    };

    const std::pair<const char*, const char*> routes[] = { { "LFO 1", "Filter Cutoff" }, { "LFO 2", "Synth Gain" } };
    bool backRouted = false;
    int modulatedReads = 0;

    for (int block = 0; block < 300; ++block)
    {
        for (int slot = 1; slot <= 2; ++slot)
        {
            const auto& [source, target] = routes[slot - 1];

            if (unit (engine) < 0.3f)
                rig.matrix.routeModulation (source, target, slot);
            else if (unit (engine) < 0.3f)
                rig.matrix.removeRouting (source, target);
        }

        if (! backRouted && block == 100)
        {
            rig.matrix.routeBackModulation ("Random 1", "Midi Pitch");
            rig.matrix.routeBackModulation ("LFO 1", "Amp Env Level");
            backRouted = true;
        }

        const auto n = 1 + (int) (unit (engine) * 20.0f);
        rig.matrix.beginBlock (rig.clock, n);

        std::vector<std::vector<float>> expected (reads.size());
        std::vector<bool> modulated (reads.size());

        for (size_t k = 0; k < reads.size(); ++k)
        {
            reads[k].reader.beginBlock();
            modulated[k] = reads[k].reader.isModulated();
            expected[k].assign ((size_t) n, getter (reads[k]));
        }

        for (int i = 0; i < n; ++i)
        {
            rig.setNormalised ("Filter Cutoff", juce::jlimit (0.0f, 1.0f, unit (engine)));
            rig.setNormalised ("Synth Gain", juce::jlimit (0.0f, 1.0f, unit (engine)));
            ModMatrixTestAccess::processSample (rig.matrix);

            for (size_t k = 0; k < reads.size(); ++k)
                if (modulated[k])
                    expected[k][(size_t) i] = getter (reads[k]);
        }

        for (size_t k = 0; k < reads.size(); ++k)
        {
            for (int i = 0; i < n; ++i)
                ASSERT_TRUE (sameFloat (reads[k].reader.at (i), expected[k][(size_t) i]))
                    << reads[k].id << ", block " << block << ", sample " << i;

            modulatedReads += modulated[k] ? n : 0;
        }

        rig.matrix.endBlock();
    }

    // Both kinds of reading were seen.
    EXPECT_GT (modulatedReads, 500);
}
