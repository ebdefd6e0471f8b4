#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

/** The power-curve exponent shared by the LFO's slope and the modulation envelope's curve:
    0.1 at 0 rising to 1 just below 0.5, and 1 to 10 above 0.5. At exactly 0.5 callers skip the
    power altogether, which is why this is only asked for the other values.
*/
inline float curveExponent (float curve) noexcept
{
    if (curve < 0.5f)
        return curve * 0.9f * 2.0f + 0.1f;

    return (curve - 0.5f) * 9.0f * 2.0f + 1.0f;
}

/** base^exponent for a base in 0..1, without the call where the result is known: 1 is its own
    power for every exponent and +0 for every positive one. Squares, idle envelopes and the ends
    of every wave sit on exactly those bases for long stretches.
*/
inline float curvePower (float base, float exponent) noexcept
{
    // +0 is recognised by its bits: -0 keeps its sign through odd powers only, and with
    // denormals-are-zero on (as in the audio callback) a denormal base compares equal to 0 while
    // the power still sees its bits.
    std::uint32_t bits;
    std::memcpy (&bits, &base, sizeof bits);

    if (base == 1.0f || (bits == 0 && exponent > 0.0f))
        return base;

    return std::pow (base, exponent);
}

namespace ShapeLFODetail
{
// Moves from `from` toward `to` by k. The shape knob only ever gives k up to 1 (and slightly
// below 0 just above shape 0.5), where both branches land on the straight line between the two.
inline float crossfade (float from, float to, float k) noexcept
{
    if ((from <= 0.0f && to >= 0.0f) || (from >= 0.0f && to <= 0.0f))
        return to * k + (1.0f - k) * from;

    if (k == 1.0f)
        return to;

    const float o = k * (to - from) + from;

    if ((k > 1.0f) == (to <= from))
        return std::min (o, to);

    return std::max (o, to);
}
} // namespace ShapeLFODetail

/** The settings of the LFO's wave, with what follows from them alone worked out once: the LFO
    takes them at block start while no slot moves them, and evaluates the wave in every sample
    with the same floats as generateLFO.
*/
struct LFOWave
{
    LFOWave() noexcept = default;

    LFOWave (float shapeValue, float dutyValue, float slopeValue, float offsetValue) noexcept
        : shape (shapeValue), duty (dutyValue), slope (slopeValue), phaseOffset (offsetValue)
    {
        lowerHalf = shape <= 0.5f;
        k = lowerHalf ? shape + shape : (shape - 0.51f) / 0.49f;
        // The fade ends need no sine: with a finite h, a fade factor of 0 gives the triangle h
        // and a factor of 1 the square, whatever the sine is. The triangle (shape 0) and the
        // square (shape 1) are the knob's ends, where it rests most.
        atFadeEnd = lowerHalf ? k == 0.0f : k == 1.0f;
        squareEdge = duty * 0.9f + 0.05f;
        // 1.00001 keeps the falling ramp's divisor above 0 at duty 1.
        fallDivisor = 1.00001f - duty;
        straight = slope == 0.5f;
        exponent = straight ? 1.0f : curveExponent (slope);
    }

    /** The wave at one phase (0..1): a number in 0..1. */
    float operator() (float phase) const noexcept
    {
        using ShapeLFODetail::crossfade;

        const float p = position (phase);
        const float h = ramp (p);
        float m;

        if (atFadeEnd && std::isfinite (h))
            m = lowerHalf ? h : square (p);
        else if (lowerHalf)
            m = crossfade (h, std::sin (1.5707964f * h), k);
        else
            m = crossfade (std::sin (1.5707964f * h), square (p), k);

        const float v = level (m);

        if (straight)
            return v;

        return curvePower (v, exponent);
    }

    /** The plain triangle (shape 0) or the plain square (shape 1), unbent: waves whose samples
        need neither a sine nor a power, as long as the ramp is finite. */
    bool isPlainTriangle() const noexcept { return atFadeEnd && straight && lowerHalf; }
    bool isPlainSquare() const noexcept { return atFadeEnd && straight && ! lowerHalf; }

    /** The drawn position of a phase: 99% of the cycle, shifted by the offset. */
    float position (float phase) const noexcept
    {
        // 0.0f + turns a -0 product into +0 before the offset is added: the sum's sign bit counts.
        float p = 0.0f + phase * 0.99f + phaseOffset;

        if (p >= 1.0f)
            p -= 1.0f;

        return p;
    }

    /** The skewed triangle at a position, -1..1 (or not finite for a duty at the ends). */
    float ramp (float p) const noexcept
    {
        return duty > p ? (p + p) / duty - 1.0f : 1.0f - ((p - duty) * 2.0f) / fallDivisor;
    }

    /** The square at a position, -1 or 1. */
    float square (float p) const noexcept { return p < squareEdge ? -1.0f : 1.0f; }

    /** A wave value of -1..1 as the unbent output, 0..1. */
    static float level (float m) noexcept
    {
        // Between shape 0.5 and 0.51 the fade factor is negative and pushes m past -1 near the
        // end of the falling half; a negative base would turn the power below into NaN and hand
        // it to a host parameter.
        // 0.0f + keeps a zero result +0, so the power below sees the same operand bits.
        return std::clamp (0.0f + (m + 1.0f) * 0.5f, 0.0f, 1.0f);
    }

    float shape = 0.0f, duty = 0.5f, slope = 0.5f, phaseOffset = 0.0f;

private:
    bool lowerHalf = true, atFadeEnd = true, straight = true;
    float k = 0.0f, squareEdge = 0.5f, fallDivisor = 0.50001f, exponent = 1.0f;
};

/** The LFO's wave at one phase: a skewed triangle that morphs through a sine into a square,
    bent by a power curve.

    Pure and stateless, so the LFO source on the audio thread and the wave preview on the message
    thread can call it at the same time. All five arguments are 0..1; the result is always a
    number in 0..1. Only 99% of the cycle is ever drawn: the phase is scaled by 0.99 before the
    offset is added. Inline: each LFO calls it in every sample its controls are modulated.
*/
inline float generateLFO (float phase, float shape, float duty, float slope, float phaseOffset) noexcept
{
    return LFOWave (shape, duty, slope, phaseOffset) (phase);
}
