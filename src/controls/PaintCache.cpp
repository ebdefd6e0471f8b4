#include "controls/PaintCache.h"

void StrokeCache::stroke (juce::Graphics& g, const juce::Path& path, const juce::PathStrokeType& strokeType,
                          const juce::AffineTransform& pathTransform)
{
    const auto contextScale = g.getInternalContext().getPhysicalPixelScaleFactor();

    if (! made || contextScale != scale || strokeType != type || pathTransform != transform || path != source)
    {
        source = path;
        type = strokeType;
        transform = pathTransform;
        scale = contextScale;
        outline.clear();
        type.createStrokedPath (outline, source, transform, scale);
        made = true;
    }

    g.fillPath (outline);
}

void StrokeCache::clear()
{
    made = false;
    source.clear();
    outline.clear();
}

//==============================================================================
bool TextCache::matches (Kind newKind, const juce::Font& newFont, const juce::String& newText,
                         juce::Rectangle<float> newArea, juce::Justification newJustification, int newExtra)
{
    if (kind == newKind && text == newText && area == newArea && justification == newJustification
        && extra == newExtra && font == newFont)
        return true;

    kind = newKind;
    font = newFont;
    text = newText;
    area = newArea;
    justification = newJustification;
    extra = newExtra;
    glyphs.clear();
    return false;
}

void TextCache::drawText (juce::Graphics& g, const juce::Font& textFont, const juce::String& newText,
                          juce::Rectangle<float> newArea, juce::Justification newJustification, bool ellipsis)
{
    if (newText.isEmpty() || ! g.clipRegionIntersects (newArea.getSmallestIntegerContainer()))
        return;

    if (! matches (Kind::boxed, textFont, newText, newArea, newJustification, ellipsis ? 1 : 0))
    {
        glyphs.addCurtailedLineOfText (textFont, newText, 0.0f, 0.0f, newArea.getWidth(), ellipsis);
        glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), newArea.getX(), newArea.getY(), newArea.getWidth(),
                              newArea.getHeight(), newJustification);
    }

    glyphs.draw (g);
}

void TextCache::drawFittedText (juce::Graphics& g, const juce::Font& textFont, const juce::String& newText,
                                juce::Rectangle<int> newArea, juce::Justification newJustification, int maximumLines)
{
    if (newText.isEmpty() || newArea.isEmpty() || ! g.clipRegionIntersects (newArea))
        return;

    const auto box = newArea.toFloat();

    if (! matches (Kind::fitted, textFont, newText, box, newJustification, maximumLines))
        glyphs.addFittedText (textFont, newText, box.getX(), box.getY(), box.getWidth(), box.getHeight(),
                              newJustification, maximumLines, 0.0f);

    glyphs.draw (g);
}

void TextCache::drawMultiLineText (juce::Graphics& g, const juce::Font& textFont, const juce::String& newText,
                                   int startX, int baselineY, int width, juce::Justification newJustification)
{
    if (newText.isEmpty() || startX >= g.getClipBounds().getRight())
        return;

    const juce::Rectangle<float> anchor ((float) startX, (float) baselineY, (float) width, 0.0f);

    if (! matches (Kind::multiLine, textFont, newText, anchor, newJustification, 0))
        glyphs.addJustifiedText (textFont, newText, (float) startX, (float) baselineY, (float) width,
                                 newJustification, 0.0f);

    glyphs.draw (g);
}

void TextCache::clear()
{
    kind = Kind::none;
    glyphs.clear();
}

//==============================================================================
KeptPicture::KeptPicture (juce::Component& ownerToPaint) : owner (ownerToPaint) {}

void KeptPicture::findBackdrop()
{
    backdrop = owner.findParentComponentOfClass<Backdrop>();
    made = false;
}

void KeptPicture::paint (juce::Graphics& g, bool same, const std::function<void (juce::Graphics&)>& draw)
{
    if (backdrop == nullptr)
    {
        draw (g);
        return;
    }

    if (g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f)
    {
        backdrop->paintBackdrop (g, owner);
        draw (g);
        return;
    }

    const auto w = juce::jmax (1, owner.getWidth());
    const auto h = juce::jmax (1, owner.getHeight());

    if (! made || ! same || generation != backdrop->backdropGeneration() || image.getWidth() != w
        || image.getHeight() != h)
    {
        // Opaque, so the copy is a plain copy whatever the window's pixels are.
        if (image.getWidth() != w || image.getHeight() != h)
            image = juce::Image (juce::Image::RGB, w, h, false);

        juce::Graphics drawing (image);
        backdrop->paintBackdrop (drawing, owner);
        draw (drawing);
        generation = backdrop->backdropGeneration();
        made = true;
    }

    g.drawImageAt (image, 0, 0);
}
