/*
 * Draws and handles two kinds of vertical two-position switch, which share SwitchSlot for the slot
 * and thumb. Switch is tied to a target: a click writes the opposite value and flips state, and
 * maybeRepaint() later brings state in line with steady readings of the target. OptionSwitch has
 * no target and passes the click to onClick. Both record what paint() drew, and maybeRepaint()
 * asks for a new paint when state differs from that.
 */
#include "controls/Switches.h"

#include "controls/Theme.h"

// top and bottom are the thumb's centres for off and on; the rounded ends reach one radius beyond
// them.
void SwitchSlot::layOut (float width, float widthFactor, float top, float bottom)
{
    slotRadius = widthFactor * width / 2.0f;
    centreX = width / 2.0f;
    topY = top;
    bottomY = bottom;

    const auto r = slotRadius;
    const auto pi = juce::MathConstants<float>::pi;
    slotPath.clear();
    slotPath.startNewSubPath (centreX - r, topY);
    slotPath.lineTo (centreX - r, bottomY);
    // JUCE measures arc angles clockwise from the top, so pi / 2 to 3 pi / 2 is the lower half,
    // drawn right to left. The arc at topY turns the same angles by pi and becomes the upper half.
    slotPath.addCentredArc (centreX, bottomY, r, r, 0.0f, pi / 2.0f, 3.0f * pi / 2.0f, true);
    slotPath.startNewSubPath (centreX + r, bottomY);
    slotPath.lineTo (centreX + r, topY);
    slotPath.addCentredArc (centreX, topY, r, r, pi, pi / 2.0f, 3.0f * pi / 2.0f, true);

    thumbOff.clear();
    thumbOff.addEllipse (juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre ({ centreX, topY }));
    thumbOn.clear();
    thumbOn.addEllipse (juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre ({ centreX, bottomY }));
}

void SwitchSlot::paint (juce::Graphics& g, const Theme& theme, bool on, const juce::PathStrokeType& outline)
{
    const auto r = slotRadius;
    g.setColour (on ? theme.corner() : theme.background());
    // slotPath consists of separate sides and arcs, so filling it colours only the rounded ends;
    // the rectangle fills the body between them.
    g.fillPath (slotPath);
    // The body reaches one pixel into the end where the thumb is not, so no seam shows there.
    g.fillRect (juce::Rectangle<float> (centreX - r, on ? topY - 1.0f : topY + 1.0f, 2.0f * r, bottomY - topY));

    g.setColour (theme.textColour());
    outlineStroke.stroke (g, slotPath, outline);
    g.fillPath (on ? thumbOn : thumbOff);
}

//==============================================================================
Switch::Switch (ContextAdapter contextToUse, juce::String id, juce::String caption)
    : ModDragTarget (this),
      paramId (std::move (id)),
      label (std::move (caption)),
      context (std::move (contextToUse)),
      target (context.matrix, paramId)
{
    // Flips state without waiting for the target to be read back. It requests no repaint: the next
    // maybeRepaint() finds that state differs from drawn.on.
    onClick = [this] {
        target.writeEdit (state ? 0.0f : 1.0f);
        state = ! state;
    };
}

void Switch::mouseDown (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}

void Switch::maybeRepaint()
{
    const auto v = (int) target.valueInUnits();

    // equalReads counts the repeats of a reading: above 2 before this pass means this is the
    // fifth pass in a row that reads v.
    if (v == lastRead)
    {
        if (equalReads > 2)
        {
            // Readings other than 0 and 1 leave state alone. If the readings go from 0 to a steady
            // 1, the first four 1s change nothing and the fifth switches state on.
            if (v == 0)
                state = false;
            else if (v == 1)
                state = true;
        }

        equalReads = juce::jmin (equalReads + 1, 4);
    }
    else
    {
        equalReads = 0;
    }

    lastRead = v;

    // A cable's highlight and a new theme repaint where they are set.
    if (! painted || state != drawn.on)
        repaint();
}

SwitchLook Switch::nextLook() const
{
    return { state, shouldDragPaint(), &currentTheme (context) };
}

