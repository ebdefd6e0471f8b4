#include "presets/PresetLibrary.h"

#include "engine/StateChunk.h"
#include "engine/Utf8.h"
#include "files/OutsideFile.h"
#include "presets/FolderListing.h"
#include "files/WholeFile.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <VellumbraData.h>

#include <algorithm>

namespace
{
const juce::String notAState = "The preset file is damaged: it holds no valid state.";
const juce::String fileWildcard = juce::String ("*.") + PresetLibrary::extension;

bool isWordBreak (juce::juce_wchar c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == '_' || c == '-';
}

// Names Windows keeps for devices whatever the extension: a preset called "aux" could not be
// written there, and the notice should say so before anything is tried.
bool isReservedDeviceName (const juce::String& name)
{
    static const juce::StringArray reserved { "CON", "PRN", "AUX", "NUL",
                                              "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9",
                                              "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9" };
    return reserved.contains (name.upToFirstOccurrenceOf (".", false, false).trimEnd(), true);
}

// Earlier builds saved through ".<name>.saving.tmp" (a number before ".tmp" when that was taken);
// a save killed half-way left one behind for good.
bool isEarlierSaveLeftOver (const juce::String& fileName)
{
    if (! fileName.startsWithChar ('.') || ! fileName.endsWith (".tmp"))
        return false;
    const auto stem = fileName.dropLastCharacters (4);
    const auto at = stem.lastIndexOf (".saving");
    return at > 1 && stem.substring (at + 7).containsOnly ("0123456789");
}

// Saves only ever go into "User", so only there can a killed one have left anything.
void removeLeftOverSaves (const juce::File& folder)
{
    (void) WholeFile::removeLeftOvers (folder);
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, ".*.tmp", juce::File::FollowSymlinks::no))
        if (isEarlierSaveLeftOver (file.getFileName()))
            (void) file.deleteFile();
}

juce::File userFolder()
{
    return PresetLibrary::getPresetDirectory().getChildFile (PresetLibrary::userGroup);
}
}

juce::String toDisplayName (const juce::String& folderName)
{
    juce::String result;
    result.preallocateBytes (folderName.getNumBytesAsUTF8());
    bool wordStart = true;

    for (auto p = folderName.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (isWordBreak (c))
        {
            result += c;
            wordStart = true;
        }
        else
        {
            result += wordStart ? juce::CharacterFunctions::toUpperCase (c) : juce::CharacterFunctions::toLowerCase (c);
            wordStart = false;
        }
    }
    return result;
}

//==============================================================================
juce::File PresetLibrary::getPresetDirectory()
{
    auto folder = juce::File::getSpecialLocation (juce::File::userMusicDirectory).getChildFile ("Vellumbra").getChildFile ("Presets");
    if (! folder.isDirectory())
        (void) folder.createDirectory();
    return folder;
}

void PresetLibrary::scanForPresets()
{
    allPresets.clear();
    shownPresets.clear();
    groups.clear();
    factoryGroups.clear();
    unlisted.clear();
    selectedPreset = -1;

    // Every factoryState points into the old package, and both vectors are empty by now.
    factoryPackage = juce::XmlDocument::parse (getFactoryPackageText());

    if (factoryPackage != nullptr)
        for (auto* top : factoryPackage->getChildIterator())
            if (top->getTagName().equalsIgnoreCase ("Folder"))
                for (auto* folder : top->getChildIterator())
                    if (folder->getTagName().equalsIgnoreCase ("Folder"))
                    {
                        const auto groupName = toDisplayName (folder->getStringAttribute ("name").trim());
                        if (groupName.isNotEmpty())
                            collectFactoryPresets (*folder, groupName);
                    }

    // The folders and files below are listed through listFolder: JUCE's own listing passes over
    // names made of dots alone. Whatever cannot be listed is named in `unlisted`.
    const auto presetFolder = getPresetDirectory();
    const auto top = listFolder (presetFolder);
    if (! top.listed)
        unlisted.add (presetFolder.getFullPathName());

    for (const auto& folder : top.entries)
    {
        if (! folder.isFolder)
            continue;
        if (folder.file == juce::File())
        {
            unlisted.add (presetFolder.getFullPathName() + "/" + folder.name);
            continue;
        }

        const auto groupName = toDisplayName (folder.name);
        // A user folder may not add presets to a factory group: the factory lists stay as shipped.
        if (factoryGroups.contains (groupName))
            continue;

        const auto inside = listFolder (folder.file);
        if (! inside.listed)
        {
            unlisted.add (folder.file.getFullPathName());
            continue;
        }

        groups.addIfNotAlreadyThere (groupName);
        for (const auto& file : inside.entries)
        {
            if (file.isFolder || ! file.name.matchesWildcard (fileWildcard, ! juce::File::areFileNamesCaseSensitive()))
                continue;
            if (file.file == juce::File())
                unlisted.add (folder.file.getFullPathName() + "/" + file.name);
            else
                allPresets.push_back ({ file.file.getFileNameWithoutExtension(), groupName, file.file.getFullPathName(), nullptr });
        }
    }

    removeLeftOverSaves (presetFolder.getChildFile (userGroup));

    if (! groups.contains (userGroup))
    {
        groups.add (userGroup);
        const auto user = presetFolder.getChildFile (userGroup);
        if (! user.isDirectory())
            (void) user.createDirectory();
    }

    groups.sort (true);
    groups.removeString (userGroup);
    groups.add (userGroup);

    if (! groups.isEmpty())
    {
        selectedGroup = groups[0];
        updatePresetList();
    }
}

