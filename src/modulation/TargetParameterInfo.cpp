#include "modulation/TargetParameterInfo.h"

TargetParameterInfo::TargetParameterInfo (juce::RangedAudioParameter* hostParameter, juce::String groupName)
    : parameter (hostParameter), group (std::move (groupName))
{
    jassert (hostParameter != nullptr);
}

TargetParameterInfo::TargetParameterInfo (juce::String label, bool keepsOwnValue)
    : keepsValue (keepsOwnValue), group (std::move (label))
{
}
