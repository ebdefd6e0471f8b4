#include "controls/UserTextFont.h"

#include <cmath>
#include <map>
#include <vector>

namespace
{
// A glyph number carries its face's number above the 21 bits a code point needs: the faces
// below number their glyphs by code point.
constexpr int faceShift = 21;
constexpr int maxFaces = (1 << (31 - faceShift)) - 1;
// The glyph of the characters drawn as nothing at all.
constexpr int emptyGlyph = maxFaces << faceShift;
// A noncharacter: no font maps it, so every face answers it with what it draws for a character
// it lacks.
constexpr juce::juce_wchar unmapped = 0x10ffff;

/** Joiners and selectors that only steer the characters around them: no face draws them. */
bool isInvisible (juce::juce_wchar c) noexcept
{
    return c == 0x200b || c == 0x200c || c == 0x200d || c == 0x2060 || c == 0xfeff || (c >= 0xfe00 && c <= 0xfe0f)
           || (c >= 0xe0100 && c <= 0xe01ef);
}

/** The blank characters that take room: the space separators and the tab. */
bool isSpace (juce::juce_wchar c) noexcept
{
    return c == 0x09 || c == 0x20 || c == 0xa0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200a) || c == 0x202f
           || c == 0x205f || c == 0x3000;
}

/** What a face draws for one character: its outline and its advance, in the face's units. */
struct Drawn
{
    juce::Path outline;
    float advance = 0.0f;
};

Drawn drawnBy (juce::Typeface& typeface, juce::juce_wchar c)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    typeface.getGlyphPositions (juce::String::charToString (c), glyphs, offsets);

    Drawn drawn;
    if (glyphs.size() == 1 && offsets.size() == 2)
    {
        drawn.advance = offsets[1];
        typeface.getOutlineForGlyph (glyphs[0], drawn.outline);
    }
    return drawn;
}

/** The installed families in the order they are asked for a character: the default sans-serif
    family, the other sans-serif ones, the rest, and the monospaced ones last (their letters are
    the least like the interface's). `except` is the family of the face asked before them. */
juce::StringArray fallbackFamilies (const juce::String& except)
{
    const auto defaultSans = juce::Font::getDefaultTypefaceForFont (
                                 juce::Font (juce::Font::getDefaultSansSerifFontName(), 10.0f, juce::Font::plain))
                                 ->getName();

    const auto rank = [&] (const juce::String& family) {
        if (family == defaultSans)
            return 0;
        if (family.containsIgnoreCase ("Mono"))
            return 3;
        for (const auto* sans : { "Sans", "Arial", "Helvetica", "Verdana" })
            if (family.containsIgnoreCase (sans))
                return 1;
        return 2;
    };

    std::map<int, juce::StringArray> byRank;

    // Families whose names start with '@' are the vertical forms of other families.
    for (const auto& family : juce::Font::findAllTypefaceNames())
        if (family.isNotEmpty() && family != except && ! family.startsWithChar ('@'))
            byRank[rank (family)].add (family);

    juce::StringArray families;
    for (const auto& [r, names] : byRank)
        families.addArray (names);
    return families;
}

/** The upright style of normal weight of a family, or the nearest the family has. */
juce::String plainStyleOf (const juce::String& family)
{
    const auto styles = juce::Font::findAllTypefaceStyles (family);

    for (const auto* plain : { "Regular", "Roman", "Book", "Normal", "Medium" })
        if (styles.contains (plain, true))
            return styles[styles.indexOf (plain, true)];

    for (const auto& style : styles)
        if (! style.containsIgnoreCase ("Italic") && ! style.containsIgnoreCase ("Oblique")
            && ! style.containsIgnoreCase ("Bold"))
            return style;

    return styles[0];
}

/** A face that draws each character with the first of its faces that has it: the default face,
    then the installed families in the order of `fallbackFamilies`, each loaded when a character
    first needs it. The face chosen for a character is kept, so each character is looked for
    once. Runs of characters from one face are measured by that face, so its kerning stays. */
class FallbackTypeface final : public juce::Typeface
{
public:
    explicit FallbackTypeface (juce::Typeface::Ptr primary) : juce::Typeface ("Vellumbra User Text", primary->getStyle())
    {
        faces.push_back (makeFace (std::move (primary)));
        primaryEm = emOf (0);
    }

    float getAscent() const override { return faces.front().typeface->getAscent(); }
    float getDescent() const override { return faces.front().typeface->getDescent(); }
    float getHeightToPointsFactor() const override { return faces.front().typeface->getHeightToPointsFactor(); }
    bool isHinted() const override { return faces.front().typeface->isHinted(); }

    float getStringWidth (const juce::String& text) override
    {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        getGlyphPositions (text, glyphs, offsets);
        return offsets.getLast();
    }

    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override
    {
        const juce::ScopedLock sl (lock);
        float x = 0.0f;
        xOffsets.add (x);

        for (auto t = text.getCharPointer(); ! t.isEmpty();)
        {
            const auto start = t;
            const auto face = faceFor (*t);

            while (! t.isEmpty() && faceFor (*t) == face)
                ++t;

            if (face < 0)
            {
                for (auto c = start; c != t; ++c)
                {
                    glyphs.add (emptyGlyph);
                    xOffsets.add (x);
                }
                continue;
            }

            juce::Array<int> runGlyphs;
            juce::Array<float> runOffsets;
            faces[(size_t) face].typeface->getGlyphPositions (juce::String (start, t), runGlyphs, runOffsets);

            const auto scale = faces[(size_t) face].scale;

            for (int i = 0; i < runGlyphs.size(); ++i)
            {
                glyphs.add ((face << faceShift) | runGlyphs[i]);
                xOffsets.add (x + scale * runOffsets[i + 1]);
            }

            x += scale * runOffsets.getLast();
        }
    }

