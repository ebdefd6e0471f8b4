#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/AudioEngine.h"
#include "engine/PartManager.h"
#include "modulation/ModMatrix.h"
#include "modulation/tempophasor.h"

#include <atomic>
#include <functional>
#include <memory>

/** The one audio processor of the system: what a host or the standalone holder creates.

    It owns everything that makes sound or holds state. The audio block (processBlock) reads top
    to bottom as the order of one block; the state travels as one XML tree, handed to the audio
    thread whole and applied at the start of its next block.
*/
class VellumbraAudioProcessor : public juce::AudioProcessor
{
public:
    VellumbraAudioProcessor();
    ~VellumbraAudioProcessor() override;

    const juce::String getName() const override { return "Vellumbra"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 5.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    void reset() override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** Applies the state handed over by setStateInformation; audio thread, at block start. */
    void applyPendingState();

    /** Builds the editor; set by whoever joins the interface to the processor (the plug-in
        target). Without one the processor has no editor. Message thread. */
    std::function<juce::AudioProcessorEditor* (VellumbraAudioProcessor&)> editorFactory;

    juce::AudioProcessorValueTreeState parameters;
    ModMatrix matrix;
    PartManager partManager;
    AudioEngine engine;
    int heldNotes = 0;
    TempoClock tempoClock;

private:
    void renderChunk (juce::AudioBuffer<float>& out, int start, int numSamples, bool gate, bool hasHostTime);
    void readPlayHead (bool& hasHostTime);
    void writeState (juce::MemoryBlock& destData);
    void applyParameters (const juce::XmlElement& element);

    std::function<float()> clockRateGetter;
    int preparedBlockSize = 0;
    juce::AudioBuffer<float> stereoScratch;

    // The caller's side keeps its own copy of the bytes it handed over, so that a save made
    // before the next block writes the state the user just loaded rather than the one that is
    // about to be replaced; the audio thread never touches the copy. The lock also spans the
    // audio thread's whole application of a state (the one place that thread may wait), so a
    // save never sees a state half applied.
    juce::CriticalSection handOverLock;
    juce::MemoryBlock lastHandedOver;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VellumbraAudioProcessor)
};
