// The engine's output must not move by a single bit when its code is made faster. These tests pin
// the rendered samples of the heavy patch to hashes taken from the code before it was optimised,
// and check the parameter getters' shortcuts against the plain conversions they replace.

#include "ModMatrixAccess.h"
#include "../bench/EnginePatches.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
std::uint32_t bitsOf (float v)
{
    std::uint32_t b;
    std::memcpy (&b, &v, sizeof b);
    return b;
}

struct Render
{
    std::uint64_t hash = 14695981039346656037ull;
    float peak = 0.0f;
    bool finite = true;
};

Render renderPatch (EnginePatches::Renderer::Patch patch, double sampleRate, int blockSize, int numBlocks)
{
    EnginePatches::Renderer renderer (sampleRate, blockSize, patch, 20240601);
    Render result;

    for (int i = 0; i < numBlocks; ++i)
    {
        renderer.render();
        result.hash = renderer.hashBlock (result.hash);

        for (int ch = 0; ch < 2; ++ch)
        {
            for (int s = 0; s < blockSize; ++s)
            {
                const auto v = renderer.buffer.getSample (ch, s);
                result.finite = result.finite && std::isfinite (v);
                result.peak = std::max (result.peak, std::abs (v));
            }
        }
    }

    return result;
}

/** One pinned render: the patch at a rate and block size, its hash after that many blocks. */
struct PinnedRender
{
    double sampleRate;
    int blockSize;
    int numBlocks;
    std::uint64_t hash;
};

void expectPinnedRenders (EnginePatches::Renderer::Patch applyPatch, std::initializer_list<PinnedRender> cases)
{
    for (const auto& c : cases)
    {
        const auto render = renderPatch (applyPatch, c.sampleRate, c.blockSize, c.numBlocks);

        // A hash of silence would pin nothing.
        EXPECT_TRUE (render.finite);
        EXPECT_GT (render.peak, 0.01f);
        EXPECT_EQ (render.hash, c.hash) << c.sampleRate << " Hz, blocks of " << c.blockSize << ": 0x" << std::hex << render.hash;
    }
}
} // namespace

// A deliberate change of the sound changes these hashes: take the new value from the failure
// message only after listening to the change. An optimisation must never change them.
TEST (EngineIdentity, HeavyPatchRendersTheSameSamples)
{
    expectPinnedRenders (&EnginePatches::applyHeavy, {
                                                         { 48000.0, 256, 375, 0xbfdfd809eaf66c8bull },
                                                         { 44100.0, 32, 2756, 0xc5f83006f581a3a4ull },
                                                     });
}

// The effects' paths that the heavy patch leaves out: the ping-pong delay at a synced time with
// its filter morph moving, the phaser with strong feedback, and the reverb swept, also at a rate
// so low that its shortest filters hold a single slot.
TEST (EngineIdentity, EffectsTourRendersTheSameSamples)
{
    expectPinnedRenders (&EnginePatches::applyEffectsTour, {
                                                               { 48000.0, 256, 375, 0xa6e030e06ccc7d0bull },
                                                               { 22050.0, 64, 690, 0xb6fd09254bff4f38ull },
                                                               { 150.0, 16, 40, 0x313cbc5c1c8a6f97ull },
                                                           });
}

// The getters remember their last conversion; whatever the order of values they are fed, they
// must give the same float as converting afresh, for every parameter's range, skewed or stepped.
TEST (EngineIdentity, GettersMatchThePlainConversionsForEveryParameter)
{
    VellumbraAudioProcessor processor;
    auto& matrix = processor.matrix;

    // Repeats, returns to earlier values, range ends, signed zero, values between steps.
    const float sequence[] = { 0.0f, 0.0f, 1.0f, 0.5f, 0.5f, 0.25f, 0.5f, -0.0f, 0.0f, 0.123456f, 0.3333333f,
                               0.999999f, 1.0e-7f, 0.7f, 0.7f, 0.70000005f, 0.0f, 1.0f, 1.0f };

    int checked = 0;

    for (auto& [id, holder] : ModMatrixTestAccess::targets (matrix))
    {
        auto* parameter = holder->parameter;

        if (parameter == nullptr)
            continue;

        auto units = matrix.getModulatedParameterGetter (id);
        auto normalised = matrix.getModulatedNormalisedParameterGetter (id, false);

        for (const bool routed : { false, true })
        {
            holder->routeCount.store (routed ? 1 : 0);

            for (const auto v : sequence)
            {
                if (routed)
                    holder->value.store (v);
                else
                    parameter->setValueNotifyingHost (v);

                const auto expectedNormalised = routed ? v : parameter->getValue();
                const auto expectedUnits = parameter->convertFrom0to1 (expectedNormalised);

                ASSERT_EQ (bitsOf (normalised()), bitsOf (expectedNormalised)) << id << (routed ? " routed " : " ") << v;
                ASSERT_EQ (bitsOf (units()), bitsOf (expectedUnits)) << id << (routed ? " routed " : " ") << v;
                ++checked;
            }
        }

        holder->routeCount.store (0);
    }

    EXPECT_EQ (checked, 115 * 2 * (int) std::size (sequence));
}
