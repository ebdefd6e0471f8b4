#pragma once

/** a + t (b - a), exact at t == 1 and never past b for t in 0..1, which the plain formula cannot
    promise. The oscillator's wave morph and the delay's filter morph both rely on it to hit their
    landmark shapes unblended. */
inline float exactLerp (float a, float b, float t) noexcept
{
    if ((a <= 0.0f && b >= 0.0f) || (a >= 0.0f && b <= 0.0f))
        return t * b + (1.0f - t) * a;

    if (t == 1.0f)
        return b;

    const auto x = a + t * (b - a);

    if ((t > 1.0f) == (b > a))
        return b < x ? x : b;

    return b > x ? x : b;
}
