// The audio thread's own work, watched by AudioThreadWatch.h: the heavy patch rendered at the
// rates and block sizes hosts use, the one block that applies a restored state, and routes
// changed from another thread while it renders.

#include "../bench/EnginePatches.h"
#include "AudioChecks.h"
#include "AudioThreadWatch.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <thread>

//==============================================================================
// The watch itself: a quiet result below means nothing only if these are seen.
TEST (RealTimeSafety, WatchSeesEveryKindOfAllocationLockAndWait)
{
    enum Kind
    {
        allocates,
        locks,
        waits
    };

    struct Case
    {
        const char* name;
        Kind kind;
        std::function<void()> run;
    };

    juce::CriticalSection criticalSection;
    std::mutex mutex;

    const Case cases[] = {
        { "new", allocates, [] { auto* p = new int (1); keep (p); delete p; } },
        { "new[]", allocates, [] { auto* p = new float[16]; keep (p); delete[] p; } },
        { "aligned new", allocates, [] { struct alignas (64) Wide { float v[16]; }; auto* p = new Wide(); keep (p); delete p; } },
        { "nothrow new", allocates, [] { auto* p = new (std::nothrow) double (2.0); keep (p); delete p; } },
        { "std::vector", allocates, [] { std::vector<float> v; v.reserve (64); keep (v.data()); } },
        { "juce::String", allocates, [] { juce::String s ("a string too long for any small-string buffer"); keep (s.getCharPointer().getAddress()); } },
        { "juce::HeapBlock", allocates, [] { juce::HeapBlock<float> b (32); keep (b.get()); } },
        { "juce::CriticalSection", locks, [&] { const juce::ScopedLock sl (criticalSection); } },
        { "std::mutex", locks, [&] { const std::lock_guard<std::mutex> g (mutex); } },
        { "try-lock", locks, [&] { const juce::ScopedTryLock sl (criticalSection); } },
        { "yield", waits, [] { std::this_thread::yield(); } },
        { "sleep", waits, [] { juce::Thread::sleep (1); } }
    };

    for (const auto& c : cases)
    {
        if (c.kind != allocates && ! watchesLocks)
            continue;

        const auto t = whileOnAudioThread (c.run);

        switch (c.kind)
        {
            case allocates:
                EXPECT_GT (t.allocations, 0) << c.name;
                EXPECT_GT (t.releases, 0) << c.name;
                break;
            case locks: EXPECT_GT (t.locks, 0) << c.name; break;
            case waits: EXPECT_GT (t.waits + t.locks, 0) << c.name; break;
        }
    }

    // Only the flagged thread counts.
    const auto before = tally();
    delete new int (3);
    {
        const juce::ScopedLock sl (criticalSection);
    }
    const auto after = tally() - before;
    EXPECT_EQ (after.allocations, 0);
    EXPECT_EQ (after.locks, 0);
}

//==============================================================================
namespace
{

/** Renders blocks of the heavy patch, counting only what happens inside processBlock. MIDI for
    the next block is written between blocks, outside the count, into a buffer sized up front. */
struct WatchedRenderer
{
    WatchedRenderer (double sampleRate, int preparedBlockSize, int blockSize)
        : renderer (sampleRate, preparedBlockSize, true)
    {
        renderer.buffer.setSize (2, blockSize);
    }

    /** Renders n blocks; every period blocks the held note is released or struck again, so the
        gate, the clock and the envelopes keep changing. */
    void render (int numBlocks, int period = 40)
    {
        for (int i = 0; i < numBlocks; ++i, ++blockCount)
        {
            if (blockCount > 0 && blockCount % period == 0)
            {
                const auto strike = (blockCount / period) % 2 == 0;
                renderer.midi.addEvent (strike ? juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90)
                                               : juce::MidiMessage::noteOff (1, 60),
                                        0);
            }

            audio = audio + whileOnAudioThread ([this] { renderer.render(); });
            finite = finite && allFinite (renderer.buffer);
        }
    }

    EnginePatches::Renderer renderer;
    Tally audio;
    int blockCount = 0;
    bool finite = true;
};
} // namespace

