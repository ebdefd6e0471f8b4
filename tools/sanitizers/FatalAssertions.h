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
#include <cstring>

#define VELLUMBRA_FATAL_ASSERTIONS 1

namespace vellumbra_assertions
{
// A test that breaks a rule on purpose, to check the code's fallback, raises `expected` around
// the misuse (tests/ExpectAssertion.h): the assertions it provokes are counted, not fatal.
inline std::atomic<int> expected { 0 };
inline std::atomic<int> fired { 0 };

// JUCE's LV2 client asserts, for every parameter of every instance and of the turtle it writes at
// build time, that the parameter's ID names it in turtle as it stands. Ours hold blanks, and states
// store them, so they never change: the client escapes them instead, and the LV2 host tests pin the
// names that result. That one assertion is a notice, not a fault. It is known by its place in
// Debian's JUCE 7.0.5: another JUCE moves it, and it is fatal again until someone looks.
inline bool isKnownNotice (const char* file, int line) noexcept
{
    constexpr const char lv2Client[] = "/juce_audio_plugin_client/LV2/juce_LV2_Client.cpp";
    const auto length = std::strlen (file), suffix = sizeof (lv2Client) - 1;
    return line == 132 && length >= suffix && std::strcmp (file + length - suffix, lv2Client) == 0;
}

inline void failed (const char* file, int line) noexcept
{
    if (isKnownNotice (file, line))
        return;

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
