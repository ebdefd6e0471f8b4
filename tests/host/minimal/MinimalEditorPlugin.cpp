// The smallest plug-in with an editor that JUCE makes: the baseline against which the host tests
// measure what Vellumbra's editor costs a host beyond JUCE's own window handling.

#include "../../QuietProcessor.h"

namespace
{
class MinimalEditor : public juce::AudioProcessorEditor
{
public:
    explicit MinimalEditor (juce::AudioProcessor& p) : juce::AudioProcessorEditor (p) { setSize (400, 300); }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::black);
        g.setColour (juce::Colours::white);
        g.drawFittedText ("Minimal", getLocalBounds(), juce::Justification::centred, 1);
    }
};

class MinimalProcessor : public QuietProcessor
{
public:
    MinimalProcessor() : QuietProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo())) {}

    const juce::String getName() const override { return "Minimal Editor"; }
    using QuietProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override { buffer.clear(); }
    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override { return new MinimalEditor (*this); }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MinimalProcessor)
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new MinimalProcessor();
}
