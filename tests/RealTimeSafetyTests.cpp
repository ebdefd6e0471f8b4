// Watches what the audio thread does inside processBlock: every heap allocation and release, every
// lock it takes and every time it waits or yields. The global allocation functions of this test
// binary are replaced here, and (outside ThreadSanitizer builds, whose runtime owns these entry
// points) so are the C allocator and the blocking primitives of the threads library, so that
// juce::CriticalSection, std::mutex, condition variables, semaphores, spin locks, yields and
// sleeps are all seen. Only calls made while the calling thread carries the audio flag count.

#include "../bench/EnginePatches.h"
#include "AudioChecks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <new>
#include <thread>

#if ! defined(__SANITIZE_THREAD__)
 #define VELLUMBRA_WATCH_LIBC 1
 #include <dlfcn.h>
 #include <pthread.h>
 #include <sched.h>
 #include <semaphore.h>
 #include <time.h>
 #include <unistd.h>
#else
 #define VELLUMBRA_WATCH_LIBC 0
#endif

namespace
{
// Constant-initialised and defined in the executable, so reading it needs no allocation and no
// initialisation call, even from inside malloc.
thread_local bool onAudioThread = false;

std::atomic<long> allocationCount { 0 };
std::atomic<long> releaseCount { 0 };
std::atomic<long> lockCount { 0 };
std::atomic<long> waitCount { 0 };

inline void noteAllocation() noexcept
{
    if (onAudioThread)
        allocationCount.fetch_add (1, std::memory_order_relaxed);
}

inline void noteRelease (const void* p) noexcept
{
    if (onAudioThread && p != nullptr)
        releaseCount.fetch_add (1, std::memory_order_relaxed);
}

[[maybe_unused]] inline void noteLock() noexcept
{
    if (onAudioThread)
        lockCount.fetch_add (1, std::memory_order_relaxed);
}

[[maybe_unused]] inline void noteWait() noexcept
{
    if (onAudioThread)
        waitCount.fetch_add (1, std::memory_order_relaxed);
}
} // namespace

#if VELLUMBRA_WATCH_LIBC
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void __libc_free (void*);
}

namespace
{
constexpr bool newCountsItself = true;

void* rawAllocate (std::size_t size) noexcept { return __libc_malloc (size); }
void rawRelease (void* p) noexcept { __libc_free (p); }

/** The next definition of a libc function after this executable's own. Resolved on first use:
    glibc's own internal locking does not go through these public names, so the lookup cannot
    come back here. */
template <typename Fn>
Fn nextDefinition (std::atomic<Fn>& cache, const char* name) noexcept
{
    auto fn = cache.load (std::memory_order_acquire);

    if (fn == nullptr)
    {
        fn = reinterpret_cast<Fn> (dlsym (RTLD_NEXT, name));
        cache.store (fn, std::memory_order_release);
    }

    return fn;
}
} // namespace

#define VELLUMBRA_FORWARD(kind, ret, name, params, args)                                \
    extern "C" ret name params noexcept                                                 \
    {                                                                                   \
        kind();                                                                         \
        static std::atomic<ret (*) params> next { nullptr };                            \
        return nextDefinition (next, #name) args;                                       \
    }

extern "C" void* malloc (size_t size) noexcept
{
    noteAllocation();
    return __libc_malloc (size);
}

extern "C" void* calloc (size_t count, size_t size) noexcept
{
    noteAllocation();
    return __libc_calloc (count, size);
}

extern "C" void* realloc (void* p, size_t size) noexcept
{
    noteAllocation();
    noteRelease (p);
    return __libc_realloc (p, size);
}

extern "C" void free (void* p) noexcept
{
    noteRelease (p);
    __libc_free (p);
}

extern "C" int posix_memalign (void** result, size_t alignment, size_t size) noexcept
{
    noteAllocation();
    *result = __libc_memalign (alignment, size);
    return *result == nullptr ? ENOMEM : 0;
}

extern "C" void* aligned_alloc (size_t alignment, size_t size) noexcept
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

VELLUMBRA_FORWARD (noteLock, int, pthread_mutex_lock, (pthread_mutex_t* m), (m))
VELLUMBRA_FORWARD (noteLock, int, pthread_mutex_trylock, (pthread_mutex_t* m), (m))
VELLUMBRA_FORWARD (noteLock, int, pthread_mutex_timedlock, (pthread_mutex_t* m, const struct timespec* t), (m, t))
VELLUMBRA_FORWARD (noteLock, int, pthread_rwlock_rdlock, (pthread_rwlock_t* l), (l))
VELLUMBRA_FORWARD (noteLock, int, pthread_rwlock_wrlock, (pthread_rwlock_t* l), (l))
VELLUMBRA_FORWARD (noteLock, int, pthread_spin_lock, (pthread_spinlock_t* l), (l))
VELLUMBRA_FORWARD (noteWait, int, pthread_cond_wait, (pthread_cond_t* c, pthread_mutex_t* m), (c, m))
VELLUMBRA_FORWARD (noteWait, int, pthread_cond_timedwait, (pthread_cond_t* c, pthread_mutex_t* m, const struct timespec* t), (c, m, t))
VELLUMBRA_FORWARD (noteWait, int, sem_wait, (sem_t* s), (s))
VELLUMBRA_FORWARD (noteWait, int, sem_timedwait, (sem_t* s, const struct timespec* t), (s, t))
VELLUMBRA_FORWARD (noteWait, int, sched_yield, (), ())
VELLUMBRA_FORWARD (noteWait, int, nanosleep, (const struct timespec* a, struct timespec* b), (a, b))
VELLUMBRA_FORWARD (noteWait, int, clock_nanosleep, (clockid_t c, int f, const struct timespec* a, struct timespec* b), (c, f, a, b))
VELLUMBRA_FORWARD (noteWait, int, usleep, (useconds_t u), (u))

#undef VELLUMBRA_FORWARD

#else
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, size_t),
                                                         void (*) (const volatile void*));

