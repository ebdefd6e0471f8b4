/*
 * Checks how ModMatrix connects, replaces and removes routes, and what its listeners are told.
 * Routes live either in numbered route slots or in back slots, some of which are already filled
 * when a rig is built. A typical test changes routes on a fresh MatrixRig, then compares slot
 * descriptions, route counts on the targets and recorded events. Removal reports at once but
 * merely marks the slot, and the next block start empties it, so the point at which a block runs
 * decides what a test sees. Listeners are attached after the setup where its events must stay out
 * of the result.
 */
#include "ExpectAssertion.h"
#include "ModMatrixAccess.h"
#include "ModMatrixTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using namespace matrixtest;

namespace
{
using Strings = std::vector<juce::String>;

// The sum covers all targets, so it also notices a count changed on a target the request did not
// name. Moving a route from one target to another leaves the sum as it was.
int totalRouteCount (ModMatrix& m)
{
    int n = 0;
    for (auto& [id, t] : ModMatrixTestAccess::targets (m))
        n += t->routeCount.load();
    return n;
}

// Records both kinds of events for as long as it lives. It keeps a reference to the matrix and
// unregisters in its destructor, so declare it after the rig: it is then destroyed first, while
// the matrix still exists.
struct Listening
{
    explicit Listening (ModMatrix& m) : matrix (m)
    {
        partId = matrix.getListeners().addPartListener (&parts);
        routeId = matrix.getListeners().addRoutingListener (&routes);
    }

    ~Listening()
    {
        // The destructor body runs before the two recorders are destroyed, so the matrix does not
        // keep pointers to dead listeners.
        matrix.getListeners().removePartListener (partId);
        matrix.getListeners().removeRoutingListener (routeId);
    }

    // Applies what is queued and hands it over, leaving the record empty, so a later call returns
    // just the newer events. A connect reads "+3 source>target" and a disconnect "-3
    // source>target". Back routes carry slot -1, which gives "+-1" and "--1".
    Strings drainRoutes()
    {
        routes.drainEvents();
        auto r = routes.applied;
        routes.applied.clear();
        return r;
    }

    // Part events name the source alone, as "+LFO 1" or "-LFO 1".
    Strings drainParts()
    {
        parts.drainEvents();
        auto r = parts.applied;
        parts.applied.clear();
        return r;
    }

    ModMatrix& matrix;
    RecordingPartListener parts;
    RecordingRoutingListener routes;
    int partId = 0;
    int routeId = 0;
};

// Nine targets for the nine route slots. Routed in this order with slot -1 they fill slots 1 to 9,
// which puts Filter Cutoff in slot 3; tests below rely on that position.
const char* const routeTargets[] = { "Osc 1 Wave", "Osc 2 Gain", "Filter Cutoff", "Delay Mix", "Synth Gain",
                                     "Clock Rate 1", "Mod Slot Amount 10", "Mod Slot Amount 11", "Mod Slot Amount 12" };
} // namespace