void PresetLibrary::collectFactoryPresets (juce::XmlElement& folder, const juce::String& groupName)
{
    groups.addIfNotAlreadyThere (groupName);
    factoryGroups.addIfNotAlreadyThere (groupName);

    const auto suffix = juce::String (".") + extension;
    for (auto* child : folder.getChildIterator())
    {
        if (child->getTagName().equalsIgnoreCase ("PresetFile"))
        {
            auto name = child->getStringAttribute ("name");
            if (name.endsWithIgnoreCase (suffix))
                name = name.dropLastCharacters (suffix.length());
            if (auto* state = child->getFirstChildElement())
                allPresets.push_back ({ name, groupName, {}, state });
        }
        else if (child->getTagName().equalsIgnoreCase ("Folder"))
        {
            collectFactoryPresets (*child, groupName + "/" + toDisplayName (child->getStringAttribute ("name").trim()));
        }
    }
}

void PresetLibrary::updatePresetList()
{
    shownPresets.clear();
    for (const auto& preset : allPresets)
        if (preset.group == selectedGroup)
            shownPresets.push_back (preset);

    // By code point, so upper-case letters come before lower-case ones.
    std::sort (shownPresets.begin(), shownPresets.end(),
               [] (const PresetInfo& a, const PresetInfo& b) { return a.name.compare (b.name) < 0; });
    selectedPreset = -1;
}

void PresetLibrary::selectGroup (int row)
{
    if (! juce::isPositiveAndBelow (row, groups.size()))
        return;
    selectedGroup = groups[row];
    updatePresetList();
}

juce::String PresetLibrary::unlistedNotice() const
{
    if (unlisted.isEmpty())
        return {};

    // A handful of paths say where to look; a folder of thousands would make a box no one reads.
    constexpr int shownAtMost = 8;
    juce::String text = "These preset folders and files could not be read, so their presets are not listed:\n";
    for (int i = 0; i < juce::jmin (shownAtMost, unlisted.size()); ++i)
        text << "\n"
             << unlisted[i];
    if (unlisted.size() > shownAtMost)
        text << "\n... and " << (unlisted.size() - shownAtMost) << " more.";
    return text;
}

const PresetInfo* PresetLibrary::getSelectedPreset() const
{
    if (! juce::isPositiveAndBelow (selectedPreset, (int) shownPresets.size()))
        return nullptr;
    return &shownPresets[(size_t) selectedPreset];
}

//==============================================================================
juce::String PresetLibrary::checkPresetName (const juce::String& name)
{
    if (name.isEmpty())
        return "Please enter a preset name.";
    if (name.length() > maxNameLength)
        return "A preset name can be at most " + juce::String (maxNameLength) + " characters long.";
    if (name == "." || name == "..")
        return "A preset name cannot be \".\" or \"..\".";
    if (name.startsWithChar ('~'))
        return "A preset name cannot start with \"~\".";

    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c < 0x20 || c == 0x7f)
            return "A preset name cannot contain control characters.";
        if (juce::String ("/\\:*?\"<>|").containsChar (c))
            return "A preset name cannot contain any of / \\ : * ? \" < > |";
    }

    // Windows drops a trailing dot or blank from a file name, so the preset would land under
    // another name than the one typed.
    if (name.endsWithChar ('.') || name.endsWithChar (' '))
        return "A preset name cannot end with a dot or a blank.";
    if (isReservedDeviceName (name))
        return "\"" + name + "\" is a name the system reserves.";

    return {};
}

