// The engine's output must not move by a single bit when its code is made faster. These tests pin
// the rendered samples of the heavy patch and of the effects tour to hashes, and check the parameter
// getters' shortcuts against the plain conversions they replace.
//
// The pins were taken anew when the amplitude envelope's curve points were made to run on across
// blocks: before, every block restarted the four-sample point grid, so a block that began between
// two points left the envelope a part of a point's step behind, and the renders in blocks of 32, 64
// and 16 samples, whose notes start off that grid, were a little quieter. The renders in blocks of
// 256 at 48 kHz did not move; the others moved by at most a decibel in any 20 ms, all louder, which
// a test below checks sample by sample against the renders made before.

#include "ModMatrixAccess.h"
#include "../bench/EnginePatches.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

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

/** One pinned render: the patch at a rate and block size, its hash after that many blocks, and
    the hash the same render had before the envelope's points ran on across blocks. */
struct PinnedRender
{
    EnginePatches::Renderer::Patch patch;
    double sampleRate;
    int blockSize;
    int numBlocks;
    std::uint64_t hash;
    std::uint64_t hashBeforePointsRanOn;
};

// The heavy patch, and the effects' paths that it leaves out: the ping-pong delay at a synced time
// with its filter morph moving, the phaser with strong feedback, and the reverb swept, also at a
// rate so low that its shortest filters hold a single slot.
const PinnedRender heavyRenders[] = {
    { &EnginePatches::applyHeavy, 48000.0, 256, 375, 0x63331ecf57420309ull, 0x63331ecf57420309ull },
    { &EnginePatches::applyHeavy, 44100.0, 32, 2756, 0x151761a7770c09feull, 0xe735deae3cfede4cull }
};

const PinnedRender tourRenders[] = {
    { &EnginePatches::applyEffectsTour, 48000.0, 256, 375, 0x0e6d6596fbc45058ull, 0x0e6d6596fbc45058ull },
    { &EnginePatches::applyEffectsTour, 22050.0, 64, 690, 0x18ac59765a43d7d0ull, 0x94fc9badde373eb9ull },
    { &EnginePatches::applyEffectsTour, 150.0, 16, 40, 0x65e2734a844a018cull, 0x11b18b34a953d4f1ull }
};

template <size_t N>
void expectPinnedRenders (const PinnedRender (&cases)[N])
{
    for (const auto& c : cases)
    {
        const auto render = renderPatch (c.patch, c.sampleRate, c.blockSize, c.numBlocks);

        // A hash of silence would pin nothing.
        EXPECT_TRUE (render.finite);
        EXPECT_GT (render.peak, 0.01f);
        EXPECT_EQ (render.hash, c.hash) << c.sampleRate << " Hz, blocks of " << c.blockSize << ": 0x" << std::hex << render.hash;
    }
}

/** The renders the pinned cases gave before the envelope's points ran on across blocks, as the
    differences of their samples' bits from today's renders: signed 32-bit differences, zig-zag
    varints, one run of samples per render (block by block, left then right), zlib-compressed. Made
    once from the renders of the engine just before that change. */
class RendersBeforePointsRanOn
{
public:
    RendersBeforePointsRanOn()
    {
        juce::FileInputStream file (juce::File (VELLUMBRA_TEST_DATA_DIR).getChildFile ("renders-before-envelope-points-ran-on.zlib"));

        if (file.openedOk())
        {
            juce::GZIPDecompressorInputStream unzipped (file);
            unzipped.readIntoMemoryBlock (bytes);
        }
    }

    bool isValid() const { return bytes.getSize() > 0; }

    /** The earlier bits of a sample whose bits are now `bits`; false past the end of the data. */
    bool next (std::uint32_t bits, std::uint32_t& earlier)
    {
        std::uint64_t zigzag = 0;

        for (int shift = 0;; shift += 7)
        {
            if (position >= bytes.getSize() || shift > 63)
                return false;

            const auto byte = static_cast<const std::uint8_t*> (bytes.getData())[position++];
            zigzag |= (std::uint64_t) (byte & 0x7f) << shift;

            if ((byte & 0x80) == 0)
                break;
        }

        const auto difference = (std::int64_t) (zigzag >> 1) ^ -(std::int64_t) (zigzag & 1);
        earlier = (std::uint32_t) ((std::int64_t) (std::int32_t) bits + difference);
        return true;
    }

