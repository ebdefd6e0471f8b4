#include "editor/ModuleControls.h"

#include "editor/ClockPanels.h"
#include "editor/ModControlsPanel.h"
#include "editor/QuantPanel.h"

#include <algorithm>

namespace
{
/** The table's entry for a panel whose builder also takes the module's instance number. */
template <void (*build) (PanelHolder&, juce::String, int, ContextAdapter, GridLayout, int, int), int number>
void withNumber (PanelHolder& holder, juce::String name, ContextAdapter context, GridLayout grid, int column, int row)
{
    build (holder, std::move (name), number, std::move (context), std::move (grid), column, row);
}
} // namespace

const std::vector<std::pair<juce::String, CreateControls>>& moduleControlMakers()
{
    // One entry per module whose panel exists, in the order configureParts registers them.
    static const std::vector<std::pair<juce::String, CreateControls>> table {
        { "Clock", withNumber<ClockPanel::createControls, 1> },
        { "Quillet", withNumber<QuilletPanel::createControls, 1> },
        { "Quant", withNumber<QuantPanel::createControls, 1> },
        { "ModControls", withNumber<ModControlsPanel::createControls, 0> },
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
