/*
 * Runs the preset library against a scratch home directory, where real files are written, scanned,
 * saved, loaded and deleted. The usual path is to lay files under the preset folder, call
 * scanForPresets, select a group, which fills shownPresets, and then check the lists or the bytes
 * on disk. Files written straight to disk appear only after a scan, whereas savePreset and
 * deletePreset bring the lists up to date themselves. Preset bytes come from a processor, the init
 * preset or a hand-built chunk. The last test carries a state from one processor to another
 * through a saved file.
 */
#include "PresetTestSupport.h"
#include "engine/PluginProcessor.h"
#include "engine/StateChunk.h"
#include "presets/PresetLibrary.h"
#include "files/WholeFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
class PresetLibraryTest : public ScratchHomeTest
{
protected:
    // Creates missing parent folders, so a test can name a nested path at once. A failed ASSERT
    // returns from this helper only: the calling test is marked as failed but runs on.
    static void writeFile (const juce::File& file, const juce::MemoryBlock& bytes)
    {
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    }

    // Despite the name the file is not empty: it holds the init preset, so it can also be read
    // back as a valid preset.
    static void touch (const juce::File& file) { writeFile (file, PresetLibrary::getInitPreset()); }

    static juce::StringArray names (const std::vector<PresetInfo>& presets)
    {
        juce::StringArray result;
        for (const auto& p : presets)
            result.add (p.name);
        return result;
    }

    // Selecting is a lasting side effect: afterwards selectedGroup and shownPresets stand for this
    // group and the preset selection is cleared. Some tests go on to use shownPresets as the last
    // call left it.
    static juce::StringArray listGroup (PresetLibrary& library, const juce::String& group)
    {
        library.selectGroup (library.indexOfGroup (group));
        return names (library.shownPresets);
    }

    /** Every file under the scratch home, so a test can see that nothing landed elsewhere. */
    juce::Array<juce::File> filesUnderHome() const
    {
        // Hidden files are included because ignoreHiddenFiles is not passed, so a leftover dot
        // file counts too. Links are not followed, which keeps the walk inside the scratch home.
        return home.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no);
    }

    /** Text in the chunk wrapping: "VC2!", its little-endian length, the text, a zero byte. */
    static juce::MemoryBlock chunkOf (const juce::String& text)
    {
        juce::MemoryOutputStream out;
        out.write ("VC2!", 4);
        // The length leaves out the closing zero byte: for "abcd" it is 4, and the whole chunk is
        // 4 + 4 + 4 + 1 = 13 bytes.
        out.writeInt ((int) text.getNumBytesAsUTF8());
        out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
        out.writeByte (0);
        return out.getMemoryBlock();
    }

    /** A state's content in a fixed order: parameters by id, then routes, back routes and user
        scales as stored. Two states that restore the same system read the same. */
    static juce::StringArray describe (const juce::MemoryBlock& chunk)
    {
        juce::StringArray lines;
        const auto state = StateChunk::decode (chunk.getData(), chunk.getSize());
        if (state == nullptr)
            return { "invalid" };
        for (auto* list : state->getChildIterator())
            for (auto* entry : list->getChildIterator())
            {
                // The list's tag comes first because the parameters are picked out by that prefix
                // below. Attributes follow in stored order, so a changed attribute order reads as
                // a difference.
                juce::String line = list->getTagName() + " " + entry->getTagName();
                for (int i = 0; i < entry->getNumAttributes(); ++i)
                    line << " " << entry->getAttributeName (i) << "=" << entry->getAttributeValue (i);
                lines.add (line);
            }
        juce::StringArray params;
        // Runs backwards so that removing a line does not shift the ones still to be visited. The
        // parameters are gathered in reverse, which the sort below makes irrelevant.
        for (int i = lines.size(); --i >= 0;)
            if (lines[i].startsWith ("Parameters "))
            {
                params.add (lines[i]);
                lines.remove (i);
            }
        params.sort (false);
        // Only the parameters were sorted. The lines they are appended to keep their stored order,
        // so routes or scales in another order count as a different state.
        lines.addArray (params);
        return lines;
    }

    /** A state chunk that differs from the init state in a parameter and a route. */
    static juce::MemoryBlock someState()
    {
        VellumbraAudioProcessor processor;
        processor.prepareToPlay (44100.0, 64);
        // The value is normalised: 0.25 is a quarter of the way through the parameter's 0 to 1
        // range, not a frequency.
        processor.parameters.getParameter ("Filter Cutoff")->setValueNotifyingHost (0.25f);
        processor.matrix.setOrUpdateRouting (false, "LFO 1", "Filter Res", 3);
        juce::MemoryBlock chunk;
        processor.getStateInformation (chunk);
        return chunk;
    }
};

