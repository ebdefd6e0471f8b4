#pragma once

#include "editor/PanelHolder.h"

#include <array>

class LED;

/*  The panels of the step sequencer and the accent source.

    The sequencer's panel has rate, sync, steps and chance, and one vertical slider per step,
    each with a lamp that the SequenceUpdater lights while its step plays. The accent panel is
    four knobs and needs no updater.
*/

void createSequencerControls (PanelHolder& holder, juce::String name, int number, ContextAdapter ctx, GridLayout grid,
                              int column, int row);
void createAccentControls (PanelHolder& holder, juce::String name, int number, ContextAdapter ctx, GridLayout grid,
                           int column, int row);

/** Lights the lamp of the step the sequencer last published, dimming the one lit before.

    The sequencer writes its step (0 to 4, times 10000) into its second display cell once per
    block; the updater reads that cell on every pass. A value outside the five steps, which the
    sequencer never writes, leaves the lamps as they are rather than lighting a lamp that does not
    exist. Message thread only.
*/
class SequenceUpdater : public UpdateAdapter
{
public:
    static constexpr unsigned numSteps = 5;

    SequenceUpdater (PanelHolder& holder, int partIndex, ContextAdapter ctx);

    void update() override;

    std::array<LED*, numSteps> lamps {};
    unsigned currentStep = 0;
    PanelHolder* holder = nullptr;
    int partIndex = -1;
    ContextAdapter ctx;
};
