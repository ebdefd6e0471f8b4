#pragma once

// A stand-in for the processor around the modulation sources: the real parameter tree, a
// matrix with a target per parameter and the four pseudo targets, a seeded shared generator
// and a tempo clock. Sources are driven block by block the way the block road drives them.

#include "engine/params.h"
#include "modulation/ModMatrix.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace sourcerig
{

class RigProcessor : public juce::AudioProcessor
{
public:
    RigProcessor()
        : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
          tree (*this, nullptr, "Parameters", getParameterLayout())
    {
    }

    const juce::String getName() const override { return "Rig"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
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

    juce::AudioProcessorValueTreeState tree;
};

struct Rig
{
    explicit Rig (std::uint32_t seed = 1)
    {
        for (auto* p : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                matrix.addParameterTarget (ranged, getParamGroup (ranged->getParameterID()));

        matrix.parameterTree = &processor.tree;
        matrix.addPseudoParameter ("Midi Pitch", false, "MIDI_bslt");
        matrix.addPseudoParameter ("Triggers", false, "Trigger_bslt");
        matrix.addPseudoParameter ("Accent Mod", true, "AccMod_bslt");
        matrix.addPseudoParameter ("Amp Env Level", true, "AmpEnvLev_bslt");
        matrix.seedRandom (seed);
    }

    /** Sets a host parameter in its own units. */
    void set (const juce::String& id, float value)
    {
        auto* p = processor.tree.getParameter (id);
        jassert (p != nullptr);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    /** A host parameter's value in its own units, as a source reads it. */
    float get (const juce::String& id) const
    {
        auto* p = processor.tree.getParameter (id);
        return p->convertFrom0to1 (p->getValue());
    }

    /** Sets the tempo the way the block road does. */
    void setTempo (float bpm, float sampleRate = 44100.0f)
    {
        clock.bpm = bpm;
        clock.sampleRate = sampleRate;
        clock.samplesPerBeat = (60.0f / bpm) * sampleRate;
        clock.beatsPerSample = 1.0f / clock.samplesPerBeat;
    }

    template <typename Source>
    Source& add (const juce::String& name, int number, int infoIndex = -1)
    {
        auto source = std::make_unique<Source> (name, number, &matrix, infoIndex);
        auto& ref = *source;
        matrix.addSource (std::move (source));
        ref.prepareToPlay (44100.0, 512);
        return ref;
    }

    /** One block: prepare, numSamples samples, complete; the position moves on by the block.
        The outputs are appended to `out`. */
    void runBlock (ModulationSource& source, int numSamples, std::vector<float>& out)
    {
        source.prepareBlock (clock, numSamples);

        for (int i = 0; i < numSamples; ++i)
        {
            source.processSample();
            out.push_back (source.output);
        }

        source.completeBlock();
        clock.previousPosition = clock.position;
        clock.position += numSamples;
    }

    /** Runs `total` samples in blocks of `blockSize` and returns every output. */
    std::vector<float> run (ModulationSource& source, int total, int blockSize = 64)
    {
        std::vector<float> out;
        out.reserve ((size_t) total);

        while (total > 0)
        {
            const int n = std::min (total, blockSize);
            runBlock (source, n, out);
            total -= n;
        }

        return out;
    }

    RigProcessor processor;
    ModMatrix matrix;
    TempoClock clock;
};

/** Index of every sample whose output differs from the one before it. */
inline std::vector<int> changes (const std::vector<float>& out)
{
    std::vector<int> at;

    for (size_t i = 1; i < out.size(); ++i)
        if (out[i] != out[i - 1])
            at.push_back ((int) i);

    return at;
}

} // namespace sourcerig
