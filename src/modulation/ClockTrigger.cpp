#include "modulation/ClockTrigger.h"

#include "parameters/params.h"
#include "modulation/ModMatrix.h"
#include "modulation/Rates.h"

#include <cmath>
#include <limits>

ClockTrigger::ClockTrigger (juce::String moduleName, int number, ModMatrix* owner, int displayIndex)
    : ModulationSource (std::move (moduleName), owner, displayIndex)
{
    rateGetter = matrix->getModulatedParameterGetter (instanceId ({ &CLOCK_RATE_1 }, number));
    swingGetter = matrix->getModulatedParameterGetter (instanceId ({ &CLOCK_SWING_1 }, number));
    lengthGetter = matrix->getModulatedParameterGetter (instanceId ({ &CLOCK_LEN_1 }, number));
    probabilityGetter = matrix->getModulatedParameterGetter (instanceId ({ &CLOCK_PROBABILITY_1 }, number));
    patternGetter = matrix->getModulatedParameterGetter (instanceId ({ &CLOCK_PATTERN_1 }, number));
}

void ClockTrigger::reset()
{
    settlePhase();
    previousPhase = 1.0f;
}

void ClockTrigger::prepareBlock (TempoClock& clock, int numSamples)
{
    stepLengthInBeats = tableEntry (rates, rateGetter.live());
    const float swing = swingGetter.live();
    length = lengthGetter.live();
    probability = probabilityGetter.live();

    pattern = patterns[(size_t) int (patternGetter.live() * 20.0f)];
    settlePhase();
    sampleIndex = 0;

    clock.swing = swing;

    clearWritten();

    if (clock.position == 0 || (clock.previousPosition > clock.position && clock.position <= numSamples))
        previousPhase = 1.0f;

    walk.setStep (stepLengthInBeats * clock.samplesPerBeat, swing);
    stepIncrements[0] = walk.getIncrement (1);
    stepIncrements[1] = walk.getIncrement (0);

    const auto step = walk.locate (clock.position);
    blockPosition = clock.position;
    announcePending = false;

    if (step.number > 0 && clock.position == step.start)
    {
        // A step begins at this block's first sample. Deciding that from the sample position
        // rather than from a float phase keeps it on this side of the block boundary, so no step
        // is fired twice or skipped and the odd/even order of the swing holds.
        stepCount = step.number - 1;
        stepStart = walk.getStepStart (step.number - 1);
        nextStepStart = step.start;
        phaseIncrement = walk.getIncrement (step.number - 1);
        phase = 0.0f;
    }
    else
    {
        stepCount = step.number;
        stepStart = step.start;
        nextStepStart = step.end;
        phaseIncrement = step.increment;
        phase = step.phase;
        announcePending = wrapPending || previousPhase - phase >= 0.9f;
    }

    tempoClock = &clock;

    // Nothing happens between steps but the phase, which follows from the position: the block
    // is run only on its step samples, and the phase is settled when the block is done.
    sampleInBlock = 0;
    blockLength = numSamples;
    runAhead = numSamples > 0;
    nextWorkSample = announcePending ? 0 : nextStepIn();
}

int ClockTrigger::nextStepIn() const noexcept
{
    const auto offset = nextStepStart - blockPosition;
    return offset < (juce::int64) blockLength ? (int) offset : noMoreWork;
}

float ClockTrigger::phaseAt (juce::int64 position) const noexcept
{
    return position == nextStepStart ? 0.0f : juce::jlimit (0.0f, 0.99999994f, (float) (position - stepStart) * phaseIncrement);
}

void ClockTrigger::settlePhase() noexcept
{
    if (! runAhead)
        return;

    // As the samples of the block would have left it: the phase at the sample after the last,
    // and at the last.
    runAhead = false;
    sampleIndex = blockLength;

    if (blockLength == 0)
        return;

    const auto last = blockPosition + blockLength - 1;
    previousPhase = phaseAt (last);
    wrapPending = last + 1 == nextStepStart;
    phase = phaseAt (last + 1);
}

