#include "editor/ModuleControls.h"

#include "editor/ClockPanels.h"
#include "editor/ControlPanel.h"
#include "editor/EffectPanels.h"
#include "editor/ModControlsPanel.h"
#include "editor/ModulationPanels.h"
#include "editor/QuantPanel.h"
#include "editor/SequencerPanels.h"
#include "editor/VoicePanels.h"

#include <algorithm>

const std::vector<std::pair<juce::String, CreateControls>>& moduleControlMakers()
{
    // One entry per module whose panel exists, in the order configureParts registers them.
    static const std::vector<std::pair<juce::String, CreateControls>> table {
        { "Oscillators", createOscControls },
        { "Amp Envelope", createAmpEnvControls },
        { "Filter", createFilterControls },
        { "Clock", withNumber<ClockPanel::createControls, 1> },
        { "Quillet", withNumber<QuilletPanel::createControls, 1> },
        { "Quant", withNumber<QuantPanel::createControls, 1> },
        { "Random 1", withNumber<createRandomControls, 1> },
        { "Random 2", withNumber<createRandomControls, 2> },
        { "LFO 1", withNumber<createLfoControls, 1> },
        { "LFO 2", withNumber<createLfoControls, 2> },
        { "Accent", withNumber<createAccentControls, 1> },
        { "Sequencer", withNumber<createSequencerControls, 1> },
        { "Envelope 1", withNumber<createEnvelopeControls, 1> },
        { "Envelope 2", withNumber<createEnvelopeControls, 2> },
        { "ModControls", withNumber<ModControlsPanel::createControls, 0> },
        { "Distortion", createDistortionControls },
        { "Phaser", createPhaserControls },
        { "Delay", createDelayControls },
        { "Reverb", createVerbControls },
        { "Control", createControlPanel }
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
