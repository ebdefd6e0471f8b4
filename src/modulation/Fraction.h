#pragma once

#include <cmath>

/** x minus its whole part, as wholePart (std::trunc or std::floor) takes it.

    Phases are advanced with this in every sample, and without SSE4.1 trunc and floor are long
    sequences. In (0, 2) the whole part is 0 or 1, and subtracting it directly gives the same
    float; zero (whose sign the subtraction settles), negatives, NaN and 2 up take the general path.
*/
template <typename WholePart>
inline float fractionalPart (float x, WholePart wholePart) noexcept
{
    if (x > 0.0f && x < 1.0f)
        return x;

    if (x >= 1.0f && x < 2.0f)
        return x - 1.0f;

    return x - wholePart (x);
}

/** x - trunc (x): keeps the sign of x, as the sources' phase formulas expect. */
inline float truncatedFraction (float x) noexcept
{
    return fractionalPart (x, [] (float v) { return std::trunc (v); });
}

/** x - floor (x): always in 0..1, as the oscillators' phases expect. */
inline float flooredFraction (float x) noexcept
{
    return fractionalPart (x, [] (float v) { return std::floor (v); });
}