    bool atEnd() const { return position == bytes.getSize(); }

private:
    juce::MemoryBlock bytes;
    size_t position = 0;
};
} // namespace

// A deliberate change of the sound changes these hashes: take the new value from the failure
// message only after listening to the change. An optimisation must never change them.
TEST (EngineIdentity, HeavyPatchRendersTheSameSamples)
{
    expectPinnedRenders (heavyRenders);
}

TEST (EngineIdentity, EffectsTourRendersTheSameSamples)
{
    expectPinnedRenders (tourRenders);
}

// Running the envelope's points on changed only the renders whose notes start off the four-sample
// grid of their blocks, and those by at most a decibel in any 20 ms, never quieter over the take. The
// earlier renders are rebuilt from the stored differences and must hash to the earlier pins, so the
// comparison is with exactly what the engine rendered then. A later deliberate change of the sound
// ends this test's use: it compares with the renders of one particular change, so it goes when the
// pins move again.
TEST (EngineIdentity, RunningTheEnvelopePointsOnMovedOnlyRendersOffTheirGridAndByAtMostADecibel)
{
    RendersBeforePointsRanOn before;
    ASSERT_TRUE (before.isValid());

    std::vector<PinnedRender> renders (std::begin (heavyRenders), std::end (heavyRenders));
    renders.insert (renders.end(), std::begin (tourRenders), std::end (tourRenders));

    for (const auto& c : renders)
    {
        SCOPED_TRACE (testing::Message() << c.sampleRate << " Hz, blocks of " << c.blockSize);

        EnginePatches::Renderer renderer (c.sampleRate, c.blockSize, c.patch, 20240601);
        juce::AudioBuffer<float> earlier (2, c.blockSize);
        std::uint64_t hash = 14695981039346656037ull, earlierHash = hash;
        float largest = 0.0f;

        // Energies of both takes over windows of whole blocks of about 20 ms.
        const int blocksPerWindow = juce::jmax (1, (int) (0.02 * c.sampleRate) / c.blockSize);
        double windowNow = 0.0, windowThen = 0.0, totalNow = 0.0, totalThen = 0.0;
        double largestLevelChange = 0.0;

        for (int block = 0; block < c.numBlocks; ++block)
        {
            renderer.render();
            hash = renderer.hashBlock (hash);

            for (int ch = 0; ch < 2; ++ch)
            {
                for (int i = 0; i < c.blockSize; ++i)
                {
                    const auto now = renderer.buffer.getSample (ch, i);
                    std::uint32_t earlierBits;
                    ASSERT_TRUE (before.next (bitsOf (now), earlierBits)) << "the stored renders end early";

                    float then;
                    std::memcpy (&then, &earlierBits, sizeof then);
                    earlier.setSample (ch, i, then);
                    largest = std::max (largest, std::abs (now - then));
                    windowNow += (double) now * now;
                    windowThen += (double) then * then;
                }
            }

            earlierHash = EnginePatches::Renderer::hashSamples (earlierHash, earlier);

            if ((block + 1) % blocksPerWindow == 0 || block + 1 == c.numBlocks)
            {
                const auto count = 2.0 * c.blockSize * blocksPerWindow;
                const auto levelNow = 10.0 * std::log10 (windowNow / count + 1.0e-30);
                const auto levelThen = 10.0 * std::log10 (windowThen / count + 1.0e-30);
                if (levelNow > -80.0 || levelThen > -80.0)
                    largestLevelChange = std::max (largestLevelChange, std::abs (levelNow - levelThen));
                totalNow += windowNow;
                totalThen += windowThen;
                windowNow = windowThen = 0.0;
            }
        }

        EXPECT_EQ (hash, c.hash);
        EXPECT_EQ (earlierHash, c.hashBeforePointsRanOn);

        // At 48 kHz the notes start every 12000 samples, on the grid of blocks of 256.
        if (c.blockSize == 256)
        {
            EXPECT_EQ (largest, 0.0f);
        }
        else
        {
            EXPECT_GT (largest, 0.0f);
            EXPECT_LE (largestLevelChange, 1.0);
            EXPECT_GE (totalNow, totalThen);
        }
    }

    EXPECT_TRUE (before.atEnd());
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
        auto normalised = ModMatrixTestAccess::normalisedGetter (matrix, id, false);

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
