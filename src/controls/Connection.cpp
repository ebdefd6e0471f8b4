/*
 * Shows one name in a bevelled box and opens a menu of choices on a press. resized() lays out the
 * font, box and bevel strips; paint() compares the name, highlight and theme with those of the
 * last paint and passes the result, with drawBox(), to the kept picture. Picking an item runs the
 * owner's action; the shown name changes once setSourceID() is called.
 */
#include "controls/Connection.h"

#include "controls/Theme.h"

Connection::Connection (ContextAdapter contextToUse, juce::String shownText, ButtonLocation where)
    : ModDragTarget (this), context (std::move (contextToUse)), text (std::move (shownText)), location (where)
{
    // Called on the base directly: `text` already holds this name, so the class's own
    // setSourceID() would return early.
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
        // makeAction runs here, once per option; the function it returns runs only if the item is
        // picked, after mouseDown() has returned, so whatever it captures must still exist then.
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
    // With h = 40 and b = 30 the gap is 10: the box is 30 high and starts at 0, 5 or 10 for Top,
    // Middle or Bottom.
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

    // Top, left, bottom, right: drawBox() matches its colours to the strips by this order.
    const juce::Rectangle<float> stripAreas[] = {
        { box.getX() + 0.5f, box.getY() + 0.5f, box.getWidth() - 1.0f, 1.5f },
        { box.getX() + 0.5f, box.getY() + 0.5f, 1.5f, box.getHeight() - 1.0f },
        { box.getX() + 0.5f, box.getBottom() - 2.0f, box.getWidth() - 1.0f, 1.5f },
        { box.getRight() - 2.0f, box.getY() + 0.5f, 1.5f, box.getHeight() - 1.0f }
    };

    for (size_t i = 0; i < strips.size(); ++i)
    {
        strips[i].clear();
        strips[i].addRoundedRectangle (stripAreas[i], 5.5f);
    }

    // paint() does not compare sizes, so a new layout must drop the picture here.
    picture.forget();
}

void Connection::parentHierarchyChanged() { picture.findBackdrop(); }

void Connection::paint (juce::Graphics& g)
{
    const auto name = getSourceID();
    const bool highlighted = shouldDragPaint();
    const void* theme = &currentTheme (context);
    // Themes are compared by address; pictureTheme starts null, so the first paint is never
    // `same`.
    const bool same = name == pictureName && highlighted == pictureHighlight && theme == pictureTheme;
    pictureName = name;
    pictureHighlight = highlighted;
    pictureTheme = theme;

    picture.paint (g, same, [this, &name, highlighted] (juce::Graphics& target) { drawBox (target, name, highlighted); });
}

void Connection::drawBox (juce::Graphics& g, const juce::String& name, bool highlighted)
{
    g.setColour (juce::Colours::black);
    g.fillPath (boxPath);

    // A faint bevel: shadow along the top and left, light along the bottom and right.
    const juce::Colour shade (0x993c3c3c);
    const juce::Colour light (0x26ffffff);
    const juce::Colour stripColours[] = { shade, shade, light, light };

    for (size_t i = 0; i < strips.size(); ++i)
    {
        g.setColour (stripColours[i]);
        g.fillPath (strips[i]);
    }

    g.setFont (font);
    g.setColour (juce::Colours::white);
    label.drawText (g, font, name, box, juce::Justification::centred, true);

    g.setColour (juce::Colour (0xff696969));
    outline.stroke (g, boxPath, outlineStroke);

    // Drawn last, because it follows the outline's path and the outline would otherwise cover its
    // middle.
    if (highlighted)
    {
        g.setColour (currentTheme (context).highlight());
        highlight.stroke (g, boxPath, highlightStroke);
    }
}
