#pragma once

#include "engine/params.h"
#include "modulation/ModMatrix.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** A processor with the real parameter tree and a matrix holding one target per parameter plus
    the four pseudo targets, built in the order the plug-in builds them. Sources under test are
    made on `matrix` and read their parameters through it.
*/
class QuilletTestRig : public juce::AudioProcessor
{
public:
    QuilletTestRig()
        : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
        for (auto* parameter : getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                matrix.addParameterTarget (ranged, getParamGroup (ranged->getParameterID()));

        matrix.parameterTree = &parameters;
        matrix.addPseudoParameter (MIDI_PITCH.getParamID(), false, "MIDI_bslt");
        matrix.addPseudoParameter (TRIGGERS.getParamID(), false, "Trigger_bslt");
        matrix.addPseudoParameter (ACCENT_MOD.getParamID(), true, "AccMod_bslt");
        matrix.addPseudoParameter (AMP_ENV_LEVEL.getParamID(), true, "AmpEnvLev_bslt");
    }

    /** Sets a host parameter to `value` in parameter units. */
    void set (const juce::ParameterID& id, float value)
    {
        auto* parameter = parameters.getParameter (id.getParamID());
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    TargetParameterInfo& target (const juce::ParameterID& id) { return *matrix.targets.at (id.getParamID()); }

    const juce::String getName() const override { return "QuilletTestRig"; }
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

    juce::AudioProcessorValueTreeState parameters { *this, nullptr, "Parameters", getParameterLayout() };
    ModMatrix matrix;
};