TEST (ModMatrixRouting, RefusedRequestsChangeNothingAndReportNothing)
{
    struct Case
    {
        const char* what;
        std::function<void (ModMatrix&)> setup;
        std::function<void (ModMatrix&)> request;
    };

    // Slot -1 asks for the first free slot and 1 to 9 name one, so 0, 10 and -2 are refused. In
    // the cases about a held pair other slots are free, so the refusal comes from the pair and not
    // from lack of room.
    const Case cases[] = {
        { "unknown source", {}, [] (ModMatrix& m) { m.routeModulation ("Oscillators", "Filter Cutoff", -1); } },
        { "unknown target", {}, [] (ModMatrix& m) { m.routeModulation ("LFO 1", "Filter Cutof", -1); } },
        { "source names compare case-sensitively", {}, [] (ModMatrix& m) { m.routeModulation ("lfo 1", "Filter Cutoff", -1); } },
        { "pair already in an active slot",
          [] (ModMatrix& m) { m.routeModulation ("LFO 1", "Filter Cutoff", -1); },
          [] (ModMatrix& m) { m.routeModulation ("LFO 1", "Filter Cutoff", -1); } },
        { "pair already held, other slot asked for",
          [] (ModMatrix& m) { m.routeModulation ("LFO 1", "Filter Cutoff", 2); },
          [] (ModMatrix& m) { m.setOrUpdateRouting (false, "LFO 1", "Filter Cutoff", 6); } },
        { "pair held by a slot marked for removal",
          [] (ModMatrix& m) {
              // The mark does not release the pair: until a block starts, the slot still holds it
              // and a new request for it is refused.
              m.routeModulation ("LFO 1", "Filter Cutoff", -1);
              m.removeRouting ("LFO 1", "Filter Cutoff");
          },
          [] (ModMatrix& m) { m.routeModulation ("LFO 1", "Filter Cutoff", -1); } },
        { "pair held by a slot a replace switched off",
          [] (ModMatrix& m) {
              // The replace puts LFO 2 into slot 1, the first free one. Slot 3 is switched off but
              // keeps its names, and that is enough to refuse the pair for slot 5.
              m.routeModulation ("LFO 1", "Filter Cutoff", 3);
              m.setOrUpdateRouting (true, "LFO 2", "Filter Cutoff", -1);
          },
          [] (ModMatrix& m) { m.routeModulation ("LFO 1", "Filter Cutoff", 5); } },
        { "no free slot",
          [] (ModMatrix& m) {
              // After this loop no slot is free. The request uses a pair that no slot holds, so
              // the full matrix is the one reason to refuse it.
              for (auto* t : routeTargets)
                  m.routeModulation ("LFO 1", t, -1);
          },
          [] (ModMatrix& m) { m.routeModulation ("LFO 2", "Filter Cutoff", -1); } },
        { "slot 0", {}, [] (ModMatrix& m) { m.routeModulation ("LFO 1", "Filter Cutoff", 0); } },
        { "slot 10", {}, [] (ModMatrix& m) { m.setOrUpdateRouting (false, "LFO 1", "Filter Cutoff", 10); } },
        { "slot -2", {}, [] (ModMatrix& m) { m.routeModulation ("LFO 1", "Filter Cutoff", -2); } },
        { "back route from an unknown source", {}, [] (ModMatrix& m) { m.routeBackModulation ("Synth", "Amp Env Level"); } },
        { "back route to an unknown target", {}, [] (ModMatrix& m) { m.setOrUpdateRouting (false, "LFO 1", "Midi Pitch 2", 3); } },
        { "tenth back place",
          [] (ModMatrix& m) {
              // Five back routes exist from the start and these four make nine. Synth Gain is in
              // no back slot, so there is nothing to replace in place and a tenth position would
              // be needed.
              for (auto* t : { "Osc 1 Wave", "Osc 2 Gain", "Filter Cutoff", "Delay Mix" })
                  m.routeBackModulation ("LFO 1", t);
          },
          [] (ModMatrix& m) { m.routeBackModulation ("LFO 2", "Synth Gain"); } }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        MatrixRig rig;

        // Cases without a setup hold an empty std::function, and calling one throws.
        if (c.setup)
            c.setup (rig.matrix);

        const auto slotsBefore = rig.describeSlots();
        const auto backBefore = rig.describeBackSlots();
        const int countBefore = totalRouteCount (rig.matrix);

        // Attached after the setup and before the request, so an event found below can come from
        // the refused request alone.
        Listening listening (rig.matrix);
        c.request (rig.matrix);

        EXPECT_EQ (rig.describeSlots(), slotsBefore);
        EXPECT_EQ (rig.describeBackSlots(), backBefore);
        EXPECT_EQ (totalRouteCount (rig.matrix), countBefore);
        EXPECT_TRUE (listening.drainRoutes().empty());
        EXPECT_TRUE (listening.drainParts().empty());
    }
}

TEST (ModMatrixRouting, NewRouteTakesFirstFreeSlotOrTheSlotAskedFor)
{
    struct Case
    {
        const char* what;
        std::function<void (ModMatrix&)> setup;
        int askedSlot;
        int expectedSlot;
    };

    const Case cases[] = {
        { "empty matrix", {}, -1, 1 },
        { "after two routes",
          [] (ModMatrix& m) {
              m.routeModulation ("LFO 1", "Osc 1 Wave", -1);
              m.routeModulation ("LFO 1", "Osc 2 Gain", -1);
          },
          -1, 3 },
        { "gap left by a replace",
          [] (ModMatrix& m) {
              m.routeModulation ("LFO 1", "Osc 1 Wave", -1);
              m.routeModulation ("LFO 1", "Osc 2 Gain", -1);
              // LFO 2 goes straight into slot 1, which the replace has just released, so slots 1
              // and 2 are both taken and the next free one is 3.
              m.setOrUpdateRouting (true, "LFO 2", "Osc 1 Wave", -1);
          },
          -1, 3 },
        { "slot emptied at block start", [] (ModMatrix& m) {
             m.routeModulation ("LFO 1", "Osc 1 Wave", -1);
             m.routeModulation ("LFO 1", "Osc 2 Gain", -1);
             m.removeRouting ("LFO 1", "Osc 1 Wave");
             TempoClock clock;
             // Starting a block is what empties the marked slot 1; no sample has to be processed
             // for it.
             m.beginBlock (clock, 0);
             m.endBlock();
         },
          -1, 1 },
        { "a marked slot still runs, so it is not free", [] (ModMatrix& m) {
             m.routeModulation ("LFO 1", "Osc 1 Wave", -1);
             m.removeRouting ("LFO 1", "Osc 1 Wave");
         },
          -1, 2 },
        { "explicit slot", {}, 5, 5 },
        { "explicit slot 9", {}, 9, 9 }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        MatrixRig rig;

        if (c.setup)
            c.setup (rig.matrix);

        Listening listening (rig.matrix);
        rig.matrix.setOrUpdateRouting (false, "Random 1", "Filter Cutoff", c.askedSlot);

        // Slots are numbered from 1 and stored from index 0.
        auto& slot = ModMatrixTestAccess::slots (rig.matrix)[(size_t) c.expectedSlot - 1];
        EXPECT_EQ (slot.sourceName, "Random 1");
        EXPECT_EQ (slot.targetName, "Filter Cutoff");
        EXPECT_TRUE (slot.active.load());
        EXPECT_FALSE (slot.pendingRemoval.load());
        // The slot must point at the very objects the matrix holds, not just carry their names.
        EXPECT_EQ (slot.source, ModMatrixTestAccess::sources (rig.matrix).at ("Random 1").get());
        EXPECT_EQ (slot.target, &rig.target ("Filter Cutoff"));
        EXPECT_EQ (listening.drainRoutes(), (Strings { "+" + juce::String (c.expectedSlot) + " Random 1>Filter Cutoff" }));
        EXPECT_EQ (listening.drainParts(), (Strings { "+Random 1" }));
    }
}