TEST (PresetDisplayName, CapitalisesEachWordAndKeepsSeparators)
{
    // A letter is raised at the start and after a space, tab, newline, underscore or hyphen, and
    // the other letters are lowered, so "BASS LINES" gives "Bass Lines". A word that begins with a
    // digit has no first letter to raise: "2nd" stays "2nd". Runs of separators and leading spaces
    // survive unchanged.
    const std::vector<std::pair<std::string, std::string>> cases {
        { "ambient", "Ambient" }, { "BASS LINES", "Bass Lines" }, { "my_bass-lines", "My_Bass-Lines" }, { "2nd take", "2nd Take" }, { "a\tb\nc", "A\tB\nC" }, { "", "" }, { "  lead", "  Lead" }, { "x--y__z", "X--Y__Z" }
    };
    for (const auto& [folder, shown] : cases)
        EXPECT_EQ (toDisplayName (juce::String::fromUTF8 (folder.c_str())), juce::String::fromUTF8 (shown.c_str())) << folder;
}

TEST_F (PresetLibraryTest, EmptyFolderListsTheFactoryGroupsThenUserAndCreatesUser)
{
    PresetLibrary library;
    // Set to something other than -1 first, so that the check below proves the scan resets the
    // selection and does not merely find the initial value.
    library.selectedPreset = 3;
    library.scanForPresets();

    EXPECT_EQ (library.groups, juce::StringArray ({ "Ambient", "Bass", "Rhythms", "Sequences", "User" }));
    // The two lists are ordered differently: index 0 is "Ambient" in groups but "Bass" in
    // factoryGroups, so an index into one must not be used on the other.
    EXPECT_EQ (library.factoryGroups, juce::StringArray ({ "Bass", "Ambient", "Rhythms", "Sequences" }));
    EXPECT_TRUE (presetFolder().getChildFile ("User").isDirectory());
    EXPECT_EQ (library.selectedGroup, "Ambient");
    EXPECT_EQ (library.selectedPreset, -1);
    EXPECT_EQ (names (library.shownPresets), juce::StringArray ({ "Avant Orchestra", "Machine", "The Ghosts Sing", "Unsolved" }));
    EXPECT_TRUE (listGroup (library, "User").isEmpty());
    EXPECT_TRUE (library.unlisted.isEmpty());
    EXPECT_TRUE (library.unlistedNotice().isEmpty());
}

TEST_F (PresetLibraryTest, AFolderThatCannotBeMadeStillListsTheFactoryGroupsAndUser)
{
    // "Vellumbra" is a file, so the preset folder under it can never exist.
    touch (presetFolder().getParentDirectory());

    PresetLibrary library;
    library.scanForPresets();

    EXPECT_FALSE (presetFolder().exists());
    EXPECT_EQ (library.groups, juce::StringArray ({ "Ambient", "Bass", "Rhythms", "Sequences", "User" }));
    // No user file can exist here, so 29 is the number of built-in presets. Adding or removing a
    // factory preset changes it.
    EXPECT_EQ (library.allPresets.size(), 29u);
    EXPECT_EQ (library.unlisted, juce::StringArray (presetFolder().getFullPathName()));
    EXPECT_TRUE (library.unlistedNotice().contains (presetFolder().getFullPathName()));
    // The callback delivers a valid state, so the failure can only come from the folder that
    // cannot be made.
    EXPECT_TRUE (library.savePreset ("Nowhere", [] (juce::MemoryBlock& b) { b = PresetLibrary::getInitPreset(); }).failed());
}