    bool getOutlineForGlyph (int glyph, juce::Path& path) override
    {
        if (glyph == emptyGlyph)
        {
            path.clear();
            return true;
        }

        const auto face = faceOf (glyph);
        if (face.typeface == nullptr || ! face.typeface->getOutlineForGlyph (glyph & ((1 << faceShift) - 1), path))
            return false;

        path.applyTransform (juce::AffineTransform::scale (face.scale));
        return true;
    }

    juce::EdgeTable* getEdgeTableForGlyph (int glyph, const juce::AffineTransform& transform, float fontHeight) override
    {
        if (glyph == emptyGlyph)
            return nullptr;

        // Each face renders its own glyphs, hinted or not as it does on its own.
        const auto face = faceOf (glyph);
        return face.typeface != nullptr
                   ? face.typeface->getEdgeTableForGlyph (glyph & ((1 << faceShift) - 1),
                                                          juce::AffineTransform::scale (face.scale).followedBy (transform),
                                                          face.scale * fontHeight)
                   : nullptr;
    }

private:
    struct Face
    {
        juce::Typeface::Ptr typeface;
        /** What the face draws for a character it lacks. */
        Drawn missing;
        /** Brings the face's glyphs to the default face's em: JUCE measures a face by its ascent
            plus descent, which for CJK faces spans far more than the em, so their glyphs would
            come out a fifth smaller than the letters beside them. */
        float scale = 1.0f;
    };

    static Face makeFace (juce::Typeface::Ptr typeface)
    {
        Face face { std::move (typeface), {} };
        face.missing = drawnBy (*face.typeface, unmapped);
        return face;
    }

    /** Whether a face has a glyph of its own for `c`. A face answers a character it lacks as it
        answers a noncharacter: with its missing-glyph outline and advance. A face whose glyphs
        JUCE cannot draw as outlines (colour bitmaps) gives no outline, or no finite advance, for
        anything. A space counts by its advance where its face's missing glyph is blank too: the
        picture is the same either way. */
    bool covers (size_t face, juce::juce_wchar c)
    {
        const auto drawn = drawnBy (*faces[face].typeface, c);
        const auto& missing = faces[face].missing;

        if (! std::isfinite (drawn.advance))
            return false;

        if (isSpace (c))
            return drawn.outline != missing.outline || drawn.advance != missing.advance;

        return ! drawn.outline.isEmpty() && drawn.outline != missing.outline;
    }

    struct FaceRef
    {
        juce::Typeface::Ptr typeface;
        float scale = 1.0f;
    };

    FaceRef faceOf (int glyph)
    {
        const juce::ScopedLock sl (lock);
        const auto face = (size_t) (glyph >> faceShift);
        return face < faces.size() ? FaceRef { faces[face].typeface, faces[face].scale } : FaceRef {};
    }

    /** The em of a face in its own units (the advance of an em space, or of an ideographic space,
        which is one em wide), 0 when the face has neither. */
    float emOf (size_t face)
    {
        for (const juce::juce_wchar space : { 0x2003, 0x3000 })
            if (covers (face, space))
                return drawnBy (*faces[face].typeface, space).advance;
        return 0.0f;
    }

    /** The face that draws `c`: -1 for an invisible character; the default face when no face has
        it, or for ASCII, which the default face draws as it always did. */
    int faceFor (juce::juce_wchar c)
    {
        if (isInvisible (c))
            return -1;

        if (c < 0x80)
            return 0;

        if (const auto known = chosen.find (c); known != chosen.end())
            return known->second;

        int face = 0;

        if (! covers (0, c))
        {
            if (! familiesListed)
            {
                families = fallbackFamilies (faces.front().typeface->getName());
                loadedFamilies.assign ((size_t) families.size(), notLoaded);
                familiesListed = true;
            }

            for (int i = 0; i < families.size(); ++i)
                if (const auto loaded = faceOfFamily (i); loaded > 0 && covers ((size_t) loaded, c))
                {
                    face = loaded;
                    break;
                }
        }

        chosen[c] = face;
        return face;
    }

    /** The face of the `index`th fallback family, loaded the first time; -1 when it cannot be
        loaded or there is no room for another face. */
    int faceOfFamily (int index)
    {
        auto& face = loadedFamilies[(size_t) index];

        if (face == notLoaded)
        {
            face = -1;

            const auto& family = families[index];
            auto typeface = (int) faces.size() < maxFaces
                                ? juce::Typeface::createSystemTypefaceFor (juce::Font (family, plainStyleOf (family), 10.0f))
                                : nullptr;

            if (typeface != nullptr)
            {
                faces.push_back (makeFace (std::move (typeface)));
                face = (int) faces.size() - 1;

                if (const auto em = emOf ((size_t) face); em > 0.0f && primaryEm > 0.0f)
                    faces.back().scale = primaryEm / em;
            }
        }

        return face;
    }

    static constexpr int notLoaded = -2;

    juce::CriticalSection lock;
    std::vector<Face> faces;
    float primaryEm = 0.0f;
    std::map<juce::juce_wchar, int> chosen;
    bool familiesListed = false;
    juce::StringArray families;
    std::vector<int> loadedFamilies;
};

juce::Typeface::Ptr userTextTypeface()
{
    static const juce::Typeface::Ptr typeface = makeUserTextTypeface();
    return typeface;
}
} // namespace

juce::Typeface::Ptr makeUserTextTypeface()
{
    return new FallbackTypeface (juce::Font (14.0f).getTypefacePtr());
}

juce::Font userTextFont (float height)
{
    juce::Font font (userTextTypeface());
    font.setHeight (height);
    return font;
}
