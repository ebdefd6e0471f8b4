#include "controls/IconFont.h"

#include "VellumbraData.h"

namespace
{
struct IconMapping
{
    juce::juce_wchar codePoint;
    juce::juce_wchar sourceCodePoint;
};

// The embedded font files its icons under private-use code points of its own, and none of them
// under the ones the controls ask for (it has no "+" at all), so each drawn code point is given
// the outline of the font's icon: times, minus, plus and circle.
constexpr IconMapping icon_mappings[] = {
    { 0xe12e, 0xf00d },
    { 0xf068, 0xf068 },
    { '+', 0xf067 },
    { 0x25cf, 0xf111 }
};

/** A fixed face of a few glyphs copied from another face.

    A missing code point yields nothing rather than a glyph of the system's fallback face: the
    stock custom typeface would ask that face, then read the glyph number it returns as one of its
    own characters, so a letter could come out as an icon.
*/
class IconTypeface final : public juce::Typeface
{
public:
    explicit IconTypeface (juce::Typeface& source)
        : juce::Typeface (source.getName(), source.getStyle()),
          ascent (source.getAscent()),
          descent (source.getDescent()),
          heightToPoints (source.getHeightToPointsFactor())
    {
        for (size_t i = 0; i < glyphs.size(); ++i)
        {
            auto& glyph = glyphs[i];
            glyph.codePoint = icon_mappings[i].codePoint;

            juce::Array<int> numbers;
            juce::Array<float> offsets;
            source.getGlyphPositions (juce::String::charToString (icon_mappings[i].sourceCodePoint), numbers, offsets);

            const bool found = numbers.size() == 1 && source.getOutlineForGlyph (numbers[0], glyph.outline);
            jassert (found && ! glyph.outline.isEmpty());

            if (found)
                glyph.advance = offsets[1];
            else
                glyph.outline.clear();
        }
    }

    float getAscent() const override { return ascent; }
    float getDescent() const override { return descent; }
    float getHeightToPointsFactor() const override { return heightToPoints; }

    float getStringWidth (const juce::String& text) override
    {
        float width = 0.0f;

        for (auto t = text.getCharPointer(); ! t.isEmpty();)
            if (auto* glyph = find ((int) t.getAndAdvance()))
                width += glyph->advance;

        return width;
    }

    void getGlyphPositions (const juce::String& text, juce::Array<int>& numbers, juce::Array<float>& xOffsets) override
    {
        float x = 0.0f;
        xOffsets.add (x);

        for (auto t = text.getCharPointer(); ! t.isEmpty();)
        {
            const auto c = t.getAndAdvance();
            auto* glyph = find ((int) c);

            if (glyph != nullptr)
                x += glyph->advance;

            numbers.add (glyph != nullptr ? (int) c : 0);
            xOffsets.add (x);
        }
    }

    bool getOutlineForGlyph (int number, juce::Path& path) override
    {
        if (auto* glyph = find (number))
        {
            path = glyph->outline;
            return true;
        }

        return false;
    }

    // Unhinted, as the source face draws: the base class would hint vertically from the outlines
    // of letters this face does not have.
    juce::EdgeTable* getEdgeTableForGlyph (int number, const juce::AffineTransform& transform, float) override
    {
        auto* glyph = find (number);

        if (glyph == nullptr || glyph->outline.isEmpty())
            return nullptr;

        return new juce::EdgeTable (glyph->outline.getBoundsTransformed (transform).getSmallestIntegerContainer().expanded (1, 0),
                                    glyph->outline, transform);
    }

private:
    struct Glyph
    {
        juce::juce_wchar codePoint = 0;
        juce::Path outline;
        float advance = 0.0f;
    };

    const Glyph* find (int number) const
    {
        for (auto& glyph : glyphs)
            if ((int) glyph.codePoint == number)
                return &glyph;

        return nullptr;
    }

    std::array<Glyph, std::size (icon_mappings)> glyphs;
    float ascent, descent, heightToPoints;
};
} // namespace

const juce::Typeface::Ptr& fontawesome()
{
    static const juce::Typeface::Ptr typeface = [] {
        auto source = juce::Typeface::createSystemTypefaceFor (VellumbraData::fontawesomewebfont_ttf,
                                                               (size_t) VellumbraData::fontawesomewebfont_ttfSize);
        jassert (source != nullptr);
        return juce::Typeface::Ptr (new IconTypeface (*source));
    }();

    return typeface;
}
