#pragma once

#include "engine/FloatPair.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <climits>

/** Four LinearRamps of one length, value for value, stepping in the four lanes of one register.

    Every lane gives what a LinearRamp given the same calls would give: while a lane moves it adds
    its step, its last step lands on the target, and at rest it holds the target. A resting lane
    adds -0, which leaves every float as it is (+0 too), so that the common step needs neither a
    test per lane nor a countdown per lane: one shared count of the steps left before any lane
    ends decides when the lanes are looked at one by one. Allocates nothing.
*/
class QuadRamp
{
public:
    /** Sets the ramp length in steps; every lane jumps to its target. */
    void reset (int numSteps) noexcept
    {
        stepsToTarget = numSteps;

        for (size_t lane = 0; lane < 4; ++lane)
            rest (lane);

        takeCountdowns();
    }

    /** Starts a ramp of a lane to a new target from its current value; the same target changes
        nothing. */
    void setTargetValue (size_t lane, float newValue) noexcept
    {
        if (newValue == target[lane])
            return;

        giveBackCountdowns();

        if (stepsToTarget <= 0)
        {
            target[lane] = newValue;
            rest (lane);
        }
        else
        {
            target[lane] = newValue;
            countdown[lane] = stepsToTarget;
            step[lane] = (target[lane] - current[lane]) / (float) countdown[lane];
        }

        takeCountdowns();
    }

    /** One step of every lane: what a getNextValue of each would do. */
    forcedinline void next() noexcept
    {
        if (freeSteps > 0)
        {
            --freeSteps;
            (FloatQuad::load (current.data()) + FloatQuad::load (step.data())).store (current.data());
        }
        else
        {
            stepOneByOne();
        }
    }

    /** numSteps calls of next(). */
    void advance (int numSteps) noexcept
    {
        while (numSteps > 0 && moving)
        {
            if (freeSteps == 0)
            {
                stepOneByOne();
                --numSteps;
                continue;
            }

            // The same additions one after the other, with the lanes held in a register.
            const auto run = std::min (numSteps, freeSteps);
            const auto steps = FloatQuad::load (step.data());
            auto values = FloatQuad::load (current.data());

            int i = 0;

            for (; i + 4 <= run; i += 4)
                values = values + steps + steps + steps + steps;

            for (; i < run; ++i)
                values = values + steps;

            values.store (current.data());
            freeSteps -= run;
            numSteps -= run;
        }
    }

    /** A lane's value after the last step: its target while it rests. */
    float value (size_t lane) const noexcept { return current[lane]; }

    float getTargetValue (size_t lane) const noexcept { return target[lane]; }

    /** Whether any lane moves. */
    bool isSmoothing() const noexcept { return moving; }

private:
    void rest (size_t lane) noexcept
    {
        current[lane] = target[lane];
        countdown[lane] = 0;
        step[lane] = -0.0f;
    }

    // The countdowns are brought up to date only where a lane ends or changes: between those
    // points every moving lane takes the same steps.
    void giveBackCountdowns() noexcept
    {
        const auto taken = freeStepsTaken - freeSteps;

        for (auto& c : countdown)
            if (c > 0)
                c -= taken;

        freeStepsTaken = freeSteps;
    }

    void takeCountdowns() noexcept
    {
        auto fewest = INT_MAX;
        moving = false;

        for (auto c : countdown)
        {
            if (c > 0)
            {
                moving = true;
                fewest = std::min (fewest, c - 1);
            }
        }

        freeSteps = freeStepsTaken = fewest;
    }

    void stepOneByOne() noexcept
    {
        giveBackCountdowns();

        for (size_t lane = 0; lane < 4; ++lane)
        {
            if (countdown[lane] <= 0)
                continue;

            if (--countdown[lane] > 0)
                current[lane] += step[lane];
            else
                rest (lane);
        }

        takeCountdowns();
    }

    alignas (16) std::array<float, 4> current {};
    alignas (16) std::array<float, 4> step { -0.0f, -0.0f, -0.0f, -0.0f };
    std::array<float, 4> target {};
    std::array<int, 4> countdown {};
    int stepsToTarget = 0;
    int freeSteps = INT_MAX, freeStepsTaken = INT_MAX; // steps before a lane ends, now and when counted
    bool moving = false;
};