TEST (RealTimeSafety, HeavyPatchBlocksNeitherAllocateNorLockNorWait)
{
    struct Case
    {
        double sampleRate;
        int preparedBlockSize;
        int blockSize;
    };

    // The last two: a host that sends shorter blocks than it prepared for, and one that sends
    // longer ones, which the processor renders in pieces.
    const Case cases[] = {
        { 44100.0, 32, 32 },
        { 48000.0, 256, 256 },
        { 48000.0, 1024, 1024 },
        { 44100.0, 512, 100 },
        { 48000.0, 64, 300 }
    };

    for (const auto& c : cases)
    {
        WatchedRenderer watched (c.sampleRate, c.preparedBlockSize, c.blockSize);
        watched.render ((int) (3.0 * c.sampleRate) / c.blockSize);

        const auto where = std::to_string ((int) c.sampleRate) + " Hz, blocks of " + std::to_string (c.blockSize);
        expectQuiet (watched.audio, where);
        EXPECT_TRUE (watched.finite) << where;
    }
}

// Applying a restored state parses XML and rebuilds routes: it may allocate, but only in the one
// block that takes the state over, and everything after it must be quiet again.
TEST (RealTimeSafety, OnlyTheBlockThatAppliesARestoredStateAllocates)
{
    WatchedRenderer watched (48000.0, 256, 256);
    watched.render (50);

    juce::MemoryBlock saved;
    watched.renderer.processor.getStateInformation (saved);
    watched.renderer.processor.setStateInformation (saved.getData(), (int) saved.getSize());

    const auto handOver = whileOnAudioThread ([&] { watched.renderer.render(); });
    EXPECT_GT (handOver.allocations, 0) << "the restored state was not applied in the next block";

    watched.audio = {};
    watched.render (200);
    expectQuiet (watched.audio, "after the restore");

    // The restore brought the heavy patch's routes back.
    int routed = 0;
    for (const auto& [id, active, source, target] : watched.renderer.processor.matrix.getRoutings())
        routed += active ? 1 : 0;

    EXPECT_EQ (routed, 9);
}

// While the audio thread renders, another thread keeps re-wiring the slots the way the editor
// does: marking routes for removal, filling slots directly, replacing the routes on a target.
// The audio thread must stay quiet throughout; under ThreadSanitizer this also shows that the
// hand-over between the two threads is free of data races.
TEST (RealTimeConcurrency, RoutingWhileRenderingKeepsTheAudioThreadQuiet)
{
    WatchedRenderer watched (48000.0, 64, 64);
    auto& matrix = watched.renderer.processor.matrix;
    const auto& routes = EnginePatches::routes;

    // The audio thread keeps rendering until every change has been made, and for a while longer.
    std::atomic<bool> rewiring { true };
    std::thread audioThread ([&] {
        while (rewiring.load() || watched.blockCount < 2000)
            watched.render (1);
    });

    const char* const otherSources[] = { "LFO 2", "Random 2", "Envelope 1", "Quillet", "Sequencer" };

    for (int round = 0; round < 600; ++round)
    {
        const auto index = (size_t) round % routes.size();
        const auto slot = (int) index + 1;
        const juce::String source (routes[index].first);
        const juce::String target (routes[index].second);
        const juce::String other (otherSources[(size_t) round % std::size (otherSources)]);

        switch (round % 4)
        {
            case 0: // a slot row changing its source: mark the old pair, fill the slot at once
                matrix.removeRouting (source, target);
                matrix.setOrUpdateRouting (false, other, target, slot);
                break;
            case 1: // a cable dropped with replace: every route on the target is released
                matrix.setOrUpdateRouting (true, source, target, -1);
                break;
            case 2: // removal alone, left for the audio thread to empty
                matrix.removeRouting (other, target);
                matrix.removeRouting (source, target);
                break;
            default: // back into the slot it had
                matrix.setOrUpdateRouting (false, source, target, slot);
                break;
        }

        std::this_thread::yield();
    }

    rewiring = false;
    audioThread.join();

    expectQuiet (watched.audio, "while routes changed");
    EXPECT_TRUE (watched.finite);
}
