/*
 * Drives the two button controls by hand and checks their public fields and painted pixels. A test
 * builds a control, sets its size, which fixes box and font, then calls a mouse handler or paints
 * it over a known backdrop into an image. The text button reacts within a box that covers a third
 * of its component, so the tests probe points inside the box as well as beside it. The glyph
 * button goes through paintSymbol, which calls its paint method without a window or a real
 * pointer.
 */
#include "controls/Buttons.h"
#include "controls/IconFont.h"
#include "UiTestSupport.h"

namespace
{
// An opaque colour that stands for "nothing painted here": a pixel that still has it after
// painting was left alone by the control.
const juce::Colour backdrop (0xff123456);

// Counts the pixels of an area that lie near a colour. The default tolerance of 12 lets slightly
// blended pixels count where a test asks for enough ink; tests that expect a count of 0 pass 4, so
// that a similar but different colour isn't taken for a match.
int pixelsOf (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 12)
{
    return countPixels (image, area, [=] (juce::Colour c) { return near (c, colour, tolerance); });
}

TEST (TextButton, BoxSitsInItsThirdWithAFontFromItsHeight)
{
    struct Case
    {
        ButtonLocation location;
        float y;
    };
    // At height 90 a third is 30 high. The box is inset by 0.4 on each side, so it starts at 0.4,
    // 30.4 or 60.4 and measures 100 - 0.8 = 99.2 by 30 - 0.8 = 29.2.
    const Case cases[] = { { ButtonLocation::Top, 0.4f }, { ButtonLocation::Middle, 30.4f }, { ButtonLocation::Bottom, 60.4f } };

    UiContext ui;
    for (const auto& c : cases)
    {
        TxtButton button (ui.adapter, "Presets", c.location);
        button.setSize (100, 90);
        EXPECT_NEAR (button.box.getY(), c.y, 1.0e-4f);
        EXPECT_NEAR (button.box.getX(), 0.4f, 1.0e-5f);
        EXPECT_NEAR (button.box.getWidth(), 99.2f, 1.0e-4f);
        EXPECT_NEAR (button.box.getHeight(), 29.2f, 1.0e-4f);
        EXPECT_NEAR (button.font.getHeight(), 14.974f, 1.0e-3f);
    }

    TxtButton tiny (ui.adapter, "x", ButtonLocation::Top);
    // The inset of 0.8 is more than the width of 0 and more than a third of the height of 1, so
    // both sides would come out negative; they have to stop at 0.
    tiny.setSize (0, 1);
    EXPECT_EQ (tiny.box.getWidth(), 0.0f);
    EXPECT_EQ (tiny.box.getHeight(), 0.0f);
}

TEST (TextButton, PaintsFillOutlineAndTextInTheThemesColours)
{
    UiContext ui;
    // Painting at twice the size gives the outline whole pixels of pure colour: it reaches from
    // -0.6 to 1.4, so pixel 1, which spans 0.5 to 1.0, is fully covered.
    constexpr int s = 2;
    TxtButton button (ui.adapter, "User Scales", ButtonLocation::Top);
    button.offText = "Preset Scales";
    button.setSize (120, 90);
    const juce::Rectangle<int> boxPixels { 0, 0, 120 * s, 30 * s };

    for (const auto& themeName : bothThemes)
    {
        ui.use (themeName);
        const auto& theme = ui.theme();

        button.isOn = true;
        button.hover = false;
        auto image = paintToImage (button, backdrop, s);
        // The 2-wide outline is centred on the box edge at y 0.4 and x 0.4.
        EXPECT_PIXEL (image, 60 * s, 1, theme.shapeColour());
        EXPECT_PIXEL (image, 1, 15 * s, theme.shapeColour());
        EXPECT_PIXEL (image, 5 * s, 15 * s, theme.background());
        EXPECT_PIXEL (image, 60 * s, 60 * s, backdrop); // the lower two thirds stay unpainted
        EXPECT_GT (pixelsOf (image, boxPixels, theme.textColour()), 40) << themeName;

        button.isOn = false;
        // The same button is painted again after each change of state, so a difference in the
        // image comes from isOn or hover alone.
        image = paintToImage (button, backdrop, s);
        EXPECT_EQ (pixelsOf (image, boxPixels, theme.textColour(), 4), 0) << themeName;
        EXPECT_GT (pixelsOf (image, boxPixels, theme.disabledTextColour()), 40) << themeName;

        button.hover = true;
        image = paintToImage (button, backdrop, s);
        EXPECT_PIXEL (image, 5 * s, 15 * s, theme.lightBackground());
    }
}

TEST (TextButton, APushButtonShowsItsSourcePropertyOrElseItsText)
{
    UiContext ui;
    const auto make = [&ui] (juce::String text) {
        auto b = std::make_unique<TxtButton> (ui.adapter, text, ButtonLocation::Top);
        b->toggleable = false;
        b->setSize (120, 90);
        return b;
    };

    auto presets = make ("Presets");
    auto other = make ("Other");
    const auto presetsImage = paintToImage (*presets);
    EXPECT_GT (pixelsOf (presetsImage, { 0, 0, 120, 30 }, ui.theme().textColour()), 20);

    // With the property set, "Other" has to paint just what the button made with "Presets" paints.
    // The comparison covers the upper 30 rows, where the box lies, and allows no differing pixel.
    other->getProperties().set ("src id", "Presets");
    const auto otherImage = paintToImage (*other);
    int differing = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 120; ++x)
            differing += presetsImage.getPixelAt (x, y) != otherImage.getPixelAt (x, y);
    EXPECT_EQ (differing, 0);

