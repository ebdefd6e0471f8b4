/*
 * Produces a stepped control signal that holds its output and can change it only where the phase
 * starts a new step. prepareBlock reads the block's settings and runs the phase ahead to the first
 * step; processSample, called once per sample, then works only at that sample, where it plays the
 * step and searches for the next. completeBlock publishes the last output for display.
 */
#include "modulation/Sequence.h"

#include "parameters/params.h"
#include "modulation/ModMatrix.h"
#include "modulation/Rates.h"
#include "modulation/StepPhasor.h"

Sequence::Sequence (juce::String sourceName, int number, ModMatrix* owner, int displayIndex)
    : ModulationSource (std::move (sourceName), owner, displayIndex)
{
    syncId = instanceId ({ &SEQ1_SYNC }, number);
    rateId = instanceId ({ &SEQ1_RATE }, number);
    stepsId = instanceId ({ &SEQ1_STEPS }, number);
    probabilityId = instanceId ({ &SEQ1_PROBABILITY }, number);

    const juce::ParameterID* const values[numSteps] = { &SEQ1_VALUE_ONE, &SEQ1_VALUE_TWO, &SEQ1_VALUE_THREE,
                                                        &SEQ1_VALUE_FOUR, &SEQ1_VALUE_FIVE };

    for (int i = 0; i < numSteps; ++i)
        valueIds[(size_t) i] = instanceId ({ values[i] }, number);

    // Readers are looked up by identifier, so the strings above must be filled first.
    rateGetter = matrix->getModulatedParameterGetter (rateId);
    syncGetter = matrix->getModulatedParameterGetter (syncId);
    stepsGetter = matrix->getModulatedParameterGetter (stepsId);
    probabilityGetter = matrix->getModulatedParameterGetter (probabilityId);

    for (size_t i = 0; i < valueIds.size(); ++i)
        valueGetters[i] = matrix->getModulatedParameterGetter (valueIds[i]);
}

void Sequence::prepareBlock (TempoClock& clock, int numSamples)
{
    const float rate = rateGetter.live();
    // Fixed for the whole block, unlike the probability and step values, which takeStep reads at
    // the step itself.
    lastStepIndex = (int) stepsGetter.live();
    const int sync = (int) syncGetter.live();

    // Synced, the phase taken before it is re-derived lets a transport jump start a step.
    if (sync != 0)
        previousPhase = phase;

    StepPhasor::beginBlock (phase, phaseIncrement, sync != 0, rate, clock, StepPhasor::Grid::plain);

    // The output moves only at a step: the phase is run ahead to the first one.
    sampleInBlock = 0;
    blockLength = numSamples;
    nextWorkSample = findStep (0);
}

void Sequence::advancePhase() noexcept
{
    previousPhase = phase;
    phase = StepPhasor::advance (phase, phaseIncrement);
    lastPhaseDrop = previousPhase - phase;

    // The flag must outlive the phase pair: a synced prepareBlock overwrites previousPhase, which
    // would lose a wrap found on a block's last sample.
    if (StepPhasor::isStepStart (lastPhaseDrop))
        wrapPending = true;
}

// Returns the first sample from `from` on where a step is due, or noMoreWork. The phase is left as
// it stands before that sample's own advance, which processSample makes after takeStep.
int Sequence::findStep (int from) noexcept
{
    // The per-sample recurrence of advancePhase, in registers.
    auto current = phase, previous = previousPhase, drop = lastPhaseDrop;
    auto wrap = wrapPending;
    auto next = noMoreWork;

    for (int i = from; i < blockLength;)
    {
        drop = previous - current;

        if (wrap || StepPhasor::isStepStart (drop))
        {
            next = i;
            break;
        }

        i += StepPhasor::runAhead (current, previous, phaseIncrement, blockLength - i);

        drop = previous - current;
        wrap = StepPhasor::isStepStart (drop);
    }

    phase = current;
    previousPhase = previous;
    lastPhaseDrop = drop;
    wrapPending = wrap;
    return next;
}

void Sequence::processSample()
{
    const auto i = sampleInBlock++;

    // Within the block, the samples up to the next step have been run ahead already.
    if (i < blockLength)
    {
        if (i != nextWorkSample)
            return;

        takeStep();
        advancePhase();
        output = value;
        nextWorkSample = findStep (i + 1);
        return;
    }

    // Reached only for samples beyond the length given to prepareBlock; the phase then moves one
    // sample at a time.
    lastPhaseDrop = previousPhase - phase;

    if (wrapPending || StepPhasor::isStepStart (lastPhaseDrop))
        takeStep();

    advancePhase();
    output = value;
}

void Sequence::takeStep()
{
    wrapPending = false;

    const float p = probabilityGetter.live();
    // Drawn on every step, whatever the probability, so each step takes exactly one number from
    // the shared generator.
    const float u = matrix->getRandom().next();

    if (p > u)
    {
        value = valueGetters[(size_t) currentStep].live();

        if (infoIndex != -1)
            matrix->getDisplay().setInfoExtra (infoIndex, (int) ((float) currentStep * 10000.0f));
    }

    // With lastStepIndex 2 the order is 0, 1, 2, 0. If it falls from 4 to 1 while step 3 is due,
    // step 3 still has its turn, then 4 > 1 returns to 0.
    const int next = (currentStep + 1) % numSteps;
    currentStep = next <= lastStepIndex ? next : 0;
}

void Sequence::completeBlock()
{
    // An index of -1 means there is no display cell to write. The value is sent as an integer, 0.5
    // as 5000.
    if (infoIndex != -1)
        matrix->getDisplay().setInfoValue (infoIndex, (int) (output * 10000.0f));
}
