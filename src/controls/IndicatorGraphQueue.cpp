/*
 * Drains a queue of integers into a fixed-length history and draws that history as a line inside a
 * cached frame. The update pass feeds and decides whether to repaint; paint rebuilds the line and
 * records what it drew, and the next decision compares against that record. A null queue leaves
 * the history at its initial zeros, a flat line.
 */
#include "controls/IndicatorGraphQueue.h"

#include "controls/Theme.h"

#include <algorithm>

IndicatorGraphQueue::IndicatorGraphQueue (ContextAdapter contextToUse, InfoQueue* queueToRead)
    : context (std::move (contextToUse)), history ((size_t) historyLength, 0.0f), queue (queueToRead)
{
}

void IndicatorGraphQueue::maybeRepaint()
{
    if (passCounter == 0)
    {
        readFromQueue();

        if (! showsHistory())
            repaint();
    }

    passCounter = (passCounter + 1) % passesPerFeed;
}

bool IndicatorGraphQueue::historyDrawn() const
{
    // The drawn copy is empty until the first paint, so the size test also keeps std::equal from
    // reading past its end.
    return drawnHistory.size() == history.size() && std::equal (history.begin(), history.end(), drawnHistory.begin());
}

bool IndicatorGraphQueue::showsHistory() const
{
    // A new theme repaints the whole editor.
    return painted && historyDrawn();
}

void IndicatorGraphQueue::readFromQueue()
{
    scratch.fill (0);

    if (queue == nullptr)
        return;

    const auto taken = queue->read (scratch.data(), (int) scratch.size());

    for (int i = 0; i < taken; ++i)
    {
        // A queued 5000 becomes 0.5. Each push past the limit drops one value from the front, so
        // the length holds at historyLength.
        history.push_back ((float) scratch[(size_t) i] / 10000.0f);

        if (history.size() > (size_t) historyLength)
            history.pop_front();
    }
}

void IndicatorGraphQueue::resized() {}

void DisplayFrame::paint (juce::Graphics& g, const Theme& theme, float width, float height)
{
    const juce::Rectangle<float> bounds (width, height);

    if (bounds != size)
    {
        size = bounds;
        fill.clear();
        fill.addRoundedRectangle (0.0f, 0.0f, width, height, 15.0f);
        outline.clear();
        // Inset by one pixel, so the stroke, half of which falls outside the path, is not clipped
        // by the component's edge.
        outline.addRoundedRectangle (1.0f, 1.0f, juce::jmax (0.0f, width - 2.0f), juce::jmax (0.0f, height - 2.0f), 15.0f);
    }

    g.setColour (theme.background());
    g.fillPath (fill);
    g.setColour (theme.shapeColour());
    outlineStroke.stroke (g, outline, juce::PathStrokeType (1.0f));
}

void IndicatorGraphQueue::paint (juce::Graphics& g)
{
    const auto& theme = currentTheme (context);
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    frame.paint (g, theme, w, h);

    // Ten pixels stay free on each side: at height 120, ys is 100 and base 110, so value 0 lands
    // at y = 110 and value 1 at y = 10.
    const auto ys = juce::jmax (0.0f, h - 20.0f);
    const auto xs = w > 20.0f ? (w - 20.0f) / (float) historyLength : 0.0f;
    const auto base = 10.0f + ys;

    // The line is laid again only when the history or the size moved since the last paint.
    if (! painted || lineScale != juce::Point<float> (xs, ys) || ! historyDrawn())
    {
        line.clear();
        int i = 0;
        for (const auto v : history)
        {
            const juce::Point<float> p { 10.0f + (float) i * xs, base - v * ys };
            if (i++ == 0)
                line.startNewSubPath (p);
            else
                line.lineTo (p);
        }

        lineScale = { xs, ys };
        // Must be copied together with the line, since historyDrawn takes this copy as proof of
        // what the line shows.
        drawnHistory.assign (history.begin(), history.end());
    }

    g.setColour (theme.waveColour());
    lineStroke.stroke (g, line, juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    painted = true;
}
