/*
 * Paints one control under the main theme and under a name with no theme of its own, and expects
 * the same pixels.
 */
#include "controls/Connection.h"
#include "UiTestSupport.h"

namespace
{
TEST (ThemeLookup, AControlUnderAnUnknownThemeNamePaintsAsUnderTheMainTheme)
{
    UiContext ui;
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
    // Looking up the unknown name must not add an entry for it.
    EXPECT_EQ (ui.looks().themes.size(), 2u);
}
} // namespace
