/*
 * Compares the typeface returned by fontawesome() with the source face it is checked against,
 * which is loaded from the embedded font data. A table pairs each icon constant with its code
 * point in the icon face and the one in the source face, and shapeOf reduces a glyph in either
 * face to comparable values. Other tests draw text into a small image and inspect its alpha, which
 * covers the path through juce::Font as well as direct glyph queries.
 */
#include "controls/IconFont.h"

#include "VellumbraData.h"

#include <gtest/gtest.h>

namespace
{
juce::Typeface::Ptr loadSourceFace()
{
    return juce::Typeface::createSystemTypefaceFor (VellumbraData::fontawesomewebfont_ttf,
                                                    (size_t) VellumbraData::fontawesomewebfont_ttfSize);
}

struct Shape
{
    bool hasOutline = false;
    juce::Rectangle<float> bounds;
    float advance = 0.0f;
};

// Looks up the glyph for one character, then reads its outline and advance. One character should
// give one glyph number and two offsets, the start and the end, so offsets[1] is the advance.
Shape shapeOf (juce::Typeface& face, juce::juce_wchar c)
{
    juce::Array<int> numbers;
    juce::Array<float> offsets;
    face.getGlyphPositions (juce::String::charToString (c), numbers, offsets);

    Shape shape;

    // Any other count means the face has no single glyph for the character, and the default Shape
    // reports no outline and a zero advance.
    if (numbers.size() != 1 || offsets.size() != 2)
        return shape;

    juce::Path outline;
    shape.hasOutline = face.getOutlineForGlyph (numbers[0], outline) && ! outline.isEmpty();
    shape.bounds = outline.getBounds();
    shape.advance = offsets[1];
    return shape;
}

struct IconCase
{
    const char* name;
    const juce::String* constant;
    juce::juce_wchar codePoint;
    juce::juce_wchar sourceCodePoint;
};

// The two code points differ where an icon was remapped: fa_plus is looked up as '+' in the icon
// face but as 0xf067 in the source, while fa_minus is 0xf068 in both.
const IconCase icon_cases[] = {
    { "crossicon", &crossicon, 0xe12e, 0xf00d },
    { "fa_minus", &fa_minus, 0xf068, 0xf068 },
    { "fa_plus", &fa_plus, '+', 0xf067 },
    { "fa_circle", &fa_circle, 0x25cf, 0xf111 }
};

TEST (IconFont, EachGlyphConstantIsItsOneCodePoint)
{
    for (const auto& c : icon_cases)
    {
        SCOPED_TRACE (c.name);
        // Catches a constant whose UTF-8 bytes were taken as separate characters: 0xf068 is three
        // bytes in UTF-8 and would then have length 3.
        EXPECT_EQ (c.constant->length(), 1);
        EXPECT_EQ (c.constant->getLastCharacter(), c.codePoint);
        EXPECT_EQ (juce::String::fromUTF8 (c.constant->toRawUTF8()), *c.constant);
    }
}

TEST (IconFont, EachIconCarriesItsSourceGlyphOutlineAndAdvance)
{
    auto source = loadSourceFace();
    ASSERT_NE (source, nullptr);
    auto& icons = *fontawesome();

    EXPECT_FLOAT_EQ (icons.getAscent(), source->getAscent());
    EXPECT_FLOAT_EQ (icons.getDescent(), source->getDescent());

    constexpr float tolerance = 1.0e-6f;

    for (const auto& c : icon_cases)
    {
        SCOPED_TRACE (c.name);
        const auto expected = shapeOf (*source, c.sourceCodePoint);
        const auto actual = shapeOf (icons, c.codePoint);

        // Both outlines must exist before the bounds are compared, since two missing glyphs would
        // have equal empty bounds and pass.
        ASSERT_TRUE (expected.hasOutline);
        ASSERT_TRUE (actual.hasOutline);
        EXPECT_NEAR (actual.bounds.getX(), expected.bounds.getX(), tolerance);
        EXPECT_NEAR (actual.bounds.getY(), expected.bounds.getY(), tolerance);
        EXPECT_NEAR (actual.bounds.getWidth(), expected.bounds.getWidth(), tolerance);
        EXPECT_NEAR (actual.bounds.getHeight(), expected.bounds.getHeight(), tolerance);
        EXPECT_GT (actual.advance, 0.0f);
        EXPECT_FLOAT_EQ (actual.advance, expected.advance);
        EXPECT_FLOAT_EQ (icons.getStringWidth (*c.constant), expected.advance);
    }

    // The icons differ from one another: no slot was filled from the wrong source glyph.
    EXPECT_NE (shapeOf (icons, 0xe12e).bounds, shapeOf (icons, '+').bounds);
    EXPECT_NE (shapeOf (icons, 0xf068).bounds, shapeOf (icons, '+').bounds);
    EXPECT_NE (shapeOf (icons, 0x25cf).bounds, shapeOf (icons, '+').bounds);
}

// Draws with the baseline starting at (8, 44) on a cleared, transparent image, so a pixel with
// non-zero alpha was painted by the text.
juce::Image drawAtHeight40 (const juce::String& text)
{
    juce::Image image (juce::Image::ARGB, 64, 64, true);
    juce::Graphics g (image);
    juce::Font font (fontawesome());
    font.setHeight (40.0f);
    g.setFont (font);
    g.setColour (juce::Colours::white);
    g.drawSingleLineText (text, 8, 44);
    return image;
}

int countPainted (const juce::Image& image)
{
    int painted = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            painted += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;

    return painted;
}

TEST (IconFont, OtherCodePointsHaveNoGlyph)
{
    auto& icons = *fontawesome();

    // A letter the icon font lacks, the icon font's own code points of the remapped icons, and a
    // space: none may borrow an outline from the source face or the system's fallback face.
    const juce::juce_wchar others[] = { 'a', 'Z', ' ', 0xf00d, 0xf067, 0xf111, 0x2212 };

    for (auto c : others)
    {
        SCOPED_TRACE (juce::String::toHexString ((int) c).toStdString());
        const auto shape = shapeOf (icons, c);
        EXPECT_FALSE (shape.hasOutline);
        EXPECT_EQ (shape.advance, 0.0f);
        EXPECT_EQ (countPainted (drawAtHeight40 (juce::String::charToString (c))), 0);
    }
}

TEST (IconFont, PlusDrawnWithAFontOfTheTypefaceFillsItsShape)
{
    juce::Path outline;
    // The character itself is passed as the glyph number, without a lookup through
    // getGlyphPositions.
    ASSERT_TRUE (fontawesome()->getOutlineForGlyph ('+', outline));
    // Outlines are in units of the font height with y negative above the baseline, so the point
    // (0.5, -0.5) lands on pixel position (28, 24), matching drawAtHeight40.
    const auto shape = outline.getBoundsTransformed (juce::AffineTransform::scale (40.0f).translated (8.0f, 44.0f));
    const auto allowed = shape.getSmallestIntegerContainer();

    const auto image = drawAtHeight40 (fa_plus);

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            if (image.getPixelAt (x, y).getAlpha() > 0)
            {
                EXPECT_TRUE (allowed.contains (x, y)) << "pixel (" << x << ", " << y << ") outside " << allowed.toString();
            }
        }

    // The loop above also passes on a blank image, so a minimum amount of ink is required.
    EXPECT_GT (countPainted (image), 100);

    // A plus: solid at its centre, empty in the corners of its bounds.
    const auto centre = shape.getCentre().toInt();
    EXPECT_EQ (image.getPixelAt (centre.x, centre.y).getAlpha(), 255);
    EXPECT_EQ (image.getPixelAt ((int) shape.getX() + 2, (int) shape.getY() + 2).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt ((int) shape.getRight() - 3, (int) shape.getBottom() - 3).getAlpha(), 0);
}
} // namespace
