#include "modulation/StepPhasor.h"

#include "modulation/Rates.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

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

    // Held inside the 64-bit range, where the conversion is defined; the processor keeps
    // positions and step lengths far below it.
    return (juce::int64) std::ceil (std::min (exact, 9.0e18));
}

SwungStep SwingWalk::locate (juce::int64 position) const noexcept
{
    SwungStep step;

    if (position > 0)
    {
        step.number = 2 * (juce::int64) std::floor ((double) position / pairLength);

        // The pair estimate can be one step off where the ceiling moved a start past the
        // position or the division rounded; a few comparisons settle it. They are counted, so
        // that no length or position can keep the audio thread here.
        for (int tries = 0; tries < 8 && step.number > 0 && getStepStart (step.number) > position; ++tries)
            --step.number;

        for (int tries = 0; tries < 8 && getStepStart (step.number + 1) <= position; ++tries)
            ++step.number;
    }

    step.start = getStepStart (step.number);
    step.end = getStepStart (step.number + 1);
    step.increment = getIncrement (step.number);

    if (position > step.start)
        step.phase = std::min ((float) (position - step.start) * step.increment, 0.99999994f);

    return step;
}

namespace
{
    /** 2^n for an n whose power is a normal double. */
    double powerOfTwo (int n) noexcept
    {
        const auto bits = (std::uint64_t) (n + 1023) << 52;
        double result;
        std::memcpy (&result, &bits, sizeof result);
        return result;
    }

    /** How many of at most maxSteps sums phase + increment, from phase on, land on one fixed
        step each within the power-of-two band of phase and below 1 (0 where that cannot be
        told: a phase at 0 or outside 0..1, or an increment whose rounding ties and so
        alternates with the phase's last bit); `step` is that step. */
    int stepsWithinBand (float phase, float increment, int maxSteps, double& step) noexcept
    {
        // Far below 1 the spacing of denormals would differ; an increment above a half would
        // make every sample a step.
        if (maxSteps <= 0 || ! (phase >= 1.0e-30f && phase < 1.0f) || ! (increment > 0.0f && increment < 0.5f))
            return 0;

        // The phase is a normal float here, so its band is read from its exponent bits, and the
        // powers of two are built from theirs: the same numbers as frexp and ldexp give, without
        // the calls, which a run of a few samples would spend most of its time in.
        std::uint32_t bits;
        std::memcpy (&bits, &phase, sizeof bits);
        const auto exponent = (int) ((bits >> 23) & 0xffu) - 126;
        const auto top = powerOfTwo (exponent); // the band is [top / 2, top), top <= 1
        const auto spacing = powerOfTwo (exponent - 24);
        const auto units = (double) increment / spacing;
        const auto whole = std::floor (units);

        if (units - whole == 0.5)
            return 0;

        step = (units - whole < 0.5 ? whole : whole + 1.0) * spacing;

        // The exact sum must stay a spacing below the band's top, so that it rounds inside.
        const auto room = top - spacing - (double) increment - (double) phase;

        if (room < 0.0)
            return 0;

        if (step == 0.0)
            return maxSteps;

        return (int) std::min ((double) maxSteps, std::floor (room / step) + 1.0);
    }
}

int runToWrap (float& phase, float& previous, float increment, int maxSamples) noexcept
{
    int done = 0;

    if (! (increment < 0.5f))
        return 0;

    while (done < maxSamples)
    {
        const auto next = phase + increment;

        if (! (next > 0.0f && next < 1.0f))
            break;

        // All but the last of a run of fixed steps at once; the last as a plain sum, which
        // leaves `previous` where the samples would.
        double step = 0.0;
        const auto steps = stepsWithinBand (phase, increment, maxSamples - done, step);

        if (steps >= 2)
        {
            phase = (float) ((double) phase + (double) (steps - 1) * step);
            done += steps - 1;
        }

        previous = phase;
        phase = phase + increment;
        ++done;
    }

    return done;
}

SwungStep swungSynced (float stepBeats, const TempoClock& clock, float swing) noexcept
{
    SwingWalk walk;
    walk.setStep (stepBeats * clock.samplesPerBeat, swing);
    return walk.locate (clock.position);
}
}

void StepPhasor::beginBlock (float& phase, float& increment, bool synced, float rate, const TempoClock& clock, Grid grid) noexcept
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
