#pragma once

#include "modulation/InfoQueue.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

/** What the matrix shows the interface: a pair of display cells per part index and the named
    display queues.

    The audio thread writes the cells (relaxed atomics) and pushes into the queues; the editor
    reads both. Queues are created on the message thread and live as long as the matrix.
*/
class ModDisplay
{
public:
    static constexpr int numInfoCells = 20;

    /** Cells of a part index, value times 10000; writes and reads outside the range do nothing
        and give 0. */
    void setInfoValue (int index, int value) noexcept
    {
        if (isCell (index))
            infoValue[(size_t) index].store (value, std::memory_order_relaxed);
    }

    void setInfoExtra (int index, int value) noexcept
    {
        if (isCell (index))
            infoExtra[(size_t) index].store (value, std::memory_order_relaxed);
    }

    int getInfoValue (int index) const noexcept { return isCell (index) ? infoValue[(size_t) index].load (std::memory_order_relaxed) : 0; }
    int getInfoExtra (int index) const noexcept { return isCell (index) ? infoExtra[(size_t) index].load (std::memory_order_relaxed) : 0; }

    /** The display queue of that exact name, created on first use. Message thread. */
    InfoQueue* getInfoQueue (const juce::String& name);

private:
    static bool isCell (int index) noexcept { return index >= 0 && index < numInfoCells; }

    struct InfoHolder
    {
        juce::String name;
        InfoQueue queue;
    };

    std::array<std::atomic<int>, numInfoCells> infoValue {};
    std::array<std::atomic<int>, numInfoCells> infoExtra {};
    std::vector<std::unique_ptr<InfoHolder>> infoHolders;
};
