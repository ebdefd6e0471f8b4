/*
 * Drives a panel of nine modulation rows and checks that they show the matrix's routes, slot by
 * slot. A change made in the matrix, by a dropped cable or through a row's own menus reaches the
 * rows as an event, so a test has to run a pass before it looks; changes that wait for the audio
 * thread need blockAndPass() instead of pass(). Routes that existed before the panel was built are
 * visible without a pass. The comparisons cover the whole panel, so a route in a wrong or
 * additional row fails as well.
 */
#include "PanelRig.h"
#include "../ModMatrixAccess.h"

#include "editor/ModControlsPanel.h"

namespace
{
const juce::String cutoff_id = FILTER_CUTOFF.getParamID();
const juce::String resonance_id = FILTER_RES.getParamID();
const juce::String drive_id = FILTER_DRIVE.getParamID();
const juce::String detune_id = OSC1_DETUNE.getParamID();

std::vector<ModTargetControl*> slotRows (PanelRig& rig)
{
    std::vector<ModTargetControl*> rows;
    // The cast keeps just the rows out of the module's controls, in the order the rig lists them;
    // the callers rely on slot 1 coming first.
    for (auto* c : rig.controlsOf ("ModControls"))
        if (auto* row = dynamic_cast<ModTargetControl*> (c))
            rows.push_back (row);
    return rows;
}

struct Route
{
    int slot;
    juce::String source;
    juce::String target;
};

/** Every row shows exactly the listed routes in their slots and is empty otherwise. */
void expectRows (PanelRig& rig, const std::vector<Route>& routes, const char* when)
{
    const auto rows = slotRows (rig);
    // An ASSERT in a helper leaves the helper only, not the calling test; here it keeps the
    // indexing below inside the vector.
    ASSERT_EQ (rows.size(), 9u);

    for (int slot = 1; slot <= 9; ++slot)
    {
        auto* row = rows[(size_t) slot - 1];
        EXPECT_EQ (row->slot, slot);

        // The first entry for a slot wins and entries outside 1 to 9 are never looked up, so a
        // list has to name each slot once and stay in range.
        const auto found = std::find_if (routes.begin(), routes.end(), [slot] (const Route& r) { return r.slot == slot; });

        if (found == routes.end())
        {
            EXPECT_FALSE (row->connected) << when << ": row " << slot << " shows " << row->sourceName;
            EXPECT_EQ (row->sourceBox.getSourceID(), ModTargetControl::noSource) << when << ": row " << slot;
            EXPECT_EQ (row->targetBox.getSourceID(), ModTargetControl::noTarget) << when << ": row " << slot;
        }
        else
        {
            EXPECT_TRUE (row->connected) << when << ": row " << slot;
            EXPECT_EQ (row->sourceName, found->source) << when << ": row " << slot;
            EXPECT_EQ (row->targetName, found->target) << when << ": row " << slot;
            EXPECT_EQ (row->sourceBox.getSourceID(), found->source) << when << ": row " << slot;
            EXPECT_EQ (row->targetBox.getSourceID(), found->target) << when << ": row " << slot;
        }
    }
}

juce::String amountId (int slot) { return "Mod Slot Amount " + juce::String (slot); }
juce::String polarityId (int slot) { return "Mod Slot Polarity " + juce::String (slot); }

//==============================================================================
TEST (ModControlsPanel, RowsBindTheirSlotsParameters)
{
    PanelRig rig;
    const auto rows = slotRows (rig);
    ASSERT_EQ (rows.size(), 9u);

    // Slots count from 1 and the vector from 0: slot 9 is rows[8], bound to "Mod Slot Amount 9".
    for (int slot = 1; slot <= 9; ++slot)
    {
        EXPECT_EQ (rows[(size_t) slot - 1]->depth->paramId, amountId (slot));
        EXPECT_EQ (rows[(size_t) slot - 1]->polarity->paramId, polarityId (slot));
    }
}

TEST (ModControlsPanel, AHolderShowsTheRoutesThatExistedBeforeIt)
{
    // Slots 2 and 7 are not adjacent and leave slot 1 free, so rows filled by order of arrival
    // would fail.
    PanelRig::Setup setup = [] (ControlRig& r) {
        r.matrix().setOrUpdateRouting (false, "LFO 1", cutoff_id, 2);
        r.matrix().setOrUpdateRouting (false, "Random 2", resonance_id, 7);
    };
    PanelRig rig (setup);

    // No pass has run yet, so the rows must have read the matrix while being built.
    expectRows (rig, { { 2, "LFO 1", cutoff_id }, { 7, "Random 2", resonance_id } }, "built");

    // Their own connect events, queued while the holder was made, change nothing.
    rig.pass();
    rig.blockAndPass();
    expectRows (rig, { { 2, "LFO 1", cutoff_id }, { 7, "Random 2", resonance_id } }, "after passes");
}

TEST (ModControlsPanel, RowsFollowRoutesMadeAndRemovedElsewhere)
{
    PanelRig rig;

    // A cable dropped on the polarity control of row 4 routes to that slot's polarity, in the
    // first free slot.
    rig.matrix().setOrUpdateRouting (false, "LFO 2", resonance_id, 1);
    auto* polarity = slotRows (rig)[3]->polarity.get();
    // endDragging() is handed the source alone; the target's id has to come from the control under
    // the cable, through this property.
    ASSERT_TRUE (polarity->getProperties().contains (ModDragTarget::paramIdProperty));
    rig.holder.dropTarget = polarity;
    EXPECT_TRUE (rig.holder.endDragging ("LFO 1"));
    rig.pass();
    expectRows (rig, { { 1, "LFO 2", resonance_id }, { 2, "LFO 1", polarityId (4) } }, "after the drop");

    // Removed from elsewhere (a knob's menu): the row empties once the audio thread let it go.
    rig.matrix().removeRouting ("LFO 2", resonance_id);
    rig.blockAndPass();
    expectRows (rig, { { 2, "LFO 1", polarityId (4) } }, "after the removal");

    // A back route (the note selector's) has no row.
    rig.matrix().setOrUpdateRouting (true, "LFO 1", MIDI_PITCH.getParamID(), -1);
    rig.blockAndPass();
    expectRows (rig, { { 2, "LFO 1", polarityId (4) } }, "after a back route");
}

TEST (ModControlsPanel, ChoosingASourceAndATargetInARowRoutesIntoItsSlot)
{
    PanelRig rig;
    auto* row = slotRows (rig)[4];

    ASSERT_TRUE (chooseMenuItem (row->sourceBox.buildMenu(), "Random 1"));
    EXPECT_FALSE (rig.matrix().isActive ("Random 1")); // half a pair makes no route
    ASSERT_TRUE (chooseMenuItem (row->targetBox.buildMenu(), drive_id));

    const auto routes = rig.matrix().getRoutings();
    // Index 4 is slot 5; the tuple holds id, active, source and target, so get<1> is the active
    // flag.
    EXPECT_TRUE (std::get<1> (routes[4]));
    EXPECT_EQ (std::get<2> (routes[4]), "Random 1");
    EXPECT_EQ (std::get<3> (routes[4]), drive_id);

    rig.pass();
    expectRows (rig, { { 5, "Random 1", drive_id } }, "after choosing");

    // Another target moves the route; the row follows the matrix's report.
    ASSERT_TRUE (chooseMenuItem (row->targetBox.buildMenu(), detune_id));
    rig.blockAndPass();
    expectRows (rig, { { 5, "Random 1", detune_id } }, "after moving");
    // The old target must have no route left; a move that only added the new pair would leave a
    // count of 1.
    EXPECT_EQ (ModMatrixTestAccess::routeCount (rig.matrix(), drive_id), 0);
}

TEST (ModControlsPanel, AStateLoadShowsExactlyItsRoutesAndKeepsItsAmounts)
{
    // The state: routes in slots 2, 5 and 9, with amounts and polarities of their own.
    juce::MemoryBlock state;
    {
        ProcessorFixture other;
        auto& m = other.processor.matrix;
        m.setOrUpdateRouting (false, "LFO 1", cutoff_id, 2);
        m.setOrUpdateRouting (false, "Envelope 2", resonance_id, 5);
        m.setOrUpdateRouting (false, "Random 1", detune_id, 9);
        other.run (64);

        for (const auto& [slot, amount, polarity] : { std::tuple { 2, 0.8f, 1.0f }, std::tuple { 5, 0.25f, 0.0f },
                                                      std::tuple { 9, 0.65f, 1.0f } })
        {
            // These amounts all differ from 0.5, which a row's Remove writes, so a reset that
            // touched the depth would show after the load.
            other.processor.parameters.getParameter (amountId (slot))->setValueNotifyingHost (amount);
            other.processor.parameters.getParameter (polarityId (slot))->setValueNotifyingHost (polarity);
        }

        other.processor.getStateInformation (state);
    }

    PanelRig::Setup setup = [] (ControlRig& r) {
        // Slot 1 is unused in the saved state and must empty, while slot 5 holds a different route
        // in each and must change over.
        r.matrix().setOrUpdateRouting (false, "LFO 2", drive_id, 1);
        r.matrix().setOrUpdateRouting (false, "LFO 2", cutoff_id, 5);
    };
    PanelRig rig (setup);
    rig.blockAndPass();
    expectRows (rig, { { 1, "LFO 2", drive_id }, { 5, "LFO 2", cutoff_id } }, "before the load");

    rig.fixture.processor.setStateInformation (state.getData(), (int) state.getSize());

    // The audio thread applies it at its next block; the pass then resets the rows and shows
    // what the restore reported.
    rig.blockAndPass();
    // Further blocks and passes let late events arrive, so the check sees the settled rows.
    for (int i = 0; i < 3; ++i)
        rig.blockAndPass();

    expectRows (rig, { { 2, "LFO 1", cutoff_id }, { 5, "Envelope 2", resonance_id }, { 9, "Random 1", detune_id } },
                "after the load");

    for (const auto& [slot, amount, polarity] : { std::tuple { 2, 0.8f, 1.0f }, std::tuple { 5, 0.25f, 0.0f },
                                                  std::tuple { 9, 0.65f, 1.0f } })
    {
        // Compared on the rig's own parameters: the saved 0.25 of slot 5 has to survive the
        // resetting of its row.
        EXPECT_NEAR (rig.parameter (amountId (slot)).getValue(), amount, 1.0e-6f) << "slot " << slot;
        EXPECT_NEAR (rig.parameter (polarityId (slot)).getValue(), polarity, 1.0e-6f) << "slot " << slot;
    }
}

} // namespace
