#include "engine/ReverbTank.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <limits>

namespace
{
// Comb and all-pass lengths of the left channel at 44100 Hz.
constexpr std::array<int, ReverbTank::numCombs> combTunings { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
constexpr std::array<int, ReverbTank::numAllPasses> allPassTunings { 556, 441, 341, 225 };
constexpr int stereoSpread = 23;

int scaledLength (int length, int rate)
{
    return (int) ((juce::int64) length * rate / 44100);
}

} // namespace

void ReverbTank::setSampleRate (int sampleRate)
{
    std::array<int, numRings> positions {};

    for (size_t ring = 0; ring < numRings; ++ring)
    {
        const auto channel = (int) ring % 2;
        const auto spread = channel == 0 ? 0 : stereoSpread;
        const auto filter = (int) ring / 2;
        const auto tuning = filter < numCombs ? combTunings[(size_t) filter] : allPassTunings[(size_t) (filter - numCombs)];
        const auto length = scaledLength (tuning + spread, sampleRate);

        if (length == lengths[ring])
            positions[ring] = positionOf (ring);

        lengths[ring] = length;
        buffers[ring].assign ((size_t) std::max (length, 1), 0.0f);
    }

    held.fill (0.0f);
    placeCursors (positions);

    longestFilter = std::max (1, *std::max_element (lengths.begin(), lengths.end()));

    // Sized afresh, every filter holds +0.
    stored = FloatQuad (0.0f);
    silentSamples = longestFilter;
}

void ReverbTank::placeCursors (const std::array<int, numRings>& positions) noexcept
{
    offset = 0;
    nextWrap = std::numeric_limits<int>::max();

    for (size_t ring = 0; ring < numRings; ++ring)
    {
        auto& buffer = buffers[ring];
        cursors[ring] = reinterpret_cast<std::uintptr_t> (buffer.data() + positions[ring]);
        wrapsAt[ring] = (int) buffer.size() - positions[ring];
        nextWrap = std::min (nextWrap, wrapsAt[ring]);
    }
}

void ReverbTank::wrapRings() noexcept
{
    nextWrap = std::numeric_limits<int>::max();

    for (size_t ring = 0; ring < numRings; ++ring)
    {
        if (wrapsAt[ring] == offset)
        {
            const auto size = (int) buffers[ring].size();
            cursors[ring] -= (std::uintptr_t) size * sizeof (float);
            wrapsAt[ring] += size;
        }

        nextWrap = std::min (nextWrap, wrapsAt[ring]);
    }

    // Far from overflowing, the offset goes back to 0 now and then.
    if (offset >= (1 << 24))
    {
        std::array<int, numRings> positions {};

        for (size_t ring = 0; ring < numRings; ++ring)
            positions[ring] = positionOf (ring);

        placeCursors (positions);
    }
}

void ReverbTank::skip (int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    if (numSamples < nextWrap - offset)
    {
        offset += numSamples;
        return;
    }

    // A stretch that reaches a ring's end moves every ring on by all of it at once, wrapped by its
    // own length, instead of once for every end that a silent block passes: the same positions.
    std::array<int, numRings> positions {};

    for (size_t ring = 0; ring < numRings; ++ring)
    {
        const auto size = (int) buffers[ring].size();

        if (size > 0)
            positions[ring] = (int) (((juce::int64) positionOf (ring) + numSamples) % size);
    }

    placeCursors (positions);
}

void ReverbTank::reset()
{
    for (auto& buffer : buffers)
        std::fill (buffer.begin(), buffer.end(), 0.0f);

    held.fill (0.0f);

    // Cleared, every filter holds +0 already.
    stored = FloatQuad (0.0f);
    silentSamples = longestFilter;
}
