#include "modulation/ShapeLFO.h"

#include <algorithm>
#include <cmath>

namespace
{
// Moves from `from` toward `to` by k. The shape knob only ever gives k up to 1 (and slightly
// below 0 just above shape 0.5), where both branches land on the straight line between the two.
float crossfade (float from, float to, float k) noexcept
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
} // namespace

float curveExponent (float curve) noexcept
{
    if (curve < 0.5f)
        return curve * 0.9f * 2.0f + 0.1f;

    return (curve - 0.5f) * 9.0f * 2.0f + 1.0f;
}

float generateLFO (float phase, float shape, float duty, float slope, float phaseOffset) noexcept
{
    float p = 0.0f + phase * 0.99f + phaseOffset;

    if (p >= 1.0f)
        p -= 1.0f;

    // 1.00001 keeps the falling ramp's divisor above 0 at duty 1.
    const float h = duty > p ? (p + p) / duty - 1.0f
                             : 1.0f - ((p - duty) * 2.0f) / (1.00001f - duty);

    const float s = std::sin (1.5707964f * h);

    float m;

    if (shape <= 0.5f)
    {
        m = crossfade (h, s, shape + shape);
    }
    else
    {
        const float q = p < duty * 0.9f + 0.05f ? -1.0f : 1.0f;
        m = crossfade (s, q, (shape - 0.51f) / 0.49f);
    }

    // Between shape 0.5 and 0.51 the fade factor is negative and pushes m past -1 near the end
    // of the falling half; a negative base would turn the power below into NaN and hand it to a
    // host parameter.
    const float v = std::clamp (0.0f + (m + 1.0f) * 0.5f, 0.0f, 1.0f);

    if (slope == 0.5f)
        return v;

    return std::pow (v, curveExponent (slope));
}
