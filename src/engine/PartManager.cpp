#include "engine/PartManager.h"

#include "controls/Theme.h"
#include "editor/ModuleMakers.h"
#include "modulation/ModMatrix.h"

#include <algorithm>

namespace
{
// Stored in users' settings files; must never change.
const juce::String mainThemeName { "Main Theme" };
const juce::String themeSettingKey { "theme" };
} // namespace

//==============================================================================
Part::Part() = default;

Part::Part (std::unique_ptr<baseMaker> partMaker, bool partHasSource, GridLayout partGrid, int partColumn,
            int partRow, int partIndex, juce::String partName)
    : maker (std::move (partMaker)),
      hasSource (partHasSource),
      grid (std::move (partGrid)),
      column (partColumn),
      row (partRow),
      index (partIndex),
      name (std::move (partName))
{
}

Part::Part (Part&&) noexcept = default;
Part& Part::operator= (Part&&) noexcept = default;
Part::~Part() = default;

//==============================================================================
PartManager::PartManager (ModMatrix* matrixToUse) : matrix (matrixToUse)
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Vellumbra";
    options.filenameSuffix = ".config";
    options.folderName = juce::File::getSpecialLocation (juce::File::userMusicDirectory)
                             .getChildFile ("Vellumbra/Config")
                             .getFullPathName();
    options.osxLibrarySubFolder = "Application Support";
    settings.setStorageParameters (options);

    themes[mainThemeName] = std::make_unique<MainTheme>();

    auto* userSettings = settings.getUserSettings();
    currentTheme = userSettings != nullptr ? userSettings->getValue (themeSettingKey, mainThemeName)
                                           : mainThemeName;
}

PartManager::~PartManager() = default;

void PartManager::addPart (juce::String name, std::unique_ptr<baseMaker> maker, GridLayout grid, bool hasSource,
                           int column, int row)
{
    ContextAdapter adapter { matrix, this, getState, setState };

    const int index = nextIndex++;

    auto& part = parts[name];
    part = Part (std::move (maker), hasSource, std::move (grid), column, row, index, name);

    if (! part.initialised)
    {
        part.maker->createModulator (name, adapter, index);
        indexByName[name] = index;
        order.push_back (name);
        part.initialised = true;
    }
}

void PartManager::addBackRouting (juce::String source, juce::String target)
{
    matrix->routeBackModulation (source, target);
}

int PartManager::addRepaintListener (RepaintListener* listener)
{
    repaintListeners.push_back ({ listener, nextListenerId });
    return nextListenerId++;
}

void PartManager::removeRepaintListener (int id)
{
    repaintListeners.erase (std::remove_if (repaintListeners.begin(), repaintListeners.end(),
                                            [id] (const RepaintListenerHolder& h) { return h.id == id; }),
                            repaintListeners.end());
}

Theme& PartManager::getTheme() const
{
    auto found = themes.find (currentTheme);

    if (found == themes.end() || found->second == nullptr)
        found = themes.find (mainThemeName);

    jassert (found != themes.end() && found->second != nullptr);
    return *found->second;
}