    // Setting a source replaces the on text, and the getter gives the same name back.
    other->setSourceID ("Random 1");
    EXPECT_EQ (other->onText, "Random 1");
    EXPECT_EQ (other->getSourceID(), "Random 1");
}

TEST (TextButton, OnlyAPressInsideTheBoxFlipsAndClicks)
{
    UiContext ui;
    TxtButton button (ui.adapter, "Preset Scales", ButtonLocation::Top);
    button.setSize (120, 90);
    int clicks = 0;

    struct Press
    {
        juce::Point<float> at;
        bool counts;
    };
    // The box spans 0.4 to 119.6 across and 0.4 to 29.6 down. A press at y 29 is therefore still
    // inside, and one at 4, 4 lies far enough in to clear the rounded corner.
    const Press presses[] = {
        { { 60.0f, 15.0f }, true },
        { { 60.0f, 45.0f }, false }, // inside the component, below the box
        { { 4.0f, 4.0f }, true },
        { { 119.9f, 29.9f }, false }, // the rounded corner is outside the box
        { { 60.0f, 29.0f }, true }
    };

    button.onClick = [&clicks] { ++clicks; };
    bool expectedOn = false;
    int expectedClicks = 0;
    for (const auto& p : presses)
    {
        button.mouseDown (mouseAt (button, p.at));
        // Exclusive or with true flips the expected state and with false keeps it, so it runs on,
        // on, off, off, on over the five presses while the clicks reach 3.
        expectedOn ^= p.counts;
        expectedClicks += p.counts ? 1 : 0;
        EXPECT_EQ (button.isOn, expectedOn) << p.at.toString();
        EXPECT_EQ (clicks, expectedClicks) << p.at.toString();
    }

    // A button that can't toggle still clicks: the fourth click arrives, but isOn keeps the value
    // the last counting press left.
    button.toggleable = false;
    button.mouseDown (mouseAt (button, { 60.0f, 15.0f }));
    EXPECT_EQ (button.isOn, expectedOn);
    EXPECT_EQ (clicks, 4);
}

TEST (TextButton, HoverFollowsThePointerIntoAndOutOfTheBox)
{
    UiContext ui;
    TxtButton button (ui.adapter, "Presets", ButtonLocation::Top);
    button.setSize (120, 90);

    button.mouseMove (mouseAt (button, { 60.0f, 10.0f }));
    EXPECT_TRUE (button.hover);
    // This point is still inside the component, so no exit event would come; the move itself has
    // to clear the hover.
    button.mouseMove (mouseAt (button, { 60.0f, 50.0f }));
    EXPECT_FALSE (button.hover);
    button.mouseMove (mouseAt (button, { 60.0f, 10.0f }));
    button.mouseExit (mouseAt (button, { 60.0f, 200.0f }));
    EXPECT_FALSE (button.hover);
}

TEST (TextButton, RefreshRunsInEveryPassOnlyWhenSet)
{
    UiContext ui;
    TxtButton button (ui.adapter, "Preset Scales", ButtonLocation::Top);
    button.setSize (120, 90);
    auto& repaints = countRepaints (button);

    // The count is compared with a value taken just before, because setting up the button may
    // already have caused repaints.
    auto before = repaints.count;
    button.maybeRepaint();
    EXPECT_EQ (repaints.count, before);

    int runs = 0;
    // The callback sets isOn to true in each pass, which changes nothing after the first. Four
    // repaints are expected all the same: a pass with a refresh callback repaints without
    // comparing states.
    button.refresh = [&] { ++runs; button.isOn = true; };
    before = repaints.count;
    for (int pass = 0; pass < 4; ++pass)
        button.maybeRepaint();
    EXPECT_EQ (runs, 4);
    EXPECT_EQ (repaints.count, before + 4);
    EXPECT_TRUE (button.isOn);
    button.setCachedComponentImage (nullptr);
}