TEST_F (PresetLibraryTest, UserFoldersJoinTheGroupsButNeverAFactoryGroup)
{
    const auto root = presetFolder();
    touch (root.getChildFile ("bass/Mine.vlpre")); // shown as "Bass": a factory group, skipped
    touch (root.getChildFile ("my_loops/Loop One.vlpre"));
    touch (root.getChildFile ("my_loops/notes.txt")); // another extension
    touch (root.getChildFile ("my_loops/deeper/Hidden.vlpre"));
    touch (root.getChildFile ("Zeta/Z.vlpre"));
    touch (root.getChildFile ("drums/Kick.vlpre")); // two folders, one display name: one group
    touch (root.getChildFile ("DRUMS/Snare.vlpre"));
    touch (root.getChildFile ("Loose.vlpre")); // directly in the preset folder
    touch (root.getChildFile ("User/Saved.vlpre"));

    PresetLibrary library;
    library.scanForPresets();

    // The groups are in order by display name except "User", which stays last even after "Zeta".
    // "drums" and "DRUMS" both become "Drums" and give a single row.
    EXPECT_EQ (library.groups, juce::StringArray ({ "Ambient", "Bass", "Drums", "My_Loops", "Rhythms", "Sequences", "Zeta", "User" }));
    EXPECT_EQ (listGroup (library, "Bass"), juce::StringArray ({ "Acid Bath", "Drum Roll", "Phased Out", "Shuffle", "Talking Bass" }));
    EXPECT_EQ (listGroup (library, "My_Loops"), juce::StringArray ({ "Loop One" }));
    EXPECT_EQ (listGroup (library, "Drums"), juce::StringArray ({ "Kick", "Snare" }));
    EXPECT_EQ (listGroup (library, "User"), juce::StringArray ({ "Saved" }));

    // Relies on the line above having selected "User" last. The reference points into
    // shownPresets, so no other group may be selected while it is in use.
    const auto& saved = library.shownPresets.front();
    EXPECT_FALSE (saved.isFactory());
    EXPECT_EQ (juce::File (saved.filePath), root.getChildFile ("User/Saved.vlpre"));

    // Searches allPresets rather than one group, because a loose file has no group under which it
    // could be looked up.
    for (const auto& p : library.allPresets)
        EXPECT_NE (p.name, "Loose");
}

TEST_F (PresetLibraryTest, NamesThatAreNotUtf8AreLeftOutAndTheRestIsListed)
{
    // File names are bytes: a folder made under a Latin-1 locale ends in a lead byte, over which
    // any walk through the name would run past its end.
    const auto root = presetFolder();
    touch (root.getChildFile ("User/Fine.vlpre"));
    touch (root.getChildFile ("Tunes/Kept.vlpre"));

    // A std::string carries the raw bytes. The badly encoded names below are created through mkdir
    // and ofstream so that they reach the file system exactly as written, without passing through
    // JUCE's UTF-8 strings.
    const std::string rootPath = root.getFullPathName().toStdString();
    ASSERT_EQ (::mkdir ((rootPath + "/Caf\xe9").c_str(), 0755), 0);
    for (const auto* file : { "/Caf\xe9/Old.vlpre", "/User/Gr\xfc\xdf.vlpre", "/Tunes/\xd5.vlpre", "/User/\xf0\x9f.vlpre" })
    {
        const auto init = PresetLibrary::getInitPreset();
        std::ofstream out (rootPath + file, std::ios::binary);
        out.write (static_cast<const char*> (init.getData()), (std::streamsize) init.getSize());
        ASSERT_TRUE (out.good()) << file;
    }

    PresetLibrary library;
    library.scanForPresets();

    // The badly named folder forms no group, while "Tunes" and "User" stay although each also
    // holds a file that was left out.
    EXPECT_EQ (library.groups, juce::StringArray ({ "Ambient", "Bass", "Rhythms", "Sequences", "Tunes", "User" }));
    EXPECT_EQ (listGroup (library, "User"), juce::StringArray ({ "Fine" }));
    EXPECT_EQ (listGroup (library, "Tunes"), juce::StringArray ({ "Kept" }));

    // Each is named, readable, each byte that does not fit shown as U+FFFD.
    const auto path = [&root] (const char* utf8) {
        return root.getFullPathName() + "/" + juce::String (juce::CharPointer_UTF8 (utf8));
    };
    // Works on a sorted copy, so the comparison does not depend on the order in which the scan
    // came across the names.
    auto unlisted = library.unlisted;
    unlisted.sort (false);
    // One replacement character stands for one byte, so the two bytes after "Gr" give two of them.
    // The folder is named once, and the file inside it gets no entry of its own.
    juce::StringArray expected { path ("Caf\xef\xbf\xbd"), path ("Tunes/\xef\xbf\xbd.vlpre"),
                                 path ("User/Gr\xef\xbf\xbd\xef\xbf\xbd.vlpre"),
                                 path ("User/\xef\xbf\xbd\xef\xbf\xbd.vlpre") };
    expected.sort (false);
    EXPECT_EQ (unlisted, expected);
    for (const auto& p : expected)
        EXPECT_TRUE (library.unlistedNotice().contains (p)) << p;
}

