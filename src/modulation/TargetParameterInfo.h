#pragma once

#include "modulation/Wire.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/** The matrix's holder of one modulation target: a host parameter or a pseudo target.

    It carries the target's modulated value, normalised to 0..1, which the audio thread rewrites
    every sample while routes feed it, and the number of route and back slots that hold it. The
    getters of ModMatrix read it: the modulated value while a slot holds the target, else the
    parameter's own value. The holder keeps no id: its key in ModMatrix::targets is the id.
*/
class TargetParameterInfo final : public Wire
{
public:
    /** A host parameter's holder, tagged with the parameter's group ("" when it has none). */
    TargetParameterInfo (juce::RangedAudioParameter* hostParameter, juce::String groupName);

    /** A pseudo target's holder: no parameter; `label` becomes its group. */
    TargetParameterInfo (juce::String label, bool keepsOwnValue);

    ~TargetParameterInfo() = default;

    /** The value a getter starts from: the modulated value while a slot holds the target, else
        the parameter's normalised value (or the stored value of a pseudo target). */
    float getCurrentNormalised() const noexcept
    {
        if (routeCount.load (std::memory_order_relaxed) > 0 || parameter == nullptr)
            return value.load (std::memory_order_relaxed);

        return parameter->getValue();
    }

    /** Modulated value, normalised 0..1 ("Midi Pitch" holds a note number / 127). Written by the
        audio thread and read by the controls, hence atomic; relaxed access is enough. */
    std::atomic<float> value { 0.0f };
    /** The host parameter; none for a pseudo target. */
    juce::RangedAudioParameter* parameter = nullptr;
    /** Pseudo targets: a back route adds to the current value instead of to 0. */
    bool keepsValue = false;
    /** Audio thread only: the first route slot of this sample re-reads the parameter. */
    bool needsBaseRefresh = false;
    /** The parameter's group, or the pseudo target's label ("MIDI_bslt" ...). */
    juce::String group;
    /** Number of slots, route and back, that hold this target. */
    std::atomic<int> routeCount { 0 };
};
