#include "../Deadline.h"
#include "PresetTestSupport.h"
#include "WaitFor.h"
#include "engine/PluginProcessor.h"
#include "engine/StateChunk.h"
#include "presets/PresetLibrary.h"
#include "standalone/StandaloneApp.h"
#include "standalone/StandaloneWindow.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern juce::JUCEApplicationBase* juce_CreateApplication();

namespace
{
class StandaloneShellTest : public ScratchHomeTest
{
protected:
    static juce::File settingsFile()
    {
        return VellumbraStandaloneFilterApp::getSettingsOptions().getDefaultFile();
    }

    static juce::MemoryBlock savedFilterState()
    {
        juce::PropertiesFile settings (settingsFile(), VellumbraStandaloneFilterApp::getSettingsOptions());
        juce::MemoryBlock state;
        state.fromBase64Encoding (settings.getValue ("filterState"));
        return state;
    }

    /** The state as a processor writes it after applying the chunk: a form in which two chunks
        that restore the same system compare equal byte for byte. */
    static juce::MemoryBlock appliedState (const juce::MemoryBlock& chunk)
    {
        VellumbraAudioProcessor processor;
        processor.prepareToPlay (44100.0, 64);
        processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
        juce::AudioBuffer<float> block (2, 64);
        juce::MidiBuffer midi;
        processor.processBlock (block, midi);
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        return state;
    }

    static juce::MemoryBlock freshState()
    {
        VellumbraAudioProcessor processor;
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        return state;
    }

