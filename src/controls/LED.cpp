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
    if (needsRepaint)
        repaint();
}

void LED::resized() {}

juce::Rectangle<float> LED::lampArea (juce::Rectangle<float> bounds)
{
    const auto inset = 0.05f * bounds.getWidth();
    const auto area = juce::Rectangle<float> (bounds.getX() + inset, bounds.getY() + inset,
                                              juce::jmax (0.0f, bounds.getWidth() - 2.0f * inset),
                                              juce::jmax (0.0f, bounds.getHeight() - 2.0f * inset));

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

void LED::paint (juce::Graphics& g)
{
    const auto lamp = lampArea (getLocalBounds().toFloat());

    juce::Colour colour;
    switch (state)
    {
        case State::on:
            colour = onColour;
            needsRepaint = false;
            break;
        case State::off:
            colour = offColour;
            needsRepaint = false;
            break;
        case State::turningOn:
            level += step;
            if (level >= 1.0f)
            {
                level = 1.0f;
                state = State::on;
            }
            colour = dividedBy (onColour, 2.0f - level);
            break;
        case State::turningOff:
            level -= step;
            if (level <= 0.0f)
            {
                level = 0.0f;
                state = State::off;
            }
            // Mirrors the fade on, so the lamp only ever dims on its way out.
            colour = dividedBy (onColour, 2.0f - level);
            break;
    }

    g.setColour (colour);
    g.fillEllipse (lamp.reduced (0.1f * lamp.getWidth()));
    g.setColour (juce::Colour (0xff808080));
    g.drawEllipse (lamp, 0.5f);
}
