#include "controls/IndicatorGraphQueue.h"

#include "controls/Theme.h"

IndicatorGraphQueue::IndicatorGraphQueue (ContextAdapter contextToUse, InfoQueue* queueToRead)
    : context (std::move (contextToUse)), history ((size_t) historyLength, 0.0f), queue (queueToRead)
{
}

void IndicatorGraphQueue::maybeRepaint()
{
    if (passCounter == 0)
    {
        readFromQueue();
        repaint();
    }

    passCounter = (passCounter + 1) % passesPerFeed;
}

void IndicatorGraphQueue::readFromQueue()
{
    scratch.fill (0);

    if (queue == nullptr)
        return;

    const auto taken = queue->read (scratch.data(), (int) scratch.size());

    for (int i = 0; i < taken; ++i)
    {
        history.push_back ((float) scratch[(size_t) i] / 10000.0f);

        if (history.size() > (size_t) historyLength)
            history.pop_front();
    }
}

void IndicatorGraphQueue::resized() {}

void paintDisplayFrame (juce::Graphics& g, const Theme& theme, float width, float height)
{
    g.setColour (theme.background());
    g.fillRoundedRectangle (0.0f, 0.0f, width, height, 15.0f);
    g.setColour (theme.shapeColour());
    g.drawRoundedRectangle (1.0f, 1.0f, juce::jmax (0.0f, width - 2.0f), juce::jmax (0.0f, height - 2.0f), 15.0f, 1.0f);
}

void IndicatorGraphQueue::paint (juce::Graphics& g)
{
    const auto& theme = currentTheme (context);
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    paintDisplayFrame (g, theme, w, h);

    const auto ys = juce::jmax (0.0f, h - 20.0f);
    const auto xs = w > 20.0f ? (w - 20.0f) / (float) historyLength : 0.0f;
    const auto base = 10.0f + ys;

    juce::Path line;
    int i = 0;
    for (const auto v : history)
    {
        const juce::Point<float> p { 10.0f + (float) i * xs, base - v * ys };
        if (i++ == 0)
            line.startNewSubPath (p);
        else
            line.lineTo (p);
    }

    g.setColour (theme.waveColour());
    g.strokePath (line, juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
