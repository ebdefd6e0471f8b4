#pragma once

/** Whether a setter's argument lies within lo..hi, or is not a number at all.

    The cores assert their ranges with it. A value outside the range is a caller's mistake; a NaN
    is not always one: a source or a host that breaks JUCE's contract can hand one on, and each
    core has its own answer to it (hold the last good value, or let the arithmetic pass it on), so
    the assertion leaves it to that answer.
*/
inline bool inRangeOrNaN (float value, float lo, float hi) noexcept
{
    return ! (value < lo || value > hi);
}
