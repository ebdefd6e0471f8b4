#pragma once

#include "controls/ModTarget.h"
#include "controls/PaintCache.h"
#include "controls/Theme.h"
#include "engine/ContextAdapter.h"
#include "modulation/InfoQueue.h"

#include <array>
#include <deque>
#include <vector>

/** The rounded dark frame the graph and the wave preview share, its outlines kept for its size. */
class DisplayFrame
{
public:
    void paint (juce::Graphics& g, const Theme& theme, float width, float height);

private:
    juce::Rectangle<float> size;
    juce::Path fill, outline;
    StrokeCache outlineStroke;
};

/** A scrolling graph of the last 400 values a modulation source published to its display queue.

    The graph is the queue's one reader: every tenth update pass it drains whatever waits and
    appends it to its history, so it never touches the source itself; it repaints when the history
    or the theme differs from what its last paint drew. Message thread only.
*/
class IndicatorGraphQueue : public juce::Component, public maybeUpdater
{
public:
    static constexpr int historyLength = 400;
    static constexpr int passesPerFeed = 10;

    IndicatorGraphQueue (ContextAdapter context, InfoQueue* queue);

    /** Feeds in the first pass and every tenth pass after it, and repaints when the feed changed
        the picture. */
    void maybeRepaint() override;
    /** Takes every value waiting in the queue into the history, oldest first. */
    void readFromQueue();

    void resized() override;
    void paint (juce::Graphics& g) override;

    ContextAdapter context;
    /** Always exactly historyLength values, oldest first. */
    std::deque<float> history;
    std::array<int, InfoQueue::size> scratch {};
    InfoQueue* queue = nullptr;
    int passCounter = 0;

private:
    bool historyDrawn() const;
    bool showsHistory() const;

    DisplayFrame frame;
    // The history of the last paint, and the line drawn through it.
    std::vector<float> drawnHistory;
    bool painted = false;
    juce::Path line;
    juce::Point<float> lineScale;
    StrokeCache lineStroke;
};
