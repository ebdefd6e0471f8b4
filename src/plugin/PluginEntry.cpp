#include "controls/PartInterface.h"
#include "editor/PluginEditor.h"
#include "engine/PluginProcessor.h"

// The plug-in target joins the two libraries: the processor comes from the audio side, and its
// registry gets the interface half and the processor its editor here, before a host can ask for one.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    auto processor = std::make_unique<VellumbraAudioProcessor>();
    PartInterface::of (processor->partManager);
    processor->editorFactory = [] (VellumbraAudioProcessor& p) -> juce::AudioProcessorEditor* { return new VellumbraAudioProcessorEditor (p); };
    return processor.release();
}
