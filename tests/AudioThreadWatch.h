#pragma once

// Watches what the audio thread does inside processBlock: every heap allocation and release, every
// lock it takes and every time it waits or yields. The global allocation functions of this test
// binary are replaced here, and (outside ThreadSanitizer builds, whose runtime owns these entry
// points) so are the C allocator and the blocking primitives of the threads library, so that
// juce::CriticalSection, std::mutex, condition variables, semaphores, spin locks, yields and
// sleeps are all seen. Only calls made while the calling thread carries the audio flag count.

// It defines the allocation functions of the whole program, so exactly one source file of a test
// binary includes it. Under AddressSanitizer, whose runtime owns the allocator, it counts through
// the sanitizer's allocation hooks instead and leaves operator new to the runtime, which checks that
// every delete matches its new; the blocking primitives are still forwarded and counted.

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <new>
#include <thread>

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define VELLUMBRA_WATCH_ALLOCATOR 0
#else
#define VELLUMBRA_WATCH_ALLOCATOR 1
#endif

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

#if VELLUMBRA_WATCH_ALLOCATOR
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
} // namespace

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

#else
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, size_t),
                                                          void (*) (const volatile void*));

namespace
{
// The sanitizer's runtime owns malloc, and its hooks see every allocation: under ThreadSanitizer
// also those that the operator new below makes through malloc, so operator new does not count
// them again; under AddressSanitizer operator new stays the runtime's, which runs the same hooks.
constexpr bool newCountsItself = false;

void mallocHook (const volatile void*, size_t) { noteAllocation(); }
void freeHook (const volatile void* p) { noteRelease ((const void*) p); }
const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (mallocHook, freeHook);

[[maybe_unused]] void* rawAllocate (std::size_t size) noexcept { return std::malloc (size); }
[[maybe_unused]] void rawRelease (void* p) noexcept { std::free (p); }
} // namespace
#endif

#if VELLUMBRA_WATCH_LIBC
namespace
{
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

#define VELLUMBRA_FORWARD(kind, ret, name, params, args)     \
    extern "C" ret name params noexcept                      \
    {                                                        \
        kind();                                              \
        static std::atomic<ret (*) params> next { nullptr }; \
        return nextDefinition (next, #name) args;            \
    }

VELLUMBRA_FORWARD (noteLock, int, pthread_mutex_lock, (pthread_mutex_t * m), (m))
VELLUMBRA_FORWARD (noteLock, int, pthread_mutex_trylock, (pthread_mutex_t * m), (m))
VELLUMBRA_FORWARD (noteLock, int, pthread_mutex_timedlock, (pthread_mutex_t * m, const struct timespec* t), (m, t))
VELLUMBRA_FORWARD (noteLock, int, pthread_rwlock_rdlock, (pthread_rwlock_t * l), (l))
VELLUMBRA_FORWARD (noteLock, int, pthread_rwlock_wrlock, (pthread_rwlock_t * l), (l))
VELLUMBRA_FORWARD (noteLock, int, pthread_spin_lock, (pthread_spinlock_t * l), (l))
VELLUMBRA_FORWARD (noteWait, int, pthread_cond_wait, (pthread_cond_t * c, pthread_mutex_t* m), (c, m))
VELLUMBRA_FORWARD (noteWait, int, pthread_cond_timedwait, (pthread_cond_t * c, pthread_mutex_t* m, const struct timespec* t), (c, m, t))
VELLUMBRA_FORWARD (noteWait, int, sem_wait, (sem_t * s), (s))
VELLUMBRA_FORWARD (noteWait, int, sem_timedwait, (sem_t * s, const struct timespec* t), (s, t))
VELLUMBRA_FORWARD (noteWait, int, sched_yield, (), ())
VELLUMBRA_FORWARD (noteWait, int, nanosleep, (const struct timespec* a, struct timespec* b), (a, b))
VELLUMBRA_FORWARD (noteWait, int, clock_nanosleep, (clockid_t c, int f, const struct timespec* a, struct timespec* b), (c, f, a, b))
VELLUMBRA_FORWARD (noteWait, int, usleep, (useconds_t u), (u))

#undef VELLUMBRA_FORWARD
#endif

//==============================================================================
#if ! defined(__SANITIZE_ADDRESS__)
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
    try
    {
        return allocateOrThrow (size);
    }
    catch (...)
    {
        return nullptr;
    }
}

void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocateOrThrow (size);
    }
    catch (...)
    {
        return nullptr;
    }
}

void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try
    {
        return allocateAlignedOrThrow (size, a);
    }
    catch (...)
    {
        return nullptr;
    }
}

void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try
    {
        return allocateAlignedOrThrow (size, a);
    }
    catch (...)
    {
        return nullptr;
    }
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
#endif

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

[[maybe_unused]] Tally operator+ (const Tally& a, const Tally& b)
{
    return { a.allocations + b.allocations, a.releases + b.releases, a.locks + b.locks, a.waits + b.waits };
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

[[maybe_unused]] void keep (const void* p)
{
    keptAddress = p;
}

[[maybe_unused]] void expectQuiet (const Tally& t, const std::string& where)
{
    EXPECT_EQ (t.allocations, 0) << where;
    EXPECT_EQ (t.releases, 0) << where;
    EXPECT_EQ (t.locks, 0) << where;
    EXPECT_EQ (t.waits, 0) << where;
}
} // namespace
