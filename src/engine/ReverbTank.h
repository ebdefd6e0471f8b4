#pragma once

#include "engine/FloatPair.h"
#include "engine/TailFloor.h"

#include <array>
#include <cstdint>
#include <vector>

/** The reverberator's filter network: eight damped feedback combs in parallel, then four
    all-passes in series, for both channels at once.

    The right channel's filters are 23 samples longer than the left's, so each channel has its own
    ring, but both do the same arithmetic and step together in one FloatPair. The levels around
    the network (input gain, damping, feedback, wet and dry) belong to the caller, which hands
    them in each sample. What a comb feeds back is flushed to 0 below tailFloor, so a dying tail
    ends in exact zeros (the held values and the all-passes, whose gains are well below 1, die
    on their own); the tank notes what it stores, and knows when every filter holds only zeros.
    Buffers are sized in setSampleRate(); processing allocates nothing.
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

    /** Sizes every filter from its length at 44100 Hz and clears the combs' held values. A
        filter whose length does not change keeps its position. */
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

    /** Moves every filter on by numSamples samples without processing them: what processing a
        silent tank with a +0 input would do. The stretch is noted by noteStretch, as a processed
        one is. */
    void skip (int numSamples) noexcept;

    /** One sample through the network: `input` feeds every comb of both channels; each comb
        keeps `keep` of its held value and takes `pass` of its output, and feeds `feedback` of
        the result back (each the same value in all four lanes). Returns the all-passes' output,
        left and right. */
    FloatPair processSample (float input, FloatQuad pass, FloatQuad keep, FloatQuad feedback) noexcept
    {
        const FloatQuad in (input);
        FloatPair sum;

        // A pair store may alias any float member: the union of what is stored gathers in a
        // local, written back once.
        const auto shift = (std::uintptr_t) offset * sizeof (float);
        auto storedBits = stored;

        // Two combs at a time, both channels of each; their outputs join the sums one comb after
        // the other, in the order of a comb at a time.
        for (size_t i = 0; i < numCombs; i += 2)
        {
            auto* l0 = at (2 * i, shift);
            auto* r0 = at (2 * i + 1, shift);
            auto* l1 = at (2 * i + 2, shift);
            auto* r1 = at (2 * i + 3, shift);
            const auto o = FloatQuad::load (l0, r0, l1, r1);
            const auto h = o * pass + FloatQuad::load (held.data() + 2 * i) * keep;
            h.store (held.data() + 2 * i);
            const auto w = (in + h * feedback).flushedBelow (tailFloor);
            w.store (l0, r0, l1, r1);
            storedBits = FloatQuad::unionOfBits (storedBits, FloatQuad::unionOfBits (h, w));
            sum = sum + o.low();
            sum = sum + o.high();
        }

        auto x = sum;
        const FloatPair half (0.5f);
        FloatPair allPassBits;

        for (size_t i = 0; i < numAllPasses; ++i)
        {
            auto* l = at (2 * numCombs + 2 * i, shift);
            auto* r = at (2 * numCombs + 2 * i + 1, shift);
            const auto b = FloatPair::load (l, r);
            const auto w = x + half * b;
            w.store (l, r);
            allPassBits = FloatPair::unionOfBits (allPassBits, w);
            x = b - x;
        }

        stored = FloatQuad::unionOfBits (storedBits, FloatQuad::fromPair (allPassBits));

        if (++offset == nextWrap)
            wrapRings();

        return x;
    }

private:
    static constexpr size_t numRings = 2 * (numCombs + numAllPasses);

    // The rings in the order one sample visits them: comb i's left and right at 2i and 2i + 1,
    // then the all-passes' the same way.
    static size_t combRing (int index, int channel) noexcept { return (size_t) (2 * index + channel); }
    static size_t allPassRing (int index, int channel) noexcept { return (size_t) (2 * (numCombs + index) + channel); }

    float* at (size_t ring, std::uintptr_t shift) const noexcept { return reinterpret_cast<float*> (cursors[ring] + shift); }

    // Where each ring stands, 0 .. its buffer's size - 1.
    int positionOf (size_t ring) const noexcept { return (int) buffers[ring].size() - (wrapsAt[ring] - offset); }

    // Points every cursor at its ring's position with a shared offset of 0.
    void placeCursors (const std::array<int, numRings>& positions) noexcept;

    void wrapRings() noexcept;

    std::array<std::vector<float>, numRings> buffers;
    std::array<int, numRings> lengths {};

    // The combs' held values, left then right of each comb in turn.
    alignas (16) std::array<float, 2 * numCombs> held {};

    // The union of the bits stored since the last noteStretch, and how many samples running
    // nothing but +0 has been stored; the longest filter's length.
    FloatQuad stored { 0.0f };
    int silentSamples = 0;
    int longestFilter = 1;

    // Every ring moves on by one slot a sample. Instead of stepping 24 indices each sample, the
    // cursors stay put and one shared offset grows: ring r's slot is at the address cursors[r]
    // plus offset floats. When the offset reaches wrapsAt[r], ring r alone is at its end and its
    // cursor moves back by its size; nextWrap is the nearest of these. The cursors are kept as
    // addresses in integers, since one may stand before its buffer while the offset is large.
    std::array<std::uintptr_t, numRings> cursors {};
    std::array<int, numRings> wrapsAt {};
    int offset = 0, nextWrap = 1;

    // The cursors point into this object's own buffers.
    ReverbTank (const ReverbTank&) = delete;
    ReverbTank& operator= (const ReverbTank&) = delete;
};
