#pragma once

#include "editor/PanelHolder.h"
#include "modulation/ModListeners.h"

#include <array>

class ModTargetControl;

/*  The column of the nine modulation slot rows. The rows never decide what they show: the
    updater hears every route the matrix makes or removes, whoever asked for it (a row, a cable,
    a knob's menu, a restored state), and shows each slot's pair in its row.
*/

namespace ModControlsPanel
{
/** Nine slot rows, 0.99 panel units apart, showing the routes the matrix already holds. */
void createControls (PanelHolder& holder, juce::String name, int number, ContextAdapter ctx, GridLayout grid, int,
                     int);
} // namespace ModControlsPanel

/** Keeps the slot rows in step with the matrix's route slots. Registered as a routing listener
    for its whole life; events arrive from both threads and are applied on the pass. */
class ModControlsUpdater : public UpdateAdapter, public RoutingListener
{
public:
    explicit ModControlsUpdater (ContextAdapter ctx);
    ~ModControlsUpdater() override;

    /** Applies the route events queued since the last pass, in arrival order. */
    void update() override;
    /** Empties every row: the matrix dropped all routes (a state is being restored). */
    void resetUI() override;

    void applyRouteConnected (int slot, juce::String source, juce::String target) override;
    void applyRouteDisconnected (int slot, juce::String source, juce::String target) override;

    std::array<ModTargetControl*, 9> slotRows {};
    ContextAdapter context;
    int routingListenerId = -1;

private:
    ModTargetControl* rowOf (int slot) const;
};
