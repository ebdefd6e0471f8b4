#include "controls/UserTextFont.h"

#include <fontconfig/fontconfig.h>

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
// How many of the fonts the configuration offers for one character are tried before giving up.
constexpr int candidatesPerCharacter = 4;

/** Joiners and selectors that only steer the characters around them: no face draws them. */
bool isInvisible (juce::juce_wchar c) noexcept
{
    return c == 0x200b || c == 0x200c || c == 0x200d || c == 0x2060 || c == 0xfeff || (c >= 0xfe00 && c <= 0xfe0f)
        || (c >= 0xe0100 && c <= 0xe01ef);
}

/** The files of the outline fonts that the desktop's font configuration offers for `c`, best
    first. */
std::vector<juce::String> configuredFontsFor (juce::juce_wchar c)
{
    std::vector<juce::String> files;

    if (FcInit() == FcFalse)
        return files;

    auto* pattern = FcPatternCreate();
    auto* wanted = FcCharSetCreate();
    FcCharSetAddChar (wanted, (FcChar32) c);
    FcPatternAddCharSet (pattern, FC_CHARSET, wanted);
    FcPatternAddString (pattern, FC_FAMILY, reinterpret_cast<const FcChar8*> ("sans-serif"));
    FcPatternAddBool (pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute (nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute (pattern);

    auto result = FcResultNoMatch;

    if (auto* sorted = FcFontSort (nullptr, pattern, FcTrue, nullptr, &result))
    {
        for (int i = 0; i < sorted->nfont && (int) files.size() < candidatesPerCharacter; ++i)
        {
            auto* font = sorted->fonts[i];
            FcCharSet* covered = nullptr;
            FcChar8* file = nullptr;
            FcBool outline = FcTrue, colour = FcFalse;

            // The configuration ranks by family first: its best match need not have the character.
            if (FcPatternGetCharSet (font, FC_CHARSET, 0, &covered) != FcResultMatch
                || ! FcCharSetHasChar (covered, (FcChar32) c) || FcPatternGetString (font, FC_FILE, 0, &file) != FcResultMatch)
                continue;

            FcPatternGetBool (font, FC_OUTLINE, 0, &outline);
            FcPatternGetBool (font, FC_COLOR, 0, &colour);

            // JUCE draws outlines only: a face of colour bitmaps would draw nothing.
            if (outline == FcTrue && colour == FcFalse)
                files.push_back (juce::String::fromUTF8 (reinterpret_cast<const char*> (file)));
        }

        FcFontSetDestroy (sorted);
    }

    FcCharSetDestroy (wanted);
    FcPatternDestroy (pattern);
    return files;
}

/** A face that draws each character with the first of its faces that has it: the default face,
    then the installed fonts the configuration finds, loaded when a character first needs them.
    Runs of characters from one face are measured by that face, so its kerning stays. */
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
        juce::Path missing;
        /** Brings the face's glyphs to the default face's em: JUCE measures a face by its ascent
            plus descent, which for CJK faces spans far more than the em, so their glyphs would
            come out a fifth smaller than the letters beside them. */
        float scale = 1.0f;
    };

    static Face makeFace (juce::Typeface::Ptr typeface)
    {
        Face face { std::move (typeface), {} };
        // No font maps this noncharacter: its outline is the face's missing-glyph box.
        outlineOf (*face.typeface, 0x10ffff, face.missing);
        return face;
    }

    static bool outlineOf (juce::Typeface& typeface, juce::juce_wchar c, juce::Path& path)
    {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        typeface.getGlyphPositions (juce::String::charToString (c), glyphs, offsets);
        return glyphs.size() == 1 && typeface.getOutlineForGlyph (glyphs[0], path);
    }

    bool covers (size_t face, juce::juce_wchar c)
    {
        juce::Path outline;
        return outlineOf (*faces[face].typeface, c, outline) && outline != faces[face].missing;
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
                return faces[face].typeface->getStringWidth (juce::String::charToString (space));
        return 0.0f;
    }

    /** The face that draws `c`: -1 for an invisible character; the default face when no face has
        it, or when the character is one the default face surely has. */
    int faceFor (juce::juce_wchar c)
    {
        if (isInvisible (c))
            return -1;

        if (c < 0x80 || juce::CharacterFunctions::isWhitespace (c))
            return 0;

        if (const auto known = chosen.find (c); known != chosen.end())
            return known->second;

        int face = 0;

        if (! covers (0, c))
            for (const auto& file : configuredFontsFor (c))
                if (const auto loaded = faceFrom (file); loaded > 0 && covers ((size_t) loaded, c))
                {
                    face = loaded;
                    break;
                }

        chosen[c] = face;
        return face;
    }

    /** The face of a font file, loaded once; -1 when it cannot be loaded. JUCE loads a file's
        first face only, which for the collections of CJK fonts covers what the others do. */
    int faceFrom (const juce::String& file)
    {
        if (const auto known = loadedFiles.find (file); known != loadedFiles.end())
            return known->second;

        int face = -1;
        juce::MemoryBlock data;

        if ((int) faces.size() < maxFaces && juce::File (file).loadFileAsData (data) && data.getSize() > 0)
            if (auto typeface = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize()))
            {
                faces.push_back (makeFace (std::move (typeface)));
                face = (int) faces.size() - 1;

                if (const auto em = emOf ((size_t) face); em > 0.0f && primaryEm > 0.0f)
                    faces.back().scale = primaryEm / em;
            }

        loadedFiles[file] = face;
        return face;
    }

    juce::CriticalSection lock;
    std::vector<Face> faces;
    float primaryEm = 0.0f;
    std::map<juce::juce_wchar, int> chosen;
    std::map<juce::String, int> loadedFiles;
};

juce::Typeface::Ptr userTextTypeface()
{
    static const juce::Typeface::Ptr typeface = new FallbackTypeface (juce::Font (14.0f).getTypefacePtr());
    return typeface;
}
} // namespace

juce::Font userTextFont (float height)
{
    juce::Font font (userTextTypeface());
    font.setHeight (height);
    return font;
}
