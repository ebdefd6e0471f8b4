#pragma once

#include "controls/IndicatorGraphQueue.h"
#include "controls/ModTarget.h"
#include "controls/PaintCache.h"
#include "engine/ContextAdapter.h"

#include <array>
#include <functional>

/** A static preview of a shape function over one period, drawn from 500 points.

    The shape is a pure function of the phase (the LFO panels pass one built on the same function
    the LFO source runs), so the preview never reads the audio thread's objects. It repaints only
    when the shape differs from the one its last paint drew: when the owner names the few values
    the shape depends on (`inputs`), a pass compares those; otherwise it samples the shape again.
    Message thread only.
*/
class WaveDisplay : public juce::Component, public maybeUpdater
{
public:
    static constexpr int numPoints = 500;

    /** The values a shape depends on, as many as it has (unused entries stay 0). */
    using Inputs = std::array<float, 4>;

    WaveDisplay (ContextAdapter context, std::function<float (float)> shape);

    /** Repaints when the shape's inputs (or, without them, its points) or the theme changed. */
    void maybeRepaint() override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    ContextAdapter context;
    /** Phase 0..1 to value 0..1; without it only the frame is drawn. */
    std::function<float (float)> shape;
    /** The values `shape` reads; optional. */
    std::function<Inputs()> inputs;

private:
    /** The shape's values at the 500 points, into `values`. */
    void sample (std::array<float, numPoints>& values) const;
    bool showsShape();

    DisplayFrame frame;
    bool painted = false;
    Inputs drawnInputs {};
    std::array<float, numPoints> drawnValues {};
    std::array<float, numPoints> scratch {};
    juce::Path line;
    juce::Rectangle<float> lineSize;
    StrokeCache lineStroke;
};
