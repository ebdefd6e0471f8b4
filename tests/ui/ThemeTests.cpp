/*
 * Checks the theme's derived colours, its fonts and the look of the dialog buttons. A theme hands
 * out a reference to one font member that each request rewrites, so tests that compare two fonts
 * copy them first. The button look is separate: it picks its font from fontSize or the button's
 * height, and draws fill and outline from the state it is given and from whether the button is
 * enabled. Its drawing is checked by reading single pixels of an image.
 */
#include "controls/Theme.h"

#include <gtest/gtest.h>

namespace
{
TEST (ThemeColours, LabelAndPresetBackgroundsFollowAnOverriddenPanelBackground)
{
    // Overrides just the panel background; the label and preset backgrounds must be worked out
    // from it through the virtual call, not from a fixed colour of the main theme.
    struct BlueTheme : MainTheme
    {
        juce::Colour panelBackground() const override { return juce::Colour (0xff000080); }
    };

    BlueTheme theme;
    const Theme& look = theme;

    EXPECT_EQ (look.labelBackground().getARGB(), juce::Colour (0xff000080).brighter (0.01f).getARGB());
    EXPECT_EQ (look.presetBackground().getARGB(), juce::Colour (0xff000080).brighter (0.2f).getARGB());
    EXPECT_NE (look.presetBackground().getARGB(), MainTheme().presetBackground().getARGB());
}

//==============================================================================
TEST (ThemeFonts, RequestsGiveTheEmbeddedFaceAtOneAndAHalfTimesTheHeight)
{
    MainTheme theme;

    // Asserted because both pointers are dereferenced below.
    ASSERT_NE (theme.typeface, nullptr);
    ASSERT_NE (theme.boldTypeface, nullptr);
    EXPECT_EQ (theme.typeface->getName(), "Noto Sans");
    EXPECT_EQ (theme.boldTypeface->getName(), "Noto Sans");
    EXPECT_EQ (theme.boldTypeface->getStyle(), "Bold");
    EXPECT_FLOAT_EQ (theme.font.getHeight(), 14.0f);

    // A copy, not a reference: the bold request below rewrites the font that getFont() returns. 10
    // asked gives 15.
    const juce::Font plain = theme.getFont (10.0f);
    EXPECT_FLOAT_EQ (plain.getHeight(), 15.0f);
    EXPECT_FALSE (plain.isBold());
    EXPECT_EQ (plain.getTypefacePtr().get(), theme.typeface.get());

    const juce::Font bold = theme.getBoldFont (10.0f);
    EXPECT_FLOAT_EQ (bold.getHeight(), 15.0f);
    EXPECT_TRUE (bold.isBold());
    // The face itself, not only the style flag: a font whose bold flag was toggled would have
    // dropped the embedded face for an installed one.
    EXPECT_EQ (bold.getTypefacePtr().get(), theme.boldTypeface.get());
    // Both fonts are 15 high, so the greater width comes from the bold face.
    EXPECT_GT (bold.getStringWidthFloat ("Vellumbra Quillet"), plain.getStringWidthFloat ("Vellumbra Quillet"));

    // A plain request after a bold one must put the regular face back, not just clear the flag.
    const juce::Font plainAgain = theme.getFont (4.0f);
    EXPECT_FLOAT_EQ (plainAgain.getHeight(), 6.0f);
    EXPECT_FALSE (plainAgain.isBold());
    EXPECT_EQ (plainAgain.getTypefacePtr().get(), theme.typeface.get());
}

TEST (ThemeFonts, EveryRequestRewritesTheOneFont)
{
    MainTheme theme;

    // Kept as references on purpose: after the second request the first one also reads 30, which
    // is 20 times 1.5, and bold.
    auto& first = theme.getFont (10.0f);
    auto& second = theme.getBoldFont (20.0f);

    EXPECT_EQ (&first, &second);
    EXPECT_EQ (&first, &theme.font);
    EXPECT_FLOAT_EQ (first.getHeight(), 30.0f);
    EXPECT_TRUE (first.isBold());
}

//==============================================================================
TEST (ButtonLook, TextButtonFontFollowsFontSizeOrButtonHeight)
{
    struct Case
    {
        float fontSize;
        int buttonHeight;
        float height;
        bool bold;
    };

    // A positive fontSize is used as it is, in bold, whatever the button's height. Otherwise the
    // height is 0.6 of the button's, at most 15: 20 gives 12, while 40 would give 24 and is
    // capped.
    const Case cases[] = {
        { 0.0f, 20, 12.0f, false }, // 0.6 of the height
        { 0.0f, 40, 15.0f, false }, // capped at 15
        { 0.0f, 25, 15.0f, false }, // exactly at the cap
        { -3.0f, 10, 6.0f, false }, // zero or less derives from the height
        { 14.0f, 20, 14.0f, true },
        { 14.0f, 40, 14.0f, true }
    };

    CustomButtonLookAndFeel look;
    juce::TextButton button;

    for (const auto& c : cases)
    {
        look.fontSize = c.fontSize;
        const auto font = look.getTextButtonFont (button, c.buttonHeight);

        EXPECT_FLOAT_EQ (font.getHeight(), c.height) << c.fontSize << " / " << c.buttonHeight;
        EXPECT_EQ (font.isBold(), c.bold) << c.fontSize << " / " << c.buttonHeight;
        // Unlike the theme's fonts, this one names the default sans serif face.
        EXPECT_EQ (font.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    }
}

TEST (ButtonLook, BackgroundFillAndOutlineFollowButtonState)
{
    constexpr juce::uint32 red = 0xffff0000;
    constexpr juce::uint32 none = 0x00000000;

    // The centre pixel shows the fill and the edge pixel the outline, or the fill again where the
    // outline is transparent. Halving alpha rounds up: 0xff is 255, half is 127.5, giving 0x80;
    // 0xfd is 253, half is 126.5, giving 0x7f.
    struct Case
    {
        const char* what;
        juce::uint32 background;
        bool highlighted;
        bool down;
        bool disabled;
        bool parentDisabled;
        juce::uint32 outline;
        juce::uint32 centre;
        juce::uint32 edge;
    };

    // Fills of the preset dialog's colours; hover is lime throughout.
    const Case cases[] = {
        { "plain", 0xff000000, false, false, false, false, red, 0xff000000, red },
        { "no outline when it is transparent", 0xff000000, false, false, false, false, none, 0xff000000, 0xff000000 },
        { "hover", 0xff000000, true, false, false, false, red, 0xff00ff00, red },
        { "down wins over hover", 0xff000000, true, true, false, false, red, 0xff333333, red },
        { "disabled halves alpha", 0xff000000, false, false, true, false, none, 0x80000000, 0x80000000 },
        { "disabled parent halves alpha", 0xff000000, false, false, false, true, none, 0x80000000, 0x80000000 },
        { "odd half alpha rounds up", 0xfd000000, false, false, true, false, none, 0x7f000000, 0x7f000000 }
    };

    CustomButtonLookAndFeel look;
    look.borderThickness = 2.0f;
    look.hoverColour = juce::Colour (0xff00ff00);

    for (const auto& c : cases)
    {
        juce::Component parent;
        juce::TextButton button;
        // The button needs a parent because a JUCE component counts as disabled when its parent
        // is.
        parent.addAndMakeVisible (button);
        parent.setBounds (0, 0, 60, 30);
        button.setBounds (0, 0, 60, 30);
        button.setColour (juce::ComboBox::outlineColourId, juce::Colour (c.outline));
        button.setEnabled (! c.disabled);
        parent.setEnabled (! c.parentDisabled);

        // Cleared to transparent, so a half-transparent fill reads back with its own alpha instead
        // of blending with a background.
        juce::Image image (juce::Image::ARGB, 60, 30, true);
        {
            // Lives in its own scope so that drawing has ended before the pixels are read.
            juce::Graphics g (image);
            look.drawButtonBackground (g, button, juce::Colour (c.background), c.highlighted, c.down);
        }

        EXPECT_EQ (image.getPixelAt (30, 15).getARGB(), c.centre) << c.what;
        // x 1 lies within the 2 wide border, halfway down the left side and away from the rounded
        // corners.
        EXPECT_EQ (image.getPixelAt (1, 15).getARGB(), c.edge) << c.what;
        // Outside the rounded corner nothing is drawn.
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << c.what;
    }
}
} // namespace
