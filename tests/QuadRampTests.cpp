// The distortion steps its four ramps in one register: every lane must give, bit for bit, what a
// LinearRamp given the same calls gives, through restarts mid-ramp, ramps that end between
// steps, jumps, zeros of either sign and NaN targets.

#include <gtest/gtest.h>

#include "engine/LinearRamp.h"
#include "engine/QuadRamp.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

namespace
{
// Comparing bits tells 0.0 from -0.0, which == treats as equal, and lets a NaN match the same NaN,
// which == never does. The memcpy reads the bits without breaking the aliasing rules.
std::uint32_t bitsOf (float v)
{
    std::uint32_t bits;
    std::memcpy (&bits, &v, sizeof bits);
    return bits;
}
} // namespace

TEST (QuadRamp, EachLaneStepsAsALinearRamp)
{
    const float targets[] = { 0.0f, -0.0f, 1.0f, -3.5f, 0.7f, 1.0e-30f, 15000.0f, 200.0f,
                              std::numeric_limits<float>::quiet_NaN() };
    const int lengths[] = { 200, 0, 1, 7 };
    const int runs[] = { 0, 1, 3, 16, 199, 200, 450 };

    for (const auto length : lengths)
    {
        SCOPED_TRACE (length);
        // The seed depends only on the length, so a failure reported "at" some step comes back at
        // the same step on the next run.
        std::mt19937 random (17u + (unsigned) length);
        QuadRamp quad;
        std::array<LinearRamp, 4> ramps;
        quad.reset (length);

        for (auto& r : ramps)
            r.reset (length);

        for (int op = 0; op < 4000; ++op)
        {
            // Of eight choices, three set a target, three step once and two skip ahead.
            const auto choice = random() % 8;

            if (choice < 3)
            {
                const auto lane = (size_t) (random() % 4);
                const auto value = targets[random() % std::size (targets)];
                quad.setTargetValue (lane, value);
                ramps[lane].setTargetValue (value);
            }
            else if (choice < 6)
            {
                quad.next();

                // getNextValue moves a ramp, so it is called exactly once per lane to match the
                // single quad.next().
                for (size_t lane = 0; lane < 4; ++lane)
                    ASSERT_EQ (bitsOf (quad.value (lane)), bitsOf (ramps[lane].getNextValue())) << "lane " << lane << " at " << op;
            }
            else
            {
                // With length 200, a run of 199 from the start stops one step short, 200 ends
                // exactly and 450 goes past the end.
                const auto run = runs[random() % std::size (runs)];
                quad.advance (run);

                for (auto& r : ramps)
                    r.advance (run);
            }

            auto anyMoving = false;

            for (size_t lane = 0; lane < 4; ++lane)
            {
                // The register counts as moving while at least one lane is.
                anyMoving = anyMoving || ramps[lane].isSmoothing();
                ASSERT_EQ (bitsOf (quad.value (lane)), bitsOf (ramps[lane].getCurrentValue())) << "lane " << lane << " at " << op;
            }

            ASSERT_EQ (quad.isSmoothing(), anyMoving) << "at " << op;
        }
    }
}
