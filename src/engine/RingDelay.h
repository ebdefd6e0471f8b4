#pragma once

#include "engine/FloatPair.h"

#include <juce_dsp/juce_dsp.h>

#include <vector>

/** A two-channel delay line with linear interpolation: the same reads and writes as
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> read and written
    on both channels in every sample, value for value, with the positions stepped without integer
    division so that the per-sample calls inline.

    Each sample reads both channels (readPair) and then writes both (pushPair), as the delay unit
    does; the two channels' read and write positions then always stand together, and one position
    serves all four. The channels are stored side by side, so that a read or a write of both at
    one delay is a single access. Each channel has its own delay, between 0 and the maximum given
    to prepare; a read with delay d returns the value pushed d pushes before, interpolated between
    its two neighbours. Allocates only in prepare.
*/
class RingDelay
{
public:
    /** Sizes the line for delays up to maxDelayInSamples and clears it. */
    void prepare (int maxDelayInSamples)
    {
        jassert (maxDelayInSamples >= 0);
        totalSize = std::max (4, maxDelayInSamples + 1);
        buffer.assign (2 * (size_t) totalSize, 0.0f);
        reset();
    }

    /** Returns the longest delay the line holds. */
    int getMaximumDelayInSamples() const noexcept { return totalSize - 1; }

    /** Clears both channels and the position. */
    void reset() noexcept
    {
        std::fill (buffer.begin(), buffer.end(), 0.0f);
        position = 0;
    }

    /** Sets the delays (left, right) of the following reads, each limited to 0..maximum. */
    void setDelays (float left, float right) noexcept
    {
        const auto top = (float) (totalSize - 1);
        setLimitedDelays (juce::jlimit (0.0f, top, left), juce::jlimit (0.0f, top, right));
    }

    /** Sets the delays of the following reads from ones that already lie within 0..maximum:
        limiting them again would change nothing. */
    void setLimitedDelays (float left, float right) noexcept
    {
        jassert (! (left < 0.0f || left > (float) (totalSize - 1) || right < 0.0f || right > (float) (totalSize - 1)));

        // Limited to 0 or more, so truncation is the floor; std::floor itself is a long sequence
        // without SSE4.1. Equal delays (the two lines at one time) are split once.
        oneDelay = bitsOf (left) == bitsOf (right);
        wholeLeft = (int) left;

        if (oneDelay)
        {
            wholeRight = wholeLeft;
            fraction = FloatPair (left - (float) wholeLeft);
        }
        else
        {
            wholeRight = (int) right;
            float fractions[2] = { left - (float) wholeLeft, right - (float) wholeRight };
            fraction = FloatPair::load (fractions);
        }
    }

    /** Reads both channels at their delays. */
    FloatPair readPair() const noexcept
    {
        const auto* samples = buffer.data();

        if (oneDelay)
        {
            const auto [index1, index2] = indicesAt (wholeLeft);
            const auto value1 = FloatPair::load (samples + 2 * index1);
            const auto value2 = FloatPair::load (samples + 2 * index2);
            return value1 + fraction * (value2 - value1);
        }

        const auto [left1, left2] = indicesAt (wholeLeft);
        const auto [right1, right2] = indicesAt (wholeRight);
        const auto value1 = FloatPair::load (samples + 2 * left1, samples + 2 * right1 + 1);
        const auto value2 = FloatPair::load (samples + 2 * left2, samples + 2 * right2 + 1);
        return value1 + fraction * (value2 - value1);
    }

    /** Writes both channels' next values and moves the position on. */
    void pushPair (FloatPair samples) noexcept
    {
        samples.store (buffer.data() + 2 * position);
        position = position == 0 ? totalSize - 1 : position - 1;
    }

    /** Moves the position on by numSamples reads and writes. */
    void skip (int numSamples) noexcept
    {
        const auto steps = numSamples < totalSize ? numSamples : numSamples % totalSize;
        position = position >= steps ? position - steps : position - steps + totalSize;
    }

    /** Returns the number of slots each channel holds. */
    int getSize() const noexcept { return totalSize; }

private:
    struct Indices
    {
        int first, second;
    };

    static std::uint32_t bitsOf (float x) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof bits);
        return bits;
    }

    Indices indicesAt (int whole) const noexcept
    {
        // position + whole + 1 lies below twice the size, so one subtraction wraps each.
        const auto first = position + whole;
        const auto second = first + 1;
        return { first >= totalSize ? first - totalSize : first, second >= totalSize ? second - totalSize : second };
    }

    std::vector<float> buffer;
    FloatPair fraction;
    int position = 0;
    int wholeLeft = 0, wholeRight = 0, totalSize = 4;
    bool oneDelay = true;
};
