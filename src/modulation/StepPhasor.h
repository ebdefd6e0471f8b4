#pragma once

#include "modulation/Fraction.h"
#include "modulation/TempoClock.h"

#include <cmath>

/** The ways in which a rate-driven source sets its phase and per-sample increment at block start.

    A source keeps a phase in 0..1 and an increment per sample. Free-running sources keep their
    phase and only take a new increment; synced sources re-derive their phase from the tempo
    clock's position every block, so they follow the host's transport. Within a block every
    source advances its phase with `advance` and recognises a new step from the drop of its phase.

    Swung steps are located with `SwingWalk`, which keeps step starts as whole sample positions
    taken from the exact (fractional) running total of the step lengths: rounding each step to
    whole samples and adding the rounded lengths would let the swung grid run ahead of the host's
    beat, and float phases cannot say on which side of a block boundary a step begins.
*/
namespace StepPhasor
{
/** A phase in 0..1 and the amount it advances per sample. */
struct PhaseAndIncrement
{
    float phase = 0.0f;
    float increment = 0.0f;
};

/** x - trunc(x): keeps the sign of x, as every phase formula of the sources expects. */
inline float fractionalPart (float x) noexcept { return truncatedFraction (x); }

/** Whether a drop of the phase from one sample to the next (previous minus current) marks the
    start of a new step: a wrap drops it by nearly 1, a re-derived synced phase by more than
    a few samples' advance. */
inline bool isStepStart (float drop) noexcept { return drop > 0.8f; }

/** One sample of phase advance, the same in every source. */
inline float advance (float phase, float increment) noexcept { return fractionalPart (phase + increment); }

/** advance, sample after sample, for at most maxSamples samples and for as long as no sum
    leaves 0..1 (no wrap): returns how many samples it ran, leaving `phase` where they take it
    and `previous` at the phase before the last of them (untouched when it ran none). An
    increment of a half or more runs no sample: every sample of it starts a step.

    The same floats as running the samples one by one, but without their cost: while the
    phase stays between two powers of two, every sum rounds to the same spacing, so the phase
    moves by one fixed step a sample, and a whole run of such samples is one exact product. */
int runToWrap (float& phase, float& previous, float increment, int maxSamples) noexcept;

/** runToWrap, or where that runs no sample, the one sample that wraps: the samples short of
    the next wrap at once. Returns how many samples it ran, at least one (maxSamples >= 1). */
inline int runAhead (float& phase, float& previous, float increment, int maxSamples) noexcept
{
    if (const auto run = runToWrap (phase, previous, increment, maxSamples); run > 0)
        return run;

    previous = phase;
    phase = advance (phase, increment);
    return 1;
}

/** Period in beats of the free-running rate value r (0..1): 64 beats at 0, 1/16 beat at 1. */
float freePeriodInBeats (float rate) noexcept;

/** Per-sample increment of the free phasor. The free phasor leaves the phase where it is. */
float freeIncrement (float rate, const TempoClock& clock) noexcept;

/** The tempo clock's position within an unswung step of stepBeats beats.

    Evaluated in single precision from the position converted to float, so that every source on
    the plain grid agrees with every other on where its steps fall.
*/
PhaseAndIncrement plainSynced (float stepBeats, const TempoClock& clock) noexcept;

/** One step of the swung grid, located by `SwingWalk::locate`. */
struct SwungStep
{
    juce::int64 number = 0; ///< steps since the transport's start; step 0 is the long one for swing above 0
    juce::int64 start = 0; ///< first sample of the step
    juce::int64 end = 0; ///< first sample of the next step
    float phase = 0.0f; ///< position within the step, 0..1
    float increment = 0.0f; ///< 1 / the step's length in samples
};

/** The swung grid: steps alternate between s × (1 + swing) samples (even-numbered steps) and
    s × (1 - swing) samples (odd-numbered steps), s being the unswung step length.

    Step n begins at the first sample at or after the exact position of its start, so a pair
    of steps always spans exactly 2 × s on average and the grid never drifts against the
    host's beat, however long the transport runs. Where both lengths are whole numbers of
    samples the starts are plain running sums of them.

    Everything is computed from the position directly: locating a step costs the same after
    hours of playback as at the start. Lengths below one sample (an absurd tempo or sample
    rate) are treated as one sample so the grid always moves forward.
*/
class SwingWalk
{
public:
    /** Sets the unswung step length in samples and the swing (-0.9..0.9). */
    void setStep (float stepSamples, float swing) noexcept;

    /** Length in samples of step n, before rounding to whole samples. */
    float getLength (juce::int64 stepNumber) const noexcept;

    /** 1 / getLength (n): the phase increment of step n. */
    float getIncrement (juce::int64 stepNumber) const noexcept;

    /** First sample of step n (n >= 0). */
    juce::int64 getStepStart (juce::int64 stepNumber) const noexcept;

    /** The step that contains the position. Positions before 0 lie in step 0 with phase 0. */
    SwungStep locate (juce::int64 position) const noexcept;

private:
    float evenLength = 1.0f;
    float oddLength = 1.0f;
    float evenIncrement = 1.0f;
    float oddIncrement = 1.0f;
    double pairLength = 2.0;
};

/** The swung synced phasor: the step of the tempo clock's position on the grid of stepBeats
    beats with the given swing.
*/
SwungStep swungSynced (float stepBeats, const TempoClock& clock, float swing) noexcept;

/** Which synced grid a source follows: the clock's swung one, or the plain one. */
enum class Grid
{
    swung,
    plain
};

/** Block start of a rate-driven source. Synced, the phase and increment come from the clock's
    position on the grid of the step length the rate selects from the rate table; free, only
    the increment changes and the phase runs on. */
void beginBlock (float& phase, float& increment, bool synced, float rate, const TempoClock& clock, Grid grid) noexcept;
}
