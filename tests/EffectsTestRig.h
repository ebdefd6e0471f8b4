#pragma once

#include "engine/params.h"
#include "modulation/ModMatrix.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <random>
#include <vector>

/** A processor that owns the real parameter tree and a matrix with one target per host parameter
    plus the four pseudo targets: what the effects read their parameters through. Values are set
    as a host sets them, so every getter reads them the way the engine does in the plug-in. */
class EffectsRig : public juce::AudioProcessor
{
public:
    EffectsRig() : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
        for (auto* parameter : getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                matrix.addParameterTarget (ranged, {});

        matrix.addPseudoParameter ("Midi Pitch", false, "MIDI_bslt");
        matrix.addPseudoParameter ("Triggers", false, "Trigger_bslt");
        matrix.addPseudoParameter ("Accent Mod", true, "AccMod_bslt");
        matrix.addPseudoParameter ("Amp Env Level", true, "AmpEnvLev_bslt");
    }

    /** Sets a parameter in its own units. */
    void set (const juce::ParameterID& id, float value)
    {
        auto* parameter = tree.getParameter (id.getParamID());
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    /** Sets a parameter by its normalised value. */
    void setNormalised (const juce::ParameterID& id, float value)
    {
        tree.getParameter (id.getParamID())->setValueNotifyingHost (value);
    }

    const juce::String getName() const override { return "EffectsRig"; }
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

    juce::AudioProcessorValueTreeState tree { *this, nullptr, "Parameters", getParameterLayout() };
    ModMatrix matrix;
};

inline juce::dsp::ProcessSpec stereoSpec (double sampleRate, int blockSize = 512)
{
    return { sampleRate, (juce::uint32) blockSize, 2 };
}

/** Seeded uniform noise in -amplitude..amplitude. */
inline std::vector<float> seededNoise (size_t length, unsigned seed, float amplitude = 0.5f)
{
    std::mt19937 engine (seed);
    std::uniform_real_distribution<float> uniform (-amplitude, amplitude);
    std::vector<float> v (length);

    for (auto& x : v)
        x = uniform (engine);

    return v;
}

/** Index of the first sample that is not exactly 0 (the length when there is none). */
inline int firstNonZero (const std::vector<float>& signal)
{
    return (int) (std::find_if (signal.begin(), signal.end(), [] (float x) { return x != 0.0f; }) - signal.begin());
}
