#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

/** Hands a saved state's bytes from the caller's thread to the audio thread: one slot, swapped
    whole in one atomic step, so the audio thread takes either no state or a complete one and a
    newer state replaces one not yet taken.
*/
class StateMailbox
{
public:
    StateMailbox() = default;
    ~StateMailbox() { delete pending.exchange (nullptr); }

    StateMailbox (const StateMailbox&) = delete;
    StateMailbox& operator= (const StateMailbox&) = delete;

    /** Publishes a copy of the bytes, replacing a state not yet taken. Allocates: not for the
        audio thread. */
    void publish (const void* data, int sizeInBytes)
    {
        auto* block = new juce::MemoryBlock();

        if (data != nullptr && sizeInBytes > 0)
            block->append (data, (size_t) sizeInBytes);

        delete pending.exchange (block);
    }

    /** Takes the published bytes whole, leaving none (null when none). */
    std::unique_ptr<juce::MemoryBlock> take() noexcept { return std::unique_ptr<juce::MemoryBlock> (pending.exchange (nullptr)); }

    /** Whether bytes wait to be taken. */
    bool hasPending() const noexcept { return pending.load() != nullptr; }

private:
    std::atomic<juce::MemoryBlock*> pending { nullptr };
};
