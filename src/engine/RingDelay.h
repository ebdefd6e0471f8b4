#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

/** A two-channel delay line with linear interpolation: the same reads and writes as
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear>, value for value,
    with the positions stepped without integer division so that the per-sample calls inline.

    The delay lies between 0 and the maximum given to prepare; a read with delay d returns the
    value pushed d pushes before, interpolated between its two neighbours. Allocates only in
    prepare.
*/
class RingDelay
{
public:
    /** Sizes the line for delays up to maxDelayInSamples and clears it. */
    void prepare (int maxDelayInSamples)
    {
        jassert (maxDelayInSamples >= 0);
        totalSize = std::max (4, maxDelayInSamples + 1);

        for (auto& channel : buffer)
            channel.assign ((size_t) totalSize, 0.0f);

        reset();
    }

    /** Returns the longest delay the line holds. */
    int getMaximumDelayInSamples() const noexcept { return totalSize - 1; }

    /** Clears both channels and their positions. */
    void reset() noexcept
    {
        for (auto& channel : buffer)
            std::fill (channel.begin(), channel.end(), 0.0f);

        writePos.fill (0);
        readPos.fill (0);
    }

    /** Sets the delay of the following reads, limited to 0..maximum. */
    void setDelay (float newDelay) noexcept { setLimitedDelay (juce::jlimit (0.0f, (float) (totalSize - 1), newDelay)); }

    /** Sets the delay of the following reads from one that already lies within 0..maximum (or is
        not a number, which the limit passes on): limiting it again would change nothing. */
    void setLimitedDelay (float newDelay) noexcept
    {
        jassert (! (newDelay < 0.0f || newDelay > (float) (totalSize - 1)));
        delay = newDelay;
        // Limited to 0 or more, so truncation is the floor; std::floor itself is a long sequence
        // without SSE4.1, paid twice a sample.
        delayInt = (int) delay;
        delayFrac = delay - (float) delayInt;
    }

    /** Reads a channel at the set delay and moves its read position on. */
    float popSample (int channel) noexcept
    {
        const auto* samples = buffer[(size_t) channel].data();
        auto& position = readPos[(size_t) channel];

        auto index1 = position + delayInt;
        auto index2 = index1 + 1;

        if (index2 >= totalSize)
        {
            index1 = index1 >= totalSize ? index1 - totalSize : index1;
            index2 -= totalSize;
        }

        const auto value1 = samples[index1];
        const auto value2 = samples[index2];

        position = position == 0 ? totalSize - 1 : position - 1;
        return value1 + delayFrac * (value2 - value1);
    }

    /** Moves both channels' read and write positions on by numSamples reads and writes. */
    void skip (int numSamples) noexcept
    {
        const auto steps = numSamples % totalSize;

        for (auto* positions : { &writePos, &readPos })
            for (auto& position : *positions)
                position = position >= steps ? position - steps : position - steps + totalSize;
    }

    /** Returns the number of slots each channel holds. */
    int getSize() const noexcept { return totalSize; }

    /** Writes a channel's next value. */
    void pushSample (int channel, float sample) noexcept
    {
        auto& position = writePos[(size_t) channel];
        buffer[(size_t) channel][(size_t) position] = sample;
        position = position == 0 ? totalSize - 1 : position - 1;
    }

private:
    std::array<std::vector<float>, 2> buffer;
    std::array<int, 2> writePos {}, readPos {};
    float delay = 0.0f, delayFrac = 0.0f;
    int delayInt = 0, totalSize = 4;
};
