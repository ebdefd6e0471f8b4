/*
 * Checks that replacing a file is all or nothing, that stale temporary files are cleared away, and
 * that JUCE settings saved this way match what JUCE itself writes. A test works in a folder made
 * for it in SetUp and deleted in TearDown. Failures are injected through a scoped Fault object, so
 * they last only as long as the braces around it. Results are judged from outside: the bytes read
 * back, the mode bits and the sorted listing of the folder, where a forgotten temporary file would
 * show up as an extra name.
 */
#include "../ScratchFolder.h"
#include "files/SettingsWriter.h"
#include "files/WholeFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using Fault = WholeFile::ScopedFaultForTests;

class WholeFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = scratch::makeFolder (::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on with an
        // empty path.
        ASSERT_NE (folder, juce::File());
    }

    void TearDown() override { folder.deleteRecursively(); }

    // The C++ standard fixes the output of mt19937 for a given seed, so a seed and size give the
    // same bytes on every run, and different seeds keep old and new content apart.
    static juce::MemoryBlock seededBytes (size_t size, unsigned seed)
    {
        std::mt19937 random (seed);
        juce::MemoryBlock bytes (size);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = (char) (random() & 0xff);
        return bytes;
    }

    // Hidden files are included, which matters because the temporary names begin with a dot.
    // Subfolders are listed by name but not entered, and the case-sensitive sort makes the result
    // comparable with a literal list.
    juce::StringArray namesInFolder() const
    {
        juce::StringArray names;
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
            names.add (f.getFileName());
        names.sort (false);
        return names;
    }

    // Uses lstat, so a link reports itself and not the file it leads to. The result carries the
    // file type as well as the permissions; callers mask with 07777 to compare permissions alone.
    static mode_t modeOf (const juce::File& f)
    {
        struct stat info
        {};
        ::lstat (f.getFullPathName().toRawUTF8(), &info);
        return info.st_mode;
    }

    juce::File folder;
};

