#pragma once

// Included before anything else in every C++ file of the sanitizer build (VELLUMBRA_ASAN).
// On Linux a failed jassert only logs a line unless a debugger is attached, and a line in the
// output of a passing test is read by nobody. Here it names the place, prints the stack and ends
// the process, so the test that reached it fails, whichever binary it fired in (a test program,
// the loaded VST3 bundle or the standalone application started by a test).

#include <sanitizer/common_interface_defs.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#define VELLUMBRA_FATAL_ASSERTIONS 1

namespace vellumbra_assertions
{
// A test that breaks a rule on purpose, to check the code's fallback, raises `expected` around
// the misuse (tests/ExpectAssertion.h): the assertions it provokes are counted, not fatal.
inline std::atomic<int> expected { 0 };
inline std::atomic<int> fired { 0 };

inline void failed (const char* file, int line) noexcept
{
    if (expected.load() > 0)
    {
        fired.fetch_add (1);
        return;
    }

    std::fprintf (stderr, "JUCE Assertion failure in %s:%d\n", file, line);
    __sanitizer_print_stack_trace();
    std::fflush (stderr);
    std::abort();
}
} // namespace vellumbra_assertions

#define JUCE_LOG_CURRENT_ASSERTION ::vellumbra_assertions::failed (__FILE__, __LINE__);
