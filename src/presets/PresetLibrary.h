#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

/** One preset in the lists: a factory preset (a state tree inside the parsed factory package) or a
    user preset (a file in a group folder). Exactly one of filePath and factoryState is set. */
struct PresetInfo
{
    juce::String name;
    juce::String group;
    juce::String filePath;
    const juce::XmlElement* factoryState = nullptr; // owned by the library's factoryPackage

    bool isFactory() const { return factoryState != nullptr; }
};

/** The display name of a group folder: every word starts upper-case, the rest is lower-case; blanks,
    "_" and "-" start a new word and are kept. */
juce::String toDisplayName (const juce::String& folderName);

/** The preset library: the factory package embedded in the program and the user preset folder,
    turned into groups and lists, with the file operations the preset browser needs.

    Message thread only. The library never touches the engine: loading hands checked bytes to a
    restore callback, saving asks a write-state callback for the bytes. Every failure is reported
    as a juce::Result whose message is the notice to show.
*/
class PresetLibrary
{
public:
    using WriteState = std::function<void (juce::MemoryBlock&)>;
    using RestoreState = std::function<void (const void*, int)>;

    /** Group into which every save goes; always listed, always last. */
    static constexpr const char* userGroup = "User";
    /** File extension of a preset, without the dot. Stored in users' folders: never change it. */
    static constexpr const char* extension = "vlpre";
    /** Longest preset name accepted, in characters: far below every file system's name limit. */
    static constexpr int maxNameLength = 100;

    //==============================================================================
    /** "Vellumbra/Presets" under the user's music folder, created with its parents when missing
        (a failure to create is ignored). */
    static juce::File getPresetDirectory();

    /** Rebuilds every list from the package and the preset folder, makes sure "User" and its folder
        exist, and selects the first group with no preset selected. */
    void scanForPresets();

    /** Registers one factory group and its presets, recursing into subfolders. */
    void collectFactoryPresets (juce::XmlElement& folder, const juce::String& groupName);

    /** Rebuilds shownPresets from selectedGroup, sorted by name, and clears the preset selection. */
    void updatePresetList();

    /** Selects a group by its row in groups and refreshes shownPresets; rows outside are ignored. */
    void selectGroup (int row);

    /** The row of a group in groups, or -1. */
    int indexOfGroup (const juce::String& group) const { return groups.indexOf (group); }

    /** Empty when the last scan listed every preset folder and file; otherwise the notice that
        names what could not be read (unlisted). */
    juce::String unlistedNotice() const;

    /** The selected preset, or null when selectedPreset is no index of shownPresets. */
    const PresetInfo* getSelectedPreset() const;

    //==============================================================================
    /** Empty when the name may become a preset file; otherwise the notice that says why not. */
    static juce::String checkPresetName (const juce::String& name);

    /** The file a user preset of that name lives in, directly inside "User"; nothing when the name
        does not pass checkPresetName. */
    static std::optional<juce::File> userPresetFile (const juce::String& name);

    /** The preset's state chunk, checked: a failure when it cannot be read or is no valid state. */
    static juce::Result readPreset (const PresetInfo& preset, juce::MemoryBlock& chunk);

    /** Reads and checks the preset, then hands its bytes to restore; nothing reaches restore on a
        failure. */
    static juce::Result loadPreset (const PresetInfo& preset, const RestoreState& restore);

    /** Writes the current state as the user preset `name` in "User", whole or not at all
        (WholeFile::write), so a failure leaves an existing preset as it was. A refused name, an
        empty or invalid state and a failed write are failures. On success the library is scanned
        again and "User" is selected. */
    juce::Result savePreset (const juce::String& name, const WriteState& writeState);

    /** Deletes a user preset's file and scans again; factory presets cannot be deleted. */
    juce::Result deletePreset (const PresetInfo& preset);

    /** True when the bytes are a state chunk the processor would apply. */
    static bool isValidState (const void* data, size_t size);

    /** The embedded init state chunk. */
    static juce::MemoryBlock getInitPreset();

    /** The embedded factory package's text. */
    static juce::String getFactoryPackageText();

    //==============================================================================
    juce::StringArray groups;
    juce::StringArray factoryGroups;
    std::vector<PresetInfo> allPresets;
    std::vector<PresetInfo> shownPresets;
    std::unique_ptr<juce::XmlElement> factoryPackage; // replaced only after both vectors are emptied
    juce::String selectedGroup;
    int selectedPreset = -1;
    /** Paths the last scan could not read: the preset folder, a group folder, or a preset file or
        group folder whose name is not UTF-8. */
    juce::StringArray unlisted;
};
