#pragma once

#include "editor/PanelHolder.h"

#include <array>
#include <functional>

/*  The panels of the numbered modulation modules: "Random 1/2", "LFO 1/2" and "Envelope 1/2".

    One builder serves both instances of a family; the instance number picks the parameters and
    the display queue, so the two panels are the same layout bound to different sources. None of
    these panels has an updater: the knobs and switches poll their own parameters, the graphs
    drain their queues and the wave preview compares its shape's four parameters on every pass.
*/

void createRandomControls (PanelHolder& holder, juce::String name, int number, ContextAdapter ctx, GridLayout grid,
                           int column, int row);
void createLfoControls (PanelHolder& holder, juce::String name, int number, ContextAdapter ctx, GridLayout grid,
                        int column, int row);
void createEnvelopeControls (PanelHolder& holder, juce::String name, int number, ContextAdapter ctx, GridLayout grid,
                             int column, int row);

/** One cycle of an LFO as its source plays it, for the wave preview.

    It reads the four shape parameters through the matrix's getters on every call, so the
    preview follows both the knobs and whatever routes modulate them, and computes the wave with
    the same pure function the source runs; it never touches the source itself.
*/
struct LfoPreview
{
    LfoPreview (ModMatrix& matrix, int number);

    /** The wave at phase x in 0..1, a value in 0..1. */
    float operator() (float x) const;

    /** The four values the wave depends on, read now: shape, duty, slope and phase. */
    std::array<float, 4> inputs() const;

    std::function<float()> shape, duty, slope, phase;
};