TEST_F (PresetLibraryTest, AFolderOfAnyLegalNameIsListedWithItsPresets)
{
    // Names made of dots alone are what JUCE's own listing passes over as "." and "..".
    const std::vector<std::pair<std::string, std::string>> folders {
        { "...", "..." }, { "....", "...." }, { ".hidden", ".hidden" }, { "~home", "~home" }, { " lead", " Lead" }, { "a\\b", "A\\b" }, { "\xe5\xa4\x9c\xe3\x81\xae\xe6\xb5\xb7", "\xe5\xa4\x9c\xe3\x81\xae\xe6\xb5\xb7" }
    };
    // The display names show that a backslash does not separate words, since "a\b" becomes "A\b",
    // and that the leading space of a user folder is kept.
    const auto root = presetFolder();
    for (size_t i = 0; i < folders.size(); ++i)
    {
        // The path is joined as text because getChildFile would take a name that starts with "~"
        // for an absolute path.
        const auto folder = root.getFullPathName() + "/" + juce::String::fromUTF8 (folders[i].first.c_str());
        // The index in the file name ties each group to its folder: "~home" is entry 3, so its
        // group must list exactly "Preset 3".
        touch (juce::File (folder + "/Preset " + juce::String ((int) i) + ".vlpre"));
    }

    PresetLibrary library;
    library.scanForPresets();
    EXPECT_TRUE (library.unlisted.isEmpty()) << library.unlistedNotice();

    for (size_t i = 0; i < folders.size(); ++i)
    {
        const auto group = juce::String::fromUTF8 (folders[i].second.c_str());
        SCOPED_TRACE (group);
        ASSERT_TRUE (library.groups.contains (group));
        EXPECT_EQ (listGroup (library, group), juce::StringArray ("Preset " + juce::String ((int) i)));

        // And it loads from where it lies.
        ASSERT_EQ (library.shownPresets.size(), 1u);
        juce::MemoryBlock chunk;
        EXPECT_TRUE (PresetLibrary::readPreset (library.shownPresets.front(), chunk).wasOk());
        EXPECT_EQ (chunk, PresetLibrary::getInitPreset());
    }
}

TEST_F (PresetLibraryTest, AGroupFolderThatCannotBeOpenedIsNamed)
{
    // Permission bits do not stop the super-user from opening a folder, so the failure this test
    // needs could not be produced.
    if (::geteuid() == 0)
        GTEST_SKIP() << "the super-user opens every folder";

    const auto root = presetFolder();
    touch (root.getChildFile ("Locked/Inside.vlpre"));
    touch (root.getChildFile ("Open/Outside.vlpre"));
    const auto locked = root.getChildFile ("Locked");
    // The rights are taken away only after the files are in place, since nothing could be created
    // inside the folder afterwards.
    ASSERT_EQ (::chmod (locked.getFullPathName().toRawUTF8(), 0), 0);

    PresetLibrary library;
    library.scanForPresets();
    // The rights are given back straight after the scan and before the checks, so that a failed
    // check does not leave behind a folder that cannot be opened or emptied.
    ASSERT_EQ (::chmod (locked.getFullPathName().toRawUTF8(), 0700), 0);

    // The folder itself is reported, not the preset inside it, because its content could not be
    // read.
    EXPECT_EQ (library.unlisted, juce::StringArray (locked.getFullPathName()));
    EXPECT_FALSE (library.groups.contains ("Locked"));
    EXPECT_EQ (listGroup (library, "Open"), juce::StringArray ("Outside"));
}

TEST_F (PresetLibraryTest, PresetsAreSortedByCodePointAndSelectingAGroupClearsTheSelection)
{
    for (const auto* name : { "beta", "Alpha", "alpha", "_under", "Zed" })
        touch (presetFolder().getChildFile ("User").getChildFile (juce::String (name) + ".vlpre"));

    PresetLibrary library;
    library.scanForPresets();
    // By code point capitals come first, then the underscore (95), then small letters (from 97).
    // That is why "Zed" stands before "_under" and "_under" before "alpha".
    EXPECT_EQ (listGroup (library, "User"), juce::StringArray ({ "Alpha", "Zed", "_under", "alpha", "beta" }));

    library.selectedPreset = 2;
    // The size is one past the last valid row, the closest index that must leave the selection
    // alone.
    library.selectGroup (library.groups.size()); // outside the rows: ignored
    EXPECT_EQ (library.selectedPreset, 2);
    library.selectGroup (0);
    EXPECT_EQ (library.selectedGroup, "Ambient");
    EXPECT_EQ (library.selectedPreset, -1);
    EXPECT_EQ (library.getSelectedPreset(), nullptr);

    // The trailing space belongs to the factory preset's name and is not trimmed, although a name
    // with such an ending would be refused when saving.
    EXPECT_TRUE (listGroup (library, "Sequences").contains ("Other Days "));
}

