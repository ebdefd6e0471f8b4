#include "modulation/Sequence.h"

#include "modulation/ModMatrix.h"
#include "modulation/Rates.h"
#include "modulation/StepPhasor.h"

Sequence::Sequence (juce::String sourceName, int number, ModMatrix* owner, int displayIndex)
    : ModulationSource (std::move (sourceName), owner, displayIndex)
{
    const juce::String n (number);
    syncId = "Seq Sync " + n;
    rateId = "Seq Rate " + n;
    stepsId = "Seq Steps " + n;
    probabilityId = "Seq Probability " + n;

    const char* const valueNames[numSteps] = { "One", "Two", "Three", "Four", "Five" };

    for (int i = 0; i < numSteps; ++i)
        valueIds[(size_t) i] = "Seq Value " + juce::String (valueNames[i]) + " " + n;

    rateGetter = matrix->getModulatedParameterGetter (rateId);
    syncGetter = matrix->getModulatedParameterGetter (syncId);
    stepsGetter = matrix->getModulatedParameterGetter (stepsId);
    probabilityGetter = matrix->getModulatedParameterGetter (probabilityId);

    for (size_t i = 0; i < valueIds.size(); ++i)
        valueGetters[i] = matrix->getModulatedParameterGetter (valueIds[i]);
}

void Sequence::prepareBlock (TempoClock& clock, int)
{
    const float rate = rateGetter();
    lastStepIndex = (int) stepsGetter();
    const int sync = (int) syncGetter();

    if (sync == 0)
    {
        phaseIncrement = StepPhasor::freeIncrement (rate, clock);
        return;
    }

    previousPhase = phase;
    const auto step = StepPhasor::plainSynced (rates[(size_t) (int) (rate * 12.0f)], clock);
    phase = step.phase;
    phaseIncrement = step.increment;
}

void Sequence::processSample()
{
    lastPhaseDrop = previousPhase - phase;

    if (wrapPending || lastPhaseDrop > 0.8f)
    {
        wrapPending = false;

        const float p = probabilityGetter();
        const float u = matrix->getRandom().next();

        if (p > u)
        {
            value = valueGetters[(size_t) currentStep]();

            if (infoIndex != -1)
                matrix->setInfoExtra (infoIndex, (int) ((float) currentStep * 10000.0f));
        }

        const int next = (currentStep + 1) % numSteps;
        currentStep = next <= lastStepIndex ? next : 0;
    }

    previousPhase = phase;
    phase = StepPhasor::advance (phase, phaseIncrement);
    lastPhaseDrop = previousPhase - phase;

    if (lastPhaseDrop > 0.8f)
        wrapPending = true;

    output = value;
}

void Sequence::completeBlock()
{
    if (infoIndex != -1)
        matrix->setInfoValue (infoIndex, (int) (output * 10000.0f));
}
