#pragma once

// Needs nothing but JUCE and the parameter layout: the host test binary, which links neither the
// library nor the matrix, builds its reference parameters with it too.

#include "QuietProcessor.h"
#include "parameters/params.h"

/** The smallest processor that owns a parameter tree: every override does nothing. The tree is
    built from the plug-in's own layout unless a test brings one of its own. */
class TestProcessor : public QuietProcessor
{
public:
    TestProcessor() : TestProcessor (getParameterLayout()) {}

    explicit TestProcessor (juce::AudioProcessorValueTreeState::ParameterLayout layout)
        : QuietProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
          parameters (*this, nullptr, "Parameters", std::move (layout))
    {
    }

    /** Sets a parameter in its own units, the way a host sets it. */
    void set (const juce::ParameterID& id, float value)
    {
        auto* parameter = parameters.getParameter (id.getParamID());
        jassert (parameter != nullptr);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    /** Sets a parameter by its normalised value. */
    void setNormalised (const juce::ParameterID& id, float normalised)
    {
        auto* parameter = parameters.getParameter (id.getParamID());
        jassert (parameter != nullptr);
        parameter->setValueNotifyingHost (normalised);
    }

    /** A parameter's host value in its own units. */
    float get (const juce::ParameterID& id) const
    {
        auto* parameter = parameters.getParameter (id.getParamID());
        jassert (parameter != nullptr);
        return parameter->convertFrom0to1 (parameter->getValue());
    }

    const juce::String getName() const override { return "TestProcessor"; }

    juce::AudioProcessorValueTreeState parameters;
};
