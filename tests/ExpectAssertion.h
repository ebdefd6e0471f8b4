#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

/** Runs `misuse`, which breaks a rule the code asserts on (a name registered twice, an ID that
    names nothing, a value outside JUCE's contract), so that the test can go on to check what the
    code's fallback left behind. Where assertions are fatal (the sanitizer build, see
    tools/sanitizers/FatalAssertions.h) the misuse must fire at least one, which is counted instead
    of ending the process; elsewhere the fallback runs alone. */
template <typename Misuse>
void expectAssertion (Misuse&& misuse)
{
#if defined(VELLUMBRA_FATAL_ASSERTIONS)
    const auto before = vellumbra_assertions::fired.load();
    ++vellumbra_assertions::expected;
    misuse();
    --vellumbra_assertions::expected;
    EXPECT_GT (vellumbra_assertions::fired.load(), before) << "the misuse went past every assertion";
#else
    misuse();
#endif
}

/** Runs `action`, which breaks a rule the code asserts on only when `breaksTheRule` (a table case
    that feeds a NaN, say): then as expectAssertion does, otherwise plainly. */
template <typename Action>
void expectAssertionIf (bool breaksTheRule, Action&& action)
{
    if (breaksTheRule)
        expectAssertion (action);
    else
        action();
}
