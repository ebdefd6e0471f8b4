#pragma once

#include "modulation/ModulationSource.h"
#include "modulation/Rates.h"
#include "modulation/StepPhasor.h"
#include "modulation/TriggerEvent.h"

#include <algorithm>
#include <limits>

class ModMatrix;

/** The system's master step clock, the "Clock" module's source.

    Once per block it reads its parameters, publishes the swing into the tempo clock, clears the
    matrix's trigger buffer and finds its step on the swung grid from the tempo clock's position.
    Once per sample it fires a trigger event at the first sample of every step that passes the
    probability test and is a hit of the Euclidean pattern. The amplitude envelope, the accent
    and the voice read those events in the same sample. Its output value is never used.

    Step starts are whole sample positions on the swung grid (see StepPhasor::SwingWalk), so a
    step fires at the same sample whatever the block size and never drifts from the host's beat.
    A trigger is also fired at the first sample of a block when the transport restarts or jumps
    back to a place just after a step start; such a trigger announces the step the position is
    already in and leaves the step count and the step's increment as the grid has them.
*/
class ClockTrigger : public ModulationSource
{
public:
    ClockTrigger (juce::String name, int number, ModMatrix* matrix, int infoIndex);
    ~ClockTrigger() override = default;

    /** Makes the next block fire a step at its first sample if it lies just after a step start. */
    void reset() override;
    void prepareBlock (TempoClock& clock, int numSamples) override;
    void processSample() override;

    /** Leaves the trigger buffer empty, so that nothing written in this block is seen again by
        a reader in a later block in which the clock does not run. */
    void completeBlock() override;

    bool generatesTriggers() const override { return true; }

    TargetReader swingGetter;
    TargetReader lengthGetter;
    TargetReader probabilityGetter;
    TargetReader patternGetter;

    float stepLengthInBeats = 1.0f;
    float length = 1.0f;
    float probability = 0.0f;
    EuclideanPattern pattern { 1, 1 };
    int sampleIndex = 0;
    float previousPhase = 1.0f;
    /** The step the clock is in; a trigger at the start of step n + 1 carries the number n + 1.
        Counted in 64 bits: steps of a few samples pass the int range within a day. */
    juce::int64 stepCount = 0;
    /** Increments of an odd-numbered step (index 0) and of an even-numbered step (index 1). */
    float stepIncrements[2] { 0.0f, 0.0f };
    TempoClock* tempoClock = nullptr;
    bool wrapPending = false;

private:
    void takeStep (juce::int64 position);
    void fireStep (juce::int64 count);
    int nextStepIn() const noexcept;
    float phaseAt (juce::int64 position) const noexcept;
    void settlePhase() noexcept;
    void clearWritten() noexcept;

    StepPhasor::SwingWalk walk;
    juce::int64 blockPosition = 0;
    juce::int64 stepStart = 0;
    juce::int64 nextStepStart = 0;
    bool announcePending = false;
    int blockLength = 0;
    // The block's samples run without their phase being worked out until it is done.
    bool runAhead = false;
    // The first and last event written since the buffer was last cleared.
    int writtenFrom = std::numeric_limits<int>::max();
    int writtenTo = -1;
};

/** Whether a source that writes the trigger buffer runs in the current block.

    For the readers' prepareBlock, which the matrix calls inside its block start: a reader that
    finds no clock running takes the empty event for the whole block and clears the buffer, so a
    clock whose route was replaced part-way through a block cannot leave events behind that any
    reader would see again.
*/
bool triggersRunThisBlock (const ModMatrix& matrix) noexcept;

/** The clock that writes the matrix's trigger buffer, for a reader that rests between triggers:
    the only source that generates triggers, when it is a ClockTrigger; nullptr otherwise, and
    then a reader runs in every sample. The matrix's sources are fixed before it runs, so a
    reader looks for it when it is prepared. */
const ClockTrigger* findTriggerClock (ModMatrix& matrix) noexcept;

/** The first sample after `sample` at which a reader that ran at `sample` may find a trigger.

    The clock writes an event only at the samples it works at, so no event appears before its
    nextWorkSample; when the clock runs after the reader, that may still be `sample` itself, whose
    event the reader has already passed. Without a known clock, the next sample.
*/
inline int nextTriggerSample (const ClockTrigger* clock, int sample) noexcept
{
    return clock != nullptr ? std::max (clock->nextWorkSample, sample + 1) : sample + 1;
}

/** Sets the level of every event in the matrix's trigger buffer to 0. */
void clearTriggerLevels (ModMatrix& matrix) noexcept;
