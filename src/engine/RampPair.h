#pragma once

#include "engine/FloatPair.h"

/** Two linear ramps of one length that step together, one in each lane of a FloatPair: each lane
    is a LinearRamp, value for value, step for step.

    The delay ramps its left and right times with it. While both lanes are inside a ramp, one
    addition of the pair steps both; a lane that ends its ramp or rests takes LinearRamp's own
    steps. advance moves on by many steps with the same additions as that many getNextValues.
*/
class RampPair
{
public:
    /** Sets the ramp length in steps; both values jump to their targets. */
    void reset (int numSteps) noexcept
    {
        stepsToTarget = numSteps;

        for (int lane = 0; lane < 2; ++lane)
            jumpTo (lane, target[lane]);
    }

    /** Starts each lane's ramp to its new target from its current value; a lane given its
        own target again changes nothing. Returns whether either lane changed. */
    bool setTargetValues (float left, float right) noexcept
    {
        const auto changedLeft = setTargetValue (0, left);
        const auto changedRight = setTargetValue (1, right);
        return changedLeft || changedRight;
    }

    /** One step on: the values (left, right) for the next sample. */
    FloatPair getNextValues() noexcept
    {
        if (countdown[0] > 1 && countdown[1] > 1)
        {
            --countdown[0];
            --countdown[1];
            const auto next = FloatPair::load (current) + FloatPair::load (step);
            next.store (current);
            return next;
        }

        float values[2];

        for (int lane = 0; lane < 2; ++lane)
            values[lane] = getNextValue (lane);

        return FloatPair::load (values);
    }

    /** numSteps calls of getNextValues. */
    void advance (int numSteps) noexcept
    {
        if (numSteps <= 0)
            return;

        if (countdown[0] > numSteps && countdown[1] > numSteps)
        {
            countdown[0] -= numSteps;
            countdown[1] -= numSteps;
            auto values = FloatPair::load (current);
            const auto steps = FloatPair::load (step);

            // Four at a time: the count of loop tests is most of the cost of a run of additions.
            auto i = 0;

            for (; i + 4 <= numSteps; i += 4)
                values = (((values + steps) + steps) + steps) + steps;

            for (; i < numSteps; ++i)
                values = values + steps;

            values.store (current);
            return;
        }

        for (int lane = 0; lane < 2; ++lane)
        {
            if (countdown[lane] <= 0)
                continue;

            // A lane that reaches its target within the steps lands on it exactly.
            if (numSteps >= countdown[lane])
            {
                jumpTo (lane, target[lane]);
                continue;
            }

            countdown[lane] -= numSteps;

            for (int i = 0; i < numSteps; ++i)
                current[lane] += step[lane];
        }
    }

    /** Whether either lane is still on its way. */
    bool isSmoothing() const noexcept { return countdown[0] > 0 || countdown[1] > 0; }

    /** Returns a lane's (0 left, 1 right) current value. */
    float getCurrentValue (int lane) const noexcept { return current[lane]; }

    /** The current values (left, right). */
    FloatPair getCurrentValues() const noexcept { return FloatPair::load (current); }

    /** Returns a lane's target. */
    float getTargetValue (int lane) const noexcept { return target[lane]; }

private:
    void jumpTo (int lane, float value) noexcept
    {
        target[lane] = current[lane] = value;
        countdown[lane] = 0;
    }

    bool setTargetValue (int lane, float value) noexcept
    {
        if (value == target[lane])
            return false;

        if (stepsToTarget <= 0)
        {
            jumpTo (lane, value);
            return true;
        }

        target[lane] = value;
        countdown[lane] = stepsToTarget;
        step[lane] = (target[lane] - current[lane]) / (float) countdown[lane];
        return true;
    }

    float getNextValue (int lane) noexcept
    {
        if (countdown[lane] <= 0)
            return target[lane];

        --countdown[lane];

        if (countdown[lane] > 0)
            current[lane] += step[lane];
        else
            current[lane] = target[lane];

        return current[lane];
    }

    float current[2] = {}, target[2] = {}, step[2] = {};
    int countdown[2] = {}, stepsToTarget = 0;
};
