#pragma once

#include "ModMatrixAccess.h"
#include "TestProcessor.h"
#include "engine/PluginProcessor.h"
#include "parameters/params.h"
#include "modulation/ModMatrix.h"

/** A parameter tree and a matrix holding its targets, built as the processor builds them: what
    the sources, the voice and the effects read their parameters through when tested alone.
    Values set here reach every getter the way a host's do in the plug-in. */
struct MatrixHost
{
    explicit MatrixHost (juce::AudioProcessorValueTreeState::ParameterLayout layout = getParameterLayout())
        : processor (std::move (layout))
    {
        VellumbraAudioProcessor::addTargets (matrix, processor.parameters);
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
