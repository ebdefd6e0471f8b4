#pragma once

#include "engine/FloatPair.h"
#include "engine/TailFloor.h"

#include <array>
#include <cstdint>
#include <vector>

/** The reverberator's filter network: eight damped feedback combs in parallel, then four
    all-passes in series, for both channels at once.

    The right channel's filters are 23 samples longer than the left's, but both channels do the
    same arithmetic and step together in one FloatPair, two combs at a time in one FloatQuad. The
    levels around the network (input gain, damping, feedback, wet and dry) belong to the caller,
    which hands them in each sample. What a comb feeds back is flushed to 0 below tailFloor, so a
    dying tail ends in exact zeros (the held values and the all-passes, whose gains are well below
    1, die on their own); the tank notes what it stores, and knows when every filter holds only
    zeros. Buffers are sized in setSampleRate(); processing allocates nothing.
*/
class ReverbTank
{
public:
    static constexpr int numCombs = 8;
    static constexpr int numAllPasses = 4;

    ReverbTank() = default;

    /** Returns the length of comb i of a channel, in samples. */
    int getCombLength (int channel, int index) const noexcept { return lengths[combRing (index, channel)]; }

    /** Returns the length of all-pass i of a channel, in samples. */
    int getAllPassLength (int channel, int index) const noexcept { return lengths[allPassRing (index, channel)]; }

    /** Sizes every filter from its length at 44100 Hz and clears it and the combs' held values. */
    void setSampleRate (int sampleRate);

    /** Clears every buffer and held value. */
    void reset();

    /** Closes a stretch of numSamples samples, processed or skipped: whether everything stored in
        it was +0 counts toward isSilent. */
    void noteStretch (int numSamples) noexcept
    {
        silentSamples = stored.isPositiveZero() ? silentSamples + numSamples : 0;
        stored = FloatQuad (0.0f);
    }

    /** Whether every comb, held value and all-pass holds only +0: nothing but +0 was stored for
        as long as the longest filter (noted by noteStretch). With a +0 input the output is then
        +0 and the state stays as it is. */
    bool isSilent() const noexcept { return silentSamples >= longestFilter; }

    /** One sample through the network: `input` feeds every comb of both channels; each comb
        keeps `keep` of its held value and takes `pass` of its output, and feeds `feedback` of
        the result back (each the same value in all four lanes). Returns the all-passes' output,
        left and right. */
    FloatPair processSample (float input, FloatQuad pass, FloatQuad keep, FloatQuad feedback) noexcept
    {
        const FloatQuad in (input);
        FloatPair sum;

        // A store may alias any float member: the union of what is stored gathers in a local,
        // written back once.
        const auto combShift = (std::uintptr_t) frame * sizeof (float[4]);
        const auto allPassShift = (std::uintptr_t) frame * sizeof (float[2]);
        auto storedBits = stored;

        // Two combs at a time, both channels of each; their outputs join the sums one comb after
        // the other, in the order of a comb at a time.
        for (size_t i = 0; i < numCombs; i += 2)
        {
            const auto o = FloatQuad::load (at (readers[2 * i], combShift), at (readers[2 * i + 1], combShift),
                                            at (readers[2 * i + 2], combShift), at (readers[2 * i + 3], combShift));
            const auto h = o * pass + FloatQuad::load (held.data() + 2 * i) * keep;
            h.store (held.data() + 2 * i);
            const auto w = (in + h * feedback).flushedBelow (tailFloor);
            w.store (at (writers[i / 2], combShift));
            storedBits = FloatQuad::unionOfBits (storedBits, FloatQuad::unionOfBits (h, w));
            sum = sum + o.low();
            sum = sum + o.high();
        }

        auto x = sum;
        const FloatPair half (0.5f);
        FloatPair allPassBits;

        for (size_t i = 0; i < numAllPasses; ++i)
        {
            const auto ring = 2 * (numCombs + i);
            const auto b = FloatPair::load (at (readers[ring], allPassShift), at (readers[ring + 1], allPassShift));
            const auto w = x + half * b;
            w.store (at (writers[numCombs / 2 + i], allPassShift));
            allPassBits = FloatPair::unionOfBits (allPassBits, w);
            x = b - x;
        }

        stored = FloatQuad::unionOfBits (storedBits, FloatQuad::fromPair (allPassBits));

        if (++frame == lastFrame)
            moveHistoryBack();

        return x;
    }

private:
    static constexpr size_t numRings = 2 * (numCombs + numAllPasses);
    static constexpr size_t numBuffers = numCombs / 2 + numAllPasses;

    // The filters' lengths in the order one sample visits them: comb i's left and right at 2i and
    // 2i + 1, then the all-passes' the same way.
    static size_t combRing (int index, int channel) noexcept { return (size_t) (2 * index + channel); }
    static size_t allPassRing (int index, int channel) noexcept { return (size_t) (2 * (numCombs + index) + channel); }

    static float* at (std::uintptr_t address, std::uintptr_t shift) noexcept { return reinterpret_cast<float*> (address + shift); }

    void moveHistoryBack() noexcept;

    // Instead of circular buffers, each buffer holds its filters' samples in order, one frame a
    // sample: a comb pair's four lanes (left and right of both combs), an all-pass's two. A
    // sample writes one whole frame, and each lane reads its own value from its length ago.
    // Every buffer steps on by one frame a sample, sharing one frame count; when it reaches
    // lastFrame, each buffer's history (as many frames as its longest filter) moves back to its
    // start, once every historyRoom samples.
    static constexpr int historyRoom = 8192;

    std::array<std::vector<float>, numBuffers> buffers;
    std::array<int, numRings> lengths {};
    std::array<int, numBuffers> historyFrames {};

    // The addresses, at a frame count of 0, of each filter lane's reading (ring order) and of each
    // buffer's frame (comb pairs, then the all-passes); kept in integers, since at a frame count
    // of 0 they lie before their buffers.
    std::array<std::uintptr_t, numRings> readers {};
    std::array<std::uintptr_t, numBuffers> writers {};
    int frame = 0, firstFrame = 0, lastFrame = 1;

    // The combs' held values, left then right of each comb in turn.
    alignas (16) std::array<float, 2 * numCombs> held {};

    // The union of the bits stored since the last noteStretch, and how many samples running
    // nothing but +0 has been stored; the longest filter's length.
    FloatQuad stored { 0.0f };
    int silentSamples = 0;
    int longestFilter = 1;

    // The addresses point into this object's own buffers.
    ReverbTank (const ReverbTank&) = delete;
    ReverbTank& operator= (const ReverbTank&) = delete;
};
