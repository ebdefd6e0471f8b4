/*
 * Fills a panel with nine slot rows and keeps them matched to the matrix's routes. Routes reach a
 * row by two ways that meet in applyRouteConnected: createControls replays the active ones once,
 * and later changes come through drainEvents in update(). The holder takes ownership of the rows
 * while the updater keeps plain pointers to them, so those pointers are good only as long as the
 * holder keeps the rows.
 */
#include "editor/ModControlsPanel.h"

#include "controls/ModTargetControl.h"
#include "modulation/ModMatrix.h"

void ModControlsPanel::createControls (PanelHolder& holder, juce::String name, int, ContextAdapter ctx, GridLayout,
                                       int, int)
{
    // Listening before the rows exist: a route made between reading the matrix and registering
    // would otherwise never reach its row.
    auto updater = std::make_unique<ModControlsUpdater> (ctx);

    float y = -0.1f;

    for (int slot = 1; slot <= 9; ++slot)
    {
        auto row = std::make_unique<ModTargetControl> (ctx, slot);
        // Slots count from 1 and the array from 0, so slot 9 lands in index 8. The pointer has to
        // be taken before the move below empties row.
        updater->slotRows[(size_t) slot - 1] = row.get();
        holder.addControl (name, std::move (row), { 0.1f, y }, 3.0f, 1.2f);
        y += 0.99f;
    }

    // Runs after slotRows is filled, since rowOf would return null for an unfilled slot and the
    // route would be dropped silently.
    if (ctx.matrix != nullptr)
        for (const auto& [slot, active, source, target] : ctx.matrix->getRoutings())
            if (active)
                updater->applyRouteConnected (slot, source, target);

    holder.updaters.push_back (std::move (updater));
}

ModControlsUpdater::ModControlsUpdater (ContextAdapter ctx) : context (std::move (ctx))
{
    // Without a matrix the id stays -1, and the destructor makes the same null test, so nothing is
    // removed that was never added.
    if (context.matrix != nullptr)
        routingListenerId = context.matrix->getListeners().addRoutingListener (this);
}

ModControlsUpdater::~ModControlsUpdater()
{
    // Once the removal returns the matrix never calls this listener again.
    if (context.matrix != nullptr)
        context.matrix->getListeners().removeRoutingListener (routingListenerId);
}

void ModControlsUpdater::update()
{
    drainEvents();
}

void ModControlsUpdater::resetUI()
{
    for (auto* row : slotRows)
        if (row != nullptr)
            row->reset();
}

ModTargetControl* ModControlsUpdater::rowOf (int slot) const
{
    // Back routes (slot -1) have no row.
    return slot >= 1 && slot <= (int) slotRows.size() ? slotRows[(size_t) slot - 1] : nullptr;
}

void ModControlsUpdater::applyRouteConnected (int slot, juce::String source, juce::String target)
{
    if (auto* row = rowOf (slot))
        row->connectToSourceAndTarget (source, target);
}

// The slot alone identifies the row, so the names of the removed pair are not needed.
void ModControlsUpdater::applyRouteDisconnected (int slot, juce::String, juce::String)
{
    if (auto* row = rowOf (slot))
        row->reset();
}
