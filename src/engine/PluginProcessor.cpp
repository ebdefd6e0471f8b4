#include "engine/PluginProcessor.h"

VellumbraAudioProcessor::VellumbraAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
}

VellumbraAudioProcessor::~VellumbraAudioProcessor() = default;

void VellumbraAudioProcessor::prepareToPlay (double, int) {}
void VellumbraAudioProcessor::releaseResources() {}

void VellumbraAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();
    midi.clear();
}

bool VellumbraAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VellumbraAudioProcessor();
}