// An explicit slot number overwrites what the slot holds. Listeners get the new connect and no
// disconnect for the old route, so whoever follows the events must treat "+3" as replacing the
// earlier content of slot 3.
TEST (ModMatrixRouting, RouteIntoFilledSlotReplacesItWithoutDisconnectEvent)
{
    MatrixRig rig;

    for (auto* t : routeTargets)
        rig.matrix.routeModulation ("LFO 1", t, -1);

    ASSERT_EQ (rig.target ("Filter Cutoff").routeCount.load(), 1);

    Listening listening (rig.matrix);
    rig.matrix.routeModulation ("LFO 2", "Osc 1 Wave", 3);

    EXPECT_EQ (ModMatrixTestAccess::slots (rig.matrix)[2].sourceName, "LFO 2");
    EXPECT_EQ (ModMatrixTestAccess::slots (rig.matrix)[2].targetName, "Osc 1 Wave");
    // No block has run, so the counts moved during the call itself. Osc 1 Wave now has two routes,
    // the one in slot 1 from the loop and the one in slot 3.
    EXPECT_EQ (rig.target ("Filter Cutoff").routeCount.load(), 0);
    EXPECT_EQ (rig.target ("Osc 1 Wave").routeCount.load(), 2);
    EXPECT_EQ (listening.drainRoutes(), (Strings { "+3 LFO 2>Osc 1 Wave" }));

    // The amount and polarity read by the refilled slot are still those of its own number.
    EXPECT_EQ (ModMatrixTestAccess::slots (rig.matrix)[2].amountTarget, &rig.target ("Mod Slot Amount 3"));
    EXPECT_EQ (ModMatrixTestAccess::slots (rig.matrix)[2].polarityTarget, &rig.target ("Mod Slot Polarity 3"));
}

// Follows the two calls that change a route's target within its slot. The removal reports the
// disconnect, and the second call refills the marked slot without waiting for a block.
TEST (ModMatrixRouting, SlotRowChangingItsTargetReportsDisconnectThenConnect)
{
    MatrixRig rig;
    rig.matrix.setOrUpdateRouting (false, "LFO 1", "Osc 1 Wave", 4);

    Listening listening (rig.matrix);
    rig.matrix.removeRouting ("LFO 1", "Osc 1 Wave");
    rig.matrix.setOrUpdateRouting (false, "LFO 1", "Delay Mix", 4);

    EXPECT_EQ (rig.describeSlots(), (Strings { "4:LFO 1>Delay Mix" }));
    // Marking alone keeps the old target counted, so this 0 shows that refilling the slot released
    // the old route, and did so just once.
    EXPECT_EQ (rig.target ("Osc 1 Wave").routeCount.load(), 0);
    EXPECT_EQ (rig.target ("Delay Mix").routeCount.load(), 1);
    EXPECT_EQ (listening.drainRoutes(), (Strings { "-4 LFO 1>Osc 1 Wave", "+4 LFO 1>Delay Mix" }));
    EXPECT_EQ (listening.drainParts(), (Strings { "-LFO 1", "+LFO 1" }));
}

