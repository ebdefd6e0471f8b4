#include "controls/UserTextFont.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
/** The outline a face gives for one character, in the face's units. */
juce::Path outlineOf (juce::Typeface& typeface, juce::juce_wchar c)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    juce::Path outline;
    typeface.getGlyphPositions (juce::String::charToString (c), glyphs, offsets);
    if (glyphs.size() == 1)
        typeface.getOutlineForGlyph (glyphs[0], outline);
    return outline;
}

/** The points of an outline brought to a height of 1 at the origin: equal for two outlines that
    differ by a uniform scale and a shift only. */
std::vector<juce::Point<float>> shapeOf (juce::Path outline)
{
    std::vector<juce::Point<float>> points;
    const auto bounds = outline.getBounds();
    if (bounds.isEmpty())
        return points;
    outline.applyTransform (
        juce::AffineTransform::translation (-bounds.getX(), -bounds.getY()).scaled (1.0f / bounds.getHeight()));
    for (juce::PathFlatteningIterator point (outline, {}, 0.001f); point.next();)
        points.push_back ({ point.x2, point.y2 });
    return points;
}

bool sameShape (const std::vector<juce::Point<float>>& a, const std::vector<juce::Point<float>>& b)
{
    if (a.empty() || a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].getDistanceFrom (b[i]) > 1.0e-3f)
            return false;
    return true;
}

/** Characters of the names users type: Japanese, katakana, an emoji only an outline emoji font
    has, one the default face has. */
const juce::juce_wchar typedCharacters[] = { 0x591c, 0x306e, 0x6d77, 0x30d9, 0x30fc, 0x30b9, 0x1f3b8, 0x1f600 };
} // namespace

TEST (UserTextFont, NoTypedCharacterIsDrawnAsAnyInstalledFontsMissingGlyph)
{
    // Whatever family a character is taken from, a family that lacks it would draw its own
    // missing glyph, which the default face's box alone does not show.
    std::vector<std::pair<juce::String, std::vector<juce::Point<float>>>> missingGlyphs;
    for (const auto& family : juce::Font::findAllTypefaceNames())
        for (const auto& style : juce::Font::findAllTypefaceStyles (family))
            missingGlyphs.push_back (
                { family + " " + style,
                  shapeOf (outlineOf (*juce::Typeface::createSystemTypefaceFor (juce::Font (family, style, 10.0f)), 0x10ffff)) });

    auto typeface = userTextFont (14.0f).getTypefacePtr();

    for (const auto c : typedCharacters)
    {
        SCOPED_TRACE ("U+" + juce::String::toHexString ((int) c));
        const auto outline = outlineOf (*typeface, c);
        ASSERT_FALSE (outline.isEmpty());

        for (const auto& [face, missing] : missingGlyphs)
            EXPECT_FALSE (sameShape (shapeOf (outline), missing)) << "the missing glyph of " << face;
    }
}

TEST (UserTextFont, IdeographsAndTheIdeographicSpaceAreOneEmOfTheDefaultFaceWide)
{
    // The default face lacks both; taken from a CJK family, they are brought to the default face's
    // em, whose em space is one em wide.
    const auto font = userTextFont (14.0f);
    const auto em = font.getStringWidthFloat (juce::String::charToString (0x2003));
    ASSERT_GT (em, 10.0f);

    for (const juce::juce_wchar c : { 0x591c, 0x6d77, 0x3000 })
        EXPECT_NEAR (font.getStringWidthFloat (juce::String::charToString (c)), em, 0.01f)
            << "U+" << juce::String::toHexString ((int) c);

    // Without its fallback, the default face gives them the narrower advance of its missing glyph.
    EXPECT_LT (juce::Font (14.0f).getStringWidthFloat (juce::String::charToString (0x3000)), 0.8f * em);
}
