#pragma once

#include "engine/ContextAdapter.h"
#include "engine/GridLayout.h"

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

class PanelHolder;

/*  The interface half of the module makers: what places a module's controls on its panel.

    The audio half (baseMaker, Maker, configureParts in engine/ModuleMakers.h) creates each
    module's source; the controls of a module are built here, looked up by the module's name.
    The table lists the modules in registration order; a module without an entry gets no
    controls, and createControls says so.
*/

/** Builds the controls of one module into the holder, on the module's grid block at (column, row). */
using CreateControls = void (*) (PanelHolder& holder, juce::String name, ContextAdapter context, GridLayout grid,
                                 int column, int row);

/** A builder of a module that exists twice (or carries an instance number for its identifiers). */
using NumberedControls = void (*) (PanelHolder& holder, juce::String name, int number, ContextAdapter context,
                                   GridLayout grid, int column, int row);

/** The table's entry for a numbered builder, bound to its instance number. */
template <NumberedControls build, int number>
void withNumber (PanelHolder& holder, juce::String name, ContextAdapter context, GridLayout grid, int column, int row)
{
    build (holder, std::move (name), number, std::move (context), std::move (grid), column, row);
}

/** (module name, builder) in registration order. Read-only. */
const std::vector<std::pair<juce::String, CreateControls>>& moduleControlMakers();

/** Builds the controls of the module `name`; false when the table has no builder for it. */
bool createControls (PanelHolder& holder, juce::String name, ContextAdapter context, GridLayout grid, int column,
                     int row);
