/*
 * Checks how the theme registry hands out listener ids, which theme it uses for a stored setting,
 * and how a control's context reaches it. The tests that need a stored theme write the setting
 * first and then build the registry, so the name is there when it is constructed. getTheme() is
 * then compared by address with the entries of the theme map, which shows whether a lookup found a
 * theme, fell back to "Main Theme" or added an entry.
 */
#include "../SettingsFileSupport.h"
#include "PresetTestSupport.h"
#include "controls/PartInterface.h"
#include "engine/PartManager.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
/** The registry's settings file lives under a home of the test's own. */
using RegistryInterface = ScratchHomeTest;

//==============================================================================
struct CountingListener : RepaintListener
{
    void shouldRepaint() override { ++calls; }
    int calls = 0;
};

TEST_F (RegistryInterface, RepaintListenersGetIncreasingIdsAndAreRemovedById)
{
    PartInterface registry;
    CountingListener first, second;

    EXPECT_EQ (registry.addRepaintListener (&first), 0);
    EXPECT_EQ (registry.addRepaintListener (&second), 1);

    // The entry left over moves to index 0 but keeps id 1: an id is not a position in the list.
    registry.removeRepaintListener (0);
    ASSERT_EQ (registry.repaintListeners.size(), 1u);
    EXPECT_EQ (registry.repaintListeners.getEntries()[0].id, 1);
    EXPECT_EQ (registry.repaintListeners.getEntries()[0].listener, &second);

    // An id never given out (7) and one already removed (0) must both leave the list as it is.
    registry.removeRepaintListener (7);
    registry.removeRepaintListener (0);
    ASSERT_EQ (registry.repaintListeners.size(), 1u);
    EXPECT_EQ (registry.repaintListeners.getEntries()[0].id, 1);

    // Ids are never reused.
    EXPECT_EQ (registry.addRepaintListener (&first), 2);
}

//==============================================================================
TEST_F (RegistryInterface, WithoutASettingTheMainThemeIsInUse)
{
    PartInterface registry;

    EXPECT_EQ (registry.currentTheme, "Main Theme");
    ASSERT_EQ (registry.themes.size(), 1u);
    ASSERT_NE (dynamic_cast<MainTheme*> (registry.themes.at ("Main Theme").get()), nullptr);
    EXPECT_EQ (&registry.getTheme(), registry.themes.at ("Main Theme").get());
    EXPECT_EQ (registry.settings.getUserSettings()->getFile(), settingsFile());
}

TEST_F (RegistryInterface, AnUnknownStoredThemeFallsBackToMainThemeWithoutChangingTheSetting)
{
    writeThemeSetting ("Dark");

    {
        // The registry is destroyed before the file is read, so anything written on the way out
        // would show too.
        PartInterface registry;

        EXPECT_EQ (registry.currentTheme, "Dark");
        EXPECT_EQ (&registry.getTheme(), registry.themes.at ("Main Theme").get());
        EXPECT_EQ (registry.themes.size(), 1u);
        // Subscripting a std::map with a missing key inserts an empty entry, so the fallback must
        // look the name up without doing that.
        EXPECT_EQ (registry.themes.count ("Dark"), 0u);
    }

    EXPECT_EQ (juce::parseXML (settingsFile())->getChildByAttribute ("name", "theme")->getStringAttribute ("val"),
               "Dark");
}

TEST_F (RegistryInterface, AStoredThemeThatExistsIsUsed)
{
    writeThemeSetting ("Other");
    PartInterface registry;

    auto other = std::make_unique<MainTheme>();
    // Taken before the move below, which leaves `other` empty.
    auto* otherTheme = other.get();
    registry.themes["Other"] = std::move (other);

    // The theme was added after construction and is still found: the name is resolved when
    // getTheme() is called.
    EXPECT_EQ (&registry.getTheme(), otherTheme);

    registry.currentTheme = "Main Theme";
    EXPECT_EQ (&registry.getTheme(), registry.themes.at ("Main Theme").get());
}
//==============================================================================
// The controls reach the theme through their context alone: the registry gets its interface
// half once, and a theme name without a theme never adds an entry.
TEST_F (RegistryInterface, CurrentThemeOfAContextAttachesOneHalfAndNeverAddsATheme)
{
    writeThemeSetting ("Missing");
    PartManager registry (nullptr);
    const ContextAdapter context { nullptr, &registry, {}, {} };

    ASSERT_EQ (registry.getInterface(), nullptr);
    // The first call attaches the interface half; the later one must find the same half and the
    // same theme.
    auto& theme = currentTheme (context);
    auto* half = dynamic_cast<PartInterface*> (registry.getInterface());
    ASSERT_NE (half, nullptr);

    EXPECT_EQ (&theme, half->themes.at ("Main Theme").get());
    EXPECT_EQ (&currentTheme (context), &theme);
    EXPECT_EQ (registry.getInterface(), half);
    EXPECT_EQ (half->themes.size(), 1u);
    EXPECT_EQ (half->currentTheme, "Missing");
}
} // namespace
