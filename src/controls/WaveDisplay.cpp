#include "controls/WaveDisplay.h"

#include "controls/Theme.h"

WaveDisplay::WaveDisplay (ContextAdapter contextToUse, std::function<float (float)> shapeToDraw)
    : context (std::move (contextToUse)), shape (std::move (shapeToDraw))
{
}

void WaveDisplay::sample (std::array<float, numPoints>& values) const
{
    for (int i = 0; i < numPoints; ++i)
        values[(size_t) i] = shape ((float) i / (float) (numPoints - 1));
}

bool WaveDisplay::showsShape()
{
    // A new theme repaints the whole editor.
    if (! painted)
        return false;

    if (! shape)
        return true;

    if (inputs)
        return inputs() == drawnInputs;

    sample (scratch);
    return scratch == drawnValues;
}

void WaveDisplay::maybeRepaint()
{
    if (! showsShape())
        repaint();
}

void WaveDisplay::resized() {}

void WaveDisplay::paint (juce::Graphics& g)
{
    const auto& theme = currentTheme (context);
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    frame.paint (g, theme, w, h);

    if (! shape)
    {
        painted = true;
        return;
    }

    const auto xs = w > 20.0f ? w - 20.0f : 0.0f;
    const auto t = juce::jmax (0.0f, h - 20.0f) + 10.0f;
    const juce::Rectangle<float> size (w, h);

    // With named inputs an unchanged set of them means an unchanged shape: the line drawn last
    // time is drawn again without sampling.
    const auto now = inputs ? inputs() : Inputs {};
    const bool sameShape = painted && inputs && now == drawnInputs;
    painted = true;

    if (! sameShape)
    {
        drawnInputs = now;
        sample (scratch);
    }

    // The line is laid again only when the shape or the size moved since the last paint.
    if (line.isEmpty() || size != lineSize || (! sameShape && scratch != drawnValues))
    {
        if (sameShape)
            scratch = drawnValues;

        line.clear();
        for (int i = 0; i < numPoints; ++i)
        {
            const auto p = (float) i / (float) (numPoints - 1);
            const juce::Point<float> point { 10.0f + p * xs, t - scratch[(size_t) i] * (t - 10.0f) };
            if (i == 0)
                line.startNewSubPath (point);
            else
                line.lineTo (point);
        }

        lineSize = size;
        drawnValues = scratch;
    }

    g.setColour (theme.waveColour());
    lineStroke.stroke (g, line, juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