TEST_F (PresetLibraryTest, AFactoryFolderInsideAGroupIsASubgroupAndEmptyEntriesAreSkipped)
{
    // The tree mixes tag and extension case, an entry without a state, an unknown tag and a
    // doubled extension. Only "One" and "Two" can become presets.
    const auto folder = juce::parseXML ("<Folder name=\"x\">"
                                        "<PresetFile name=\"One.VLPRE\"><Vellumbra/></PresetFile>"
                                        "<PresetFile name=\"Empty.vlpre\"/>"
                                        "<Other name=\"Skipped.vlpre\"><Vellumbra/></Other>"
                                        "<folder name=\" deep_cuts \"><presetfile name=\"Two.vlpre.vlpre\"><Vellumbra/></presetfile></folder>"
                                        "</Folder>");
    ASSERT_NE (folder, nullptr);

    PresetLibrary library;
    library.collectFactoryPresets (*folder, "Bass");
    // The second pass over the same tree shows that groups are added once while presets are simply
    // appended: still two groups, but 2 x 2 = 4 presets.
    library.collectFactoryPresets (*folder, "Bass");

    // The subgroup's name is trimmed and capitalised, so " deep_cuts " inside "Bass" becomes
    // "Bass/Deep_Cuts".
    EXPECT_EQ (library.groups, juce::StringArray ({ "Bass", "Bass/Deep_Cuts" }));
    EXPECT_EQ (library.factoryGroups, library.groups);
    ASSERT_EQ (library.allPresets.size(), 4u);
    EXPECT_EQ (library.allPresets[0].name, "One");
    EXPECT_EQ (library.allPresets[0].group, "Bass");
    // Compares pointers: the preset refers to the element inside the parsed tree and holds no
    // copy. The tree must therefore outlive the library's entries, as it does here by being
    // declared first.
    EXPECT_EQ (library.allPresets[0].factoryState, folder->getFirstChildElement()->getFirstChildElement());
    // Only the last extension is cut off, so "Two.vlpre.vlpre" keeps one. For "One.VLPRE" the case
    // of the extension made no difference.
    EXPECT_EQ (library.allPresets[1].name, "Two.vlpre");
    EXPECT_EQ (library.allPresets[1].group, "Bass/Deep_Cuts");
}

TEST_F (PresetLibraryTest, NameCheckRefusesEveryNameThatIsNotAPlainFileName)
{
    // Covers path parts, control characters, reserved punctuation, a trailing dot or space, and
    // Windows device names, which are refused in either case and also before an extension, as in
    // "Aux.tar".
    const juce::StringArray refused {
        "", "../../x", "/tmp/x", "a/b", "a\\b", ".", "..", "~x", "~", "a:b", "a*b", "a?b", "a\"b", "a<b", "a>b",
        "a|b", "a\nb", juce::String ("a") + juce::String::charToString (1) + "b", juce::String ("x") + juce::String::charToString (0x7f),
        juce::String::repeatedString ("n", PresetLibrary::maxNameLength + 1), "con", "LPT1", "Aux.tar", "x.", "x "
    };
    for (const auto& name : refused)
    {
        // checkPresetName returns the reason for refusing, and an empty string means accepted.
        // userPresetFile has to agree with it for the same name.
        EXPECT_TRUE (PresetLibrary::checkPresetName (name).isNotEmpty()) << name;
        EXPECT_FALSE (PresetLibrary::userPresetFile (name).has_value()) << name;
    }

    const auto user = presetFolder().getChildFile ("User");
    // These lie just inside the rules: "Console" and "COM10" only begin like device names, and a
    // name of exactly maxNameLength passes where one character more is refused. The accented
    // literal is split so that the "b" and "e" after it are not read as further hex digits.
    const juce::StringArray accepted {
        "Acid 2", "Rhythm & Acid", "a.b", "-dash", " lead", "Console", "COM10",
        juce::String::fromUTF8 ("\xc3\x9c"
                                "ber Bass"),
        juce::String::repeatedString ("n", PresetLibrary::maxNameLength)
    };
    for (const auto& name : accepted)
    {
        EXPECT_TRUE (PresetLibrary::checkPresetName (name).isEmpty()) << name;
        const auto file = PresetLibrary::userPresetFile (name);
        ASSERT_TRUE (file.has_value()) << name;
        // Checking the parent folder proves that an accepted name cannot lead out of "User".
        EXPECT_EQ (file->getParentDirectory(), user) << name;
        EXPECT_EQ (file->getFileName(), name + ".vlpre");
    }
}

