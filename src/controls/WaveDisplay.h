#pragma once

#include "controls/ModTarget.h"
#include "engine/PartManager.h"

#include <functional>

/** A static preview of a shape function over one period, drawn from 500 points.

    The shape is a pure function of the phase (the LFO panels pass one built on the same function
    the LFO source runs), so the preview never reads the audio thread's objects. Message thread only.
*/
class WaveDisplay : public juce::Component, public maybeUpdater
{
public:
    static constexpr int numPoints = 500;

    WaveDisplay (ContextAdapter context, std::function<float (float)> shape);

    /** Repaints in every pass: the shape's parameters may have moved. */
    void maybeRepaint() override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    ContextAdapter context;
    /** Phase 0..1 to value 0..1; without it only the frame is drawn. */
    std::function<float (float)> shape;
};