void Switch::resized()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    slot.layOut (w, widthFactor, h / 4.0f, h / 2.0f);

    // At height 100, t is 1.1 * (10 + 52.5) = 68.75, which leaves 31.25 for the text and a font
    // height of about 16.
    const auto t = 1.1f * (0.1f * h + juce::jmax (0.0f, 0.725f * h - 0.2f * h));
    textArea = { 0.0f, t, w, juce::jmax (0.0f, h - t) };
    labelFont.setHeight (textArea.getHeight() / 1.95f);
    // nextLook() puts no size into the look, so the comparison in paint() cannot notice a resize.
    picture.forget();
}

void Switch::parentHierarchyChanged() { picture.findBackdrop(); }

void Switch::paint (juce::Graphics& g)
{
    const auto& theme = currentTheme (context);
    const auto look = nextLook();
    // Compared before drawn is overwritten. drawn must then be set before the drawing starts,
    // because drawSwitch() reads drawn.highlight.
    const bool same = painted && ! (look != drawn);
    drawn = look;
    painted = true;

    picture.paint (g, same, [this, &theme] (juce::Graphics& canvas) { drawSwitch (canvas, theme); });
}

void Switch::drawSwitch (juce::Graphics& g, const Theme& theme)
{
    slot.paint (g, theme, state, outlineStroke);

    g.setColour (theme.textColour());
    g.setFont (labelFont);
    const auto x = juce::roundToInt (textArea.getX());
    const auto top = juce::roundToInt (textArea.getY());
    const auto width = juce::roundToInt (textArea.getWidth());
    const auto fontHeight = labelFont.getHeight();
    const auto lastSpace = label.lastIndexOfChar (' ');

    if (lastSpace >= 0)
    {
        // The break falls at the last space: "Low Pass Filter" becomes "Low Pass" above "Filter".
        const auto twoLines = label.substring (0, lastSpace).trim() + "\n" + label.substring (lastSpace + 1).trim();
        labelText.drawMultiLineText (g, labelFont, twoLines, x, top + (int) (0.7f * fontHeight), width,
                                     juce::Justification::centred);
    }
    else
    {
        labelText.drawMultiLineText (g, labelFont, label, x, top + (int) (0.9f * fontHeight), width,
                                     juce::Justification::centred);
    }

    if (drawn.highlight)
    {
        g.setColour (theme.highlight());
        // Scaling about the slot's middle keeps the larger outline centred on the slot; scaling
        // about the origin would also shift it.
        const auto about = juce::Point<float> (slot.centreX, (slot.topY + slot.bottomY) / 2.0f);
        highlightOutline.stroke (g, slot.slotPath, highlightStroke,
                                 juce::AffineTransform::scale (1.1f, 1.1f, about.x, about.y));
    }
}

//==============================================================================
OptionSwitch::OptionSwitch (ContextAdapter contextToUse, juce::String upper, juce::String lower)
    : upperText (std::move (upper)), lowerText (std::move (lower)), context (std::move (contextToUse))
{
}

// state is not touched here, so the switch looks the same until state is set elsewhere and a
// repaint follows.
void OptionSwitch::mouseDown (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}

void OptionSwitch::maybeRepaint()
{
    if (! painted || state != drawn.on)
        repaint();
}

void OptionSwitch::resized()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    slot.layOut (w, widthFactor, 0.35f * h, 0.65f * h);

    // At height 100 the thumb centres are 35 and 65, the captions get 0 to 20 and 80 to 100, and
    // the font is requested at height 15.
    upperArea = { 0.0f, 0.0f, w, juce::jmax (0.0f, slot.topY - 0.15f * h) };
    lowerArea = { 0.0f, slot.bottomY + 0.15f * h, w, juce::jmax (0.0f, h - slot.bottomY - 0.15f * h) };
    labelFont = currentTheme (context).getFont (0.75f * upperArea.getHeight());
}

void OptionSwitch::paint (juce::Graphics& g)
{
    const auto& theme = currentTheme (context);
    drawn = { state, false, &theme };
    painted = true;
    slot.paint (g, theme, state, outlineStroke);

    g.setColour (theme.textColour());
    g.setFont (labelFont);
    upperLabel.drawText (g, labelFont, upperText, upperArea, juce::Justification::centredTop, true);
    lowerLabel.drawText (g, labelFont, lowerText, lowerArea, juce::Justification::centredBottom, true);
}
