/*
 * Runs OutsideFile against real file-system entries: plain files, pipes, links, folders and
 * damaged settings. The fixture gives a test its own folder, and its static functions return
 * makers, small callables that put one kind of entry at a path and report whether that worked. The
 * table-driven tests make an entry, call the code under a Deadline, compare the outcome and then
 * remove the entry, because the next case uses the same path. The remaining tests cover the choice
 * of a name for a file set aside, what happens when no name is free, and the removal of temporary
 * files from interrupted saves.
 */
#include "../Deadline.h"
#include "../ScratchFolder.h"
#include "files/OutsideFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using OutsideFile::Read;

class OutsideFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder carries the running test's name. A fatal failure in SetUp makes gtest skip
        // the test body, so no case runs without a folder.
        folder = scratch::makeFolder (::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_NE (folder, juce::File());
    }

    void TearDown() override { folder.deleteRecursively(); }

    static juce::MemoryBlock bytesOf (const std::string& text) { return { text.data(), text.size() }; }

    // Uses lstat, which does not follow links, so a link that leads nowhere or to itself still
    // counts as an entry.
    static bool entryExists (const juce::File& f)
    {
        struct stat info
        {};
        return ::lstat (f.getFullPathName().toRawUTF8(), &info) == 0;
    }

    /** Ways to put something at a path that is not a plain file, or a plain file. */
    using Maker = std::function<bool (const juce::File&)>;

    // The bytes are captured by value, so the maker can outlive the block it was given. Empty
    // content goes through create() because JUCE's replaceWithData deletes the file when it is
    // handed zero bytes.
    static Maker regular (juce::MemoryBlock bytes)
    {
        return [bytes] (const juce::File& f) {
            return bytes.isEmpty() ? f.create().wasOk() : f.replaceWithData (bytes.getData(), bytes.getSize());
        };
    }
    // Opening a pipe for reading normally blocks until a writer appears, and no test opens one, so
    // a careless reader would hang here.
    static Maker pipe()
    {
        return [] (const juce::File& f) { return ::mkfifo (f.getFullPathName().toRawUTF8(), 0600) == 0; };
    }
    // The target is stored as written and need not exist. A relative one resolves against the
    // link's own folder, so "real" means the file of that name beside the entry.
    static Maker linkTo (std::string target)
    {
        return [target] (const juce::File& f) { return ::symlink (target.c_str(), f.getFullPathName().toRawUTF8()) == 0; };
    }
    // The link's target is its own file name, so following it fails with a loop error instead of
    // reaching a file.
    static Maker selfLink()
    {
        return [] (const juce::File& f) {
            return ::symlink (f.getFileName().toRawUTF8(), f.getFullPathName().toRawUTF8()) == 0;
        };
    }
    static Maker folderEntry()
    {
        return [] (const juce::File& f) { return f.createDirectory().wasOk(); };
    }

    juce::File folder;
};

TEST_F (OutsideFileTest, OnlyARegularFileIsReadAndNeverPastItsLimit)
{
    const auto hundred = bytesOf (std::string (100, 'x'));
    struct Case
    {
        const char* what;
        Maker make; // nothing: the path is used as it is
        juce::File path;
        size_t limit;
        Read expected;
    };
    // One path shared by the cases that have a maker. Making a link, pipe or folder there fails if
    // the previous entry was not removed.
    const auto at = folder.getChildFile ("entry");
    const std::vector<Case> cases {
        { "a file at its limit", regular (hundred), at, 100, Read::ok },
        { "a file one byte past its limit", regular (hundred), at, 99, Read::tooLarge },
        { "an empty file", regular ({}), at, 100, Read::ok },
        { "a link to a file", linkTo ("real"), at, 100, Read::ok },
        { "a named pipe", pipe(), at, 100, Read::notRegular },
        { "a link to a character device", linkTo ("/dev/zero"), at, 100, Read::notRegular },
        { "a link that leads to itself", selfLink(), at, 100, Read::notRegular },
        { "a folder", folderEntry(), at, 100, Read::folder },
        { "nothing", {}, at, 100, Read::missing },
        { "a link that leads nowhere", linkTo ("gone"), at, 100, Read::missing },
        // A regular file whose size reads as 0 but which has content: only the read can tell.
        { "a system file that grows as it is read", {}, juce::File ("/proc/self/status"), 16, Read::tooLarge },
        { "the same within a large limit", {}, juce::File ("/proc/self/status"), 1 << 20, Read::ok },
    };
    // The target of the "a link to a file" case has to exist before the loop. "gone" is never
    // created, which is what makes the other link dangle.
    ASSERT_TRUE (folder.getChildFile ("real").replaceWithData (hundred.getData(), hundred.getSize()));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        if (c.make)
            ASSERT_TRUE (c.make (c.path));

        // Starts with nine bytes of old content, so a failed read that leaves the caller's block
        // untouched is caught by the isEmpty check below.
        juce::MemoryBlock content ("left over", 9);
        Read result;
        {
            const Deadline guard (c.what);
            result = OutsideFile::readRegular (c.path, c.limit, content);
        }
        EXPECT_EQ (result, c.expected);
        if (result != Read::ok)
            EXPECT_TRUE (content.isEmpty());
        else if (c.path == at)
        {
            // JUCE's own read of the same path is the reference, also through the link. The /proc
            // file can differ between two reads, so it is only checked for a field it contains.
            juce::MemoryBlock direct;
            ASSERT_TRUE (c.path.loadFileAsData (direct));
            // JUCE compares two empty blocks by handing memcmp null pointers.
            EXPECT_EQ (content.getSize(), direct.getSize());
            if (! direct.isEmpty())
                EXPECT_EQ (content, direct);
        }
        else
            EXPECT_TRUE (content.toString().contains ("Name:"));

        // remove() deletes a link itself rather than its target, and also an empty folder, so one
        // call clears what the makers create.
        if (c.make)
            ASSERT_EQ (std::remove (c.path.getFullPathName().toRawUTF8()), 0);
    }
}

