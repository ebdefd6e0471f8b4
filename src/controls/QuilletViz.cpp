/*
 * Lays out a grid of lamps and gives each its chance to repaint; the component draws nothing of
 * its own.
 */
#include "controls/QuilletViz.h"

QuilletViz::QuilletViz (ContextAdapter contextToUse) : context (std::move (contextToUse))
{
    for (auto& led : leds)
    {
        led = std::make_unique<LED> (juce::Colour (0xffff0000));
        addAndMakeVisible (*led);
    }
}

void QuilletViz::maybeRepaint()
{
    for (auto& led : leds)
        led->maybeRepaint();
}

void QuilletViz::resized()
{
    const auto cw = (float) getWidth() / 4.0f;
    const auto ch = (float) getHeight() / 4.0f;
    const auto lampWidth = (int) (0.6f * 0.9f * cw);
    const auto lampHeight = (int) (0.9f * 0.9f * ch);

    // Lamps fill the grid row by row: k = 6 goes to column 2, row 1. At width 400 its x is 205 and
    // its width 54.
    for (int k = 0; k < 16; ++k)
        leds[(size_t) k]->setBounds ((int) ((float) (k % 4) * cw + 0.05f * cw), (int) ((float) (k / 4) * ch + 0.05f * ch),
                                     lampWidth, lampHeight);
}

void QuilletViz::paint (juce::Graphics&) {}