// A replace switches off the other routes on the target at once, without disconnect events. The
// new route may reuse a slot released that way; released slots that are not reused stay listed as
// off and marked until a block starts.
TEST (ModMatrixRouting, ReplaceMarksOtherRoutesOnTheTargetAndKeepsTheSamePair)
{
    struct Case
    {
        const char* what;
        Strings before; // routes made in order as "source>target"
        juce::String source;
        Strings slotsRightAfter;
        Strings slotsAfterNextBlock;
        Strings events;
    };

    // In the second case slots 2 and 3 both hold Filter Cutoff and are released. Random 1 takes
    // slot 2, the first free one, and slot 3 waits for the block start. In the third case the
    // requested pair already sits in slot 2, so no slot is filled and no event is sent.
    const Case cases[] = {
        { "the released slot is the first free one",
          { "LFO 1>Filter Cutoff", "LFO 2>Delay Mix" },
          "Random 1",
          { "1:Random 1>Filter Cutoff", "2:LFO 2>Delay Mix" },
          { "1:Random 1>Filter Cutoff", "2:LFO 2>Delay Mix" },
          { "+1 Random 1>Filter Cutoff" } },
        { "every other route on the target is released",
          { "LFO 2>Delay Mix", "LFO 1>Filter Cutoff", "Random 2>Filter Cutoff" },
          "Random 1",
          { "1:LFO 2>Delay Mix", "2:Random 1>Filter Cutoff", "3:Random 2>Filter Cutoff (off) (marked)" },
          { "1:LFO 2>Delay Mix", "2:Random 1>Filter Cutoff" },
          { "+2 Random 1>Filter Cutoff" } },
        { "the pair asked for is kept, the others go",
          { "LFO 2>Filter Cutoff", "LFO 1>Filter Cutoff", "Random 2>Filter Cutoff", "LFO 2>Delay Mix" },
          "LFO 1",
          { "1:LFO 2>Filter Cutoff (off) (marked)", "2:LFO 1>Filter Cutoff", "3:Random 2>Filter Cutoff (off) (marked)",
            "4:LFO 2>Delay Mix" },
          { "2:LFO 1>Filter Cutoff", "4:LFO 2>Delay Mix" },
          {} },
        { "the pair alone on its target stays",
          { "LFO 1>Filter Cutoff" },
          "LFO 1",
          { "1:LFO 1>Filter Cutoff" },
          { "1:LFO 1>Filter Cutoff" },
          {} }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        MatrixRig rig;

        // Splits at the first ">" and leaves it out of both halves. Routing in list order with -1
        // puts entry 0 in slot 1, entry 1 in slot 2 and so on.
        for (auto& r : c.before)
            rig.matrix.routeModulation (r.upToFirstOccurrenceOf (">", false, false),
                                        r.fromFirstOccurrenceOf (">", false, false), -1);

        Listening listening (rig.matrix);
        rig.matrix.setOrUpdateRouting (true, c.source, "Filter Cutoff", -1);

        EXPECT_EQ (rig.describeSlots(), c.slotsRightAfter);
        EXPECT_EQ (listening.drainRoutes(), c.events);

        // The block start empties the marked slots. The others keep their numbers, so the list may
        // have gaps, such as 2 and 4.
        rig.runBlock (4);
        EXPECT_EQ (rig.describeSlots(), c.slotsAfterNextBlock);
        EXPECT_EQ (rig.target ("Filter Cutoff").routeCount.load(), 1);
        EXPECT_TRUE (rig.matrix.isActive (c.source));
    }
}

TEST (ModMatrixRouting, RemoveRoutingOnlyMarksUntilTheNextBlockStart)
{
    MatrixRig rig;
    rig.matrix.routeModulation ("LFO 1", "Filter Cutoff", 6);
    rig.runBlock (2);

    Listening listening (rig.matrix);
    auto& lfo = rig.source ("LFO 1");
    // The block above has already processed the source, so the checks below compare against this
    // count and not against zero.
    const int processedBefore = lfo.processed;

    rig.matrix.removeRouting ("LFO 1", "Filter Cutoff");
    EXPECT_EQ (listening.drainRoutes(), (Strings { "-6 LFO 1>Filter Cutoff" }));
    EXPECT_EQ (listening.drainParts(), (Strings { "-LFO 1" }));

    // Marked, still active, still counted and still evaluated in the rest of this block.
    EXPECT_EQ (rig.describeSlots(), (Strings { "6:LFO 1>Filter Cutoff (marked)" }));
    EXPECT_EQ (rig.target ("Filter Cutoff").routeCount.load(), 1);
    EXPECT_TRUE (rig.matrix.isActive ("LFO 1"));
    // Runs one sample directly. Going through beginBlock would empty the marked slot first and
    // hide that it is still evaluated.
    ModMatrixTestAccess::processSample (rig.matrix);
    EXPECT_EQ (lfo.processed, processedBefore + 1);
    rig.matrix.endBlock();

    // The next block start empties it before the sources are prepared.
    const int preparedBefore = lfo.prepared;
    rig.runBlock (2);
    EXPECT_TRUE (rig.describeSlots().empty());
    EXPECT_EQ (rig.target ("Filter Cutoff").routeCount.load(), 0);
    EXPECT_FALSE (rig.matrix.isActive ("LFO 1"));
    // An unchanged count shows the order inside the block start: had the sources been prepared
    // before the slot was emptied, LFO 1 would have been prepared once more.
    EXPECT_EQ (lfo.prepared, preparedBefore);
    EXPECT_EQ (lfo.processed, processedBefore + 1);

    // A pair no slot holds reports nothing.
    rig.matrix.removeRouting ("LFO 1", "Filter Cutoff");
    rig.matrix.removeRouting ("LFO 2", "Midi Pitch");
    EXPECT_TRUE (listening.drainRoutes().empty());
    EXPECT_TRUE (listening.drainParts().empty());
}

