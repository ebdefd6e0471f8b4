#pragma once

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

/** Reads a state file the user chose into the processor: only a regular file, no more than a
    state can be, and only a valid state. A failure carries the notice the Preset Manager shows
    for the same file, and nothing reaches the processor. */
juce::Result loadStateFile (juce::AudioProcessor& processor, const juce::File& file);

/** Lets a document window's own minimise and close buttons work while another component is
    modal (the Preset Manager, a message box, the file chooser, the device settings).

    JUCE turns away every click outside the modal component, its window's title-bar buttons
    included, so the window could neither be minimised nor closed while a dialog was open, and the
    buttons gave no sign of it. A press on either button that JUCE turned away is followed from
    here, the button shown pressed while the mouse is over it; released over the button, the
    window does what the button asks of it. Message thread only.
*/
class TitleBarButtonsWhileModal : private juce::MouseListener,
                                  private juce::Timer
{
public:
    explicit TitleBarButtonsWhileModal (juce::DocumentWindow& window);
    ~TitleBarButtonsWhileModal() override;

private:
    void mouseDown (const juce::MouseEvent& e) override;
    void timerCallback() override;

    juce::DocumentWindow& window;
    juce::Component::SafePointer<juce::Button> pressed;
};

/** JUCE's standalone window with the same options menu, whose "Load a saved state..." reads the
    chosen file through loadStateFile, and whose close button quits as any other quit does.

    JUCE's own item reads whatever the path names until it ends: a named pipe holds the message
    thread until a writer comes, and a link to a device fills memory until the program dies.
    Its title-bar buttons work while a dialog is open (TitleBarButtonsWhileModal).
*/
class VellumbraStandaloneWindow : public juce::StandaloneFilterWindow
{
public:
    using juce::StandaloneFilterWindow::StandaloneFilterWindow;

    /** Asks for a state file and loads it through loadStateFile. */
    void askUserToLoadState();

    /** Asks the application to quit, which saves the state and closes whatever dialog is open
        first; without an application, JUCE's own close. */
    void closeButtonPressed() override;

private:
    void buttonClicked (juce::Button*) override;

    TitleBarButtonsWhileModal titleBarButtons { *this };
};