TEST_F (PresetLibraryTest, SavingARefusedNameWritesNothingAnywhere)
{
    PresetLibrary library;
    library.scanForPresets();
    // Taken after the scan, so that only the refused saves could change the list.
    const auto before = filesUnderHome();
    const auto state = someState();

    for (const auto* name : { "../../x", "/tmp/x", "a/b", "..", "~evil" })
    {
        // The callback would supply a valid state, which leaves the name as the only reason to
        // fail.
        const auto result = library.savePreset (name, [&] (juce::MemoryBlock& b) { b = state; });
        EXPECT_TRUE (result.failed()) << name;
        EXPECT_EQ (result.getErrorMessage(), PresetLibrary::checkPresetName (name));
    }
    EXPECT_EQ (filesUnderHome(), before);
}

TEST_F (PresetLibraryTest, SaveWritesTheStateBytesIntoUserAndListsThem)
{
    PresetLibrary library;
    library.scanForPresets();
    const auto state = someState();

    ASSERT_TRUE (library.savePreset ("My Line", [&] (juce::MemoryBlock& b) { b = state; }).wasOk());

    const auto file = presetFolder().getChildFile ("User/My Line.vlpre");
    juce::MemoryBlock written;
    ASSERT_TRUE (file.loadFileAsData (written));
    EXPECT_EQ (written, state);
    // The test does not scan again: the save itself selects "User" and lists the new preset.
    EXPECT_EQ (library.selectedGroup, "User");
    EXPECT_EQ (names (library.shownPresets), juce::StringArray ({ "My Line" }));
    // This count leaves hidden files out and the next one looks only for names with a leading dot.
    // Together they show that the preset is the only file and that no temporary one remains.
    EXPECT_EQ (presetFolder().getChildFile ("User").getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ (presetFolder().getChildFile ("User").getNumberOfChildFiles (juce::File::findFiles, ".*"), 0);

    // Overwriting replaces the whole content.
    const auto init = PresetLibrary::getInitPreset();
    ASSERT_TRUE (library.savePreset ("My Line", [&] (juce::MemoryBlock& b) { b = init; }).wasOk());
    // loadFileAsData appends to the block, so without the reset the earlier bytes would still
    // stand in front of the new ones.
    written.reset();
    ASSERT_TRUE (file.loadFileAsData (written));
    EXPECT_EQ (written, init);
}

TEST_F (PresetLibraryTest, AFailedSaveLeavesTheExistingPresetAsItWas)
{
    PresetLibrary library;
    library.scanForPresets();
    const auto state = someState();
    const auto user = presetFolder().getChildFile ("User");
    const auto file = user.getChildFile ("Keep.vlpre");
    writeFile (file, state);

    const auto garbage = chunkOf ("<Vellumbra><Routes>"); // a sound header over text that does not parse

    // The three ways in which a state can be unusable: no function to ask, a function that yields
    // nothing, and bytes that do not decode.
    const std::vector<std::pair<const char*, PresetLibrary::WriteState>> failures {
        { "no callback", {} },
        { "empty state", [] (juce::MemoryBlock& b) { b.reset(); } },
        { "invalid state", [&] (juce::MemoryBlock& b) { b = garbage; } }
    };
    for (const auto& [what, writeState] : failures)
    {
        EXPECT_TRUE (library.savePreset ("Keep", writeState).failed()) << what;
        juce::MemoryBlock kept;
        ASSERT_TRUE (file.loadFileAsData (kept)); // appends to the empty block
        EXPECT_EQ (kept, state) << what;
    }

    // A write that cannot land (the target is a folder with something in it) fails and leaves no
    // temporary file.
    touch (user.getChildFile ("Blocked.vlpre/inside"));
    EXPECT_TRUE (library.savePreset ("Blocked", [&] (juce::MemoryBlock& b) { b = state; }).failed());
    EXPECT_TRUE (user.getChildFile ("Blocked.vlpre").isDirectory());
    // Counts "Keep.vlpre" and the folder "Blocked.vlpre". Hidden entries are included, so a
    // leftover temporary file would make it three, while "inside" is not counted because the
    // search does not descend.
    EXPECT_EQ (user.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 2);
}

TEST_F (PresetLibraryTest, ANameWhoseFileNameFillsTheFileSystemsLimitSaves)
{
    PresetLibrary library;
    library.scanForPresets();
    const auto state = someState();

    // 82 and 83 "€" are 246 and 249 bytes: with ".vlpre" the file names are 252 and 255 bytes.
    for (const int count : { 82, 83 })
    {
        const auto name = juce::String::repeatedString (juce::String::fromUTF8 ("\xe2\x82\xac"), count);
        ASSERT_TRUE (PresetLibrary::checkPresetName (name).isEmpty());
        EXPECT_TRUE (library.savePreset (name, [&] (juce::MemoryBlock& b) { b = state; }).wasOk()) << count;

        juce::MemoryBlock written;
        ASSERT_TRUE (presetFolder().getChildFile ("User").getChildFile (name + ".vlpre").loadFileAsData (written));
        EXPECT_EQ (written, state);
        EXPECT_TRUE (names (library.shownPresets).contains (name)) << count;
    }
}

TEST_F (PresetLibraryTest, TheNextScanRemovesWhatAKilledSaveLeftAndNothingElse)
{
    const auto user = presetFolder().getChildFile ("User");
    // The names this build's saves use, and the ones earlier builds used.
    const juce::StringArray leftOvers { ".vlmb-a1b2c3", ".vlmb-000000", ".My Line.saving.tmp", ".My Line.saving2.tmp",
                                        juce::String (juce::CharPointer_UTF8 (".\xe2\x82\xac.saving.tmp")) };
    // Each name misses a left-over pattern by one detail: seven characters after ".vlmb-" where
    // six are expected, no leading dot, nothing before ".saving", a letter where a digit may
    // stand, or another ending.
    const juce::StringArray others { ".hidden", ".saving.tmp", "My Line.saving.tmp", ".My Line.saving.tmp.vlpre",
                                     ".My Line.savingx.tmp", ".vlmb-a1b2c3d", "Kept.vlpre" };
    for (const auto& name : leftOvers)
        touch (user.getChildFile (name));
    for (const auto& name : others)
        touch (user.getChildFile (name));
    // Only "User" ever receives saves; the same names elsewhere belong to someone else.
    touch (presetFolder().getChildFile ("Leads/.vlmb-a1b2c3"));

    PresetLibrary library;
    library.scanForPresets();

    juce::StringArray remaining;
    // Hidden files are listed as well, which this check needs because most of the names start with
    // a dot.
    for (const auto& f : user.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
        remaining.add (f.getFileName());
    remaining.sort (false);
    auto expected = others;
    expected.sort (false);
    EXPECT_EQ (remaining, expected);
    EXPECT_TRUE (presetFolder().getChildFile ("Leads/.vlmb-a1b2c3").existsAsFile());
}

TEST_F (PresetLibraryTest, ASaveOnAFullDiskLeavesTheOldPresetAndNoTemporaryFile)
{
    PresetLibrary library;
    library.scanForPresets();
    const auto state = someState();
    const auto init = PresetLibrary::getInitPreset();
    const auto user = presetFolder().getChildFile ("User");
    writeFile (user.getChildFile ("Keep.vlpre"), init);

    // From no room at all to one byte less than the state needs, so that even a save lacking only
    // its last byte must not count as complete.
    for (const size_t room : { (size_t) 0, (size_t) 4096, state.getSize() - 1 })
    {
        const WholeFile::ScopedFaultForTests full (WholeFile::ScopedFaultForTests::At::write, ENOSPC, room);
        // "Keep" overwrites an existing preset and "New" would create one. Both must fail with the
        // same message.
        for (const auto* name : { "Keep", "New" })
        {
            const auto result = library.savePreset (name, [&] (juce::MemoryBlock& b) { b = state; });
            EXPECT_EQ (result.getErrorMessage(), "Could not save preset file.") << name << " " << room;
        }
        juce::MemoryBlock kept;
        ASSERT_TRUE (user.getChildFile ("Keep.vlpre").loadFileAsData (kept));
        EXPECT_EQ (kept, init) << room;
        // Only "Keep.vlpre" may be there: neither a partial "New.vlpre" nor a hidden temporary
        // file, which this count would include.
        EXPECT_EQ (user.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1) << room;
    }
}

TEST_F (PresetLibraryTest, LoadingChecksTheBytesBeforeHandingThemOver)
{
    const auto user = presetFolder().getChildFile ("User");
    const auto state = someState();
    writeFile (user.getChildFile ("Good.vlpre"), state);
    writeFile (user.getChildFile ("Empty.vlpre"), {});
    // The header is right but the text is not XML. The next file is the reverse: 12 characters of
    // well-formed XML with no header.
    writeFile (user.getChildFile ("Not Xml.vlpre"), chunkOf ("abcd"));
    writeFile (user.getChildFile ("Text.vlpre"), juce::MemoryBlock ("<Vellumbra/>", 12));
    juce::MemoryBlock huge (StateChunk::maxTextBytes + 10, true); // larger than any state can be
    // The file starts with a complete valid state, so its first bytes give no reason to refuse it.
    huge.copyFrom (state.getData(), 0, state.getSize());
    writeFile (user.getChildFile ("Huge.vlpre"), huge);

    PresetLibrary library;
    library.scanForPresets();
    library.selectGroup (library.indexOfGroup ("User"));

    for (const auto& preset : library.shownPresets)
    {
        // Collecting every call shows not only what was handed over but how often: once for the
        // good file and not at all for the others.
        std::vector<juce::MemoryBlock> handed;
        const auto result = PresetLibrary::loadPreset (preset, [&] (const void* d, int n) { handed.emplace_back (d, (size_t) n); });
        if (preset.name == "Good")
        {
            EXPECT_TRUE (result.wasOk());
            ASSERT_EQ (handed.size(), 1u);
            EXPECT_EQ (handed.front(), state);
        }
        else
        {
            EXPECT_TRUE (result.failed()) << preset.name;
            EXPECT_TRUE (handed.empty()) << preset.name;
        }
    }

    // A copy of the entry, whose file is then deleted without a new scan. This is the state of a
    // list that has gone stale while the dialog is open.
    auto gone = library.shownPresets.front();
    ASSERT_TRUE (juce::File (gone.filePath).deleteFile());
    const auto missing = PresetLibrary::loadPreset (gone, [] (const void*, int) { FAIL(); });
    EXPECT_EQ (missing.getErrorMessage(), "Preset file does not exist.");
}

TEST_F (PresetLibraryTest, AFactoryPresetLoadsAsTheChunkOfItsStateTree)
{
    PresetLibrary library;
    library.scanForPresets();
    // The scan leaves "Ambient" selected, where "Machine" is the second name. The reference is
    // valid only as long as shownPresets is not refilled.
    const auto& machine = library.shownPresets[1];
    ASSERT_EQ (machine.name, "Machine");
    ASSERT_TRUE (machine.isFactory());

    juce::MemoryBlock chunk;
    ASSERT_TRUE (PresetLibrary::loadPreset (machine, [&] (const void* d, int n) { chunk = juce::MemoryBlock (d, (size_t) n); }).wasOk());
    const auto decoded = StateChunk::decode (chunk.getData(), chunk.getSize());
    ASSERT_NE (decoded, nullptr);
    // With false the order of attributes must match too, so the decoded tree has to repeat the
    // factory tree exactly.
    EXPECT_TRUE (decoded->isEquivalentTo (machine.factoryState, false));
}

TEST_F (PresetLibraryTest, DeleteRemovesUserFilesOnly)
{
    const auto file = presetFolder().getChildFile ("User/Old.vlpre");
    touch (file);
    PresetLibrary library;
    library.scanForPresets();

    // Factory presets come first in allPresets, so the front entry is one even though a user file
    // exists.
    EXPECT_EQ (library.deletePreset (library.allPresets.front()).getErrorMessage(), "Factory presets cannot be deleted.");

    library.selectGroup (library.indexOfGroup ("User"));
    // Must be a copy: deleting rebuilds the lists, and the entry is used once more below to show
    // that a second delete fails.
    const auto old = library.shownPresets.at (0);
    EXPECT_TRUE (library.deletePreset (old).wasOk());
    EXPECT_FALSE (file.exists());
    // Deleting returns the selection to the first group, where saving moves it to "User".
    EXPECT_EQ (library.selectedGroup, "Ambient");
    EXPECT_TRUE (listGroup (library, "User").isEmpty());
    EXPECT_TRUE (library.deletePreset (old).failed());
}

TEST_F (PresetLibraryTest, APresetSavedFromOneProcessorRestoresAnotherExactly)
{
    VellumbraAudioProcessor source;
    source.prepareToPlay (44100.0, 64);
    source.parameters.getParameter ("Delay Mix")->setValueNotifyingHost (0.4f);
    source.matrix.setOrUpdateRouting (false, "Random 2", "Osc 2 Gain", 7);

    PresetLibrary library;
    library.scanForPresets();
    ASSERT_TRUE (library.savePreset ("Round Trip", [&] (juce::MemoryBlock& b) { source.getStateInformation (b); }).wasOk());

    VellumbraAudioProcessor target;
    target.prepareToPlay (44100.0, 64);
    // The save selected "User", and the scratch home holds no other preset there, so index 0 is
    // the one just written.
    ASSERT_TRUE (PresetLibrary::loadPreset (library.shownPresets.at (0),
                                            [&] (const void* d, int n) { target.setStateInformation (d, n); })
                     .wasOk());
    juce::AudioBuffer<float> block (2, 64);
    juce::MidiBuffer midi;
    // The target processes one block before its state is read, so the comparison covers the state
    // after audio has run and not only what was handed in.
    target.processBlock (block, midi);

    juce::MemoryBlock a, b;
    source.getStateInformation (a);
    target.getStateInformation (b);
    // Compares the readable form, not the bytes, because the order in which parameters are stored
    // does not matter. A mismatch also shows the lines that differ.
    EXPECT_EQ (describe (a), describe (b));
}
} // namespace