TEST_F (OutsideFileTest, SettingsJuceCouldNotReadSafelyAreMovedAsideAndGoodOnesStay)
{
    const auto settings = folder.getChildFile ("App.settings");
    // The 100,000 opening tags are never closed. A parser that recurses once per level could
    // exhaust its stack on them.
    std::string nested = "<PROPERTIES>";
    for (int i = 0; i < 100000; ++i)
        nested += "<VALUE>";

    // The reference bytes come from JUCE's own writer, so the cut cases damage a genuine settings
    // file. The file is deleted afterwards to free the path for the makers.
    juce::MemoryBlock good;
    {
        juce::PropertiesFile::Options options;
        juce::PropertiesFile written (settings, options);
        written.setValue ("audioSetup", juce::parseXML ("<DEVICESETUP deviceType=\"ALSA\"><MIDIINPUT name=\"x\"/></DEVICESETUP>").get());
        written.setValue ("filterState", "VkMyIQ==");
        ASSERT_TRUE (written.saveIfNeeded());
        ASSERT_TRUE (settings.loadFileAsData (good));
        ASSERT_TRUE (settings.deleteFile());
    }

    // JUCE's save on a full disk cut the file at a block's end; a crash can cut it anywhere.
    const auto cut = [&good] (size_t length) { return regular ({ good.getData(), juce::jmin (length, good.getSize()) }); };
    const auto text = good.toString();
    // Gives a length that ends two characters into the match: for "<VALUE" the cut file ends in
    // "<V". Character index and byte offset agree because the written text is plain ASCII.
    const auto in = [&text] (const char* what) { return (size_t) text.indexOf (what) + 2; };

    struct Case
    {
        const char* what;
        Maker make;
        bool movedAside;
    };
    const std::vector<Case> cases {
        { "settings as JUCE writes them", regular (good), false },
        { "cut short after the header", cut (in ("<PROPERTIES")), true },
        { "cut short inside a tag", cut (in ("<VALUE")), true },
        { "cut short inside a value", cut (in ("VkMy")), true },
        { "cut short before the closing tag", cut ((size_t) text.lastIndexOf ("</PROPERTIES>")), true },
        { "another program's document", regular (bytesOf ("<?xml version=\"1.0\"?>\n<settings/>")), true },
        { "an empty file", regular ({}), false },
        { "a link to good settings", linkTo ("good.settings"), false },
        { "nested 100,000 deep", regular (bytesOf (nested)), true },
        { "text that is not UTF-8", regular (bytesOf ("<PROPERTIES><VALUE name=\"a\" val=\"\xff\"/></PROPERTIES>")), true },
        { "a document type", regular (bytesOf ("<!DOCTYPE PROPERTIES [<!ENTITY a \"b\">]><PROPERTIES/>")), true },
        { "text JUCE would read as its binary format", regular (bytesOf ("PROP\x7f\x7f\x7f\x7f")), true },
        { "more than the limit", regular (bytesOf ("<PROPERTIES/>" + std::string (OutsideFile::maxSettingsBytes, ' '))), true },
        { "a named pipe", pipe(), true },
        { "a link to a character device", linkTo ("/dev/zero"), true },
        { "a link that leads to itself", selfLink(), true },
        { "a folder", folderEntry(), true },
    };
    ASSERT_TRUE (folder.getChildFile ("good.settings").replaceWithData (good.getData(), good.getSize()));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (c.make (settings));
        // Records the inode of the entry itself. A rename keeps it while a copy would get a new
        // one, so comparing it later proves the entry was moved.
        struct stat entryBefore
        {};
        ASSERT_EQ (::lstat (settings.getFullPathName().toRawUTF8(), &entryBefore), 0);

        // Set to true beforehand, so the check below passes only if the call clears it. It must be
        // false for accepted settings too, so false does not mean that the path is empty.
        bool stillThere = true;
        juce::File aside;
        {
            const Deadline guard (c.what);
            aside = OutsideFile::setAsideUnreadableSettings (settings, stillThere);
        }
        EXPECT_FALSE (stillThere);

        if (! c.movedAside)
        {
            EXPECT_EQ (aside, juce::File());
            EXPECT_TRUE (entryExists (settings));
            ASSERT_EQ (std::remove (settings.getFullPathName().toRawUTF8()), 0);
            continue;
        }

        // The same entry (the link itself, not what it leads to) under the new name, and nothing
        // left where JUCE will look.
        EXPECT_EQ (aside, folder.getChildFile ("App.settings.unreadable"));
        EXPECT_FALSE (entryExists (settings));
        struct stat entryAfter
        {};
        ASSERT_EQ (::lstat (aside.getFullPathName().toRawUTF8(), &entryAfter), 0);
        EXPECT_EQ (entryAfter.st_ino, entryBefore.st_ino);
        // Frees the plain ".unreadable" name. Otherwise the next bad case would be given "-2" and
        // fail the name check above.
        ASSERT_EQ (std::remove (aside.getFullPathName().toRawUTF8()), 0);
    }
}

