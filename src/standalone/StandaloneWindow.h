#pragma once

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

/** Reads a state file the user chose into the processor: only a regular file, no more than a
    state can be, and only a valid state. A failure carries the notice the Preset Manager shows
    for the same file, and nothing reaches the processor. */
juce::Result loadStateFile (juce::AudioProcessor& processor, const juce::File& file);

/** JUCE's standalone window with the same options menu, whose "Load a saved state..." reads the
    chosen file through loadStateFile.

    JUCE's own item reads whatever the path names until it ends: a named pipe holds the message
    thread until a writer comes, and a link to a device fills memory until the program dies.
*/
class VellumbraStandaloneWindow : public juce::StandaloneFilterWindow
{
public:
    using juce::StandaloneFilterWindow::StandaloneFilterWindow;

    /** Asks for a state file and loads it through loadStateFile. */
    void askUserToLoadState();

private:
    void buttonClicked (juce::Button*) override;
};
