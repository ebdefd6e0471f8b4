#include "controls/Connection.h"
#include "UiTestSupport.h"

namespace
{
TEST (ThemeLookup, AnUnknownThemeNamePaintsWithTheMainThemeAndAddsNothing)
{
    UiContext ui;
    ui.use ("Dark");
    EXPECT_EQ (&ui.theme(), ui.registry.themes.at ("Main Theme").get());
    EXPECT_EQ (ui.registry.themes.size(), 2u);
    EXPECT_EQ (ui.registry.currentTheme, "Dark");

    ui.use (contrastThemeName);
    EXPECT_EQ (&ui.theme(), ui.registry.themes.at (contrastThemeName).get());

    // A control painted under the unknown name looks as under the main theme.
    Connection box (ui.adapter, "LFO 1", ButtonLocation::Middle);
    box.getProperties().set ("modulation drag", true);
    box.setSize (100, 30);
    ui.use ("Main Theme");
    const auto expected = paintToImage (box);
    ui.use ("Dark");
    const auto actual = paintToImage (box);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ (actual.getPixelAt (x, y), expected.getPixelAt (x, y)) << x << ", " << y;
}
} // namespace
