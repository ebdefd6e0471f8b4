#pragma once

#include "engine/ContextAdapter.h"
#include "engine/GridLayout.h"

#include <juce_core/juce_core.h>

class PanelHolder;

/*  The panels of the voice: one row of knobs each, no updater and no state. The grid and the two
    trailing ints are those of every module's builder; these panels place their controls at fixed
    positions and do not use them.
*/

/** "Oscillators": both waves, both detunes, the second oscillator's transpose and gain. */
void createOscControls (PanelHolder& holder, juce::String name, ContextAdapter ctx, GridLayout grid, int, int);
/** "Amp Envelope": attack, decay, sustain, curve. */
void createAmpEnvControls (PanelHolder& holder, juce::String name, ContextAdapter ctx, GridLayout grid, int, int);
/** "Filter": drive, cutoff, resonance, and the voice's output gain. */
void createFilterControls (PanelHolder& holder, juce::String name, ContextAdapter ctx, GridLayout grid, int, int);
