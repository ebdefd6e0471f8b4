/*
 * Two clickable controls that both register as a ModDragTarget: a text button that occupies one
 * third of its component's height, and a button that draws a single glyph. For the text button,
 * resized() builds boxPath, and hit testing, hover, clicks and painting all read that one shape,
 * so nothing responds until a size has been set. paint() keeps what it drew in `drawn`, and
 * maybeRepaint() compares the current state with it to avoid needless repaints.
 */
#include "controls/Buttons.h"

#include "controls/IconFont.h"
#include "controls/Theme.h"

TxtButton::TxtButton (ContextAdapter contextToUse, juce::String text, ButtonLocation where)
    : ModDragTarget (this), onText (text), offText (text), location (where), context (std::move (contextToUse))
{
}

void TxtButton::mouseMove (const juce::MouseEvent& e)
{
    hover = boxPath.contains (e.position);
    repaint();
}

void TxtButton::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

bool TxtButton::hitTest (int x, int y)
{
    // Points outside the box fall through to whatever lies behind, so the two empty thirds don't
    // block other controls.
    return boxPath.contains ((float) x, (float) y);
}

void TxtButton::mouseDown (const juce::MouseEvent& e)
{
    if (! boxPath.contains (e.position))
        return;

    // Flipped before the callback, so onClick already sees the new state.
    if (toggleable)
        isOn = ! isOn;

    if (onClick)
        onClick();

    repaint();
}

void TxtButton::maybeRepaint()
{
    if (! refresh)
        return;

    // May change isOn or the text, so it has to run before the comparison. Until the first paint
    // `drawn` describes nothing on screen, hence the `painted` test.
    refresh();

    // The pointer's hover, a cable's highlight and a new theme repaint where they are set.
    if (! painted || isOn != drawn.on || shownText() != drawn.text)
        repaint();
}

juce::String TxtButton::shownText() const
{
    if (toggleable)
        return isOn ? onText : offText;

    const auto* shown = getProperties().getVarPointer (srcIdProperty);
    return shown != nullptr ? shown->toString() : onText;
}

bool TxtButton::Look::operator!= (const Look& other) const
{
    // Themes are compared by address, so a theme edited in place doesn't count as a change.
    return on != other.on || hover != other.hover || highlight != other.highlight || theme != other.theme
           || text != other.text;
}

TxtButton::Look TxtButton::nextLook()
{
    Look look;
    look.on = isOn;
    look.hover = hover;
    look.highlight = shouldDragPaint();
    look.theme = &currentTheme (context);
    look.text = shownText();
    return look;
}

void TxtButton::setSourceID (juce::String sourceId)
{
    onText = sourceId;
    ModDragTarget::setSourceID (sourceId);
}

void TxtButton::resized()
{
    const auto w = (float) getWidth();
    const auto third = (float) getHeight() / 3.0f;
    // With a height of 90, Middle starts at 30; the inset gives a box from 30.4, 29.2 high, with a
    // font height of about 15.
    const auto bandY = location == ButtonLocation::Top ? 0.0f : location == ButtonLocation::Middle ? third
                                                                                                   : 2.0f * third;

    box = { 0.4f, bandY + 0.4f, juce::jmax (0.0f, w - 0.8f), juce::jmax (0.0f, third - 0.8f) };
    font.setHeight (box.getHeight() / 1.95f);
    // addRoundedRectangle appends, so without this the old box would stay visible and clickable
    // after a resize.
    boxPath.clear();
    boxPath.addRoundedRectangle (box, 5.5f);
}

void TxtButton::paint (juce::Graphics& g)
{
    const auto& theme = currentTheme (context);
    drawn = nextLook();
    painted = true;

    g.setColour (hover ? theme.lightBackground() : theme.background());
    g.fillPath (boxPath);

    if (toggleable)
        g.setColour (isOn ? theme.textColour() : theme.disabledTextColour());
    else
        g.setColour (theme.textColour());

    g.setFont (font);
    label.drawText (g, font, drawn.text, box, juce::Justification::centred, true);

    g.setColour (theme.shapeColour());
    outline.stroke (g, boxPath, outlineStroke);

    dragPaint (g);
}

//==============================================================================
SymbolButton::SymbolButton (juce::String glyphToDraw)
    : juce::Button (glyphToDraw), ModDragTarget (this), font (fontawesome()), glyph (glyphToDraw)
{
    font.setHeight (12.0f);
}

void SymbolButton::setSourceID (juce::String sourceId)
{
    glyph = sourceId;
    ModDragTarget::setSourceID (sourceId);
}

void SymbolButton::resized()
{
    // Replaces the constructor's 12 with the full height of the component.
    font.setHeight ((float) getHeight());
    area = getLocalBounds().toFloat();
}

void SymbolButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool)
{
    g.setFont (font);
    g.setColour (shouldDrawButtonAsHighlighted ? juce::Colours::white : juce::Colour (0xff808080));
    glyphLayout.drawText (g, font, glyph, area, juce::Justification::centred, true);
    dragPaint (g);
}
