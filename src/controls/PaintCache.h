#pragma once

#include "controls/ModTarget.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>

/*  Pieces of a paint kept from one paint to the next.

    The editor repaints a few controls many times a second, and most of what a control draws
    changes only with its size or the theme: the outline of a stroke, the layout of a text. Each
    cache here holds one such piece together with everything it was made from, and makes it again
    only when one of those differs, so a paint draws exactly what the plain Graphics call would
    have drawn (the same glyph positions, the same stroke outline) without working it out again.
*/

/** A stroke's outline: what Graphics::strokePath fills. The outline depends on the context's pixel
    scale (curves are flattened more finely on a denser screen), so it is made again for another
    scale. */
class StrokeCache
{
public:
    /** Strokes `path` with the current colour or fill, as g.strokePath (path, type, transform). */
    void stroke (juce::Graphics& g, const juce::Path& path, const juce::PathStrokeType& type,
                 const juce::AffineTransform& transform = {});

    /** Drops the outline (and the path it was made from). */
    void clear();

private:
    juce::Path source;
    juce::PathStrokeType type { 1.0f };
    juce::AffineTransform transform;
    float scale = 0.0f;
    bool made = false;
    juce::Path outline;
};

/** One text's glyphs, laid out as the Graphics call named after each operation lays them out
    (JUCE keeps a shared cache of 128 layouts, far fewer than the editor shows, so its own cache
    misses on every full repaint). Each operation draws with `font`, the font the call would have
    found set in the context, and skips what the call skips. */
class TextCache
{
public:
    /** As g.drawText (text, area, justification, ellipsis) with `font` set. */
    void drawText (juce::Graphics& g, const juce::Font& font, const juce::String& text, juce::Rectangle<float> area,
                   juce::Justification justification, bool ellipsis);

    /** As g.drawFittedText (text, area, justification, maximumLines) with `font` set. */
    void drawFittedText (juce::Graphics& g, const juce::Font& font, const juce::String& text, juce::Rectangle<int> area,
                         juce::Justification justification, int maximumLines);

    /** As g.drawMultiLineText (text, startX, baselineY, width, justification) with `font` set. */
    void drawMultiLineText (juce::Graphics& g, const juce::Font& font, const juce::String& text, int startX,
                            int baselineY, int width, juce::Justification justification);

    /** Drops the layout. */
    void clear();

private:
    enum class Kind
    {
        none,
        boxed,
        fitted,
        multiLine
    };

    /** True when the layout was made by `kind` from exactly these arguments; otherwise records them. */
    bool matches (Kind kind, const juce::Font& font, const juce::String& text, juce::Rectangle<float> area,
                  juce::Justification justification, int extra);

    Kind kind = Kind::none;
    juce::Font font;
    juce::String text;
    juce::Rectangle<float> area;
    juce::Justification justification { juce::Justification::centred };
    int extra = 0;
    juce::GlyphArrangement glyphs;
};

/** A control's whole picture over the surface it sits on, kept until the control shows something
    else: a paint that finds nothing changed copies the picture instead of drawing the control.

    The picture starts with a copy of what the surface (the control's Backdrop) shows under the
    control, so it is opaque, and copying it reproduces exactly what drawing the control over the
    surface gives. That holds pixel for pixel only: a scaled context (a dense screen, a host's
    zoom) draws the backdrop and the control afresh. A control with no backdrop (one painted on
    its own) always draws itself, over whatever is under it.
*/
class KeptPicture
{
public:
    explicit KeptPicture (juce::Component& owner);

    /** Looks for the backdrop among the owner's parents; call from parentHierarchyChanged. */
    void findBackdrop();
    /** The picture no longer shows the owner (a new size, a new layout). */
    void forget() noexcept { made = false; }

    /** Paints the owner: `draw` draws it over what lies under it. `same` tells that the owner
        would draw exactly what it drew into the kept picture. */
    void paint (juce::Graphics& g, bool same, const std::function<void (juce::Graphics&)>& draw);

private:
    juce::Component& owner;
    Backdrop* backdrop = nullptr;
    juce::Image image;
    int generation = 0;
    bool made = false;
};
