/*
 * Checks the box that shows a source's name and offers other names in a menu. Size, location and
 * two scale factors fix its box and font, and painting is checked at 4 times the size so that thin
 * lines can be probed. The menu is built from two callbacks, one that lists the options and one
 * that makes the action for a name, and the tests read and run its items without showing it.
 */
#include "controls/Connection.h"
#include "UiTestSupport.h"

namespace
{
TEST (SelectorBox, BoxFollowsLocationAndScales)
{
    struct Case
    {
        ButtonLocation location;
        float y, height;
    };
    // H 30, textScale 0.6, boxScale 1.1: bold font 27 high, box 29.7 high.
    const Case cases[] = {
        { ButtonLocation::Top, 0.0f, 29.7f },
        { ButtonLocation::Middle, 0.15f, 29.7f },
        { ButtonLocation::Bottom, 0.3f, 29.7f }
    };

    UiContext ui;
    for (const auto& c : cases)
    {
        Connection box (ui.adapter, "LFO 1", c.location);
        box.textScale = 0.6f;
        box.boxScale = 1.1f;
        box.setSize (100, 30);
        EXPECT_NEAR (box.font.getHeight(), 27.0f, 1.0e-4f);
        EXPECT_TRUE (box.font.isBold());
        EXPECT_NEAR (box.box.getY(), c.y, 1.0e-4f) << int (c.location);
        EXPECT_NEAR (box.box.getHeight(), c.height, 1.0e-4f) << int (c.location);
        EXPECT_FLOAT_EQ (box.box.getWidth(), 100.0f);
    }

    // A box taller than the component clamps its height at 0 instead of turning it inside out.
    Connection tall (ui.adapter, "x", ButtonLocation::Middle);
    // Must be set before setSize, which works out the box from it.
    tall.boxScale = 3.0f;
    tall.setSize (50, 10);
    EXPECT_GE (tall.box.getHeight(), 0.0f);
}

TEST (SelectorBox, PaintsBlackBoxGreyOutlineWhiteNameAndThemeHighlight)
{
    UiContext ui;
    const juce::Colour backdrop (0xff123456);
    // At 4 times the size the upper line reaches down to 0.65, or pixel 2.6, so row 1 lies inside
    // it. The lower one starts at 29.35, or pixel 117.4, so row 118 does too.
    constexpr int s = 4;

    for (const auto& themeName : bothThemes)
    {
        ui.use (themeName);
        Connection box (ui.adapter, "Ab", ButtonLocation::Middle);
        box.textScale = 0.6f;
        box.boxScale = 1.1f;
        box.setSize (120, 30);

        auto image = paintToImage (box, backdrop, s);
        // Outline (1 wide) centred on the box edge at y 0.15 and 29.85, x 0.
        EXPECT_PIXEL (image, 60 * s, 1, juce::Colour (0xff696969));
        EXPECT_PIXEL (image, 60 * s, 118, juce::Colour (0xff696969));
        EXPECT_PIXEL (image, 1, 15 * s, juce::Colour (0xff696969));
        // The top shadow strip over the black fill, then the plain fill.
        EXPECT_PIXEL (image, 60 * s, 5, juce::Colours::black.overlaidWith (juce::Colour (0x993c3c3c)));
        // Row 48 lies well below the shadow strip, and column 40 well to the left of the centred
        // name, so this pixel shows the bare fill.
        EXPECT_PIXEL (image, 10 * s, 12 * s, juce::Colours::black);
        // The name is drawn in white inside the box.
        const auto white = countPixels (image, { 40 * s, 0, 40 * s, 30 * s },
                                        [] (juce::Colour c) { return near (c, juce::Colours::white, 20); });
        EXPECT_GT (white, 200) << themeName;

        // The drag property changes the outline from grey to the theme's highlight at the same two
        // places.
        box.getProperties().set ("modulation drag", true);
        image = paintToImage (box, backdrop, s);
        EXPECT_PIXEL (image, 60 * s, 1, ui.theme().highlight());
        EXPECT_PIXEL (image, 1, 15 * s, ui.theme().highlight());
    }
}

TEST (SelectorBox, ShowsANewNameOnceAndIgnoresTheSameName)
{
    UiContext ui;
    Connection box (ui.adapter, "LFO 1", ButtonLocation::Top);
    box.setSize (80, 20);
    EXPECT_EQ (box.getSourceID(), "LFO 1");

    auto& repaints = countRepaints (box);
    const auto before = repaints.count;
    // Setting the name that is already shown must cost no repaint, so a caller may set it as often
    // as it likes.
    box.setSourceID ("LFO 1");
    EXPECT_EQ (repaints.count, before);

    box.setSourceID ("Random 2");
    EXPECT_GT (repaints.count, before);
    EXPECT_EQ (box.getSourceID(), "Random 2");
    EXPECT_EQ (box.text, "Random 2");
    box.setCachedComponentImage (nullptr);
}

TEST (SelectorBox, MenuOffersEveryOptionTicksTheShownOneAndRunsItsAction)
{
    UiContext ui;
    Connection box (ui.adapter, "Random 1", ButtonLocation::Top);
    std::vector<juce::String> chosen;
    box.getOptions = [] { return std::vector<juce::String> { "Quillet", "Random 1", "LFO 2" }; };
    // The returned action keeps its own copy of the name, because it runs after makeAction has
    // returned; the list is captured by reference so that the test can see the choices.
    box.makeAction = [&chosen] (juce::String name) { return [&chosen, name] { chosen.push_back (name); }; };

    auto menu = box.buildMenu();
    std::vector<juce::String> names;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        auto& item = it.getItem();
        names.push_back (item.text);
        EXPECT_TRUE (item.isEnabled);
        EXPECT_EQ (item.isTicked, item.text == "Random 1") << item.text;
        ASSERT_TRUE (item.action != nullptr);
        // Runs the item's action directly, as a choice in an open menu would. Doing so for each
        // item makes the chosen list equal to the names in menu order.
        item.action();
    }
    EXPECT_EQ (names, (std::vector<juce::String> { "Quillet", "Random 1", "LFO 2" }));
    EXPECT_EQ (chosen, names);

    // A name that is not among the options ticks nothing.
    box.setSourceID ("Envelope 1");
    auto other = box.buildMenu();
    for (juce::PopupMenu::MenuItemIterator it (other); it.next();)
        EXPECT_FALSE (it.getItem().isTicked);
}

TEST (SelectorBox, NoOptionsOrNoActionMeansNoMenu)
{
    UiContext ui;
    Connection box (ui.adapter, "x", ButtonLocation::Top);
    EXPECT_EQ (box.buildMenu().getNumItems(), 0);
    box.mouseDown (mouseAt (box, { 1.0f, 1.0f })); // shows nothing, must not fail

    // Three ways to end up without a menu are covered: no callbacks, an empty list of options, and
    // options without a way to act on them.
    box.getOptions = [] { return std::vector<juce::String> {}; };
    box.makeAction = [] (juce::String) { return [] {}; };
    EXPECT_EQ (box.buildMenu().getNumItems(), 0);

    box.getOptions = [] { return std::vector<juce::String> { "a" }; };
    box.makeAction = nullptr;
    EXPECT_EQ (box.buildMenu().getNumItems(), 0);
}
} // namespace
