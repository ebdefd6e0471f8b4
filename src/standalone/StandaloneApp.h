#pragma once

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "controls/NoticeLook.h"
#include "files/SettingsWriter.h"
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

    The settings are saved whole or not at all (SettingsWriter). When they cannot be saved at a
    quit (a full disk, a folder that may not be written to), the first request does not quit: a
    box says where and why, so the player can make room and quit again; the next request quits
    all the same. Without a display the line goes to the log and the application quits.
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
    /** Saves appProperties' user settings in place of JUCE; goes before them. */
    std::unique_ptr<SettingsWriter> settingsWriter;
    /** The default look while the application runs, so JUCE's own boxes and file chooser are
        drawn like the program's; declared before the windows, which must go first. */
    NoticeLook look;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
    std::unique_ptr<juce::StandalonePluginHolder> pluginHolder;
    /** The window's line that says when no audio device plays; goes before the window. */
    std::unique_ptr<AudioStatusLine> audioStatus;

    /** Empty, or the lines that tell the player the settings file could not be read and where it
        was kept, or that it is read-only; shown once the application runs. */
    juce::String settingsNotice;

private:
    void timerCallback() override;
    /** A box with the window, the log without one; before initialise, kept for it. */
    void tell (const juce::String& notice);

    bool quitRetryPending = false;
    bool initialised = false;
    bool inQuitRequest = false;
    /** Set once the player was told that the settings could not be saved at a quit. */
    bool quitWithoutSettings = false;
};