TEST_F (OutsideFileTest, ASecondBadFileIsKeptBesideTheFirstAndWithNoFreeNameJuceReadsNothing)
{
    const auto settings = folder.getChildFile ("App.settings");
    // Well formed and closed, with ten nested levels, so it is not refused for being cut short.
    const auto bad = bytesOf ("<PROPERTIES><a><b><c><d><e><f><g><h><i></i></h></g></f></e></d></c></b></a></PROPERTIES>");
    ASSERT_TRUE (settings.replaceWithData (bad.getData(), bad.getSize()));
    ASSERT_TRUE (folder.getChildFile ("App.settings.unreadable").create().wasOk());

    bool stillThere = true;
    EXPECT_EQ (OutsideFile::setAsideUnreadableSettings (settings, stillThere), folder.getChildFile ("App.settings.unreadable-2"));
    EXPECT_FALSE (stillThere);
    // The earlier file was created empty, so a size of 0 shows that the second one did not
    // overwrite it.
    EXPECT_EQ (folder.getChildFile ("App.settings.unreadable").getSize(), 0);

    // Every name taken: the file stays, and the options JUCE gets then load and save nothing.
    ASSERT_TRUE (settings.replaceWithData (bad.getData(), bad.getSize()));
    // ".unreadable" and "-2" are already taken at this point; 3 to 100 adds 98 more, which makes
    // 100 occupied names.
    for (int i = 3; i <= 100; ++i)
        ASSERT_TRUE (folder.getChildFile ("App.settings.unreadable-" + juce::String (i)).create().wasOk());

    // These options resolve to the same App.settings: an absolute folderName replaces JUCE's
    // default base folder, and the suffix is added to the application name.
    juce::PropertiesFile::Options options;
    options.applicationName = "App";
    options.filenameSuffix = ".settings";
    options.folderName = folder.getFullPathName();
    // Has to run before the PropertiesFile is built, since that loads the file in its constructor.
    const auto notice = OutsideFile::prepareSettingsFile (options);
    EXPECT_TRUE (notice.contains (settings.getFullPathName())) << notice;
    {
        // The changed value makes saveIfNeeded attempt a write, which must fail. The scope ends
        // before the bytes are compared because the destructor tries to save as well.
        juce::PropertiesFile properties (options);
        EXPECT_TRUE (properties.getAllProperties().size() == 0);
        properties.setValue ("windowX", 10);
        EXPECT_FALSE (properties.saveIfNeeded());
    }
    juce::MemoryBlock after;
    ASSERT_TRUE (settings.loadFileAsData (after));
    EXPECT_EQ (after, bad);
}

TEST_F (OutsideFileTest, TemporaryFilesOfAKilledSaveAreRemovedAndNothingElse)
{
    const auto settings = folder.getChildFile ("App.settings");
    // The names to remove have hexadecimal digits after "_temp", optionally a "_2" style number,
    // and the settings file's own suffix.
    const juce::StringArray leftOvers { "App_temp1a2b3c4d.settings", "App_tempffffffff_2.settings", "App_temp0.settings" };
    // Near misses that must survive: no digits, letters that are not hexadecimal, another suffix,
    // another application's name, the settings file itself and one set aside earlier.
    const juce::StringArray others { "App_temp.settings", "App_tempzz.settings", "App_temp12.txt", "Other_temp12.settings",
                                     "App.settings", "App.settings.unreadable" };
    for (const auto& name : leftOvers)
        ASSERT_TRUE (folder.getChildFile (name).create().wasOk());
    for (const auto& name : others)
        ASSERT_TRUE (folder.getChildFile (name).replaceWithData ("<PROPERTIES/>", 13));

    bool stillThere = true;
    // App.settings holds an acceptable document, so nothing is set aside, yet the left-overs must
    // still be removed.
    EXPECT_EQ (OutsideFile::setAsideUnreadableSettings (settings, stillThere), juce::File());

    juce::StringArray remaining;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        remaining.add (f.getFileName());
    // The order in which a folder is listed is not fixed, so both lists are sorted before they are
    // compared.
    remaining.sort (false);
    auto expected = others;
    expected.sort (false);
    EXPECT_EQ (remaining, expected);
}
}
