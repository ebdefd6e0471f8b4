#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>

/** A source's private ring of display values, collected on the audio thread during a block.

    Both counts grow without bound and wrap at 2^32; a position is count & (capacity - 1). When
    more than `capacity` values wait, the oldest are dropped, so the ring always keeps the newest.
*/
template <int Capacity>
struct IntQueue
{
    static_assert (Capacity > 0 && (Capacity & (Capacity - 1)) == 0, "capacity must be a power of two");

    static constexpr std::uint32_t mask = (std::uint32_t) Capacity - 1;

    /** Appends a value, dropping the oldest when the ring is full. */
    void push (int v) noexcept
    {
        data[writeCount & mask] = v;
        ++writeCount;

        if (writeCount - readCount > (std::uint32_t) Capacity)
            readCount = writeCount - (std::uint32_t) Capacity;
    }

    /** Number of values waiting. */
    std::uint32_t getNumAvailable() const noexcept { return writeCount - readCount; }

    std::array<int, (size_t) Capacity> data {};
    std::uint32_t readCount = 0;
    std::uint32_t writeCount = 0;
};

/** The display ring that crosses from the audio thread to one scrolling graph.

    Single producer (a source's completeBlock, audio thread), single consumer (the graph, message
    thread). One cell always stays free, so at most capacity - 1 values wait. Each side publishes
    its own index after touching the data and reads the other's with an acquire load; the
    producer never overwrites unread values, what does not fit waits in the source's IntQueue.
*/
class InfoQueue
{
public:
    static constexpr int size = 2048;

    InfoQueue() = default;
    InfoQueue (const InfoQueue&) = delete;
    InfoQueue& operator= (const InfoQueue&) = delete;

    /** Number of values waiting to be read. */
    int getNumReady() const noexcept
    {
        const int s = start.load (std::memory_order_acquire);
        const int e = end.load (std::memory_order_acquire);
        return e >= s ? e - s : capacity - (s - e);
    }

    /** Room left for the producer. */
    int getFreeSpace() const noexcept { return capacity - getNumReady() - 1; }

    /** Audio thread: moves as many values as fit from a source's ring, oldest first; the rest
        stays in the source's ring. */
    template <int SourceCapacity>
    void addToFifo (IntQueue<SourceCapacity>& queue) noexcept
    {
        const int s = start.load (std::memory_order_acquire);
        const int e = end.load (std::memory_order_relaxed);
        const int waiting = e >= s ? e - s : capacity - (s - e);
        const int freeSpace = capacity - waiting - 1;
        const int count = (int) std::min ((std::int64_t) queue.getNumAvailable(), (std::int64_t) freeSpace);

        if (count <= 0)
            return;

        const int first = std::min (count, capacity - e);
        const int second = std::min (count - first, s);

        copyFromSource (queue, data.data() + e, first);
        copyFromSource (queue, data.data(), second);

        end.store ((e + first + second) % capacity, std::memory_order_release);
    }

    /** Message thread: copies up to maxCount waiting values, oldest first, into dest and frees
        their cells; returns how many were taken. */
    int read (int* dest, int maxCount) noexcept
    {
        const int s = start.load (std::memory_order_relaxed);
        const int e = end.load (std::memory_order_acquire);
        const int waiting = e >= s ? e - s : capacity - (s - e);
        const int count = std::min (waiting, maxCount);

        if (count <= 0)
            return 0;

        const int first = std::min (count, capacity - s);
        const int second = count - first;

        std::copy (data.begin() + s, data.begin() + s + first, dest);
        std::copy (data.begin(), data.begin() + second, dest + first);

        start.store ((s + count) % capacity, std::memory_order_release);
        return count;
    }

    const int capacity = size;
    /** Read position, published by the consumer. */
    std::atomic<int> start { 0 };
    /** Write position, published by the producer after the data is written. */
    std::atomic<int> end { 0 };
    std::array<int, (size_t) size> data {};

private:
    // The source ring wraps on its own capacity, so one run may come out of it in two pieces.
    template <int SourceCapacity>
    static void copyFromSource (IntQueue<SourceCapacity>& queue, int* dest, int count) noexcept
    {
        while (count > 0)
        {
            const auto from = queue.readCount & IntQueue<SourceCapacity>::mask;
            const int piece = std::min (count, SourceCapacity - (int) from);
            std::copy (queue.data.begin() + from, queue.data.begin() + from + piece, dest);
            queue.readCount += (std::uint32_t) piece;
            dest += piece;
            count -= piece;
        }
    }
};