// Back routes differ from route slots in how they find their place: a request for a target that a
// back slot already holds takes over that position, whatever slot number or replace flag comes
// with it. The exception is the quantiser's route onto Midi Pitch, which stays.
TEST (ModMatrixRouting, FixedBackRoutesAndInPlaceReuse)
{
    MatrixRig rig;

    EXPECT_EQ (rig.describeBackSlots(), (Strings { "0:Quant>Midi Pitch", "1:Clock>Triggers", "2:Accent>Accent Mod",
                                                   "3:Amp Envelope>Amp Env Level", "4:Quillet>Midi Pitch" }));
    // Quant and Quillet both feed Midi Pitch, hence two routes on it; the note modulator reported
    // is the one that is not Quant.
    EXPECT_EQ (rig.target ("Midi Pitch").routeCount.load(), 2);
    EXPECT_EQ (rig.matrix.getMidiNoteModulator(), "Quillet");

    for (int i = 0; i < 5; ++i)
    {
        // Ids count from 1, while the descriptions print the position from 0. Back slots have no
        // amount target, unlike route slots.
        EXPECT_EQ (ModMatrixTestAccess::backSlots (rig.matrix)[(size_t) i].id, i + 1);
        EXPECT_EQ (ModMatrixTestAccess::backSlots (rig.matrix)[(size_t) i].amountTarget, nullptr);
    }

    Listening listening (rig.matrix);

    // A back target ignores the slot asked for and replaces the note source's back route in
    // place; the quantiser's own back route onto the same target is never the one reused.
    rig.matrix.setOrUpdateRouting (false, "Random 1", "Midi Pitch", 3);
    EXPECT_TRUE (rig.describeSlots().empty());
    EXPECT_EQ (rig.describeBackSlots()[0], "0:Quant>Midi Pitch");
    EXPECT_EQ (rig.describeBackSlots()[4], "4:Random 1>Midi Pitch");
    // The used count stays at five, because the position was taken over and none was added. The
    // route count stays at two for the same reason: one route went and one came.
    EXPECT_EQ (ModMatrixTestAccess::backSlotCount (rig.matrix).load(), 5u);
    EXPECT_EQ (rig.target ("Midi Pitch").routeCount.load(), 2);
    EXPECT_EQ (rig.matrix.getMidiNoteModulator(), "Random 1");
    EXPECT_FALSE (rig.matrix.isActive ("Quillet"));

    // The note selector asks for a replace; back targets ignore it as well.
    rig.matrix.setOrUpdateRouting (true, "LFO 1", "Midi Pitch", -1);
    EXPECT_EQ (rig.describeBackSlots()[4], "4:LFO 1>Midi Pitch");

    // "Triggers" holds "Trigger", so it is a back target too; "Accent Mod" is not and goes to a slot.
    rig.matrix.setOrUpdateRouting (false, "LFO 2", "Triggers", -1);
    EXPECT_EQ (rig.describeBackSlots()[1], "1:LFO 2>Triggers");
    rig.matrix.setOrUpdateRouting (false, "LFO 2", "Accent Mod", -1);
    EXPECT_EQ (rig.describeSlots(), (Strings { "1:LFO 2>Accent Mod" }));

    // The three back routes report slot -1 and the last one its route slot. None of the routes
    // replaced in place gives a disconnect event.
    EXPECT_EQ (listening.drainRoutes(), (Strings { "+-1 Random 1>Midi Pitch", "+-1 LFO 1>Midi Pitch",
                                                   "+-1 LFO 2>Triggers", "+1 LFO 2>Accent Mod" }));
}

// Back positions are handed out by a count that grows and goes back to zero in clearRoutes.
// Emptying a position in the middle does not lower it, so that place is lost to new routes until
// then.
TEST (ModMatrixRouting, EmptiedBackPlacesAreNotReusedUntilRoutesAreCleared)
{
    MatrixRig rig;

    // Four more back routes onto targets no back slot holds fill positions 5 to 8.
    for (auto* t : { "Osc 1 Wave", "Osc 2 Gain", "Filter Cutoff", "Delay Mix" })
        rig.matrix.routeBackModulation ("LFO 1", t);

    ASSERT_EQ (ModMatrixTestAccess::backSlotCount (rig.matrix).load(), 9u);

    Listening listening (rig.matrix);
    rig.matrix.removeRouting ("Clock", "Triggers");
    EXPECT_EQ (listening.drainRoutes(), (Strings { "--1 Clock>Triggers" }));
    rig.runBlock (1);

    EXPECT_EQ (ModMatrixTestAccess::backSlotCount (rig.matrix).load(), 9u);
    EXPECT_TRUE (ModMatrixTestAccess::backSlots (rig.matrix)[1].sourceName.isEmpty());
    EXPECT_EQ (rig.target ("Triggers").routeCount.load(), 0);
    EXPECT_FALSE (rig.matrix.isActive ("Clock"));

    // No active back slot holds Triggers now, so this needs a new position, and all nine are used
    // up. The request is refused although position 1 is empty.
    rig.matrix.routeBackModulation ("Clock", "Triggers");
    EXPECT_TRUE (ModMatrixTestAccess::backSlots (rig.matrix)[1].sourceName.isEmpty());
    EXPECT_TRUE (listening.drainRoutes().empty());

    // A target that an active back slot holds is still replaced in place.
    rig.matrix.routeBackModulation ("LFO 2", "Delay Mix");
    EXPECT_EQ (rig.describeBackSlots()[8], "8:LFO 2>Delay Mix");

    rig.matrix.clearRoutes();
    EXPECT_EQ (ModMatrixTestAccess::backSlotCount (rig.matrix).load(), 0u);
    EXPECT_EQ (totalRouteCount (rig.matrix), 0);

    rig.matrix.routeBackModulation ("Clock", "Triggers");
    // With the count back at zero, the route that used to sit at position 1 now gets position 0
    // and id 1.
    EXPECT_EQ (rig.describeBackSlots(), (Strings { "0:Clock>Triggers" }));
    EXPECT_EQ (ModMatrixTestAccess::backSlots (rig.matrix)[0].id, 1);
}

