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
    for (size_t ring = 0; ring < numRings; ++ring)
    {
        const auto spread = ring % 2 == 0 ? 0 : stereoSpread;
        const auto filter = ring / 2;
        const auto tuning = filter < numCombs ? combTunings[filter] : allPassTunings[filter - numCombs];
        lengths[ring] = scaledLength (tuning + spread, sampleRate);
    }

    // A filter of length 0 is a delay of one sample, as a ring of one slot is.
    const auto delayOf = [this] (size_t ring) { return std::max (lengths[ring], 1); };

    // Which buffer each ring's lane lies in, and how many floats a frame of that buffer holds.
    const auto bufferOf = [] (size_t ring) { return ring < 2 * numCombs ? ring / 4 : numCombs / 2 + (ring - 2 * numCombs) / 2; };
    const auto lanesOf = [] (size_t buffer) { return buffer < numCombs / 2 ? (size_t) 4 : (size_t) 2; };

    historyFrames.fill (0);

    for (size_t ring = 0; ring < numRings; ++ring)
        historyFrames[bufferOf (ring)] = std::max (historyFrames[bufferOf (ring)], delayOf (ring));

    firstFrame = *std::max_element (historyFrames.begin(), historyFrames.end());
    const auto room = std::max (historyRoom, firstFrame);
    lastFrame = firstFrame + room;
    frame = firstFrame;

    for (size_t b = 0; b < numBuffers; ++b)
    {
        const auto lanes = lanesOf (b);
        buffers[b].assign ((size_t) (historyFrames[b] + room) * lanes, 0.0f);

        // Frame `frame` of the shared count is frame frame - firstFrame + historyFrames[b] of the
        // buffer.
        const auto frameBytes = (std::uintptr_t) (lanes * sizeof (float));
        writers[b] = reinterpret_cast<std::uintptr_t> (buffers[b].data()) + (std::uintptr_t) historyFrames[b] * frameBytes
                     - (std::uintptr_t) firstFrame * frameBytes;
    }

    for (size_t ring = 0; ring < numRings; ++ring)
    {
        const auto b = bufferOf (ring);
        const auto lanes = lanesOf (b);
        const auto lane = ring < 2 * numCombs ? ring % 4 : ring % 2;
        readers[ring] = writers[b] - (std::uintptr_t) delayOf (ring) * (std::uintptr_t) (lanes * sizeof (float))
                        + (std::uintptr_t) (lane * sizeof (float));
    }

    held.fill (0.0f);

    longestFilter = 1;

    for (size_t ring = 0; ring < numRings; ++ring)
        longestFilter = std::max (longestFilter, lengths[ring]);

    // Sized afresh, every filter holds +0.
    stored = FloatQuad (0.0f);
    silentSamples = longestFilter;
}

void ReverbTank::moveHistoryBack() noexcept
{
    // The frames still to be read, the last historyFrames of each buffer, go to its start; the
    // rest is written before it is read again. Sixteen floats a step, in a plain loop rather than a
    // library copy.
    for (size_t b = 0; b < numBuffers; ++b)
    {
        auto* data = buffers[b].data();
        const auto count = buffers[b].size();
        const auto history = (size_t) historyFrames[b] * (b < numCombs / 2 ? 4 : 2);
        const auto* from = data + (count - history);

        size_t i = 0;

        for (; i + 16 <= history; i += 16)
        {
            const auto q0 = FloatQuad::load (from + i);
            const auto q1 = FloatQuad::load (from + i + 4);
            const auto q2 = FloatQuad::load (from + i + 8);
            const auto q3 = FloatQuad::load (from + i + 12);
            q0.store (data + i);
            q1.store (data + i + 4);
            q2.store (data + i + 8);
            q3.store (data + i + 12);
        }

        for (; i < history; ++i)
            data[i] = from[i];
    }

    frame = firstFrame;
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
