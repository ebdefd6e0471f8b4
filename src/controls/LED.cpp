/*
 * Runs a lamp as a small state machine that advances when it is painted. turnOn and turnOff only
 * change the state and ask for a repaint; nextStep works out the following state, level and colour
 * without changing anything, so maybeRepaint can look ahead and paint can commit the same step.
 * The level survives a reversal, so a fade turned round midway continues from where it was.
 */
#include "controls/LED.h"

LED::LED (juce::Colour colour) : onColour (colour) {}

void LED::turnOn()
{
    if (state == State::off || state == State::turningOff)
    {
        state = State::turningOn;
        needsRepaint = true;
    }
}

void LED::turnOff()
{
    if (state == State::on || state == State::turningOn)
    {
        state = State::turningOff;
        needsRepaint = true;
    }
}

void LED::maybeRepaint()
{
    // A step that would paint the colour already on screen is taken here, without a paint.
    while (needsRepaint && painted)
    {
        const auto next = nextStep();

        if (next.colour != shown)
            break;

        state = next.state;
        level = next.level;
        needsRepaint = ! next.settles;
    }

    if (needsRepaint)
        repaint();
}

void LED::resized()
{
    const auto area = lampArea (getLocalBounds().toFloat());
    lamp.clear();
    lamp.addEllipse (area.reduced (0.1f * area.getWidth()));

    // The rim as Graphics::drawEllipse draws it: a ring for a circle, a stroke otherwise.
    rim.clear();
    rimIsRing = area.getWidth() == area.getHeight();

    if (rimIsRing)
    {
        rim.addEllipse (area.expanded (rimThickness * 0.5f));
        rim.addEllipse (area.reduced (rimThickness * 0.5f));
        // Even-odd filling leaves the inner ellipse empty; with non-zero winding the two would
        // fill as one solid disc.
        rim.setUsingNonZeroWinding (false);
    }
    else
    {
        rim.addEllipse (area);
    }
}

juce::Rectangle<float> LED::lampArea (juce::Rectangle<float> bounds)
{
    const auto inset = 0.05f * bounds.getWidth();
    const auto area = juce::Rectangle<float> (bounds.getX() + inset, bounds.getY() + inset,
                                              juce::jmax (0.0f, bounds.getWidth() - 2.0f * inset),
                                              juce::jmax (0.0f, bounds.getHeight() - 2.0f * inset));

    // Bounds of 20 by 30 give an inset of 1 and an area of 18 by 28; trimming 10 off the top
    // leaves an 18 by 18 square at y = 11.
    if (area.getHeight() > area.getWidth())
        return area.withTrimmedTop (area.getHeight() - area.getWidth());

    return area;
}

namespace
{
juce::Colour dividedBy (juce::Colour c, float divisor)
{
    return juce::Colour ((juce::uint8) (c.getRed() / divisor), (juce::uint8) (c.getGreen() / divisor),
                         (juce::uint8) (c.getBlue() / divisor), c.getAlpha());
}
} // namespace

LED::Step LED::nextStep() const
{
    Step next { state, level, {}, false };

    switch (state)
    {
        case State::on:
            next.colour = onColour;
            next.settles = true;
            break;
        case State::off:
            next.colour = offColour;
            next.settles = true;
            break;
        case State::turningOn:
            next.level += step;
            if (next.level >= 1.0f)
            {
                next.level = 1.0f;
                next.state = State::on;
            }
            // From level 0 the divisor goes 1.5, then 1, so a red of 144 shows as 96, then 144.
            // Reaching the end does not settle the lamp; the steady state's own step does.
            next.colour = dividedBy (onColour, 2.0f - next.level);
            break;
        case State::turningOff:
            next.level -= step;
            if (next.level <= 0.0f)
            {
                next.level = 0.0f;
                // The last fade colour is onColour halved; offColour comes with the step after it.
                next.state = State::off;
            }
            // Mirrors the fade on, so the lamp only ever dims on its way out.
            next.colour = dividedBy (onColour, 2.0f - next.level);
            break;
    }

    return next;
}

void LED::paint (juce::Graphics& g)
{
    const auto next = nextStep();
    state = next.state;
    level = next.level;

    if (next.settles)
        needsRepaint = false;

    g.setColour (next.colour);
    g.fillPath (lamp);
    g.setColour (juce::Colour (0xff808080));

    if (rimIsRing)
        g.fillPath (rim);
    else
        rimStroke.stroke (g, rim, juce::PathStrokeType (rimThickness));

    shown = next.colour;
    painted = true;
}
