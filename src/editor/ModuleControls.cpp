/*
 * Finds the function that builds a module's panel by the module's name and runs it. The table
 * holds plain function pointers, which cannot carry an instance number, so builders that need one
 * are wrapped by withNumber, which fixes the number at compile time; the others match
 * CreateControls as they are. createControls looks a name up, forwards its arguments and reports
 * whether a builder was found.
 */
#include "editor/ModuleControls.h"

#include "editor/ClockPanels.h"
#include "editor/ControlPanel.h"
#include "editor/EffectPanels.h"
#include "editor/ModControlsPanel.h"
#include "editor/ModulationPanels.h"
#include "editor/QuantPanel.h"
#include "editor/SequencerPanels.h"
#include "editor/VoicePanels.h"
#include "parameters/ModuleNames.h"

#include <algorithm>

// Built on the first call and kept until the program ends, so the returned reference stays valid.
// One builder can serve two entries: "withNumber<createLfoControls, 2>" is a separate function
// from the one with 1, and passes number = 2.
const std::vector<std::pair<juce::String, CreateControls>>& moduleControlMakers()
{
    // One entry per module whose panel exists, in the order configureParts registers them.
    static const std::vector<std::pair<juce::String, CreateControls>> table {
        { MODULE_OSCILLATORS, createOscControls },
        { MODULE_AMP_ENVELOPE, createAmpEnvControls },
        { MODULE_FILTER, createFilterControls },
        { MODULE_CLOCK, withNumber<ClockPanel::createControls, 1> },
        { MODULE_QUILLET, withNumber<QuilletPanel::createControls, 1> },
        { MODULE_QUANT, withNumber<QuantPanel::createControls, 1> },
        { MODULE_RANDOM_1, withNumber<createRandomControls, 1> },
        { MODULE_RANDOM_2, withNumber<createRandomControls, 2> },
        { MODULE_LFO_1, withNumber<createLfoControls, 1> },
        { MODULE_LFO_2, withNumber<createLfoControls, 2> },
        { MODULE_ACCENT, withNumber<createAccentControls, 1> },
        { MODULE_SEQUENCER, withNumber<createSequencerControls, 1> },
        { MODULE_ENVELOPE_1, withNumber<createEnvelopeControls, 1> },
        { MODULE_ENVELOPE_2, withNumber<createEnvelopeControls, 2> },
        { MODULE_MOD_CONTROLS, withNumber<ModControlsPanel::createControls, 0> },
        { MODULE_DISTORTION, createDistortionControls },
        { MODULE_PHASER, createPhaserControls },
        { MODULE_DELAY, createDelayControls },
        { MODULE_REVERB, createVerbControls },
        { MODULE_CONTROL, createControlPanel }
    };
    return table;
}

bool createControls (PanelHolder& holder, juce::String name, ContextAdapter context, GridLayout grid, int column,
                     int row)
{
    const auto& table = moduleControlMakers();
    // Compares whole names and stops at the first match, so a second entry under the same name
    // would never be reached.
    const auto found = std::find_if (table.begin(), table.end(), [&name] (const auto& entry) { return entry.first == name; });

    // The end test comes first, since found may be dereferenced only when it points at an entry. A
    // null builder counts as no entry.
    if (found == table.end() || found->second == nullptr)
        return false;

    // Moving name is fine only now that the search, whose lambda refers to it, has finished.
    found->second (holder, std::move (name), std::move (context), std::move (grid), column, row);
    return true;
}
