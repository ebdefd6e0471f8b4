#pragma once

#include "engine/PluginProcessor.h"
#include "parameters/params.h"

#include <optional>

/** A play head that reports exactly what a test sets, or no position at all. */
struct ScriptedPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! position.has_value())
            return {};
        return *position;
    }

    std::optional<PositionInfo> position;
};

/** The real processor, prepared, with helpers to feed it blocks the way a host does. */
struct ProcessorFixture
{
    explicit ProcessorFixture (double sampleRate = 44100.0, int blockSize = 512,
                               juce::AudioChannelSet output = juce::AudioChannelSet::stereo())
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (output);
        processor.setBusesLayout (layout);
        processor.prepareToPlay (sampleRate, blockSize);
        buffer.setSize (output.size(), blockSize);
    }

    void setParameter (const juce::ParameterID& id, float valueInUnits)
    {
        auto* p = processor.parameters.getParameter (id.getParamID());
        p->setValueNotifyingHost (p->convertTo0to1 (valueInUnits));
    }

    /** Runs one block of n samples with the given MIDI messages at its start. */
    void run (int numSamples, std::initializer_list<juce::MidiMessage> messages = {})
    {
        buffer.setSize (buffer.getNumChannels(), numSamples, false, false, true);
        juce::MidiBuffer midi;
        for (const auto& m : messages)
            midi.addEvent (m, 0);
        processor.processBlock (buffer, midi);
    }

    static juce::MidiMessage noteOn (int note = 60, juce::uint8 velocity = 100)
    {
        return juce::MidiMessage::noteOn (1, note, velocity);
    }

    static juce::MidiMessage noteOff (int note = 60) { return juce::MidiMessage::noteOff (1, note); }

    VellumbraAudioProcessor processor;
    juce::AudioBuffer<float> buffer;
};
