#include "controls/PartInterface.h"
#include "engine/PluginProcessor.h"

// The plug-in target joins the two libraries: the processor comes from the audio side, and its
// registry gets the interface half here, before a host can ask for an editor.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    auto processor = std::make_unique<VellumbraAudioProcessor>();
    PartInterface::of (processor->partManager);
    return processor.release();
}
