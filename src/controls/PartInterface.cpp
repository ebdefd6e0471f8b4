#include "controls/PartInterface.h"

#include "files/OutsideFile.h"

#include <algorithm>

namespace
{
// Stored in users' settings files; must never change.
const juce::String mainThemeName { "Main Theme" };
const juce::String themeSettingKey { "theme" };
} // namespace

PartInterface::PartInterface()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Vellumbra";
    options.filenameSuffix = ".config";
    options.folderName = juce::File::getSpecialLocation (juce::File::userMusicDirectory)
                             .getChildFile ("Vellumbra/Config")
                             .getFullPathName();
    options.osxLibrarySubFolder = "Application Support";

    // Read in every host that opens the editor: a file JUCE's parser cannot survive would take
    // the host with it. One that fails is kept aside and the theme falls back to the main one.
    if (const auto notice = OutsideFile::prepareSettingsFile (options); notice.isNotEmpty())
        juce::Logger::writeToLog (notice);
    const auto mayWrite = SettingsWriter::takeOverSaving (options);
    settings.setStorageParameters (options);
    if (auto* userSettings = settings.getUserSettings())
        settingsWriter = std::make_unique<SettingsWriter> (*userSettings, mayWrite,
                                                           [] (const juce::String& notice) { juce::Logger::writeToLog (notice); });

    themes[mainThemeName] = std::make_unique<MainTheme>();

    auto* userSettings = settings.getUserSettings();
    currentTheme = userSettings != nullptr ? userSettings->getValue (themeSettingKey, mainThemeName)
                                           : mainThemeName;
}

PartInterface::~PartInterface()
{
    // A listener told may remove itself or others (a dialog that closes takes its listener with
    // it), so walk a copy and skip whoever left in the meantime.
    for (const auto& entry : closingListeners.getEntries())
    {
        const auto current = closingListeners.getEntries();
        const auto stillThere = std::any_of (current.begin(), current.end(),
                                             [&entry] (const auto& e) { return e.id == entry.id; });
        if (stillThere)
            entry.listener->interfaceClosing();
    }
}

PartInterface& PartInterface::of (PartManager& registry)
{
    if (auto* attached = dynamic_cast<PartInterface*> (registry.getInterface()))
        return *attached;

    auto half = std::make_unique<PartInterface>();
    auto& result = *half;
    registry.attachInterface (std::move (half));
    return result;
}

int PartInterface::addRepaintListener (RepaintListener* listener)
{
    return repaintListeners.add (listener);
}

void PartInterface::removeRepaintListener (int id)
{
    repaintListeners.remove (id);
}

int PartInterface::addClosingListener (ClosingListener* listener)
{
    return closingListeners.add (listener);
}

void PartInterface::removeClosingListener (int id)
{
    closingListeners.remove (id);
}

Theme& PartInterface::getTheme() const
{
    auto found = themes.find (currentTheme);

    if (found == themes.end() || found->second == nullptr)
        found = themes.find (mainThemeName);

    jassert (found != themes.end() && found->second != nullptr);
    return *found->second;
}

Theme& currentTheme (const ContextAdapter& context)
{
    jassert (context.partManager != nullptr);
    return PartInterface::of (*context.partManager).getTheme();
}
