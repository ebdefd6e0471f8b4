#include "controls/SequenceSlider.h"

#include "controls/Theme.h"

SequenceSlider::SequenceSlider (ContextAdapter contextToUse, const juce::String& id)
    : context (std::move (contextToUse)), paramId (id), target (context.matrix, paramId)
{
    slider.setSliderStyle (juce::Slider::LinearVertical);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setRange (0.0, 1.0, 0.0);
    slider.setValue (0.5, juce::dontSendNotification);
    slider.setColour (juce::Slider::thumbColourId, currentTheme (context).textColour());
    slider.setValue (target.parameterValue(), juce::dontSendNotification);

    // A value change arrives only from the user (the parameter is shown without notification),
    // and JUCE brackets every mouse edit of the slider with drag start and end.
    slider.onDragStart = [this] {
        userDragging = true;
        target.beginGesture();
    };
    slider.onValueChange = [this] { target.setValue ((float) slider.getValue()); };
    slider.onDragEnd = [this] {
        target.endGesture();
        userDragging = false;
    };

    addAndMakeVisible (slider);
    addAndMakeVisible (led);
}

SequenceSlider::~SequenceSlider()
{
    if (userDragging)
        target.endGesture();
}

void SequenceSlider::maybeRepaint()
{
    if (! userDragging)
        slider.setValue (target.parameterValue(), juce::dontSendNotification);

    led.maybeRepaint();
}

void SequenceSlider::resized()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto d = 0.6f * w;
    const auto m = juce::jmin (h, d);

    led.setBounds (juce::roundToInt ((w - d) / 2.0f), juce::roundToInt (h - m + (m - d) / 2.0f), juce::roundToInt (d),
                   juce::roundToInt (d));
    slider.setBounds (0, 0, getWidth(), juce::roundToInt (h - m));
}

void SequenceSlider::paint (juce::Graphics& g)
{
    const auto& theme = currentTheme (context);
    // All three from the theme in use: a thumb coloured once at construction kept the old theme's
    // colour after a theme change.
    slider.setColour (juce::Slider::thumbColourId, theme.textColour());
    slider.setColour (juce::Slider::backgroundColourId, theme.knobValueEmpty());
    slider.setColour (juce::Slider::trackColourId, theme.value().darker (0.08f));

    g.setColour (theme.textColour().brighter (0.3f));
    for (const auto v : { 0.25, 0.5, 0.75 })
    {
        const auto y = (float) slider.getY() + slider.getPositionOfValue (v);
        g.drawLine (0.0f, y, (float) slider.getWidth(), y, 1.0f);
    }
}