    /** A factory preset's chunk: far from the defaults in parameters, routes and user scales. */
    static juce::MemoryBlock presetState (const juce::String& name)
    {
        PresetLibrary library;
        library.scanForPresets();
        for (const auto& p : library.allPresets)
            if (p.name == name)
            {
                juce::MemoryBlock chunk;
                EXPECT_TRUE (PresetLibrary::readPreset (p, chunk).wasOk());
                return chunk;
            }
        ADD_FAILURE() << name;
        return {};
    }
};

TEST_F (StandaloneShellTest, ARestoredStateSurvivesAQuitBeforeAnyAudioAndComesBackAtTheNextStart)
{
    const auto chunk = presetState ("Bongos");
    const auto expected = appliedState (chunk);
    ASSERT_NE (expected, appliedState (PresetLibrary::getInitPreset()));
    {
        juce::PropertiesFile settings (settingsFile(), VellumbraStandaloneFilterApp::getSettingsOptions());
        settings.setValue ("filterState", chunk.toBase64Encoding());
        ASSERT_TRUE (settings.saveIfNeeded());
    }

    // The application object expects to be the program's one application.
    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;

    for (int start = 0; start < 2; ++start)
    {
        VellumbraStandaloneFilterApp app;
        app.pluginHolder.reset (app.createPluginHolder());
        auto* processor = app.pluginHolder->processor.get();
        ASSERT_NE (dynamic_cast<VellumbraAudioProcessor*> (processor), nullptr);
        EXPECT_EQ (processor->getTotalNumInputChannels(), 0);
        EXPECT_EQ (processor->getTotalNumOutputChannels(), 2);

        app.shutdown();
        EXPECT_EQ (app.pluginHolder, nullptr);
        EXPECT_EQ (appliedState (savedFilterState()), expected) << "start " << start;
    }
    juce::JUCEApplicationBase::createInstance = nullptr;
}

TEST_F (StandaloneShellTest, AQuitRequestSavesFirstThenClosesWhatIsModalAndWaits)
{
    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    {
        VellumbraStandaloneFilterApp app;
        app.pluginHolder.reset (app.createPluginHolder());
        const auto chunk = presetState ("Machine");
        app.pluginHolder->processor->setStateInformation (chunk.getData(), (int) chunk.getSize());

        juce::Component dialog;
        dialog.enterModalState (false);
        ASSERT_TRUE (dialog.isCurrentlyModal());

        app.systemRequestedQuit();

        EXPECT_FALSE (dialog.isCurrentlyModal());
        juce::MemoryBlock saved;
        saved.fromBase64Encoding (app.appProperties.getUserSettings()->getValue ("filterState"));
        EXPECT_EQ (appliedState (saved), appliedState (chunk));

        app.pluginHolder = nullptr;
    }
    juce::JUCEApplicationBase::createInstance = nullptr;
}

TEST_F (StandaloneShellTest, LoadingAStateFileReadsOnlyARegularFileOfAStatesSize)
{
    const auto chunk = presetState ("Bongos");
    const auto path = home.getChildFile ("chosen.state");
    juce::MemoryBlock huge (StateChunk::maxTextBytes + 10, true);
    huge.copyFrom (chunk.getData(), 0, chunk.getSize());

    struct Case
    {
        const char* what;
        std::function<bool()> make;
        bool loads;
    };
    const auto bytes = [&path] (const juce::MemoryBlock& b) {
        return [&path, b] { return path.replaceWithData (b.getData(), b.getSize()); };
    };
    const auto raw = path.getFullPathName().toStdString();
    const std::vector<Case> cases {
        { "a saved state", bytes (chunk), true },
        { "a named pipe", [raw] { return ::mkfifo (raw.c_str(), 0600) == 0; }, false },
        { "a link to a character device", [raw] { return ::symlink ("/dev/zero", raw.c_str()) == 0; }, false },
        { "a link that leads to itself", [raw] { return ::symlink ("chosen.state", raw.c_str()) == 0; }, false },
        { "a folder", [&path] { return path.createDirectory().wasOk(); }, false },
        { "more than a state can be", bytes (huge), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (c.make());

        VellumbraAudioProcessor processor;
        processor.prepareToPlay (44100.0, 64);
        juce::Result result = juce::Result::ok();
        {
            const Deadline guard (c.what);
            result = loadStateFile (processor, path);
        }
        juce::AudioBuffer<float> block (2, 64);
        juce::MidiBuffer midi;
        processor.processBlock (block, midi);
        juce::MemoryBlock state;
        processor.getStateInformation (state);

        EXPECT_EQ (result.wasOk(), c.loads);
        EXPECT_EQ (state, c.loads ? appliedState (chunk) : appliedState (freshState()));
        if (! c.loads)
            EXPECT_EQ (result.getErrorMessage(), "Couldn't read from the specified file!");
        ASSERT_EQ (std::remove (raw.c_str()), 0);
    }
}

#ifdef VELLUMBRA_STANDALONE_PATH
/** Starts the built standalone application without a display, with the signal already pending
    (blocked in the child until the application installs its handlers), and waits for it to end. */
int runStandaloneUntilSignal (const juce::File& home, int signal)
{
    // Without a DISPLAY JUCE tries ":0", which is somebody's screen on a desktop or a shared
    // machine: a name without a display number opens none.
    const juce::String homeEntry = "HOME=" + home.getFullPathName();
    char displayEntry[] = "DISPLAY=none";
    std::vector<char*> environment { const_cast<char*> (homeEntry.toRawUTF8()), displayEntry, nullptr };
    char path[] = VELLUMBRA_STANDALONE_PATH;
    char* arguments[] = { path, nullptr };

    sigset_t blocked;
    sigemptyset (&blocked);
    sigaddset (&blocked, signal);
    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    posix_spawnattr_setsigmask (&attributes, &blocked);
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGMASK);

    pid_t child = 0;
    const auto spawned = posix_spawn (&child, path, nullptr, &attributes, arguments, environment.data());
    posix_spawnattr_destroy (&attributes);
    if (spawned != 0)
        return -1;

    kill (child, signal);
    int status = 0;
    const auto ended = waitFor ("the application to end on signal " + std::to_string (signal),
                                [&] { return waitpid (child, &status, WNOHANG) == child; });
    EXPECT_TRUE (ended);
    if (! ended)
    {
        kill (child, SIGKILL);
        waitpid (child, &status, 0);
        return -2;
    }
    return WIFEXITED (status) ? WEXITSTATUS (status) : 1000 + WTERMSIG (status);
}

TEST_F (StandaloneShellTest, AQuitBySignalRunsHeadlessAndSavesTheState)
{
    // A first start with no settings saves the fresh state; a start that restores a state and
    // quits before any audio keeps that state rather than writing the defaults over it.
    const std::vector<std::pair<int, juce::MemoryBlock>> runs {
        { SIGTERM, {} }, { SIGINT, {} }, { SIGTERM, presetState ("Bongos") }, { SIGINT, presetState ("Machine") }
    };
    for (const auto& [signal, restored] : runs)
    {
        settingsFile().deleteFile();
        if (! restored.isEmpty())
        {
            juce::PropertiesFile settings (settingsFile(), VellumbraStandaloneFilterApp::getSettingsOptions());
            settings.setValue ("filterState", restored.toBase64Encoding());
            ASSERT_TRUE (settings.saveIfNeeded());
        }

        EXPECT_EQ (runStandaloneUntilSignal (home, signal), 0) << signal;

        const auto saved = savedFilterState();
        EXPECT_TRUE (PresetLibrary::isValidState (saved.getData(), saved.getSize())) << signal;
        EXPECT_EQ (appliedState (saved), appliedState (restored.isEmpty() ? freshState() : restored)) << signal;
    }
}

TEST_F (StandaloneShellTest, ASettingsFileNested100000DeepIsKeptAsideAndTheProgramStartsOnDefaults)
{
    // JUCE's parser would recurse once per level and end the program before it ever ran.
    std::string nested = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>";
    for (int i = 0; i < 100000; ++i)
        nested += "<VALUE name=\"filterState\">";
    ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (settingsFile().replaceWithData (nested.data(), nested.size()));
    // And what a run killed while saving leaves beside it.
    const auto leftOver = settingsFile().getSiblingFile ("Vellumbra_temp2b5e9d01.settings");
    ASSERT_TRUE (leftOver.replaceWithData ("<PROPERTIES>", 12));

    EXPECT_EQ (runStandaloneUntilSignal (home, SIGTERM), 0);

    juce::MemoryBlock kept;
    ASSERT_TRUE (settingsFile().getSiblingFile ("Vellumbra.settings.unreadable").loadFileAsData (kept));
    EXPECT_EQ (kept, juce::MemoryBlock (nested.data(), nested.size()));
    EXPECT_FALSE (leftOver.exists());

    const auto saved = savedFilterState();
    EXPECT_EQ (appliedState (saved), appliedState (freshState()));
}
#endif
} // namespace
