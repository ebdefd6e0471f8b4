#pragma once

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "controls/NoticeLook.h"
#include "standalone/AudioStatusLine.h"

#include <memory>

/** The standalone application: JUCE's plug-in holder (processor, audio and MIDI devices, saved
    state) and, when the desktop has a display, JUCE's standalone window showing the editor (with
    a safe "Load a saved state...", see VellumbraStandaloneWindow).

    The state is saved whenever the application ends: on a quit request, in shutdown (so a quit
    that skips the request still saves), and on SIGINT or SIGTERM, which are turned into a quit
    request on the message thread.

    The settings file is looked at before JUCE loads it (OutsideFile::prepareSettingsFile): one
    that JUCE could not read safely is moved aside and the application starts on its defaults,
    saying so in a box (or in the log without a display).
*/
class VellumbraStandaloneFilterApp : public juce::JUCEApplication,
                                     private juce::Timer
{
public:
    VellumbraStandaloneFilterApp();
    ~VellumbraStandaloneFilterApp() override;

    const juce::String getApplicationName() override { return "Vellumbra"; }
    const juce::String getApplicationVersion() override { return "0.0.1"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;

    /** A holder made with the application's user settings, with the processor's own buses and
        without opening MIDI devices by itself. */
    juce::StandalonePluginHolder* createPluginHolder();

    /** Writes the processor's state into the settings through every holder there is. */
    void savePluginState();

    /** The settings file options the application uses: "Vellumbra.settings" in the user's
        configuration folder. */
    static juce::PropertiesFile::Options getSettingsOptions();

    juce::ApplicationProperties appProperties;
    /** The default look while the application runs, so JUCE's own boxes and file chooser are
        drawn like the program's; declared before the windows, which must go first. */
    NoticeLook look;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
    std::unique_ptr<juce::StandalonePluginHolder> pluginHolder;
    /** The window's line that says when no audio device plays; goes before the window. */
    std::unique_ptr<AudioStatusLine> audioStatus;

    /** Empty, or the line that tells the player the settings file could not be read and where it
        was kept; shown once the application runs. */
    juce::String settingsNotice;

private:
    void timerCallback() override;

    bool quitRetryPending = false;
};