std::optional<juce::File> PresetLibrary::userPresetFile (const juce::String& name)
{
    if (checkPresetName (name).isNotEmpty())
        return std::nullopt;

    const auto folder = userFolder();
    const auto file = folder.getChildFile (name + "." + extension);

    // The check leaves no separator in the name; this keeps that promise visible where it matters.
    if (file.getParentDirectory() != folder)
        return std::nullopt;
    return file;
}

bool PresetLibrary::isValidState (const void* data, size_t size)
{
    return StateChunk::decode (data, size) != nullptr;
}

juce::Result PresetLibrary::readPreset (const PresetInfo& preset, juce::MemoryBlock& chunk)
{
    chunk.reset();

    if (preset.isFactory())
    {
        juce::AudioProcessor::copyXmlToBinary (*preset.factoryState, chunk);
    }
    else
    {
        if (preset.filePath.isEmpty())
            return juce::Result::fail ("Preset file does not exist.");

        // Only a regular file is read, and never more than a state can be: a named pipe, a device
        // or a link that leads in a circle is damaged for the user's purposes, not something to
        // wait on or to fill memory from.
        switch (OutsideFile::readRegular (juce::File (preset.filePath), StateChunk::maxTextBytes + 9, chunk))
        {
            case OutsideFile::Read::ok: break;
            case OutsideFile::Read::missing:
            case OutsideFile::Read::folder: return juce::Result::fail ("Preset file does not exist.");
            case OutsideFile::Read::failed: return juce::Result::fail ("Could not open preset file.");
            case OutsideFile::Read::notRegular:
            case OutsideFile::Read::tooLarge: return juce::Result::fail (notAState);
        }
    }

    if (! isValidState (chunk.getData(), chunk.getSize()))
        return juce::Result::fail (notAState);
    return juce::Result::ok();
}

juce::Result PresetLibrary::loadPreset (const PresetInfo& preset, const RestoreState& restore)
{
    juce::MemoryBlock chunk;
    const auto result = readPreset (preset, chunk);
    if (result.wasOk() && restore)
        restore (chunk.getData(), (int) chunk.getSize());
    return result;
}

juce::Result PresetLibrary::savePreset (const juce::String& name, const WriteState& writeState)
{
    if (const auto refusal = checkPresetName (name); refusal.isNotEmpty())
        return juce::Result::fail (refusal);

    const auto target = userPresetFile (name);
    if (! target.has_value())
        return juce::Result::fail ("Could not save preset file.");

    juce::MemoryBlock chunk;
    if (writeState)
        writeState (chunk);
    if (chunk.isEmpty() || ! isValidState (chunk.getData(), chunk.getSize()))
        return juce::Result::fail ("The current state could not be written; nothing was saved.");

    const auto folder = target->getParentDirectory();
    if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
        return juce::Result::fail ("Could not save preset file.");

    // Written whole or not at all: a failure leaves an existing preset as it was. The temporary
    // name is short and does not match the preset wildcard, so any name that fits the file system
    // saves and a scan never lists a half-written file.
    if (WholeFile::write (*target, chunk.getData(), chunk.getSize()).failed())
        return juce::Result::fail ("Could not save preset file.");

    scanForPresets();
    selectedGroup = userGroup;
    updatePresetList();
    return juce::Result::ok();
}

juce::Result PresetLibrary::deletePreset (const PresetInfo& preset)
{
    if (preset.isFactory())
        return juce::Result::fail ("Factory presets cannot be deleted.");

    const juce::File file (preset.filePath);
    if (preset.filePath.isEmpty() || ! file.existsAsFile())
        return juce::Result::fail ("Preset file does not exist.");

    if (! file.deleteFile())
        return juce::Result::fail ("Could not delete preset file.");

    scanForPresets();
    return juce::Result::ok();
}

juce::MemoryBlock PresetLibrary::getInitPreset()
{
    return { VellumbraData::init_vlpre, (size_t) VellumbraData::init_vlpreSize };
}

juce::String PresetLibrary::getFactoryPackageText()
{
    // Built from a file in the source tree: checked like any other text that was not written here.
    if (! isValidUtf8 (VellumbraData::factory_presets_xml, (size_t) VellumbraData::factory_presets_xmlSize))
        return {};
    return juce::String::fromUTF8 (VellumbraData::factory_presets_xml, VellumbraData::factory_presets_xmlSize);
}
