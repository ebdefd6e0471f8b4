#include "modulation/StepPhasor.h"

#include "modulation/Rates.h"

#include <algorithm>

namespace StepPhasor
{
    float freePeriodInBeats (float rate) noexcept
    {
        return std::pow (10.0f, rate * -3.0103002f + 1.80618f);
    }

    float freeIncrement (float rate, const TempoClock& clock) noexcept
    {
        return (1.0f / freePeriodInBeats (rate)) * clock.beatsPerSample;
    }

    PhaseAndIncrement plainSynced (float stepBeats, const TempoClock& clock) noexcept
    {
        const float s = stepBeats * clock.samplesPerBeat;
        const float increment = 1.0f / s;

        // The step's start is found in double: a float holds sample positions exactly only up to
        // 2^24 (about six minutes at 44.1 kHz), after which the phase at block start would be
        // coarse and the unswung sources would step off the clock's grid. Within that range the
        // result is the float formula's.
        const double stepLength = (double) s;
        const double pos = (double) clock.position;
        const double start = std::trunc ((stepLength + pos) / stepLength) * stepLength - stepLength;
        return { std::max (0.0f, (float) (pos - start) * increment), increment };
    }

    void SwingWalk::setStep (float stepSamples, float swing) noexcept
    {
        // Lengths stay in float, exactly as s × (1 ± swing), so that lengths that come out whole
        // give the same grid as a running sum of whole-sample steps.
        evenLength = std::max (1.0f, stepSamples * (1.0f + swing));
        oddLength = std::max (1.0f, stepSamples * (1.0f - swing));
        evenIncrement = 1.0f / evenLength;
        oddIncrement = 1.0f / oddLength;

        // A pair spans exactly two unswung steps. The float lengths above need not add up to
        // that, and summing them would drift against the beat by their rounding error per pair.
        pairLength = 2.0 * (double) stepSamples;

        if (pairLength < (double) evenLength + 1.0)
            pairLength = (double) evenLength + (double) oddLength;
    }

    float SwingWalk::getLength (juce::int64 stepNumber) const noexcept
    {
        return (stepNumber & 1) == 0 ? evenLength : oddLength;
    }

    float SwingWalk::getIncrement (juce::int64 stepNumber) const noexcept
    {
        return (stepNumber & 1) == 0 ? evenIncrement : oddIncrement;
    }

    juce::int64 SwingWalk::getStepStart (juce::int64 stepNumber) const noexcept
    {
        // Double holds the running total exactly for any transport length a session reaches; the
        // ceiling puts the step on the first sample at or after its exact start, which is where an
        // unswung source's float phase wraps as well.
        const double exact = (double) (stepNumber / 2) * pairLength + ((stepNumber & 1) != 0 ? (double) evenLength : 0.0);
        return (juce::int64) std::ceil (exact);
    }

    SwungStep SwingWalk::locate (juce::int64 position) const noexcept
    {
        SwungStep step;

        if (position > 0)
        {
            step.number = 2 * (juce::int64) std::floor ((double) position / pairLength);

            // The pair estimate can be one step off where the ceiling moved a start past the
            // position or the division rounded; a few comparisons settle it.
            while (step.number > 0 && getStepStart (step.number) > position)
                --step.number;

            while (getStepStart (step.number + 1) <= position)
                ++step.number;
        }

        step.start = getStepStart (step.number);
        step.end = getStepStart (step.number + 1);
        step.increment = getIncrement (step.number);

        if (position > step.start)
            step.phase = std::min ((float) (position - step.start) * step.increment, 0.99999994f);

        return step;
    }

    SwungStep swungSynced (float stepBeats, const TempoClock& clock, float swing) noexcept
    {
        SwingWalk walk;
        walk.setStep (stepBeats * clock.samplesPerBeat, swing);
        return walk.locate (clock.position);
    }
}

void StepPhasor::startBlock (float& phase, float& increment, bool synced, float rate, const TempoClock& clock, Grid grid) noexcept
{
    if (! synced)
    {
        increment = freeIncrement (rate, clock);
        return;
    }

    const auto stepBeats = tableEntry (rates, rate);

    if (grid == Grid::swung)
    {
        const auto step = swungSynced (stepBeats, clock, clock.swing);
        phase = step.phase;
        increment = step.increment;
        return;
    }

    const auto step = plainSynced (stepBeats, clock);
    phase = step.phase;
    increment = step.increment;
}