//==============================================================================
juce::Image paintSymbol (SymbolButton& b, bool highlighted, int scale = 1)
{
    juce::Image image (juce::Image::ARGB, b.getWidth() * scale, b.getHeight() * scale, true);
    juce::Graphics g (image);
    // The fill comes before the scale is added, so it covers the whole image in its own pixels.
    g.fillAll (backdrop);
    g.addTransform (juce::AffineTransform::scale ((float) scale));
    b.paintButton (g, highlighted, false);
    return image;
}

TEST (IconButton, DrawsItsGlyphAtTheFullHeightGreyOrWhite)
{
    SymbolButton cross (crossicon);
    cross.setSize (20, 20);
    EXPECT_FLOAT_EQ (cross.font.getHeight(), 20.0f);
    EXPECT_EQ (cross.getName(), crossicon);

    const juce::Rectangle<int> all { 0, 0, 20, 20 };
    const auto grey = paintSymbol (cross, false);
    const auto white = paintSymbol (cross, true);
    EXPECT_GT (pixelsOf (grey, all, juce::Colour (0xff808080)), 15);
    // The plain button must hold no white at all, or the highlighted state could not be told from
    // it.
    EXPECT_EQ (pixelsOf (grey, all, juce::Colours::white, 4), 0);
    EXPECT_GT (pixelsOf (white, all, juce::Colours::white), 15);
}

TEST (IconButton, EachGlyphHasItsOwnShapeAndAnUnknownOneDrawsNothing)
{
    // Shapes told apart at 4 times magnification: a cross marks its centre and its diagonals
    // but not the middle of its edges; a minus is a bar across the middle; the circle fills its
    // centre; a code point without a glyph leaves the button empty.
    struct Case
    {
        // Points are image pixels, not component units: at 4 times a 20 by 20 button, 40, 40 is
        // the centre at 10, 10.
        juce::String glyph;
        std::vector<juce::Point<int>> inked, clear;
    };
    constexpr int s = 4;
    const Case cases[] = {
        { crossicon, { { 40, 40 }, { 30, 30 }, { 50, 50 }, { 50, 30 } }, { { 40, 20 }, { 20, 40 } } },
        { fa_minus, { { 40, 40 }, { 30, 40 }, { 50, 40 } }, { { 40, 25 }, { 40, 55 } } },
        { fa_circle, { { 40, 40 } }, { { 5, 5 } } },
        { fa_plus, { { 40, 40 }, { 40, 25 }, { 25, 40 } }, { { 18, 18 }, { 62, 62 } } },
        { juce::String::charToString ((juce::juce_wchar) 0xe000), {}, { { 40, 40 }, { 30, 30 }, { 20, 40 } } }
    };

    for (const auto& c : cases)
    {
        SymbolButton button (c.glyph);
        button.setSize (20, 20);
        const auto image = paintSymbol (button, true, s);
        for (auto p : c.inked)
            EXPECT_PRED2 (sameColour, image.getPixelAt (p.x, p.y), juce::Colours::white)
                << (int) c.glyph[0] << " at " << p.toString();
        for (auto p : c.clear)
            EXPECT_PRED2 (sameColour, image.getPixelAt (p.x, p.y), backdrop) << (int) c.glyph[0] << " at " << p.toString();
    }
}

TEST (IconButton, ClickRunsOnClickAndAHoveringCableFramesIt)
{
    SymbolButton button (crossicon);
    button.setSize (20, 20);
    // A JUCE button stays in its normal state while it is invisible, so a press on a hidden one
    // would never become a click.
    button.setVisible (true);
    int clicks = 0;
    button.onClick = [&clicks] { ++clicks; };
    // juce::Button declares its mouse handlers protected; they are public in Component, so the
    // calls go through a base reference and still reach the overrides.
    juce::Component& asComponent = button;
    asComponent.mouseDown (mouseAt (button, { 10.0f, 10.0f }));
    asComponent.mouseUp (mouseAt (button, { 10.0f, 10.0f }));
    EXPECT_EQ (clicks, 1);

    // The property marks a cable held over the button, and the frame shows at the left edge
    // although the button is not highlighted.
    button.getProperties().set ("modulation drag", true);
    const auto image = paintSymbol (button, false);
    EXPECT_PIXEL (image, 0, 5, juce::Colour (0xffffa500));

    button.setSourceID (fa_minus);
    EXPECT_EQ (button.glyph, fa_minus);
    EXPECT_EQ (button.getSourceID(), fa_minus);
}
} // namespace
