#pragma once

#include "engine/FloatPair.h"
#include "engine/TailFloor.h"

#include <array>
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
    int getCombLength (int channel, int index) const noexcept { return combs[(size_t) index].size[(size_t) channel]; }

    /** Returns the length of all-pass i of a channel, in samples. */
    int getAllPassLength (int channel, int index) const noexcept { return allPasses[(size_t) index].size[(size_t) channel]; }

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
        the result back. Returns the all-passes' output, left and right. */
    FloatPair processSample (float input, FloatPair pass, FloatPair keep, FloatPair feedback) noexcept
    {
        const FloatQuad in (input);
        const auto pass4 = FloatQuad::twice (pass);
        const auto keep4 = FloatQuad::twice (keep);
        const auto feedback4 = FloatQuad::twice (feedback);
        FloatPair sum;

        // A pair store may alias any member, offset included: a local copy spares reloading it
        // for every filter, and the union of what is stored gathers in a local too, written back
        // once.
        const auto at = offset;
        auto storedBits = stored;

        // Two combs at a time, both channels of each; their outputs join the sums one comb after
        // the other, in the order of a comb at a time.
        for (size_t i = 0; i < numCombs; i += 2)
        {
            auto* l0 = combs[i].cursor[0] + at;
            auto* r0 = combs[i].cursor[1] + at;
            auto* l1 = combs[i + 1].cursor[0] + at;
            auto* r1 = combs[i + 1].cursor[1] + at;
            const auto o = FloatQuad::load (l0, r0, l1, r1);
            const auto h = o * pass4 + FloatQuad::load (held.data() + 2 * i) * keep4;
            h.store (held.data() + 2 * i);
            const auto w = (in + h * feedback4).flushedBelow (tailFloor);
            w.store (l0, r0, l1, r1);
            storedBits = FloatQuad::unionOfBits (storedBits, FloatQuad::unionOfBits (h, w));
            sum = sum + o.low();
            sum = sum + o.high();
        }

        auto x = sum;
        const FloatPair half (0.5f);
        FloatPair allPassBits;

        for (auto& allPass : allPasses)
        {
            auto* l = allPass.cursor[0] + at;
            auto* r = allPass.cursor[1] + at;
            const auto b = FloatPair::load (l, r);
            const auto w = x + half * b;
            w.store (l, r);
            allPassBits = FloatPair::unionOfBits (allPassBits, w);
            x = b - x;
        }

        stored = FloatQuad::unionOfBits (storedBits, FloatQuad::fromPair (allPassBits));

        if (++offset == stepsToWrap)
            rewindCursors();

        return x;
    }

private:
    struct RingPair
    {
        std::array<std::vector<float>, 2> buffer;
        std::array<int, 2> size {}, index {};
        std::array<float*, 2> cursor {};
    };

    void rewindCursors() noexcept;

    std::array<RingPair, numCombs> combs;
    std::array<RingPair, numAllPasses> allPasses;

    // The combs' held values, left then right of each comb in turn.
    alignas (16) std::array<float, 2 * numCombs> held {};

    // The union of the bits stored since the last noteStretch, and how many samples running
    // nothing but +0 has been stored; the longest filter's length.
    FloatQuad stored { 0.0f };
    int silentSamples = 0;
    int longestFilter = 1;

    // Every ring moves on by one slot a sample. Instead of stepping and wrapping 24 indices each
    // sample, the cursors stay put and one shared offset grows until the first ring reaches its
    // end; only then are the indices moved on and wrapped.
    int offset = 0, stepsToWrap = 1;

    // The cursors point into this object's own buffers.
    ReverbTank (const ReverbTank&) = delete;
    ReverbTank& operator= (const ReverbTank&) = delete;
};
