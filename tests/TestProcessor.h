#pragma once

// Needs nothing but JUCE and the parameter layout: the host test binary, which links neither the
// library nor the matrix, builds its reference parameters with it too.

#include "parameters/params.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The smallest processor that owns a parameter tree: every override does nothing. The tree is
    built from the plug-in's own layout unless a test brings one of its own. */
class TestProcessor : public juce::AudioProcessor
{
public:
    TestProcessor() : TestProcessor (getParameterLayout()) {}

    explicit TestProcessor (juce::AudioProcessorValueTreeState::ParameterLayout layout)
        : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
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
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState parameters;
};