TEST_F (WholeFileTest, AFailedWriteLeavesTheOldFileByteForByteAndNoTemporaryFile)
{
    const auto target = folder.getChildFile ("Vellumbra.settings");
    const auto old = seededBytes (6000, 1);
    const auto replacement = seededBytes (9000, 2);

    struct Case
    {
        const char* what;
        Fault::At at;
        int error;
        // How many bytes can be written before the error strikes: 8999 fails for the 9000-byte
        // replacement, 9000 does not. The create cases fail before any byte is written and leave
        // it at 0.
        size_t room;
        const char* reason;
    };
    const std::vector<Case> cases {
        { "a disk with no room", Fault::At::write, ENOSPC, 0, "the disk is full" },
        { "a disk full after one byte", Fault::At::write, ENOSPC, 1, "the disk is full" },
        { "a disk full after 4 KB", Fault::At::write, ENOSPC, 4096, "the disk is full" },
        { "a disk full one byte short", Fault::At::write, ENOSPC, 8999, "the disk is full" },
        { "a quota reached", Fault::At::write, EDQUOT, 100, "the disk is full" },
        { "a failing disk", Fault::At::write, EIO, 5000, "the disk reported an error" },
        { "a folder that may not be written to", Fault::At::create, EACCES, 0, "the folder may not be written to" },
        { "a read-only file system", Fault::At::create, EROFS, 0, "the disk is read-only" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Puts the old content back before every case, so that one case cannot pass or fail
        // because of what the previous one left.
        ASSERT_TRUE (target.replaceWithData (old.getData(), old.getSize()));
        {
            const Fault fault (c.at, c.error, c.room);
            const auto result = WholeFile::write (target, replacement.getData(), replacement.getSize());
            EXPECT_TRUE (result.failed());
            EXPECT_EQ (result.getErrorMessage(), c.reason);
        }
        juce::MemoryBlock after;
        ASSERT_TRUE (target.loadFileAsData (after));
        EXPECT_EQ (after, old);
        EXPECT_EQ (namesInFolder(), juce::StringArray ({ "Vellumbra.settings" }));
    }

    // Room for exactly the new content is enough.
    {
        const Fault fault (Fault::At::write, ENOSPC, replacement.getSize());
        EXPECT_TRUE (WholeFile::write (target, replacement.getData(), replacement.getSize()).wasOk());
    }
    juce::MemoryBlock after;
    ASSERT_TRUE (target.loadFileAsData (after));
    EXPECT_EQ (after, replacement);
    EXPECT_EQ (namesInFolder(), juce::StringArray ({ "Vellumbra.settings" }));
}

TEST_F (WholeFileTest, AReadOnlyFileIsLeftAsItIsAPrivateOneStaysPrivateAndALinkStaysALink)
{
    const auto old = seededBytes (300, 3);
    const auto replacement = seededBytes (200, 4);

    const auto readOnly = folder.getChildFile ("read-only");
    ASSERT_TRUE (readOnly.replaceWithData (old.getData(), old.getSize()));
    ASSERT_EQ (::chmod (readOnly.getFullPathName().toRawUTF8(), 0444), 0);
    EXPECT_TRUE (WholeFile::isReadOnly (readOnly));
    const auto refused = WholeFile::write (readOnly, replacement.getData(), replacement.getSize());
    // On POSIX, renaming over a file needs write permission on the folder, not on the file, so
    // mode 0444 alone would not stop a replacement; the refusal has to be explicit.
    EXPECT_EQ (refused.getErrorMessage(), "the file is read-only");
    juce::MemoryBlock kept;
    ASSERT_TRUE (readOnly.loadFileAsData (kept));
    EXPECT_EQ (kept, old);
    EXPECT_EQ (modeOf (readOnly) & 07777, 0444u);

    const auto privateFile = folder.getChildFile ("private");
    ASSERT_TRUE (privateFile.replaceWithData (old.getData(), old.getSize()));
    ASSERT_EQ (::chmod (privateFile.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_FALSE (WholeFile::isReadOnly (privateFile));
    ASSERT_TRUE (WholeFile::write (privateFile, replacement.getData(), replacement.getSize()).wasOk());
    // A file created afresh gets a mode of its own, so 0600 survives a replacement only if it is
    // carried over.
    EXPECT_EQ (modeOf (privateFile) & 07777, 0600u);

    // A settings file kept elsewhere through a link: the file it leads to is replaced.
    const auto link = folder.getChildFile ("link");
    // The link's target is relative and resolves from the folder that holds the link.
    ASSERT_EQ (::symlink ("private", link.getFullPathName().toRawUTF8()), 0);
    // The private file holds the 200-byte replacement by now, so finding the 300 old bytes in it
    // afterwards proves that this write went through the link.
    ASSERT_TRUE (WholeFile::write (link, old.getData(), old.getSize()).wasOk());
    EXPECT_TRUE (S_ISLNK (modeOf (link)));
    juce::MemoryBlock through;
    ASSERT_TRUE (privateFile.loadFileAsData (through));
    EXPECT_EQ (through, old);

    EXPECT_EQ (namesInFolder(), juce::StringArray ({ "link", "private", "read-only" }));
}

TEST_F (WholeFileTest, LeftOversOfKilledSavesAreRemovedButNotARunningSaveNorAnythingElse)
{
    const juce::StringArray leftOvers { ".vlmb-abc123", ".vlmb-000000", ".vlmb-zz9q0a" };
    // Near misses of the pattern, a prefix and six lower-case letters or digits: five characters,
    // seven, capitals, an underscore, a leading x, a dot as the sixth. The last name does fit and
    // is spared only because of its lock.
    const juce::StringArray others { ".vlmb-abc12", ".vlmb-abc1234", ".vlmb-ABC123", ".vlmb_abc123", "x.vlmb-abc123",
                                     ".vlmb-abc12.", "Vellumbra.settings", ".vlmb-run000" };
    for (const auto& name : leftOvers)
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("<PROPERTIES"));
    for (const auto& name : others)
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("<PROPERTIES/>"));
    ASSERT_TRUE (folder.getChildFile ("sub").createDirectory().wasOk());
    ASSERT_TRUE (folder.getChildFile ("sub/.vlmb-abc123").create().wasOk());

    // A save that is still being written in another program holds its lock.
    const auto running = ::open (folder.getChildFile (".vlmb-run000").getFullPathName().toRawUTF8(), O_RDWR | O_CLOEXEC);
    ASSERT_GE (running, 0);
    // An flock lock belongs to the open file description, so a second open of the same file
    // conflicts with it even within one process. That lets the test play the other program. The
    // descriptor must stay open until the removal is done, since closing it releases the lock.
    ASSERT_EQ (::flock (running, LOCK_EX | LOCK_NB), 0);

    for (const auto& name : leftOvers)
        EXPECT_TRUE (WholeFile::isTemporaryName (name)) << name;

    EXPECT_EQ (WholeFile::removeLeftOvers (folder), leftOvers.size());
    ::close (running);

    auto expected = others;
    expected.add ("sub");
    expected.sort (false);
    EXPECT_EQ (namesInFolder(), expected);
    // The listing does not look inside subfolders, so this file, whose name does match, is checked
    // on its own.
    EXPECT_TRUE (folder.getChildFile ("sub/.vlmb-abc123").existsAsFile());
}

class SettingsWriterTest : public WholeFileTest
{
protected:
    juce::PropertiesFile::Options optionsFor (const juce::String& name)
    {
        juce::PropertiesFile::Options options;
        options.applicationName = name;
        options.filenameSuffix = ".settings";
        // JUCE resolves the folder name as a child path, and an absolute one replaces the base, so
        // the settings land in the test's folder and not in the user's home.
        options.folderName = folder.getFullPathName();
        return options;
    }

    static void fill (juce::PropertiesFile& settings, const juce::String& state)
    {
        settings.setValue ("audioSetup", juce::parseXML ("<DEVICESETUP deviceType=\"ALSA\"><MIDIINPUT name=\"x\"/></DEVICESETUP>").get());
        settings.setValue ("filterState", state);
        settings.setValue ("windowX", 120);
    }
};

TEST_F (SettingsWriterTest, WritesWhatJuceWritesAndAFailureKeepsTheFileAndIsToldOnce)
{
    const auto state = seededBytes (3000, 5).toBase64Encoding();
    {
        juce::PropertiesFile byJuce (optionsFor ("Juce"));
        fill (byJuce, state);
        ASSERT_TRUE (byJuce.saveIfNeeded());
    }

    auto options = optionsFor ("Ours");
    // Must come before the PropertiesFile is built, because that keeps its own copy of the
    // options.
    ASSERT_TRUE (SettingsWriter::takeOverSaving (options));
    juce::PropertiesFile settings (options);
    juce::StringArray told;
    {
        SettingsWriter writer (settings, true, [&told] (const juce::String& notice) { told.add (notice); });
        fill (settings, state);
        EXPECT_TRUE (writer.saveIfNeeded());
    }
    juce::MemoryBlock ours, juces;
    ASSERT_TRUE (folder.getChildFile ("Ours.settings").loadFileAsData (ours));
    ASSERT_TRUE (folder.getChildFile ("Juce.settings").loadFileAsData (juces));
    EXPECT_EQ (ours, juces);

    SettingsWriter writer (settings, true, [&told] (const juce::String& notice) { told.add (notice); });
    // 6000 bytes make about 8000 Base64 characters, well past the 4096 bytes of room below, so the
    // save breaks off partway.
    settings.setValue ("filterState", seededBytes (6000, 6).toBase64Encoding());
    {
        const Fault fault (Fault::At::write, ENOSPC, 4096);
        EXPECT_FALSE (writer.saveIfNeeded());
        // The second attempt fails for the same reason and must not add another notice.
        EXPECT_FALSE (writer.saveIfNeeded());
    }
    ASSERT_EQ (told.size(), 1);
    EXPECT_TRUE (told[0].contains (settings.getFile().getFullPathName())) << told[0];
    EXPECT_TRUE (told[0].contains ("the disk is full")) << told[0];
    EXPECT_EQ (writer.getFailure(), told[0]);
    juce::MemoryBlock kept;
    ASSERT_TRUE (settings.getFile().loadFileAsData (kept));
    EXPECT_EQ (kept, ours);
    // JUCE itself must not have written anything either.
    EXPECT_TRUE (settings.needsToBeSaved());

    // With the fault gone the same writer succeeds: the failed attempts left the settings marked
    // as unsaved, and success clears the stored failure.
    EXPECT_TRUE (writer.saveIfNeeded());
    EXPECT_TRUE (writer.getFailure().isEmpty());
    // A fresh object reads from disk, so the comparison does not rest on values still in memory.
    const juce::PropertiesFile reread (options);
    EXPECT_EQ (reread.getValue ("filterState"), settings.getValue ("filterState"));
    EXPECT_EQ (namesInFolder(), juce::StringArray ({ "Juce.settings", "Ours.settings" }));
}
}