TEST (ModMatrixRouting, ClearRoutesEmptiesEverySlotAndRaisesResetBeforeNewEvents)
{
    MatrixRig rig;
    rig.matrix.routeModulation ("LFO 1", "Filter Cutoff", 2);
    // Leaves slot 1 active and slot 2 switched off and marked, so the clear below has to deal with
    // both kinds.
    rig.matrix.setOrUpdateRouting (true, "LFO 2", "Filter Cutoff", -1);

    Listening listening (rig.matrix);
    rig.matrix.clearRoutes();

    // Clearing sets a flag on the listener and does not queue a disconnect per route, so both
    // drains come back empty.
    EXPECT_TRUE (listening.parts.resetPending.load());
    EXPECT_TRUE (listening.drainRoutes().empty());
    EXPECT_TRUE (listening.drainParts().empty());

    for (auto& s : ModMatrixTestAccess::slots (rig.matrix))
    {
        EXPECT_FALSE (s.active.load());
        EXPECT_FALSE (s.pendingRemoval.load());
        EXPECT_TRUE (s.sourceName.isEmpty());
        EXPECT_EQ (s.source, nullptr);
        EXPECT_EQ (s.target, nullptr);
        EXPECT_EQ (s.amountTarget, nullptr);
    }

    EXPECT_EQ (totalRouteCount (rig.matrix), 0);
    for (auto* name : { "Quillet", "Quant", "Clock", "LFO 1", "LFO 2" })
        EXPECT_FALSE (rig.matrix.isActive (name)) << name;

    EXPECT_EQ (rig.matrix.getMidiNoteModulator(), "");

    // An event raised after the clear must still arrive and not be swallowed by the reset.
    rig.matrix.routeBackModulation ("Quillet", "Midi Pitch");
    EXPECT_EQ (listening.drainParts(), (Strings { "+Quillet" }));
}

TEST (ModMatrixRouting, ListenersGetEventsUntilRemovedAndIdsKeepCounting)
{
    MatrixRig rig;
    RecordingPartListener p1, p2;
    RecordingRoutingListener r1;

    // Part and routing listeners are numbered separately, each kind starting from 0.
    EXPECT_EQ (rig.matrix.getListeners().addRoutingListener (&r1), 0);
    EXPECT_EQ (rig.matrix.getListeners().addPartListener (&p1), 0);
    EXPECT_EQ (rig.matrix.getListeners().addPartListener (&p2), 1);

    rig.matrix.routeModulation ("LFO 1", "Filter Cutoff", -1);
    rig.matrix.routeModulation ("LFO 2", "Osc 1 Wave", -1);

    rig.matrix.getListeners().removePartListener (0);
    // No listener has id 7; removing an unknown id must leave the others registered, as the second
    // listener's events show.
    rig.matrix.getListeners().removePartListener (7);
    rig.matrix.getListeners().removeRoutingListener (0);
    rig.matrix.removeRouting ("LFO 1", "Filter Cutoff");

    // Events wait in the listener's own queue, so those sent before its removal can still be
    // drained afterwards. The disconnect came after p1 and r1 were removed, so p2 alone has it.
    p1.drainEvents();
    p2.drainEvents();
    r1.drainEvents();
    EXPECT_EQ (p1.applied, (Strings { "+LFO 1", "+LFO 2" }));
    EXPECT_EQ (p2.applied, (Strings { "+LFO 1", "+LFO 2", "-LFO 1" }));
    EXPECT_EQ (r1.applied, (Strings { "+1 LFO 1>Filter Cutoff", "+2 LFO 2>Osc 1 Wave" }));

    // A drain that finds the flag raised but nothing queued does nothing.
    p1.applied.clear();
    p1.eventsPending = true;
    p1.drainEvents();
    EXPECT_TRUE (p1.applied.empty());
    EXPECT_FALSE (p1.eventsPending.load());

    // Id 0 is free again, yet the new listener gets 2. An old id kept by mistake therefore cannot
    // remove the newcomer.
    EXPECT_EQ (rig.matrix.getListeners().addPartListener (&p1), 2);
    EXPECT_EQ (rig.matrix.getListeners().addRoutingListener (&r1), 1);
    // The listeners are destroyed before the rig, which was declared earlier, so they have to be
    // unregistered here.
    rig.matrix.getListeners().removePartListener (2);
    rig.matrix.getListeners().removePartListener (1);
    rig.matrix.getListeners().removeRoutingListener (1);
}

