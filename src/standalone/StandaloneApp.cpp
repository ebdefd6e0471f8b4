#include "standalone/StandaloneApp.h"

#include "files/OutsideFile.h"
#include "standalone/StandaloneWindow.h"

#include <csignal>

namespace
{
// Written by the signal handler, read by the message thread's timer: the only thing a handler
// may safely do is set a flag of this type.
volatile std::sig_atomic_t quitSignalled = 0;

extern "C" void onQuitSignal (int) { quitSignalled = 1; }

// SIGINT and SIGTERM become a quit request on the message thread, which saves the state. The
// signals are unblocked here as well, so one that arrived during start-up is acted on now.
void installQuitSignalHandlers()
{
    struct sigaction action
    {};
    action.sa_handler = onQuitSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = 0;
    sigaction (SIGINT, &action, nullptr);
    sigaction (SIGTERM, &action, nullptr);

    sigset_t quitSignals;
    sigemptyset (&quitSignals);
    sigaddset (&quitSignals, SIGINT);
    sigaddset (&quitSignals, SIGTERM);
    pthread_sigmask (SIG_UNBLOCK, &quitSignals, nullptr);
}

constexpr int signalPollMs = 50;
}

juce::PropertiesFile::Options VellumbraStandaloneFilterApp::getSettingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Vellumbra";
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
#if JUCE_LINUX || JUCE_BSD
    options.folderName = "~/.config";
#else
    options.folderName = "";
#endif
    return options;
}

VellumbraStandaloneFilterApp::VellumbraStandaloneFilterApp()
{
    // JUCE parses the settings file as soon as anything asks for the settings, recursing once per
    // nesting level: a file it cannot survive would end every start before a window shows.
    auto options = getSettingsOptions();
    settingsNotice = OutsideFile::prepareSettingsFile (options);
    const auto mayWrite = SettingsWriter::takeOverSaving (options);
    appProperties.setStorageParameters (options);
    settingsWriter = std::make_unique<SettingsWriter> (*appProperties.getUserSettings(), mayWrite,
                                                       [this] (const juce::String& notice) { tell (notice); });
}

void VellumbraStandaloneFilterApp::tell (const juce::String& notice)
{
    // A quit request says it in a box of its own.
    if (inQuitRequest)
        return;

    if (! initialised)
        settingsNotice += (settingsNotice.isEmpty() ? "" : "\n\n") + notice;
    else if (mainWindow != nullptr)
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Settings", notice);
    else
        juce::Logger::writeToLog (notice);
}

VellumbraStandaloneFilterApp::~VellumbraStandaloneFilterApp()
{
    stopTimer();

    // A box that the last quit dismissed is deleted later, by the modal manager, and must not
    // hold on to the look that goes with this object.
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &look)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* component = desktop.getComponent (i); component != nullptr && &component->getLookAndFeel() == &look)
            component->setLookAndFeel (nullptr);
}

juce::StandalonePluginHolder* VellumbraStandaloneFilterApp::createPluginHolder()
{
    return new juce::StandalonePluginHolder (appProperties.getUserSettings(), false, {}, nullptr, {}, false);
}

void VellumbraStandaloneFilterApp::initialise (const juce::String&)
{
    juce::LookAndFeel::setDefaultLookAndFeel (&look);

    if (! juce::Desktop::getInstance().getDisplays().displays.isEmpty())
    {
        // The window makes its own holder, from the same arguments as createPluginHolder.
        mainWindow = std::make_unique<VellumbraStandaloneWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            appProperties.getUserSettings(), false, juce::String(), nullptr,
            juce::Array<juce::StandalonePluginHolder::PluginInOuts>(), false);
        mainWindow->setVisible (true);

        auto* holder = mainWindow->getPluginHolder();
        audioStatus = std::make_unique<AudioStatusLine> (*mainWindow, holder->deviceManager, [holder] {
            holder->showAudioSettingsDialog();
        });

        if (settingsNotice.isNotEmpty())
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Settings", settingsNotice);
    }
    else
    {
        pluginHolder.reset (createPluginHolder());

        if (settingsNotice.isNotEmpty())
            juce::Logger::writeToLog (settingsNotice);
    }

    initialised = true;
    installQuitSignalHandlers();
    startTimer (signalPollMs);
}

void VellumbraStandaloneFilterApp::savePluginState()
{
    if (pluginHolder != nullptr)
        pluginHolder->savePluginState();
    if (mainWindow != nullptr)
        mainWindow->getPluginHolder()->savePluginState();
}

void VellumbraStandaloneFilterApp::shutdown()
{
    stopTimer();

    // A quit that never passed through systemRequestedQuit (a signal JUCE handles itself, a quit
    // from code) must still keep the user's state.
    savePluginState();

    pluginHolder = nullptr;
    audioStatus = nullptr;
    mainWindow = nullptr;
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

    // Nobody is left to read a box: a failure not told yet goes to the log (see tell).
    (void) settingsWriter->saveIfNeeded();
}

void VellumbraStandaloneFilterApp::systemRequestedQuit()
{
    savePluginState();

    // Saved here rather than only in shutdown, so that a failure can still be told while the
    // window is there, and the player can make room and quit again.
    inQuitRequest = true;
    const auto saved = settingsWriter->saveIfNeeded();
    inQuitRequest = false;
    if (! saved && ! quitWithoutSettings)
    {
        quitWithoutSettings = true;
        const auto notice = settingsWriter->getFailure()
                            + " Settings changed since the start are not saved. Quit again to try once more; if that fails too, "
                              "Vellumbra quits without saving them.";
        if (mainWindow != nullptr)
        {
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Settings Not Saved", notice);
            return;
        }
        juce::Logger::writeToLog (notice);
    }

    // The cancelled windows close on later messages: the request is made again from this
    // application's own timer, which dies with it, so nothing is left behind when the
    // application ends first.
    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
        quitRetryPending = true;
        startTimer (signalPollMs);
    }
    else
    {
        quit();
    }
}

void VellumbraStandaloneFilterApp::timerCallback()
{
    if (quitSignalled != 0 || quitRetryPending)
    {
        quitSignalled = 0;
        quitRetryPending = false;
        systemRequestedQuit();
    }
}

juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new VellumbraStandaloneFilterApp();
}