void ClockTrigger::processSample()
{
    const auto i = sampleInBlock++;

    if (i < blockLength)
    {
        if (i != nextWorkSample)
            return;

        sampleIndex = i;
        takeStep (blockPosition + i);
        nextWorkSample = nextStepIn();
        return;
    }

    // Past the block prepareBlock was told of: one sample at a time.
    settlePhase();
    const juce::int64 position = blockPosition + sampleIndex;
    takeStep (position);

    const juce::int64 next = position + 1;
    previousPhase = phase;
    wrapPending = next == nextStepStart;
    phase = wrapPending ? 0.0f : juce::jlimit (0.0f, 0.99999994f, (float) (next - stepStart) * phaseIncrement);
    ++sampleIndex;
}

void ClockTrigger::takeStep (juce::int64 position)
{
    if (position == nextStepStart)
    {
        const auto count = stepCount;
        stepCount = count + 1;
        phaseIncrement = stepIncrements[count & 1];
        stepStart = position;
        nextStepStart = walk.getStepStart (count + 2);
        fireStep (count);
    }
    else if (announcePending)
    {
        // The position is already inside a step (a restart or a jump back): the trigger announces
        // that step and keeps its increment, or the phase would run at the next step's speed and
        // fire a second step early within the same block.
        fireStep (stepCount);
    }

    announcePending = false;
}

void ClockTrigger::completeBlock()
{
    settlePhase();
    clearWritten();
}

void ClockTrigger::clearWritten() noexcept
{
    // The clock is the buffer's only writer, so the events it wrote are all there is to clear;
    // a block has a few of them, the buffer a block's worth.
    auto& bus = matrix->getTriggerBus();

    for (auto i = writtenFrom; i <= writtenTo; ++i)
        if (auto* event = bus.eventToWrite (i))
            event->level = 0.0f;

    writtenFrom = std::numeric_limits<int>::max();
    writtenTo = -1;
}

void ClockTrigger::fireStep (juce::int64 count)
{
    if (probability > 0.0f)
    {
        if (matrix->getRandom().next() <= probability)
            return;
    }
    else if (probability < 0.0f)
    {
        if ((count & 1) == 0 && matrix->getRandom().next() < std::abs (probability))
            return;
    }

    // The event and the pattern count steps in int; past its range the count wraps.
    const auto step = (int) (juce::uint32) (count + 1);

    if (! pattern.isHit (step))
        return;

    auto* written = matrix->getTriggerBus().eventToWrite (sampleIndex);

    if (written == nullptr)
        return;

    writtenFrom = std::min (writtenFrom, sampleIndex);
    writtenTo = std::max (writtenTo, sampleIndex);

    const float swing = (count & 1) != 0 ? tempoClock->swing : -tempoClock->swing;

    auto& event = *written;
    event.level = 1.0f;
    event.flag = 0;
    // Held below the int range: 64 beats at the slowest tempo and a high sample rate pass it.
    event.gateSamples = int (std::min ((1.0f + swing) * stepLengthInBeats * tempoClock->samplesPerBeat * length, 2.0e9f));
    event.length = length;
    event.increment = phaseIncrement;
    event.step = step;
}

bool triggersRunThisBlock (const ModMatrix& matrix) noexcept
{
    return matrix.triggerSourceRouted();
}

const ClockTrigger* findTriggerClock (ModMatrix& matrix) noexcept
{
    const ClockTrigger* found = nullptr;
    int writers = 0;

    matrix.forEachSource ([&found, &writers] (const juce::String&, ModulationSource& source) {
        if (source.generatesTriggers())
        {
            ++writers;
            found = dynamic_cast<const ClockTrigger*> (&source);
        }
    });

    return writers == 1 ? found : nullptr;
}

void clearTriggerLevels (ModMatrix& matrix) noexcept
{
    matrix.getTriggerBus().clearLevels();
}
