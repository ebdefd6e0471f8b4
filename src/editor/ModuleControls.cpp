#include "editor/ModuleControls.h"

#include "editor/ModulationPanels.h"
#include "editor/SequencerPanels.h"

#include <algorithm>

const std::vector<std::pair<juce::String, CreateControls>>& moduleControlMakers()
{
    // One entry per module whose panel exists, in the order configureParts registers them.
    static const std::vector<std::pair<juce::String, CreateControls>> table {
        { "Random 1", &numberedModulationPanel<createRandomControls, 1> },
        { "Random 2", &numberedModulationPanel<createRandomControls, 2> },
        { "LFO 1", &numberedModulationPanel<createLfoControls, 1> },
        { "LFO 2", &numberedModulationPanel<createLfoControls, 2> },
        { "Accent", &numberedModulationPanel<createAccentControls, 1> },
        { "Sequencer", &numberedModulationPanel<createSequencerControls, 1> },
        { "Envelope 1", &numberedModulationPanel<createEnvelopeControls, 1> },
        { "Envelope 2", &numberedModulationPanel<createEnvelopeControls, 2> },
    };
    return table;
}

bool createControls (PanelHolder& holder, juce::String name, ContextAdapter context, GridLayout grid, int column,
                     int row)
{
    const auto& table = moduleControlMakers();
    const auto found = std::find_if (table.begin(), table.end(), [&name] (const auto& entry) { return entry.first == name; });

    if (found == table.end() || found->second == nullptr)
        return false;

    found->second (holder, std::move (name), std::move (context), std::move (grid), column, row);
    return true;
}
