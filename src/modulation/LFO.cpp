#include "modulation/LFO.h"

#include "modulation/ModMatrix.h"
#include "modulation/Rates.h"
#include "modulation/ShapeLFO.h"
#include "modulation/StepPhasor.h"

LFO::LFO (juce::String sourceName, int number, ModMatrix* owner, int displayIndex)
    : ModulationSource (std::move (sourceName), owner, displayIndex)
{
    // Identifiers are stored in states: the rate's capitalisation differs from the others on
    // purpose and must never change.
    const juce::String n (number);
    rateGetter = matrix->getModulatedParameterGetter ("LFO Rate " + n);
    syncGetter = matrix->getModulatedParameterGetter ("Lfo Sync " + n);
    shapeGetter = matrix->getTargetReader ("Lfo Shape " + n);
    dutyGetter = matrix->getTargetReader ("Lfo Duty " + n);
    slopeGetter = matrix->getTargetReader ("Lfo Slope " + n);
    phaseOffsetGetter = matrix->getTargetReader ("Lfo Phase " + n);
}

void LFO::prepareBlock (TempoClock& clock, int)
{
    const int sync = (int) syncGetter();
    const float rate = rateGetter();

    if (sync == 0)
    {
        phaseIncrement = StepPhasor::freeIncrement (rate, clock);
        return;
    }

    const auto step = StepPhasor::swungSynced (rates[(size_t) (int) (rate * 12.0f)], clock, clock.swing);
    phase = step.phase;
    phaseIncrement = step.increment;
}

void LFO::processSample()
{
    const float shape = shapeGetter();
    const float duty = dutyGetter();
    const float slope = slopeGetter();
    const float phaseOffset = phaseOffsetGetter();

    output = generateLFO (phase, shape, duty, slope, phaseOffset);
    phase = StepPhasor::advance (phase, phaseIncrement);
}
