// A tail must end: once an effect's input stops, its output decays to exact zeros, and from then on
// the effect skips its work until input returns. Skipping must change nothing: every sample and
// everything the effect keeps (ramps, parameter reads, positions) is what working through the
// silence would have given.

#include "../bench/EnginePatches.h"
#include "EffectsTestRig.h"
#include "ModMatrixTestSupport.h"
#include "engine/Delay.h"
#include "engine/Phaser.h"
#include "engine/TanhClipper.h"
#include "engine/Verb.h"
#include "engine/Wavefolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>

namespace
{
std::uint32_t bitsOf (float v)
{
    std::uint32_t bits;
    std::memcpy (&bits, &v, sizeof bits);
    return bits;
}

/** One effect as the engine drives it: block start, then a block, or one sample at a time. */
struct Unit
{
    std::function<void (int)> beginBlock;
    std::function<void (float*, float*, int)> processBlock;
    std::function<void (float&, float&)> processSample;
    std::function<void (int)> endBlock;
    std::function<bool()> isSilent;
};

template <typename Effect>
Unit drive (Effect& e, std::function<void (Effect&, int)> begin)
{
    return { [&e, begin] (int n) { begin (e, n); },
             [&e] (float* l, float* r, int n) {
                 if (e.skipSilentBlock (l, r, n))
                     return;

                 // The units the engine runs in loops of their own take the block as it does.
                 if constexpr (std::is_same_v<Effect, Wavefolder> || std::is_same_v<Effect, Phaser>)
                     e.processBlock (l, r, n);
                 else
                     for (int i = 0; i < n; ++i)
                         e.processSample (l[i], r[i]);
             },
             [&e] (float& l, float& r) { e.processSample (l, r); },
             [&e] (int n) { e.endBlock (n); },
             [&e] { return e.isSilent(); } };
}

struct Case
{
    const char* name;
    std::vector<std::pair<const juce::ParameterID*, float>> settings;
    std::vector<const juce::ParameterID*> modulated;
    std::function<std::pair<Unit, Unit> (ModMatrix&, std::vector<std::shared_ptr<void>>&)> make;
};

template <typename Effect>
std::function<std::pair<Unit, Unit> (ModMatrix&, std::vector<std::shared_ptr<void>>&)>
twins (std::function<void (Effect&, int)> begin)
{
    return [begin] (ModMatrix& matrix, std::vector<std::shared_ptr<void>>& keep) {
        auto a = std::make_shared<Effect> (matrix);
        auto b = std::make_shared<Effect> (matrix);

        for (auto* e : { a.get(), b.get() })
            e->prepare (stereoSpec (8000.0, 256));

        keep.push_back (a);
        keep.push_back (b);
        return std::make_pair (drive<Effect> (*a, begin), drive<Effect> (*b, begin));
    };
}
} // namespace

