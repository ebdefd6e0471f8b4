#include <gtest/gtest.h>

#include "modulation/ShapeLFO.h"

#include <cmath>

namespace
{
struct ShapeCase
{
    const char* what;
    float phase, shape, duty, slope, offset;
    float expected;
};

// Phases are given as p / 0.99 where the landmark lies at position p of the drawn cycle.
constexpr float at (float p) { return p / 0.99f; }
} // namespace

TEST (LfoShape, LandmarksOverPhaseShapeDutySlopeAndOffset)
{
    const ShapeCase cases[] = {
        // symmetric triangle
        { "triangle start", 0.0f, 0.0f, 0.5f, 0.5f, 0.0f, 0.0f },
        { "triangle quarter", at (0.25f), 0.0f, 0.5f, 0.5f, 0.0f, 0.5f },
        { "triangle peak", at (0.5f), 0.0f, 0.5f, 0.5f, 0.0f, 1.0f },
        { "triangle falling", at (0.75f), 0.0f, 0.5f, 0.5f, 0.0f, 0.5f },
        { "triangle end of drawn cycle", 1.0f, 0.0f, 0.5f, 0.5f, 0.0f, 0.01999f },
        // sine: (sin (pi/2 h) + 1) / 2
        { "sine trough", 0.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f },
        { "sine eighth", at (0.125f), 0.5f, 0.5f, 0.5f, 0.0f, 0.14645f },
        { "sine middle", at (0.25f), 0.5f, 0.5f, 0.5f, 0.0f, 0.5f },
        { "sine peak", at (0.5f), 0.5f, 0.5f, 0.5f, 0.0f, 1.0f },
        // halfway between triangle and sine: the mean of the two
        { "triangle-sine mix", at (0.125f), 0.25f, 0.5f, 0.5f, 0.0f, 0.19822f },
        // square: low below duty * 0.9 + 0.05, high from there
        { "square low", at (0.2f), 1.0f, 0.5f, 0.5f, 0.0f, 0.0f },
        { "square just below edge", at (0.49f), 1.0f, 0.5f, 0.5f, 0.0f, 0.0f },
        { "square just above edge", at (0.51f), 1.0f, 0.5f, 0.5f, 0.0f, 1.0f },
        { "square edge follows duty", at (0.3f), 1.0f, 0.2f, 0.5f, 0.0f, 1.0f },
        { "square edge follows duty, low", at (0.22f), 1.0f, 0.2f, 0.5f, 0.0f, 0.0f },
        // sine-square mix, k = 0.24 / 0.49
        { "sine-square mix", at (0.125f), 0.75f, 0.5f, 0.5f, 0.0f, 0.07473f },
        // duty 0: falling ramp only; duty 1: rising ramp only
        { "duty 0 start", 0.0f, 0.0f, 0.0f, 0.5f, 0.0f, 1.0f },
        { "duty 0 middle", at (0.5f), 0.0f, 0.0f, 0.5f, 0.0f, 0.500005f },
        { "duty 1 start", 0.0f, 0.0f, 1.0f, 0.5f, 0.0f, 0.0f },
        { "duty 1 middle", at (0.5f), 0.0f, 1.0f, 0.5f, 0.0f, 0.5f },
        { "duty 1 end", 1.0f, 0.0f, 1.0f, 0.5f, 0.0f, 0.99f },
        // skewed peak at the duty
        { "duty 0.25 peak", at (0.25f), 0.0f, 0.25f, 0.5f, 0.0f, 1.0f },
        { "duty 0.25 rising", at (0.125f), 0.0f, 0.25f, 0.5f, 0.0f, 0.5f },
        // slope: exponent 0.1 at 0, 0.55 at 0.25, 5.5 at 0.75, 10 at 1, on v = 0.5
        { "slope 0 lifts", at (0.25f), 0.0f, 0.5f, 0.0f, 0.0f, 0.93303f },
        { "slope 0.25", at (0.25f), 0.0f, 0.5f, 0.25f, 0.0f, 0.68302f },
        { "slope 0.75", at (0.25f), 0.0f, 0.5f, 0.75f, 0.0f, 0.02210f },
        { "slope 1 presses", at (0.25f), 0.0f, 0.5f, 1.0f, 0.0f, 0.00097656f },
        { "slope keeps the ends", at (0.5f), 0.0f, 0.5f, 1.0f, 0.0f, 1.0f },
        // offset shifts by the offset and wraps once
        { "offset half at start", 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 1.0f },
        { "offset half wraps", at (0.75f), 0.0f, 0.5f, 0.5f, 0.5f, 0.5f },
        { "offset full wraps to same", at (0.25f), 0.0f, 0.5f, 0.5f, 1.0f, 0.5f }
    };

    for (const auto& c : cases)
        EXPECT_NEAR (generateLFO (c.phase, c.shape, c.duty, c.slope, c.offset), c.expected, 2.0e-4f)
            << c.what;
}

TEST (LfoShape, TriangleIsSymmetricAboutItsPeak)
{
    for (float d = 0.01f; d < 0.5f; d += 0.05f)
        EXPECT_NEAR (generateLFO (at (0.5f - d), 0.0f, 0.5f, 0.5f, 0.0f),
                     generateLFO (at (0.5f + d), 0.0f, 0.5f, 0.5f, 0.0f), 1.0e-4f)
            << "distance " << d;
}

// Shape values between 0.5 and 0.51 fade away from the square and can push the wave below 0,
// where the slope's power has no real result.
TEST (LfoShape, NeverLeavesZeroToOneNorTurnsNaN)
{
    const float shapes[] = { 0.0f, 0.25f, 0.5f, 0.501f, 0.505f, 0.509f, 0.51f, 0.75f, 1.0f };
    const float duties[] = { 0.0f, 0.1f, 0.5f, 0.9f, 1.0f };
    const float slopes[] = { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f };
    const float offsets[] = { 0.0f, 0.3f, 1.0f };

    for (float shape : shapes)
        for (float duty : duties)
            for (float slope : slopes)
                for (float offset : offsets)
                    for (int i = 0; i <= 1000; ++i)
                    {
                        const float phase = (float) i / 1000.0f;
                        const float v = generateLFO (phase, shape, duty, slope, offset);
                        ASSERT_TRUE (std::isfinite (v) && v >= 0.0f && v <= 1.0f)
                            << v << " at phase " << phase << " shape " << shape << " duty " << duty
                            << " slope " << slope << " offset " << offset;
                    }
}

TEST (LfoShape, ShapeJustAboveHalfBottomsOutAtZeroNearTheCycleEnd)
{
    const float phases[] = { 0.99f, 0.995f, 1.0f };

    for (float phase : phases)
    {
        EXPECT_EQ (generateLFO (phase, 0.505f, 0.5f, 0.25f, 0.0f), 0.0f) << "phase " << phase;
        EXPECT_EQ (generateLFO (phase, 0.505f, 0.5f, 0.5f, 0.0f), 0.0f) << "phase " << phase;
    }
}
