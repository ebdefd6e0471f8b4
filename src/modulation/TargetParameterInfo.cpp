/*
 * Builds a target's holder and seeds its conversion memos, whose lookups compare nothing but the
 * input's bits.
 */
#include "modulation/TargetParameterInfo.h"

TargetParameterInfo::TargetParameterInfo (juce::RangedAudioParameter* hostParameter, juce::String groupName)
    : parameter (hostParameter), group (std::move (groupName))
{
    jassert (hostParameter != nullptr);

    if (hostParameter != nullptr && typeid (*hostParameter) == typeid (juce::AudioParameterFloat))
    {
        floatParameter = static_cast<juce::AudioParameterFloat*> (hostParameter);
        const auto raw = floatParameter->get();
        // Left zeroed, the memo would answer 0 for a stored 0, which a linear -24..24 range
        // normalises to 0.5.
        valueMemo.store (memoOf (raw, floatParameter->convertTo0to1 (raw)));
        rawUnitsMemo.store (memoOf (raw, hostParameter->convertFrom0to1 (floatParameter->convertTo0to1 (raw))));
    }

    if (hostParameter != nullptr)
    {
        range.emplace (*hostParameter);
        unitsMemo.store (memoOf (0.0f, hostParameter->convertFrom0to1 (0.0f)));
    }
}

// Parameter and range stay empty, so unit readings take the note path: 0.5 reads as 63.
TargetParameterInfo::TargetParameterInfo (juce::String label, bool keepsOwnValue)
    : keepsValue (keepsOwnValue), group (std::move (label))
{
}