TEST (ModMatrixRouting, PartListenersAreServedInOrderBeforeRoutingListeners)
{
    MatrixRig rig;
    RecordingPartListener first, second;
    RecordingRoutingListener routes;

    // Registered first on purpose: if it is still served last, the order comes from the kind of
    // listener and not from the order of registration.
    rig.matrix.getListeners().addRoutingListener (&routes);
    rig.matrix.getListeners().addPartListener (&first);
    rig.matrix.getListeners().addPartListener (&second);

    // The router thread fills these queues while this thread looks at them, so the size is read
    // under the listener's lock.
    auto queued = [] (auto& listener) {
        const juce::ScopedLock sl (listener.lock);
        return listener.events.size();
    };

    // Holding the second part listener's lock stops the report right before it is served,
    // which shows who has been served already.
    std::thread router;
    {
        // The lock covers just this block, and the thread object lives outside it. Joining in here
        // would hang, because the router is waiting for this very lock.
        const juce::ScopedLock hold (second.lock);
        router = std::thread ([&rig] { rig.matrix.routeModulation ("LFO 1", "Filter Cutoff", -1); });

        // The router reaches the first listener however slowly the machine runs; no time limit.
        while (queued (first) == 0)
            std::this_thread::yield();

        EXPECT_EQ (queued (first), 1u);
        // Gives the router time to reach the routing listener if it wrongly went there early. A
        // slow machine cannot make the next check fail, since the router is blocked either way.
        juce::Thread::sleep (20);
        EXPECT_EQ (queued (routes), 0u);
    }

    // Once the router has finished, the report is complete and the counts below are final.
    router.join();
    EXPECT_EQ (queued (second), 1u);
    EXPECT_EQ (queued (routes), 1u);

    rig.matrix.getListeners().removePartListener (0);
    rig.matrix.getListeners().removePartListener (1);
    rig.matrix.getListeners().removeRoutingListener (0);
}

TEST (ModMatrixRouting, RoutingsListEveryRouteSlotAndBackSlotInOrder)
{
    MatrixRig rig;
    rig.matrix.routeModulation ("LFO 1", "Filter Cutoff", 3);
    rig.matrix.routeModulation ("LFO 2", "Delay Mix", 7);
    // Takes slot 1 and switches off slot 7, which must still be listed with its names but as
    // inactive, unlike slot 2, which is empty.
    rig.matrix.setOrUpdateRouting (true, "Random 1", "Delay Mix", -1);

    const auto routings = rig.matrix.getRoutings();
    ASSERT_EQ (routings.size(), 9u);

    for (int i = 0; i < 9; ++i)
        EXPECT_EQ (std::get<0> (routings[(size_t) i]), i + 1);

    EXPECT_EQ (routings[0], ModMatrix::Routing (1, true, "Random 1", "Delay Mix"));
    EXPECT_EQ (routings[1], ModMatrix::Routing (2, false, "", ""));
    EXPECT_EQ (routings[2], ModMatrix::Routing (3, true, "LFO 1", "Filter Cutoff"));
    EXPECT_EQ (routings[6], ModMatrix::Routing (7, false, "LFO 2", "Delay Mix"));

    const auto back = rig.matrix.getBackRoutings();
    ASSERT_EQ (back.size(), 9u);
    // Back routings are numbered by position from 0, whereas the route slots above start at 1.
    EXPECT_EQ (back[0], ModMatrix::Routing (0, true, "Quant", "Midi Pitch"));
    EXPECT_EQ (back[4], ModMatrix::Routing (4, true, "Quillet", "Midi Pitch"));
    EXPECT_EQ (back[5], ModMatrix::Routing (5, false, "", ""));
}

TEST (ModMatrixRouting, NoteSourcesAreSortedAndMidiNoteModulatorSkipsTheQuantiser)
{
    MatrixRig rig;
    // Quant, Clock, Accent and Amp Envelope are sources too, as the fixed back routes show, but
    // they are not offered for notes.
    EXPECT_EQ (rig.matrix.getNoteSources(), (Strings { "Envelope 1", "Envelope 2", "LFO 1", "LFO 2", "Quillet",
                                                       "Random 1", "Random 2", "Sequencer" }));

    struct Case
    {
        const char* what;
        std::function<void (ModMatrix&)> change;
        const char* expected;
    };

    const Case cases[] = {
        { "after construction", {}, "Quillet" },
        { "note selector", [] (ModMatrix& m) { m.setOrUpdateRouting (true, "Sequencer", "Midi Pitch", -1); }, "Sequencer" },
        { "marked but not yet emptied", [] (ModMatrix& m) { m.removeRouting ("Quillet", "Midi Pitch"); }, "Quillet" },
        { "emptied at block start",
          [] (ModMatrix& m) {
              m.removeRouting ("Quillet", "Midi Pitch");
              TempoClock c;
              m.beginBlock (c, 0);
              m.endBlock();
          },
          "" },
        { "only the quantiser",
          [] (ModMatrix& m) {
              m.clearRoutes();
              m.routeBackModulation ("Quant", "Midi Pitch");
          },
          "" },
        { "first in position order",
          [] (ModMatrix& m) {
              m.clearRoutes();
              m.routeBackModulation ("Quant", "Midi Pitch");
              m.routeBackModulation ("Clock", "Triggers");
              // Quant's route on Midi Pitch is not taken over, so LFO 2 gets a new position, 2,
              // behind Quant and Clock. The search has to pass both of them to find it.
              m.routeBackModulation ("LFO 2", "Midi Pitch");
          },
          "LFO 2" }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        MatrixRig r;
        if (c.change)
            c.change (r.matrix);
        EXPECT_EQ (r.matrix.getMidiNoteModulator(), c.expected);
    }
}

