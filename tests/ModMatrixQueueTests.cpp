/*
 * Exercises the two rings that carry ints towards a reader. Values are pushed into an IntQueue,
 * moved on by InfoQueue::addToFifo and taken out by InfoQueue::read. The source ring overwrites
 * its oldest values when full, while the shared ring accepts what fits and leaves the rest in the
 * source. The wrap test sets the positions by hand to put the copies across the ends of both
 * arrays. The last two tests go through a ModMatrix to check queue lookup by name and the starting
 * values of the display cells.
 */
#include "modulation/InfoQueue.h"
#include "modulation/ModMatrix.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace
{
std::vector<int> readAll (InfoQueue& q)
{
    // The buffer starts at full capacity, so one read can empty the queue; the count that read
    // returns then trims it.
    std::vector<int> out (InfoQueue::size);
    out.resize ((size_t) q.read (out.data(), (int) out.size()));
    return out;
}

std::vector<int> range (int first, int count)
{
    std::vector<int> v ((size_t) count);
    std::iota (v.begin(), v.end(), first);
    return v;
}
} // namespace

TEST (ModMatrixQueues, SourceRingKeepsTheNewestAndSharedRingTakesWhatFits)
{
    IntQueue<2048> ring;
    for (int i = 0; i < 3000; ++i)
        ring.push (i);

    EXPECT_EQ (ring.getNumAvailable(), 2048u);

    InfoQueue shared;
    shared.addToFifo (ring);

    // The ring kept 952..2999; one cell of the shared ring stays free, so 2999 waits.
    EXPECT_EQ (shared.getNumReady(), 2047);
    EXPECT_EQ (shared.getFreeSpace(), 0);
    EXPECT_EQ (ring.getNumAvailable(), 1u);

    // The shared ring is still full, so a second transfer must neither drop nor overwrite 2999.
    shared.addToFifo (ring);
    EXPECT_EQ (ring.getNumAvailable(), 1u);

    EXPECT_EQ (readAll (shared), range (952, 2047));

    shared.addToFifo (ring);
    EXPECT_EQ (readAll (shared), (std::vector<int> { 2999 }));
    EXPECT_TRUE (readAll (shared).empty());
}

TEST (ModMatrixQueues, CopiesWrapAroundBothRings)
{
    struct Case
    {
        const char* what;
        int start, end;
        std::uint32_t ringCount; // where the source ring's counts stand before the pushes
        int pushed;
        int expectedEnd;
    };

    // In the first case the writer goes from 2040 by 20 to 2060, which wraps to 12. In the last,
    // start 100 and end 90 mean 2038 ready and 2047 - 2038 = 9 free, so the end stops at 99 and 11
    // values stay behind. 0xFFFFFFF8 is 8 below 2^32, so 20 pushes carry the write count round to
    // 12.
    const Case cases[] = {
        { "shared ring wraps", 100, 2040, 0, 20, 12 },
        { "source ring wraps", 0, 0, 2040, 20, 20 },
        { "both wrap", 100, 2040, 2044, 20, 12 },
        { "source counts wrap past 2^32", 5, 5, 0xFFFFFFF8u, 20, 25 },
        { "only what fits", 100, 90, 0, 20, 99 }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        InfoQueue shared;
        shared.start = c.start;
        shared.end = c.end;
        // Pushed values begin at 1000, so a cell the copy skipped shows up as -1.
        shared.data.fill (-1);

        IntQueue<2048> ring;
        ring.readCount = ring.writeCount = c.ringCount;
        for (int i = 0; i < c.pushed; ++i)
            ring.push (1000 + i);

        // Cases whose start and end differ already hold values, 1940 in the first one, so the
        // moved count has to be a difference.
        const int before = shared.getNumReady();
        shared.addToFifo (ring);
        EXPECT_EQ (shared.end.load(), c.expectedEnd);

        const int moved = shared.getNumReady() - before;
        EXPECT_EQ (ring.getNumAvailable(), (std::uint32_t) (c.pushed - moved));

        for (int i = 0; i < moved; ++i)
            EXPECT_EQ (shared.data[(size_t) ((c.end + i) % 2048)], 1000 + i) << i;

        // A reader that starts where the writer started gets them back in order.
        shared.start = c.end;
        EXPECT_EQ (readAll (shared), range (1000, moved));
        EXPECT_EQ (shared.start.load(), c.expectedEnd);
    }
}

TEST (ModMatrixQueues, ReaderTakesAtMostWhatItAsksFor)
{
    InfoQueue shared;
    IntQueue<2048> ring;
    for (int i = 0; i < 10; ++i)
        ring.push (i);
    shared.addToFifo (ring);

    std::vector<int> out (4);
    EXPECT_EQ (shared.read (out.data(), 4), 4);
    EXPECT_EQ (out, range (0, 4));
    EXPECT_EQ (shared.getNumReady(), 6);
    EXPECT_EQ (readAll (shared), range (4, 6));
}

TEST (ModMatrixQueues, QueuesAreFoundByExactName)
{
    ModMatrix m;
    auto* random1 = m.getDisplay().getInfoQueue ("Random1");
    EXPECT_EQ (m.getDisplay().getInfoQueue ("Random1"), random1);

    // A change of case or a trailing space gives another queue; this one's address is checked
    // again after fifty more names.
    auto* lower = m.getDisplay().getInfoQueue ("random1");
    EXPECT_NE (lower, random1);
    EXPECT_NE (m.getDisplay().getInfoQueue ("Random1 "), random1);

    // Creating more holders never moves a queue a source already points at.
    for (int i = 0; i < 50; ++i)
        m.getDisplay().getInfoQueue ("Q" + juce::String (i));

    EXPECT_EQ (m.getDisplay().getInfoQueue ("Random1"), random1);
    EXPECT_EQ (m.getDisplay().getInfoQueue ("random1"), lower);
    EXPECT_EQ (random1->capacity, 2048);
    EXPECT_EQ (random1->getNumReady(), 0);
}

TEST (ModMatrixQueues, DisplayCellsStartAtZero)
{
    ModMatrix m;
    for (int i = 0; i < ModMatrix::numInfoCells; ++i)
    {
        EXPECT_EQ (m.getDisplay().getInfoValue (i), 0);
        EXPECT_EQ (m.getDisplay().getInfoExtra (i), 0);
    }
}
