#include "controls/Connection.h"

#include "controls/Theme.h"

Connection::Connection (ContextAdapter contextToUse, juce::String shownText, ButtonLocation where)
    : ModDragTarget (this), context (std::move (contextToUse)), text (std::move (shownText)), location (where)
{
    ModDragTarget::setSourceID (text);
}

void Connection::setSourceID (juce::String sourceId)
{
    if (sourceId == text)
        return;

    text = sourceId;
    ModDragTarget::setSourceID (sourceId);
    repaint();
}

juce::PopupMenu Connection::buildMenu()
{
    juce::PopupMenu menu;

    if (! getOptions || ! makeAction)
        return menu;

    const auto current = getSourceID();

    for (const auto& name : getOptions())
    {
        juce::PopupMenu::Item item (name);
        item.setTicked (name == current);
        item.setAction (makeAction (name));
        menu.addItem (std::move (item));
    }

    return menu;
}

void Connection::mouseDown (const juce::MouseEvent&)
{
    if (! getOptions || ! makeAction)
        return;

    buildMenu().showMenuAsync (juce::PopupMenu::Options());
}

void Connection::resized()
{
    const auto h = (float) getHeight();
    const auto w = (float) getWidth();
    font = currentTheme (context).getBoldFont (textScale * h * fontScale);

    const auto b = font.getHeight() * boxScale;
    const auto gap = h - b;

    switch (location)
    {
        case ButtonLocation::Top:
            box = { 0.0f, 0.0f, w, juce::jmax (0.0f, b) };
            break;
        case ButtonLocation::Middle:
            box = { 0.0f, gap / 2.0f, w, juce::jmax (0.0f, h - gap) };
            break;
        case ButtonLocation::Bottom:
            box = { 0.0f, gap, w, juce::jmax (0.0f, h - gap) };
            break;
    }

    boxPath.clear();
    boxPath.addRoundedRectangle (box, 5.5f);
}

void Connection::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::black);
    g.fillPath (boxPath);

    const auto strip = [&g] (float x, float y, float w, float h, juce::Colour c) {
        g.setColour (c);
        g.fillRoundedRectangle (x, y, w, h, 5.5f);
    };
    // A faint bevel: shadow along the top and left, light along the bottom and right.
    const juce::Colour shade (0x993c3c3c);
    const juce::Colour light (0x26ffffff);
    strip (box.getX() + 0.5f, box.getY() + 0.5f, box.getWidth() - 1.0f, 1.5f, shade);
    strip (box.getX() + 0.5f, box.getY() + 0.5f, 1.5f, box.getHeight() - 1.0f, shade);
    strip (box.getX() + 0.5f, box.getBottom() - 2.0f, box.getWidth() - 1.0f, 1.5f, light);
    strip (box.getRight() - 2.0f, box.getY() + 0.5f, 1.5f, box.getHeight() - 1.0f, light);

    g.setFont (font);
    g.setColour (juce::Colours::white);
    g.drawText (getSourceID(), box, juce::Justification::centred, true);

    g.setColour (juce::Colour (0xff696969));
    g.strokePath (boxPath, outlineStroke);

    if (shouldDragPaint())
    {
        g.setColour (currentTheme (context).highlight());
        g.strokePath (boxPath, highlightStroke);
    }
}
