/*
 * Checks how the standalone application keeps its plugin state: restoring it at the start, saving
 * it on a quit, loading it from a chosen file, and what happens when the settings file cannot be
 * read or written. Most tests seed the settings file, build the application object in this
 * process, quit it and read the file again; the last two start the built program as a child and
 * end it with a signal. The state travels as text under the key "filterState". States are compared
 * through appliedState, since equal systems need not come from equal chunks. The tests that build
 * the application in this process set JUCE's createInstance before and clear it afterwards.
 */
#include "../Deadline.h"
#include "PresetTestSupport.h"
#include "WaitFor.h"
#include "engine/PluginProcessor.h"
#include "engine/StateChunk.h"
#include "presets/PresetLibrary.h"
#include "files/WholeFile.h"
#include "standalone/StandaloneApp.h"
#include "standalone/StandaloneWindow.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <functional>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The factory function that JUCE's application macros define, declared here so that its address
// can be given to createInstance.
extern juce::JUCEApplicationBase* juce_CreateApplication();

namespace
{
// What a box says: the program's boxes put their message in a text block under the title.
juce::String textOf (juce::AlertWindow& box)
{
    auto text = box.getDescription();
    for (auto* child : box.getChildren())
        if (auto* block = dynamic_cast<juce::TextEditor*> (child))
            text << "\n"
                 << block->getText();
    return text;
}

// Keeps the settings file and the preset chunks within reach of the tests, which work in the
// scratch home of the base class.
class StandaloneShellTest : public ScratchHomeTest
{
protected:
    static juce::File settingsFile()
    {
        // Taken from the application's own options, so the tests and the program mean the same
        // file.
        return VellumbraStandaloneFilterApp::getSettingsOptions().getDefaultFile();
    }

    static juce::MemoryBlock savedFilterState()
    {
        // Opens the file anew, so the result is what reached the disk and not what an application
        // object still holds in memory. Without the key the block stays empty.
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
        // One block runs between setting and reading the state, so that the engine has had a block
        // in which to take the chunk up.
        processor.processBlock (block, midi);
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        return state;
    }

    static juce::MemoryBlock freshState()
    {
        // Neither prepared nor run, so this is the state as a new processor writes it. The tests
        // pass it through appliedState before comparing.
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
                // EXPECT and not ASSERT: a gtest ASSERT returns without a value, which a function
                // returning a chunk cannot do.
                EXPECT_TRUE (PresetLibrary::readPreset (p, chunk).wasOk());
                return chunk;
            }
        // An unknown name fails the test here, and the caller goes on with an empty chunk.
        ADD_FAILURE() << name;
        return {};
    }
};

TEST_F (StandaloneShellTest, ARestoredStateSurvivesAQuitBeforeAnyAudioAndComesBackAtTheNextStart)
{
    const auto chunk = presetState ("Bongos");
    const auto expected = appliedState (chunk);
    // If the preset gave the same state as the init preset, a start that lost it would pass
    // unnoticed.
    ASSERT_NE (expected, appliedState (PresetLibrary::getInitPreset()));
    {
        // The scope closes this settings object before the application opens the same file.
        juce::PropertiesFile settings (settingsFile(), VellumbraStandaloneFilterApp::getSettingsOptions());
        settings.setValue ("filterState", chunk.toBase64Encoding());
        ASSERT_TRUE (settings.saveIfNeeded());
    }

    // The application object expects to be the program's one application.
    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;

    // The second start restores what the first one wrote on quitting, so a loss in either
    // direction shows by then.
    for (int start = 0; start < 2; ++start)
    {
        VellumbraStandaloneFilterApp app;
        // The holder is made without initialise(), so no main window is involved.
        app.pluginHolder.reset (app.createPluginHolder());
        auto* processor = app.pluginHolder->processor.get();
        ASSERT_NE (dynamic_cast<VellumbraAudioProcessor*> (processor), nullptr);
        EXPECT_EQ (processor->getTotalNumInputChannels(), 0);
        EXPECT_EQ (processor->getTotalNumOutputChannels(), 2);

        // Saves the state and lets the holder go. No test code has run a block up to here, so the
        // restored state must survive without one.
        app.shutdown();
        EXPECT_EQ (app.pluginHolder, nullptr);
        EXPECT_EQ (appliedState (savedFilterState()), expected) << "start " << start;
    }
    // JUCE takes the process for a standalone application as long as this is set, so it is cleared
    // for the tests that follow.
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

        // Stands in for an open box. It lives on the stack, and entering the modal state does not
        // hand over its ownership.
        juce::Component dialog;
        dialog.enterModalState (false);
        ASSERT_TRUE (dialog.isCurrentlyModal());

        app.systemRequestedQuit();

        EXPECT_FALSE (dialog.isCurrentlyModal());
        juce::MemoryBlock saved;
        // Read from the application's own settings object, which must hold the new state as soon
        // as the request returns.
        saved.fromBase64Encoding (app.appProperties.getUserSettings()->getValue ("filterState"));
        EXPECT_EQ (appliedState (saved), appliedState (chunk));

        // This test does not call shutdown(), so it releases the holder itself while the
        // application still exists.
        app.pluginHolder = nullptr;
    }
    juce::JUCEApplicationBase::createInstance = nullptr;
}

