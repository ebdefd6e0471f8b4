#include "editor/ModuleControls.h"

#include "editor/ControlPanel.h"

#include <algorithm>

const std::vector<std::pair<juce::String, CreateControls>>& moduleControlMakers()
{
    // One entry per module whose panel exists, in the order configureParts registers them.
    static const std::vector<std::pair<juce::String, CreateControls>> table {
        { "Control", createControlPanel },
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
