#include "editor/PanelRow.h"

#include "controls/ControlKnob.h"
#include "controls/Switches.h"

namespace
{
// Every control of a row panel has the same size and hugs the top of the module's row, so that its
// caption ends above the title plate on the row's bottom edge.
constexpr float row_top = -0.15f;
constexpr float control_width = 1.1f;
constexpr float control_height = 1.2f;
} // namespace

void addPanelRowEntries (PanelHolder& holder, const juce::String& name, const ContextAdapter& ctx,
                         const PanelRowEntry* entries, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        const auto& entry = entries[i];
        const auto id = entry.parameter->getParamID();
        std::unique_ptr<juce::Component> control;

        if (entry.kind == PanelRowEntry::Kind::knob)
        {
            std::function<juce::String (float)> text;

            if (entry.valueToText != nullptr)
                text = entry.valueToText;

            control = std::make_unique<ControlKnob> (ctx, id, entry.caption, entry.twoLines, std::move (text),
                                                     entry.linkedSwitch);
        }
        else
        {
            control = std::make_unique<Switch> (ctx, id, entry.caption);
        }

        holder.addControl (name, std::move (control), GridPoint { entry.x, row_top }, control_width, control_height);
    }
}
