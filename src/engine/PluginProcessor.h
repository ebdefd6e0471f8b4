#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/AudioEngine.h"
#include "engine/PartManager.h"
#include "modulation/ModMatrix.h"
#include "modulation/TempoClock.h"

#include <atomic>
#include <functional>
#include <memory>

/** The one audio processor of the system: what a host or the standalone holder creates.

    It owns everything that makes sound or holds state. The audio block (processBlock) reads top
    to bottom as the order of one block. The state travels as one XML tree: a restore sets the
    parameters at once on the caller's thread, so the host and the editor see them before it
    returns; its routes, back routes and source states reach the matrix at the start of the audio
    thread's next block, or at once while no block can run.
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
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** Gives `matrix` its modulation targets: one per parameter of `tree`, tagged with the
        parameter's group, then the four pseudo targets the sources write back through. The
        processor's matrix is made this way, and so is every rig that tests a unit outside it. */
    static void addTargets (ModMatrix& matrix, juce::AudioProcessorValueTreeState& tree);

    /** Applies the routes, back routes and source states of the state handed over by
        setStateInformation; audio thread, at block start. Leaves them for the next block while
        the caller's side holds the hand-over. */
    void applyPendingState();

    /** Builds the editor; set by whoever joins the interface to the processor (the plug-in
        target). Without one the processor has no editor. Message thread. */
    std::function<juce::AudioProcessorEditor*(VellumbraAudioProcessor&)> editorFactory;

private:
    // JUCE's parameter tree starts its flush timer before it has made its table of parameters
    // and their tree. A VST3 plug-in on Linux runs JUCE's messages on a thread of its own until
    // the host attaches its loop, so a timer that fires early can walk that table while the
    // host's thread is filling it. A processor built off the message thread holds the message
    // thread until its tree is whole, as JUCE holds it when the processor is deleted.
    static std::unique_ptr<juce::MessageManagerLock> holdMessageThread();
    std::unique_ptr<juce::MessageManagerLock> messageThreadHold = holdMessageThread();

public:
    juce::AudioProcessorValueTreeState parameters;
    ModMatrix matrix;
    PartManager partManager;
    AudioEngine engine;
    int heldNotes = 0;
    TempoClock tempoClock;

private:
    void renderChunk (juce::AudioBuffer<float>& out, int start, int numSamples, bool gate, bool hasHostTime);
    void readPlayHead (bool& hasHostTime);
    void applyParameters (const juce::XmlElement& element);
    void applyMatrixParts (const juce::XmlElement& state);
    juce::ValueTree sortedParameterState();

    TargetReader clockRateGetter;
    int preparedBlockSize = 0;
    juce::AudioBuffer<float> stereoScratch;

    // The caller's side keeps its own parse of the state it handed over, so that a save made
    // before the next block writes the routes the user just loaded rather than the ones about to
    // be replaced; the audio thread never touches it. The audio thread only ever tries the lock,
    // over the whole application of a state, and leaves the state pending when it is held: a save
    // never sees a state half applied and no block ever waits. blocksMayRun is true from
    // prepareToPlay to releaseResources; outside it a restore applies everything directly.
    juce::CriticalSection handOverLock;
    std::unique_ptr<juce::XmlElement> handedOver;
    bool blocksMayRun = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VellumbraAudioProcessor)
};
