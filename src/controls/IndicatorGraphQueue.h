#pragma once

#include "controls/ModTarget.h"
#include "controls/Theme.h"
#include "engine/PartManager.h"
#include "modulation/InfoQueue.h"

#include <array>
#include <deque>

/** A scrolling graph of the last 400 values a modulation source published to its display queue.

    The graph is the queue's one reader: every tenth update pass it drains whatever waits, appends
    it to its history and repaints, so it never touches the source itself. Message thread only.
*/
class IndicatorGraphQueue : public juce::Component, public maybeUpdater
{
public:
    static constexpr int historyLength = 400;
    static constexpr int passesPerFeed = 10;

    IndicatorGraphQueue (ContextAdapter context, InfoQueue* queue);

    /** Feeds and repaints in the first pass and every tenth pass after it. */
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
};

/** The rounded dark frame the graph and the wave preview share. */
void paintDisplayFrame (juce::Graphics& g, const Theme& theme, float width, float height);
