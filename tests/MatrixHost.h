#pragma once

#include "ModMatrixAccess.h"
#include "TestProcessor.h"
#include "parameters/params.h"
#include "modulation/ModMatrix.h"

/** Gives `matrix` the targets the plug-in's processor gives its own: one per parameter of
    `processor`, tagged with the parameter's group, then the four pseudo targets. */
inline void addPluginTargets (ModMatrix& matrix, TestProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            matrix.addParameterTarget (ranged, getParamGroup (ranged->getParameterID()));

    matrix.setParameterTree (&processor.parameters);
    matrix.addPseudoParameter (MIDI_PITCH.getParamID(), false, "MIDI_bslt");
    matrix.addPseudoParameter (TRIGGERS.getParamID(), false, "Trigger_bslt");
    matrix.addPseudoParameter (ACCENT_MOD.getParamID(), true, "AccMod_bslt");
    matrix.addPseudoParameter (AMP_ENV_LEVEL.getParamID(), true, "AmpEnvLev_bslt");
}

/** A parameter tree and a matrix holding its targets, built as the processor builds them: what
    the sources, the voice and the effects read their parameters through when tested alone.
    Values set here reach every getter the way a host's do in the plug-in. */
struct MatrixHost
{
    explicit MatrixHost (juce::AudioProcessorValueTreeState::ParameterLayout layout = getParameterLayout())
        : processor (std::move (layout))
    {
        addPluginTargets (matrix, processor);
    }

    /** Sets a parameter in its own units. */
    void set (const juce::ParameterID& id, float value) { processor.set (id, value); }

    /** Sets a parameter by its normalised value. */
    void setNormalised (const juce::ParameterID& id, float normalised) { processor.setNormalised (id, normalised); }

    /** A parameter's host value in its own units. */
    float get (const juce::ParameterID& id) const { return processor.get (id); }

    TargetParameterInfo& target (const juce::ParameterID& id) { return *ModMatrixTestAccess::targets (matrix).at (id.getParamID()); }

    TestProcessor processor;
    ModMatrix matrix;
};
