/*
 * Ties a reader to its matrix target and that target's host parameter.
 */
#include "engine/ParameterReader.h"

#include "modulation/ModMatrix.h"

void ParameterReader::bind (ModMatrix& matrix, const juce::ParameterID& id)
{
    target = matrix.getTarget (id.getParamID());
    jassert (target != nullptr);
    floatParameter = dynamic_cast<juce::AudioParameterFloat*> (target->parameter);
    jassert (floatParameter != nullptr);

    // NaN equals nothing, so the next read converts afresh.
    lastRaw = lastNormalised = std::numeric_limits<float>::quiet_NaN();
}
