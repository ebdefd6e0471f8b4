#pragma once

#include "engine/FloatPair.h"

#include <array>
#include <vector>

/** The reverberator's filter network: eight damped feedback combs in parallel, then four
    all-passes in series, for both channels at once.

    The right channel's filters are 23 samples longer than the left's, so each channel has its own
    ring, but both do the same arithmetic and step together in one FloatPair. The levels around
    the network (input gain, damping, feedback, wet and dry) belong to the caller, which hands
    them in each sample. Buffers are sized in setSampleRate(); processing allocates nothing.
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
        // for every filter.
        const auto at = offset;

        // Two combs at a time, both channels of each; their outputs join the sums one comb after
        // the other, in the order of a comb at a time.
        for (size_t i = 0; i < numCombs; i += 2)
        {
            auto* l0 = combs[i].cursor[0] + at;
            auto* r0 = combs[i].cursor[1] + at;
            auto* l1 = combs[i + 1].cursor[0] + at;
            auto* r1 = combs[i + 1].cursor[1] + at;
            const auto o = FloatQuad::load (l0, r0, l1, r1);
            const auto h = flush (o * pass4 + FloatQuad::load (held.data() + 2 * i) * keep4);
            h.store (held.data() + 2 * i);
            flush (in + h * feedback4).store (l0, r0, l1, r1);
            sum = sum + o.low();
            sum = sum + o.high();
        }

        auto x = sum;
        const FloatPair half (0.5f);

        for (auto& allPass : allPasses)
        {
            auto* l = allPass.cursor[0] + at;
            auto* r = allPass.cursor[1] + at;
            const auto b = FloatPair::load (l, r);
            flush (x + half * b).store (l, r);
            x = b - x;
        }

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

    // Adding and taking away 0.1 rounds values far below the float spacing near 0.1 to exactly
    // 0, so a dying tail never reaches the denormal range. It needs strict IEEE evaluation to
    // survive.
    template <typename Lanes>
    static Lanes flush (Lanes v) noexcept
    {
        const Lanes tenth (0.1f);
        return (v + tenth) - tenth;
    }

    void rewindCursors() noexcept;

    std::array<RingPair, numCombs> combs;
    std::array<RingPair, numAllPasses> allPasses;

    // The combs' held values, left then right of each comb in turn.
    alignas (16) std::array<float, 2 * numCombs> held {};

    // Every ring moves on by one slot a sample. Instead of stepping and wrapping 24 indices each
    // sample, the cursors stay put and one shared offset grows until the first ring reaches its
    // end; only then are the indices moved on and wrapped.
    int offset = 0, stepsToWrap = 1;

    // The cursors point into this object's own buffers.
    ReverbTank (const ReverbTank&) = delete;
    ReverbTank& operator= (const ReverbTank&) = delete;
};
