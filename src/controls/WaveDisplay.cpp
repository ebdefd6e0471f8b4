#include "controls/WaveDisplay.h"

#include "controls/IndicatorGraphQueue.h"
#include "controls/Theme.h"

WaveDisplay::WaveDisplay (ContextAdapter contextToUse, std::function<float (float)> shapeToDraw)
    : context (std::move (contextToUse)), shape (std::move (shapeToDraw))
{
}

void WaveDisplay::maybeRepaint() { repaint(); }

void WaveDisplay::resized() {}

void WaveDisplay::paint (juce::Graphics& g)
{
    const auto& theme = currentTheme (context);
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    paintDisplayFrame (g, theme, w, h);

    if (! shape)
        return;

    const auto xs = w > 20.0f ? w - 20.0f : 0.0f;
    const auto t = juce::jmax (0.0f, h - 20.0f) + 10.0f;

    juce::Path line;
    for (int i = 0; i < numPoints; ++i)
    {
        const auto p = (float) i / (float) (numPoints - 1);
        const juce::Point<float> point { 10.0f + p * xs, t - shape (p) * (t - 10.0f) };
        if (i == 0)
            line.startNewSubPath (point);
        else
            line.lineTo (point);
    }

    g.setColour (theme.waveColour());
    g.strokePath (line, juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
