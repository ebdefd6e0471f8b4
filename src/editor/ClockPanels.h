#pragma once

#include "editor/PanelHolder.h"

class QuilletViz;

/*  The panels of the clock and the Quillet sequencer, which share the second row of the grid.
    The clock's five knobs need no updater; the Quillet panel's register display is lit from the
    register word its source publishes in its display cell.
*/

namespace ClockPanel
{
/** Rate, swing, gate length, skip chance and pattern, side by side. `number` is the clock's
    instance number, which its parameter IDs end with. */
void createControls (PanelHolder& holder, juce::String name, int number, ContextAdapter ctx, GridLayout grid, int,
                     int);
} // namespace ClockPanel

namespace QuilletPanel
{
/** Change and length knobs, the flip switch (a cable may land on it) and the register display. */
void createControls (PanelHolder& holder, juce::String name, int number, ContextAdapter ctx, GridLayout grid, int,
                     int);
} // namespace QuilletPanel

/** Lights lamp i of the register display exactly when bit i of the published register is set.
    The lamps themselves are its memory: a lamp already in the asked state is left alone, so a
    steady register causes no repaint. Message thread only. */
class QuilletUpdater : public UpdateAdapter
{
public:
    QuilletUpdater (PanelHolder* holder, int partIndex, ContextAdapter ctx);

    void update() override;

    QuilletViz* display = nullptr;
    PanelHolder* holder = nullptr;
    int partIndex = -1;
    ContextAdapter ctx;
};