TEST (EffectsTail, TailsEndInZerosAndSkippedSilenceLeavesWhatWorkingThroughItLeaves)
{
    // Bursts of noise, each followed by silence long enough for every tail to end (the delay
    // line holds 8 seconds), while a source moves the effect's parameters in every sample.
    // Blocks of two lengths, so that the effects' refresh grids fall anywhere in a block.
    const Case cases[] = {
        { "distortion", { { &DISTORTION_SHAPE, 0.3f } }, { &DISTORTION_SHAPE }, twins<Wavefolder> ([] (Wavefolder& e, int) { e.beginBlock(); }) },
        { "phaser", { { &PHASER_FEEDBACK, 0.9f }, { &PHASER_MIX, 0.7f }, { &PHASER_AMOUNT, 0.3f } }, { &PHASER_CENTER }, twins<Phaser> ([] (Phaser& e, int n) { e.beginBlock (120.0f, n); }) },
        { "delay, two lines", { { &DELAY_FEEDBACK, 0.7f }, { &DELAY_MIX, 0.5f }, { &DELAY_FILT_MORPH, 0.3f } }, { &DELAY_TIME_MS, &DELAY_FILT_CUTOFF }, twins<Delay> ([] (Delay& e, int) { e.beginBlock (120.0f); }) },
        { "delay, ping-pong, synced", { { &DELAY_FEEDBACK, 0.6f }, { &DELAY_MIX, 1.0f }, { &DELAY_TYPE, 1.0f }, { &DELAY_SYNC, 1.0f } }, { &DELAY_FILT_MORPH, &DELAY_TIME_MS }, twins<Delay> ([] (Delay& e, int) { e.beginBlock (100.0f); }) },
        { "reverb", { { &REVERB_MIX, 0.6f } }, { &REVERB_SPACE }, twins<Verb> ([] (Verb& e, int) { e.beginBlock(); }) },
        { "reverb, nothing modulated", { { &REVERB_MIX, 0.6f }, { &REVERB_SPACE, 0.9f } }, {}, twins<Verb> ([] (Verb& e, int) { e.beginBlock(); }) }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MatrixHost host;
        host.matrix.addSource (std::make_unique<matrixtest::FakeSource> ("LFO 1", &host.matrix, matrixtest::FakeSource::Kind {}));
        auto& lfo = *static_cast<matrixtest::FakeSource*> (host.matrix.getSource ("LFO 1"));
        lfo.onSample = [] (matrixtest::FakeSource& s) { s.output = 0.5f + 0.45f * std::sin (0.003f * (float) s.processed); };

        for (const auto& [id, value] : c.settings)
            host.set (*id, value);

        for (size_t i = 0; i < c.modulated.size(); ++i)
            host.matrix.routeModulation ("LFO 1", c.modulated[i]->getParamID(), (int) i + 1);

        host.matrix.prepareToPlay (8000.0, 256);
        std::vector<std::shared_ptr<void>> keep;
        auto [skipping, working] = c.make (host.matrix, keep);

        TempoClock clock;
        int silentBlocks = 0;
        int lastBlockWithOutput = -1;
        const auto noise = seededNoise (256, 5, 0.8f);
        std::vector<float> left (256), right (256), refLeft (256), refRight (256);

        for (int block = 0; block < 3 * 1000; ++block)
        {
            const bool burst = block % 1000 >= 1 && block % 1000 < 13;
            const int n = block % 3 == 0 ? 256 : 250;

            for (int i = 0; i < n; ++i)
                left[(size_t) i] = right[(size_t) i] = burst ? noise[(size_t) ((i * 7 + block) % 256)] : 0.0f;

            refLeft = left;
            refRight = right;

            host.matrix.beginBlock (clock, n);
            host.matrix.processSamples (n);
            skipping.beginBlock (n);
            working.beginBlock (n);

            silentBlocks += skipping.isSilent() && ! burst ? 1 : 0;
            skipping.processBlock (left.data(), right.data(), n);

            for (int i = 0; i < n; ++i)
                working.processSample (refLeft[(size_t) i], refRight[(size_t) i]);

            host.matrix.endBlock();
            skipping.endBlock (n);
            working.endBlock (n);

            for (int i = 0; i < n; ++i)
            {
                ASSERT_EQ (bitsOf (left[(size_t) i]), bitsOf (refLeft[(size_t) i])) << "block " << block << ", sample " << i;
                ASSERT_EQ (bitsOf (right[(size_t) i]), bitsOf (refRight[(size_t) i])) << "block " << block << ", sample " << i;

                if (left[(size_t) i] != 0.0f || right[(size_t) i] != 0.0f)
                    lastBlockWithOutput = block;
            }

            // Before the next burst the tail has ended in zeros.
            if (block % 1000 == 999)
            {
                EXPECT_LT (lastBlockWithOutput, block - 100) << "block " << block;
                EXPECT_TRUE (skipping.isSilent()) << "block " << block;
            }
        }

        // Much of each silence was skipped.
        EXPECT_GT (silentBlocks, 3 * 300);
    }
}

TEST (EffectsTail, ClipperPassesSmallSignalsAndGivesPositiveZeroForZero)
{
    // Below 2^-16 the table's coarse index would hold a loop of gain 0.9 on a fixed point near
    // 1e-6; there tanh is the input itself.
    const TanhClipper clipper;

    EXPECT_EQ (bitsOf (clipper.processSample (0.0f)), 0u);
    EXPECT_EQ (bitsOf (clipper.processSample (-0.0f)), 0u);

    for (const auto x : { 1.0e-30f, 3.0e-7f, -1.07e-6f, 1.0e-5f, -1.5e-5f })
        EXPECT_EQ (clipper.processSample (x), x) << x;

    // A feedback of 0.9 through the clipper dies away instead of settling.
    float y = 1.07e-6f;

    for (int i = 0; i < 2000; ++i)
        y = 0.9f * clipper.processSample (y);

    EXPECT_LT (std::abs (y), 1.0e-30f);

    // Beyond it the table serves, close to tanh.
    for (const auto x : { 1.6e-5f, 0.01f, -0.3f, 2.0f, 10.0f })
        EXPECT_NEAR (clipper.processSample (x), std::tanh (std::min (x, 4.99f)), 3.0e-7f) << x;
}

TEST (EffectsTail, ThePinnedPatchesEndInExactZerosAfterTheirNote)
{
    // Before the tails were mended the heavy patch kept a residue near -130 dBFS for ever: the
    // reverb's combs circled near 1e-8, the distortion's feedback sat on a fixed point near 1e-6
    // and the delay's line carried a few 1e-35 through a frozen high-pass.
    for (const auto patch : { &EnginePatches::applyHeavy, &EnginePatches::applyEffectsTour })
    {
        EnginePatches::Renderer renderer (48000.0, 256, patch, 7);
        const auto blocksPerSecond = 48000 / 256;

        for (int i = 0; i < blocksPerSecond; ++i)
            renderer.render();

        renderer.midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
        int lastBlockWithOutput = 0;

        for (int i = 0; i < 50 * blocksPerSecond; ++i)
        {
            renderer.render();

            for (int ch = 0; ch < 2; ++ch)
                if (renderer.buffer.findMinMax (ch, 0, 256) != juce::Range<float>())
                    lastBlockWithOutput = i;
        }

        auto& engine = renderer.processor.engine;
        EXPECT_LT (lastBlockWithOutput, 45 * blocksPerSecond);
        EXPECT_TRUE (engine.distortion.isSilent());
        EXPECT_TRUE (engine.phaser.isSilent());
        EXPECT_TRUE (engine.delay.isSilent());
        EXPECT_TRUE (engine.verb.isSilent());
    }
}
