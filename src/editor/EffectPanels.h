#pragma once

#include "engine/ContextAdapter.h"
#include "engine/GridLayout.h"

#include <juce_core/juce_core.h>

class PanelHolder;

/*  The panels of the effects chain: one row of controls each, no updater and no state. Like the
    voice panels they place their controls at fixed positions and ignore the grid and the two
    trailing ints.
*/

/** "Distortion": the wavefolder's shape. */
void createDistortionControls (PanelHolder& holder, juce::String name, ContextAdapter ctx, GridLayout grid, int, int);
/** "Phaser": centre, rate amount, feedback, mix. */
void createPhaserControls (PanelHolder& holder, juce::String name, ContextAdapter ctx, GridLayout grid, int, int);
/** "Delay": time with its sync switch, feedback, type switch, filter morph and cutoff, mix. */
void createDelayControls (PanelHolder& holder, juce::String name, ContextAdapter ctx, GridLayout grid, int, int);
/** "Reverb": space and mix. */
void createVerbControls (PanelHolder& holder, juce::String name, ContextAdapter ctx, GridLayout grid, int, int);
