#pragma once

#include "modulation/TriggerEvent.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstddef>

/** The clock's triggers of one block, the gate that hides them and the latch that holds the gate.

    One event per sample of the prepared block size: the clock writes the event of the sample at
    which a step fires, and the amplitude envelope, the accent and the voice read the event of
    their own sample. While the gate is closed every reader takes the empty event instead. The
    buffer is sized in prepare and only ever written on the audio thread; the latch may be set
    from any thread.
*/
class TriggerBus
{
public:
    TriggerBus() { emptyEvent.flag = 1; }

    /** Sizes the buffer for blocks of up to numSamples samples, every event cleared. */
    void prepare (int numSamples)
    {
        bufferSize = (size_t) juce::jmax (0, numSamples);
        buffer.free();

        if (bufferSize > 0)
            buffer.allocate (bufferSize, true);
    }

    /** Drops every trigger, keeping the buffer. */
    void clearLevels() noexcept
    {
        for (size_t i = 0; i < bufferSize; ++i)
            buffer[i].level = 0.0f;
    }

    /** Event of sample i while the gate is open, else (or past the buffer) the empty event. */
    const TriggerEvent& triggerAt (int sampleIndex) const noexcept
    {
        if (gateOpen && sampleIndex >= 0 && (size_t) sampleIndex < bufferSize)
            return buffer[sampleIndex];

        return emptyEvent;
    }

    /** The event a trigger at sample i is written into; none past the buffer. Audio thread. */
    TriggerEvent* eventToWrite (int sampleIndex) noexcept
    {
        return sampleIndex >= 0 && (size_t) sampleIndex < bufferSize ? &buffer[sampleIndex] : nullptr;
    }

    /** What a reader takes while no trigger reaches it. */
    const TriggerEvent& emptyTrigger() const noexcept { return emptyEvent; }

    /** The number of events, the prepared block size. */
    size_t size() const noexcept { return bufferSize; }

    /** Opened for the samples of a block in which a note is held or the latch is on. Audio thread. */
    void setGateOpen (bool open) noexcept { gateOpen = open; }
    bool isGateOpen() const noexcept { return gateOpen; }

    void setLatch (bool on) noexcept { latch.store (on); }
    bool isLatched() const noexcept { return latch.load(); }

private:
    juce::HeapBlock<TriggerEvent> buffer;
    size_t bufferSize = 0;
    TriggerEvent emptyEvent;
    bool gateOpen = false;
    std::atomic<bool> latch { false };
};