// A source counts as active while a slot in use holds it. The mark set by removeRouting does not
// end that; emptying, clearing or being replaced does.
TEST (ModMatrixRouting, IsActiveFollowsActiveSlotsAndBackSlotsInUse)
{
    struct Case
    {
        const char* what;
        std::function<void (ModMatrix&)> change;
        const char* source;
        bool expected;
    };

    const Case cases[] = {
        { "back route after construction", {}, "Quillet", true },
        { "no route", {}, "LFO 1", false },
        { "route slot", [] (ModMatrix& m) { m.routeModulation ("LFO 1", "Delay Mix", -1); }, "LFO 1", true },
        { "route switched off by a replace",
          [] (ModMatrix& m) {
              m.routeModulation ("LFO 1", "Delay Mix", -1);
              // LFO 2 is placed in the released slot 1 itself, which leaves LFO 1 without a slot.
              m.setOrUpdateRouting (true, "LFO 2", "Delay Mix", -1);
          },
          "LFO 1", false },
        { "marked back route still counts", [] (ModMatrix& m) { m.removeRouting ("Quillet", "Midi Pitch"); }, "Quillet", true },
        { "after clearing", [] (ModMatrix& m) { m.clearRoutes(); }, "Quillet", false },
        { "exact name only", [] (ModMatrix& m) { m.routeModulation ("LFO 1", "Delay Mix", -1); }, "LFO", false }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        MatrixRig rig;
        if (c.change)
            c.change (rig.matrix);
        EXPECT_EQ (rig.matrix.isActive (c.source), c.expected);
    }
}

// A refused registration must leave the existing object in place, because slots and getters hold
// pointers to it. The test notes the addresses, attempts three duplicates and then runs a block
// through the old route.
TEST (ModMatrixRouting, RegisteringATakenNameIsRefusedAndKeepsTheHeldObject)
{
    MatrixRig rig;
    rig.matrix.routeModulation ("LFO 1", "Accent Mod", 1);

    auto* heldSource = ModMatrixTestAccess::sources (rig.matrix).at ("LFO 1").get();
    auto* heldTarget = &rig.target ("Accent Mod");
    // Created before the duplicates are tried, so that its result at the end shows whether it
    // still reads the live target.
    auto accentGetter = ModMatrixTestAccess::normalisedGetter (rig.matrix, "Accent Mod", true);

    // A name registered twice is a fault of the code, which the matrix asserts on and refuses.
    expectAssertion ([&] { EXPECT_FALSE (rig.matrix.addSource (std::make_unique<FakeSource> ("LFO 1", &rig.matrix, FakeSource::Kind {}))); });
    expectAssertion ([&] { EXPECT_FALSE (rig.matrix.addPseudoParameter ("Accent Mod", false, "Other")); });
    expectAssertion ([&] { EXPECT_FALSE (rig.matrix.addParameterTarget (rig.processor.parameters.getParameter ("Delay Mix"), "Delay")); });

    EXPECT_EQ (ModMatrixTestAccess::sources (rig.matrix).at ("LFO 1").get(), heldSource);
    EXPECT_EQ (&rig.target ("Accent Mod"), heldTarget);
    // The refused calls passed other group names, "Other" here and "Delay" for Delay Mix, so the
    // old groups show that nothing was overwritten.
    EXPECT_EQ (heldTarget->group, "AccMod_bslt");
    EXPECT_FALSE (heldTarget->keepsValue);
    EXPECT_EQ (rig.target ("Delay Mix").group, "");

    // The slot and the getter made before still work on the objects the matrix holds.
    rig.setNormalised ("Mod Slot Amount 1", 1.0f);
    rig.setNormalised ("Mod Slot Polarity 1", 1.0f);
    // With the slot's amount and polarity both at 1 the source's 0.5 reaches the target unchanged.
    // Slot 1 is used because the route was made there.
    rig.source ("LFO 1").output = 0.5f;
    rig.runBlock (1);
    EXPECT_FLOAT_EQ (accentGetter(), 0.5f);
    EXPECT_EQ (rig.source ("LFO 1").processed, 1);

    // Names not yet taken are accepted after the refusals, so a refused call does not block later
    // registrations.
    EXPECT_TRUE (rig.matrix.addSource (std::make_unique<FakeSource> ("LFO 3", &rig.matrix, FakeSource::Kind {})));
    EXPECT_TRUE (rig.matrix.addPseudoParameter ("Other Pseudo", true, "x_bslt"));
}
