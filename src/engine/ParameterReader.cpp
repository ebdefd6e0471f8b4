#include "engine/ParameterReader.h"

#include "modulation/ModMatrix.h"

void ParameterReader::bind (ModMatrix& matrix, const juce::ParameterID& id)
{
    auto& holder = matrix.targets.at (id.getParamID());
    target = holder.get();
    floatParameter = dynamic_cast<juce::AudioParameterFloat*> (target->parameter);
    jassert (floatParameter != nullptr);

    lastRaw = lastNormalised = std::numeric_limits<float>::quiet_NaN();
}