TEST_F (StandaloneShellTest, LoadingAStateFileReadsOnlyAValidStateInARegularFileAndSaysWhatThePresetManagerSays)
{
    const auto chunk = presetState ("Bongos");
    const auto path = home.getChildFile ("chosen.state");
    // Ten bytes over the limit and zero after the chunk. It begins with a complete valid chunk, so
    // a reader that looked no further than the start would accept it.
    juce::MemoryBlock huge (StateChunk::maxTextBytes + 10, true);
    huge.copyFrom (chunk.getData(), 0, chunk.getSize());

    struct Case
    {
        const char* what;
        // Puts the case's file, link, pipe or folder at the path and says whether that worked.
        std::function<bool()> make;
        bool loads;
    };
    juce::MemoryBlock cutShort (chunk.getData(), chunk.getSize() / 2);
    // Returns a maker that holds its own copy of the bytes, because some blocks are temporaries
    // that are gone when the case runs. The path is taken by reference and outlives the makers.
    const auto bytes = [&path] (const juce::MemoryBlock& b) {
        return [&path, b] { return path.replaceWithData (b.getData(), b.getSize()); };
    };
    const auto raw = path.getFullPathName().toStdString();
    // Opening a pipe without a writer can block, and /dev/zero has no end: a loader has to look at
    // the kind of file before it reads. The link to itself cannot be resolved at all.
    const std::vector<Case> cases {
        { "a saved state", bytes (chunk), true },
        { "a named pipe", [raw] { return ::mkfifo (raw.c_str(), 0600) == 0; }, false },
        { "a link to a character device", [raw] { return ::symlink ("/dev/zero", raw.c_str()) == 0; }, false },
        { "a link that leads to itself", [raw] { return ::symlink ("chosen.state", raw.c_str()) == 0; }, false },
        { "a folder", [&path] { return path.createDirectory().wasOk(); }, false },
        { "more than a state can be", bytes (huge), false },
        { "a damaged state", bytes (juce::MemoryBlock ("no state at all", 15)), false },
        { "a state cut short", bytes (cutShort), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (c.make());

        VellumbraAudioProcessor processor;
        processor.prepareToPlay (44100.0, 64);
        juce::Result result = juce::Result::ok();
        {
            // The guard covers the load alone, the one step that could hang on a pipe or a device.
            const Deadline guard (c.what);
            result = loadStateFile (processor, path);
        }
        juce::AudioBuffer<float> block (2, 64);
        juce::MidiBuffer midi;
        processor.processBlock (block, midi);
        juce::MemoryBlock state;
        processor.getStateInformation (state);

        EXPECT_EQ (result.wasOk(), c.loads);
        // After a refused file the processor must still be at its defaults, with nothing applied
        // in part.
        EXPECT_EQ (state, c.loads ? appliedState (chunk) : appliedState (freshState()));
        if (! c.loads)
        {
            // The same file read as a preset gives the wording to expect, so the two messages
            // cannot drift apart.
            PresetInfo asPreset;
            asPreset.filePath = path.getFullPathName();
            juce::MemoryBlock ignored;
            EXPECT_EQ (result.getErrorMessage(), PresetLibrary::readPreset (asPreset, ignored).getErrorMessage());
            EXPECT_FALSE (result.getErrorMessage().isEmpty());
        }
        // Removes a link itself and not its target, and an empty folder too. The path must be free
        // for the next case.
        ASSERT_EQ (std::remove (raw.c_str()), 0);
    }
}

TEST_F (StandaloneShellTest, AReadOnlySettingsFileIsReadLeftAsItIsAndSaidSo)
{
    const auto chunk = presetState ("Bongos");
    {
        juce::PropertiesFile settings (settingsFile(), VellumbraStandaloneFilterApp::getSettingsOptions());
        settings.setValue ("filterState", chunk.toBase64Encoding());
        ASSERT_TRUE (settings.saveIfNeeded());
    }
    juce::MemoryBlock before;
    ASSERT_TRUE (settingsFile().loadFileAsData (before));
    // Write permission goes only after the state is in the file and its bytes have been noted.
    ASSERT_EQ (::chmod (settingsFile().getFullPathName().toRawUTF8(), 0444), 0);

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    {
        VellumbraStandaloneFilterApp app;
        // The notice is there as soon as the application object is built.
        EXPECT_TRUE (app.settingsNotice.contains ("read-only")) << app.settingsNotice;
        EXPECT_TRUE (app.settingsNotice.contains (settingsFile().getFullPathName())) << app.settingsNotice;

        app.pluginHolder.reset (app.createPluginHolder());
        juce::MemoryBlock restored;
        app.pluginHolder->processor->getStateInformation (restored);
        EXPECT_EQ (appliedState (restored), appliedState (chunk));

        const auto other = presetState ("Machine");
        // A different state, so that a write at shutdown would change the bytes compared below.
        app.pluginHolder->processor->setStateInformation (other.getData(), (int) other.getSize());
        app.shutdown();
    }
    juce::JUCEApplicationBase::createInstance = nullptr;

    juce::MemoryBlock after;
    ASSERT_TRUE (settingsFile().loadFileAsData (after));
    EXPECT_EQ (after, before);
    struct stat info
    {};
    ASSERT_EQ (::stat (settingsFile().getFullPathName().toRawUTF8(), &info), 0);
    // The mask drops the file type and keeps the permission bits. A file replaced by one with
    // equal bytes but another mode would show here.
    EXPECT_EQ (info.st_mode & 07777, 0444u);
}

TEST_F (StandaloneShellTest, AQuitOnAFullDiskKeepsTheSettingsFileByteForByte)
{
    {
        juce::PropertiesFile settings (settingsFile(), VellumbraStandaloneFilterApp::getSettingsOptions());
        // The file starts with the init preset and the application gets another state below, so
        // there is something new to save and a write would be seen.
        settings.setValue ("filterState", PresetLibrary::getInitPreset().toBase64Encoding());
        ASSERT_TRUE (settings.saveIfNeeded());
    }
    juce::MemoryBlock before;
    ASSERT_TRUE (settingsFile().loadFileAsData (before));

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    {
        // Before the application, so that it lasts until the application is gone.
        const WholeFile::ScopedFaultForTests full (WholeFile::ScopedFaultForTests::At::write, ENOSPC, 4096);
        VellumbraStandaloneFilterApp app;
        app.pluginHolder.reset (app.createPluginHolder());
        const auto chunk = presetState ("Machine");
        app.pluginHolder->processor->setStateInformation (chunk.getData(), (int) chunk.getSize());

        // Hands the state to the settings; the write to disk is the next call, and it must report
        // the failure.
        app.savePluginState();
        EXPECT_FALSE (app.settingsWriter->saveIfNeeded());
        app.shutdown();
        EXPECT_TRUE (app.settingsWriter->getFailure().contains ("the disk is full")) << app.settingsWriter->getFailure();
        EXPECT_TRUE (app.settingsWriter->getFailure().contains (settingsFile().getFullPathName()));
    }
    juce::JUCEApplicationBase::createInstance = nullptr;

    juce::MemoryBlock after;
    ASSERT_TRUE (settingsFile().loadFileAsData (after));
    EXPECT_EQ (after, before);
    // The settings file is alone in its folder: the failed save has left no partial file beside
    // it.
    EXPECT_EQ (settingsFile().getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

TEST_F (StandaloneShellTest, AQuitThatCannotSaveTheSettingsSaysWhereAndWhyAndTheNextRequestQuits)
{
    {
        juce::PropertiesFile settings (settingsFile(), VellumbraStandaloneFilterApp::getSettingsOptions());
        settings.setValue ("filterState", PresetLibrary::getInitPreset().toBase64Encoding());
        ASSERT_TRUE (settings.saveIfNeeded());
    }
    juce::MemoryBlock before;
    ASSERT_TRUE (settingsFile().loadFileAsData (before));

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    {
        // Fails the creation of a file, before any byte is written, with the error for a missing
        // permission.
        const WholeFile::ScopedFaultForTests locked (WholeFile::ScopedFaultForTests::At::create, EACCES);
        VellumbraStandaloneFilterApp app;
        // The full start, main window included, since this test is about the box the user sees.
        app.initialise ({});
        ASSERT_NE (app.mainWindow, nullptr);
        const auto chunk = presetState ("Machine");
        app.mainWindow->getPluginHolder()->processor->setStateInformation (chunk.getData(), (int) chunk.getSize());

        // The save fails, so this request ends in a message and not in a quit.
        app.systemRequestedQuit();

        auto* modal = juce::ModalComponentManager::getInstance()->getModalComponent (0);
        // The next request may delete the box; the safe pointer then becomes null instead of
        // dangling. If nothing or something else is modal, it is null from the start.
        juce::Component::SafePointer<juce::AlertWindow> box (dynamic_cast<juce::AlertWindow*> (modal));
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->getName(), "Settings Not Saved");
        EXPECT_TRUE (textOf (*box).contains (settingsFile().getFullPathName())) << textOf (*box);
        EXPECT_TRUE (textOf (*box).contains ("the folder may not be written to")) << textOf (*box);

        // Told once: the next request closes the box and goes on to quit.
        app.systemRequestedQuit();
        EXPECT_TRUE (box == nullptr || ! box->isCurrentlyModal());
        app.shutdown();
    }
    juce::JUCEApplicationBase::createInstance = nullptr;

    juce::MemoryBlock after;
    ASSERT_TRUE (settingsFile().loadFileAsData (after));
    EXPECT_EQ (after, before);
    EXPECT_EQ (settingsFile().getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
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
    // This is the child's whole environment; nothing else of the parent's is passed on. The
    // entries point into the strings above, which must last until the spawn.
    std::vector<char*> environment { const_cast<char*> (homeEntry.toRawUTF8()), displayEntry, nullptr };
    char path[] = VELLUMBRA_STANDALONE_PATH;
    char* arguments[] = { path, nullptr };

    // A signal sent before the program has its handlers would end it by the default action. The
    // child inherits this mask, so the signal stays pending until it is unblocked.
    sigset_t blocked;
    sigemptyset (&blocked);
    sigaddset (&blocked, signal);
    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    posix_spawnattr_setsigmask (&attributes, &blocked);
    // Without this flag the spawn ignores the mask set above.
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGMASK);

    pid_t child = 0;
    const auto spawned = posix_spawn (&child, path, nullptr, &attributes, arguments, environment.data());
    posix_spawnattr_destroy (&attributes);
    if (spawned != 0)
        return -1;

    kill (child, signal);
    int status = 0;
    // WNOHANG returns 0 while the child runs and its process ID once it has ended, so the wait can
    // poll and give up.
    const auto ended = waitFor ("the application to end on signal " + std::to_string (signal),
                                [&] { return waitpid (child, &status, WNOHANG) == child; });
    EXPECT_TRUE (ended);
    if (! ended)
    {
        // A child that ignores the signal is killed and then reaped, so that it outlives neither
        // the test nor its process table entry.
        kill (child, SIGKILL);
        waitpid (child, &status, 0);
        return -2;
    }
    // Exit codes stop at 255, so a sum from 1000 up means death by a signal: 1015 for an unhandled
    // SIGTERM, which is 15.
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
        // Each run starts from its own settings and not from what the run before saved. An empty
        // chunk stands for a first start without a file.
        settingsFile().deleteFile();
        if (! restored.isEmpty())
        {
            juce::PropertiesFile settings (settingsFile(), VellumbraStandaloneFilterApp::getSettingsOptions());
            settings.setValue ("filterState", restored.toBase64Encoding());
            ASSERT_TRUE (settings.saveIfNeeded());
        }

        EXPECT_EQ (runStandaloneUntilSignal (home, signal), 0) << signal;

        const auto saved = savedFilterState();
        // Checked apart from the comparison, since applying a damaged chunk could also end in the
        // defaults and look like a fresh state.
        EXPECT_TRUE (PresetLibrary::isValidState (saved.getData(), saved.getSize())) << signal;
        EXPECT_EQ (appliedState (saved), appliedState (restored.isEmpty() ? freshState() : restored)) << signal;
    }
}

TEST_F (StandaloneShellTest, ASettingsFileNested100000DeepIsKeptAsideAndTheProgramStartsOnDefaults)
{
    // JUCE's parser would recurse once per level and end the program before it ever ran.
    std::string nested = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>";
    // No element is closed, so the text is both very deep and incomplete.
    for (int i = 0; i < 100000; ++i)
        nested += "<VALUE name=\"filterState\">";
    // No program has run in this home yet, so the settings folder may not exist.
    ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (settingsFile().replaceWithData (nested.data(), nested.size()));
    // And what a run killed while saving leaves beside it.
    const auto leftOver = settingsFile().getSiblingFile ("Vellumbra_temp2b5e9d01.settings");
    ASSERT_TRUE (leftOver.replaceWithData ("<PROPERTIES>", 12));

    // 0 is a normal exit; a stack overflow ending in SIGSEGV, signal 11, would give 1011.
    EXPECT_EQ (runStandaloneUntilSignal (home, SIGTERM), 0);

    juce::MemoryBlock kept;
    ASSERT_TRUE (settingsFile().getSiblingFile ("Vellumbra.settings.unreadable").loadFileAsData (kept));
    // The unreadable file is moved aside unchanged, byte for byte, so its content is not lost to
    // the new settings.
    EXPECT_EQ (kept, juce::MemoryBlock (nested.data(), nested.size()));
    EXPECT_FALSE (leftOver.exists());

    const auto saved = savedFilterState();
    EXPECT_EQ (appliedState (saved), appliedState (freshState()));
}
#endif
} // namespace
