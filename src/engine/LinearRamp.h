#pragma once

#include <juce_core/juce_core.h>

/** A linear parameter ramp: juce::SmoothedValue<float> with linear steps, value for value.

    The effects ramp their parameters with it. Besides JUCE's face it can move on by many steps at
    once (advance) with the very same float additions as that many calls of getNextValue, which
    JUCE's skip does not promise (it multiplies the step), so an effect with nothing to process can
    keep its ramps exactly where processing would have left them.
*/
class LinearRamp
{
public:
    /** Sets the ramp length in steps; the value jumps to the target. */
    void reset (int numSteps) noexcept
    {
        stepsToTarget = numSteps;
        setCurrentAndTargetValue (target);
    }

    /** Jumps to a value and ends any ramp. */
    void setCurrentAndTargetValue (float newValue) noexcept
    {
        target = currentValue = newValue;
        countdown = 0;
    }

    /** Starts a ramp to a new target from the current value; the same target changes nothing. */
    void setTargetValue (float newValue) noexcept
    {
        if (newValue == target)
            return;

        if (stepsToTarget <= 0)
        {
            setCurrentAndTargetValue (newValue);
            return;
        }

        target = newValue;
        countdown = stepsToTarget;
        step = (target - currentValue) / (float) countdown;
    }

    /** One step on: the value for the next sample. */
    float getNextValue() noexcept
    {
        if (! isSmoothing())
            return target;

        --countdown;

        if (isSmoothing())
            currentValue += step;
        else
            currentValue = target;

        return currentValue;
    }

    /** numSteps calls of getNextValue. */
    void advance (int numSteps) noexcept { advanceTogether (numSteps, *this); }

    /** numSteps calls of getNextValue on each of several ramps. Their additions interleave, so
        that the chains of dependent additions overlap instead of following one another. */
    template <typename... Ramps>
    static void advanceTogether (int numSteps, Ramps&... ramps) noexcept
    {
        constexpr auto count = sizeof...(Ramps);
        LinearRamp* list[] = { &ramps... };
        float values[count], steps[count];
        bool moving[count];
        bool adding = false;

        for (size_t r = 0; r < count; ++r)
        {
            auto& ramp = *list[r];
            values[r] = ramp.currentValue;
            steps[r] = 0.0f;
            moving[r] = false;

            if (numSteps <= 0 || ! ramp.isSmoothing())
                continue;

            // A ramp that reaches its target within the steps lands on it exactly.
            if (numSteps >= ramp.countdown)
            {
                ramp.setCurrentAndTargetValue (ramp.target);
                values[r] = ramp.target;
                continue;
            }

            ramp.countdown -= numSteps;
            steps[r] = ramp.step;
            moving[r] = true;
            adding = true;
        }

        if (! adding)
            return;

        for (int i = 0; i < numSteps; ++i)
            for (size_t r = 0; r < count; ++r)
                values[r] += steps[r];

        for (size_t r = 0; r < count; ++r)
            if (moving[r])
                list[r]->currentValue = values[r];
    }

    bool isSmoothing() const noexcept { return countdown > 0; }
    float getCurrentValue() const noexcept { return currentValue; }
    float getTargetValue() const noexcept { return target; }

private:
    float currentValue = 0.0f, target = 0.0f, step = 0.0f;
    int countdown = 0, stepsToTarget = 0;
};