namespace
{
// ThreadSanitizer owns malloc; its hooks see every allocation, including those that the
// operator new below makes through malloc, so operator new does not count them again.
constexpr bool newCountsItself = false;

void mallocHook (const volatile void*, size_t) { noteAllocation(); }
void freeHook (const volatile void* p) { noteRelease ((const void*) p); }
const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (mallocHook, freeHook);

void* rawAllocate (std::size_t size) noexcept { return std::malloc (size); }
void rawRelease (void* p) noexcept { std::free (p); }
} // namespace
#endif

//==============================================================================
namespace
{
void* allocateOrThrow (std::size_t size)
{
    if (newCountsItself)
        noteAllocation();

    if (auto* p = rawAllocate (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

// Over-aligned blocks come from the plain allocator with room to align them and to keep the
// original address just below the aligned one; the aligned deletes give that address back.
void* allocateAlignedOrThrow (std::size_t size, std::align_val_t alignment)
{
    if (newCountsItself)
        noteAllocation();

    const auto a = juce::jmax ((std::size_t) alignment, sizeof (void*));

    if (auto* raw = static_cast<char*> (rawAllocate (size + a + sizeof (void*))))
    {
        const auto address = ((std::uintptr_t) raw + sizeof (void*) + a - 1) & ~(std::uintptr_t) (a - 1);
        auto* aligned = reinterpret_cast<void**> (address);
        aligned[-1] = raw;
        return aligned;
    }

    throw std::bad_alloc();
}

void releaseAligned (void* p) noexcept
{
    if (p == nullptr)
        return;

    if (newCountsItself)
        noteRelease (p);

    rawRelease (static_cast<void**> (p)[-1]);
}

void release (void* p) noexcept
{
    if (newCountsItself)
        noteRelease (p);
    rawRelease (p);
}
} // namespace

void* operator new (std::size_t size) { return allocateOrThrow (size); }
void* operator new[] (std::size_t size) { return allocateOrThrow (size); }
void* operator new (std::size_t size, std::align_val_t a) { return allocateAlignedOrThrow (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAlignedOrThrow (size, a); }

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocateOrThrow (size); } catch (...) { return nullptr; }
}

void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocateOrThrow (size); } catch (...) { return nullptr; }
}

void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try { return allocateAlignedOrThrow (size, a); } catch (...) { return nullptr; }
}

void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try { return allocateAlignedOrThrow (size, a); } catch (...) { return nullptr; }
}

void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
void operator delete (void* p, std::align_val_t) noexcept { releaseAligned (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { releaseAligned (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { releaseAligned (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { releaseAligned (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { releaseAligned (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { releaseAligned (p); }

//==============================================================================
namespace
{
constexpr bool watchesLocks = VELLUMBRA_WATCH_LIBC != 0;

struct Tally
{
    long allocations = 0, releases = 0, locks = 0, waits = 0;
};

Tally tally()
{
    return { allocationCount.load(), releaseCount.load(), lockCount.load(), waitCount.load() };
}

Tally operator- (const Tally& a, const Tally& b)
{
    return { a.allocations - b.allocations, a.releases - b.releases, a.locks - b.locks, a.waits - b.waits };
}

/** What the calling thread does inside fn, counted as the audio thread's. */
Tally whileOnAudioThread (const std::function<void()>& fn)
{
    const auto before = tally();
    onAudioThread = true;
    fn();
    onAudioThread = false;
    return tally() - before;
}

/** Makes an allocation observable, so the compiler cannot drop a new and delete pair. */
const void* volatile keptAddress = nullptr;

void keep (const void* p)
{
    keptAddress = p;
}

void expectQuiet (const Tally& t, const std::string& where)
{
    EXPECT_EQ (t.allocations, 0) << where;
    EXPECT_EQ (t.releases, 0) << where;
    EXPECT_EQ (t.locks, 0) << where;
    EXPECT_EQ (t.waits, 0) << where;
}
} // namespace

//==============================================================================
// The watch itself: a quiet result below means nothing only if these are seen.
TEST (RealTimeSafety, WatchSeesEveryKindOfAllocationLockAndWait)
{
    enum Kind { allocates, locks, waits };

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
        { "sleep", waits, [] { juce::Thread::sleep (1); } },
    };

    for (const auto& c : cases)
    {
        if (c.kind != allocates && ! watchesLocks)
            continue;

        const auto t = whileOnAudioThread (c.run);

        switch (c.kind)
        {
            case allocates: EXPECT_GT (t.allocations, 0) << c.name; EXPECT_GT (t.releases, 0) << c.name; break;
            case locks:     EXPECT_GT (t.locks, 0) << c.name; break;
            case waits:     EXPECT_GT (t.waits + t.locks, 0) << c.name; break;
        }
    }

    // Only the flagged thread counts.
    const auto before = tally();
    delete new int (3);
    { const juce::ScopedLock sl (criticalSection); }
    const auto after = tally() - before;
    EXPECT_EQ (after.allocations, 0);
    EXPECT_EQ (after.locks, 0);
}

//==============================================================================
namespace
{
Tally operator+ (const Tally& a, const Tally& b)
{
    return { a.allocations + b.allocations, a.releases + b.releases, a.locks + b.locks, a.waits + b.waits };
}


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
                                               : juce::MidiMessage::noteOff (1, 60), 0);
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
        { 48000.0, 64, 300 },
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
    std::thread audioThread ([&]
    {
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
