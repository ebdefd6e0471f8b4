#include "modulation/LFO.h"

#include "parameters/params.h"
#include "modulation/ModMatrix.h"
#include "modulation/Rates.h"
#include "modulation/ShapeLFO.h"
#include "modulation/StepPhasor.h"

LFO::LFO (juce::String sourceName, int number, ModMatrix* owner, int displayIndex)
    : ModulationSource (std::move (sourceName), owner, displayIndex)
{
    rateGetter = matrix->getModulatedParameterGetter (instanceId ({ &LFO1_RATE, &LFO2_RATE }, number));
    syncGetter = matrix->getModulatedParameterGetter (instanceId ({ &LFO1_SYNC, &LFO2_SYNC }, number));
    shapeGetter = matrix->getModulatedParameterGetter (instanceId ({ &LFO1_SHAPE, &LFO2_SHAPE }, number));
    dutyGetter = matrix->getModulatedParameterGetter (instanceId ({ &LFO1_DUTY, &LFO2_DUTY }, number));
    slopeGetter = matrix->getModulatedParameterGetter (instanceId ({ &LFO1_SLOPE, &LFO2_SLOPE }, number));
    phaseOffsetGetter = matrix->getModulatedParameterGetter (instanceId ({ &LFO1_PHASE, &LFO2_PHASE }, number));
}

void LFO::prepareBlock (TempoClock& clock, int)
{
    for (auto* reader : { &shapeGetter, &dutyGetter, &slopeGetter, &phaseOffsetGetter })
        reader->beginBlock();

    waveSteady = ! (shapeGetter.isModulated() || dutyGetter.isModulated() || slopeGetter.isModulated()
                    || phaseOffsetGetter.isModulated());

    if (waveSteady)
        wave = LFOWave (shapeGetter(), dutyGetter(), slopeGetter(), phaseOffsetGetter());

    const int sync = (int) syncGetter.live();
    const float rate = rateGetter.live();
    StepPhasor::beginBlock (phase, phaseIncrement, sync != 0, rate, clock, StepPhasor::Grid::swung);
}

void LFO::processSample()
{
    if (waveSteady)
    {
        output = wave (phase);
    }
    else
    {
        const float shape = shapeGetter();
        const float duty = dutyGetter();
        const float slope = slopeGetter();
        const float phaseOffset = phaseOffsetGetter();

        output = generateLFO (phase, shape, duty, slope, phaseOffset);
    }

    phase = StepPhasor::advance (phase, phaseIncrement);
}
