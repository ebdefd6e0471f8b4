#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

/** How long any wait in the tests may last: far more than a loaded machine needs, so that only a
    wait that would never end reaches it. */
inline constexpr std::chrono::seconds waitDeadline { 60 };

/** Waits until `done` holds, running `step` between two looks (a short sleep when there is none:
    the message loop's step for a wait on the message thread, a yield for a spin between threads).
    Fails once the deadline has passed, saying what it waited for and for how long. */
inline ::testing::AssertionResult waitFor (const std::string& what, const std::function<bool()>& done,
                                           const std::function<void()>& step = {},
                                           std::chrono::milliseconds deadline = waitDeadline)
{
    const auto start = std::chrono::steady_clock::now();

    for (;;)
    {
        if (done())
            return ::testing::AssertionSuccess();

        const auto waited = std::chrono::steady_clock::now() - start;
        if (waited > deadline)
            return ::testing::AssertionFailure()
                   << "waited " << std::chrono::duration_cast<std::chrono::milliseconds> (waited).count()
                   << " ms for " << what << ", in vain";

        if (step)
            step();
        else
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
}

/** The step of a spin between two threads. */
inline void yieldStep()
{
    std::this_thread::yield();
}
