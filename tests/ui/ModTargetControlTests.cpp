/*
 * Exercises a single modulation row against a real matrix: where its children sit and draw, how
 * choices in its two menus become a route, and what Remove and reset do. Control runs in a loop: a
 * choice writes to the matrix, the matrix reports an event, and SlotReporter plays the panel's
 * part by handing the event back to the row during pass(). Until that pass the matrix may already
 * hold a route that the row does not show as connected. The reporter keeps the events it receives,
 * and tests clear that list after their setup so that only later events are compared.
 */
#include "ControlRig.h"

#include "controls/ModTargetControl.h"

// Found by argument-dependent lookup, so in the route event's own (global) namespace.
static bool operator== (const RoutingListener::RouteEvent& a, const RoutingListener::RouteEvent& b)
{
    return a.slot == b.slot && a.source == b.source && a.target == b.target && a.connected == b.connected;
}

static std::ostream& operator<< (std::ostream& os, const RoutingListener::RouteEvent& e)
{
    // Used by failed comparisons to print an event: a connect starts with "+4 LFO 1 -> " and ends
    // with the target's id, a disconnect has "-" in place of "+".
    return os << (e.connected ? "+" : "-") << e.slot << " " << e.source << " -> " << e.target;
}

namespace
{
const juce::String cutoff_id = FILTER_CUTOFF.getParamID();
const juce::String resonance_id = FILTER_RES.getParamID();

/** What the slot panel does with the matrix's reports: the row of the reported slot shows the
    route or empties. It also keeps every event, in order. */
struct SlotReporter : RoutingListener
{
    // Members initialise in declaration order, so matrix is bound before the id initialiser uses
    // it; moving id above matrix would read an unbound reference.
    SlotReporter (ModMatrix& m, ModTargetControl& r) : matrix (m), row (r), id (matrix.getListeners().addRoutingListener (this)) {}
    // The id from registration is what ends it. The reporter must be destroyed before the matrix
    // and the row it refers to, so tests have to declare it after both.
    ~SlotReporter() override { matrix.getListeners().removeRoutingListener (id); }

    void applyRouteConnected (int slot, juce::String source, juce::String target) override
    {
        // Recorded before the slot test, so that events for other rows appear in seen too.
        seen.push_back ({ slot, source, target, true });

        if (slot == row.slot)
            row.connectToSourceAndTarget (source, target);
    }

    void applyRouteDisconnected (int slot, juce::String source, juce::String target) override
    {
        seen.push_back ({ slot, source, target, false });

        // A report empties the row through reset(), which leaves the amount parameter as it is,
        // unlike the Remove button.
        if (slot == row.slot)
            row.reset();
    }

    /** One update pass: drain and apply what the matrix reported. */
    void pass()
    {
        drainEvents();
        row.maybeRepaint();
    }

    ModMatrix& matrix;
    ModTargetControl& row;
    int id;
    std::vector<RouteEvent> seen;
};

ModMatrix::Routing slotRouting (ModMatrix& matrix, int slot)
{
    // Slot n sits at index n - 1; slot 0 would wrap to a huge index.
    return matrix.getRoutings()[(size_t) slot - 1];
}

void choose (Connection& box, const juce::String& name)
{
    ASSERT_TRUE (chooseMenuItem (box.buildMenu(), name)) << name;
}

void clickRemove (ModTargetControl& row)
{
    auto& button = row.removeButton;
    const auto centre = button.getLocalBounds().getCentre().toFloat();
    juce::Component& asComponent = button; // the button's handlers are protected; its peer calls them as a component's
    asComponent.mouseDown (mouseAt (button, centre));
    asComponent.mouseUp (mouseAt (button, centre, 1, juce::ModifierKeys()));
}

//==============================================================================
TEST (SlotRowLayout, A200By100Row)
{
    ControlRig rig;
    ModTargetControl row (rig.ctx, 3);
    row.setSize (200, 100);

    // The source box ends at y 61 and the target box starts at 62, so they are one pixel apart;
    // the depth knob runs from y 4 to 96 beside them.
    EXPECT_EQ (row.sourceBox.getBounds(), juce::Rectangle<int> (16, 35, 112, 26));
    EXPECT_EQ (row.targetBox.getBounds(), juce::Rectangle<int> (16, 62, 112, 26));
    EXPECT_EQ (row.depth->getBounds(), juce::Rectangle<int> (135, 4, 70, 92));
    EXPECT_EQ (row.removeButton.getBounds(), juce::Rectangle<int> (4, 5, 20, 20));
    EXPECT_EQ (row.polarity->getBounds(), juce::Rectangle<int> (34, 5, 88, 20));

    EXPECT_EQ (row.depth->paramId, "Mod Slot Amount 3");
    EXPECT_EQ (row.depth->getName(), "Depth");
    EXPECT_EQ (row.polarity->getProperties()["param id"].toString(), "Mod Slot Polarity 3");

    for (auto* box : { &row.sourceBox, &row.targetBox })
    {
        EXPECT_FLOAT_EQ (box->textScale, 0.6f);
        EXPECT_FLOAT_EQ (box->boxScale, 1.1f);
        EXPECT_FLOAT_EQ (box->fontScale, 0.9f);
    }

    // A row with no room lays its children out at zero size instead of negative.
    row.setSize (0, 0);
    EXPECT_GE (row.polarity->getWidth(), 0);
    EXPECT_GE (row.depth->getWidth(), 0);
}

TEST (SlotRowPaint, ChildrenDrawWhereTheLayoutPutsThem)
{
    ControlRig rig;

    for (const auto& themeName : theme_names)
    {
        SCOPED_TRACE (themeName);
        rig.useTheme (themeName);
        ModTargetControl row (rig.ctx, 1);
        row.setSize (200, 100);
        row.maybeRepaint();
        const auto image = paintImage (row);
        const auto& theme = rig.theme();

        // Inside the source box, left of its name: the box's black fill.
        EXPECT_PIXEL (image, 20, 47, juce::Colour (0xff000000));

        // The depth knob's value arc (the amount's default 0.5), halfway along it.
        const auto& knob = *row.depth;
        // The amount 0.5 fills half the sweep, so a quarter of the sweep is the middle of the
        // filled part. Angles run clockwise from the top, hence sin for x and -cos for y; the
        // factor 1.11 puts the point just outside the knob's radius.
        const auto angle = BaseKnob::startRotation + 0.25f * BaseKnob::sweep;
        const auto arc = knob.getPosition().toFloat()
                         + knob.centre + juce::Point<float> (std::sin (angle), -std::cos (angle)) * (1.11f * knob.radius);
        EXPECT_PIXEL (image, (int) arc.x, (int) arc.y, theme.value());

        // The polarity control's value diamond (polarity 0.5) in its row.
        const auto& pol = *row.polarity;
        // With the polarity control at x 34, y 5 and 88 x 20 in size, the offset is 0.83 * 88 *
        // 0.6 = 43.8, cut to 43, so the pixel read is (77, 15).
        EXPECT_PIXEL (image, pol.getX() + (int) (0.83f * (float) pol.getWidth() * 0.6f), pol.getY() + pol.getHeight() / 2,
                      theme.diamond());

        // The remove mark, grey, inside its square and nowhere left of the boxes below it.
        EXPECT_GT (countPixels (image, row.removeButton.getBounds(), [] (juce::Colour c) { return near (c, juce::Colour (0xff808080), 40) && c.getAlpha() > 200; }), 5);
    }
}

//==============================================================================
TEST (SlotRowRouting, ChoosingBothNamesRoutesIntoTheRowsSlotAndTheReportConnectsIt)
{
    ControlRig rig;
    ModTargetControl row (rig.ctx, 4);
    row.setSize (200, 100);
    SlotReporter reporter (rig.matrix(), row);

    // The menus list the note sources and every target, sorted.
    const auto sources = menuEntries (row.sourceBox.buildMenu());
    ASSERT_EQ (sources.size(), 8u);
    EXPECT_EQ (sources.front().text, "Envelope 1");
    const auto targets = menuEntries (row.targetBox.buildMenu());
    ASSERT_EQ (targets.size(), rig.matrix().getTargetIds().size());
    EXPECT_TRUE (std::is_sorted (targets.begin(), targets.end(), [] (const MenuEntry& x, const MenuEntry& y) { return x.text < y.text; }));

    choose (row.sourceBox, "LFO 1");
    EXPECT_EQ (row.targetBox.getSourceID(), ModTargetControl::noTarget);
    // A source alone must not reach the matrix: slot 4 stays inactive with empty names.
    EXPECT_EQ (slotRouting (rig.matrix(), 4), ModMatrix::Routing (4, false, "", ""));

    choose (row.targetBox, cutoff_id);
    EXPECT_EQ (slotRouting (rig.matrix(), 4), ModMatrix::Routing (4, true, "LFO 1", cutoff_id));
    EXPECT_FALSE (row.connected); // only the report connects the row

    reporter.pass();
    EXPECT_TRUE (row.connected);
    EXPECT_EQ (row.sourceName, "LFO 1");
    EXPECT_EQ (row.targetName, cutoff_id);
    EXPECT_EQ (reporter.seen, (std::vector<RoutingListener::RouteEvent> { { 4, "LFO 1", cutoff_id, true } }));
}

TEST (SlotRowRouting, AConnectedRowMovesItsRouteOnlyWhenAChoiceChangesIt)
{
    ControlRig rig;
    ModTargetControl row (rig.ctx, 2);
    SlotReporter reporter (rig.matrix(), row);
    choose (row.sourceBox, "LFO 1");
    choose (row.targetBox, cutoff_id);
    reporter.pass();
    reporter.seen.clear();

    // The same source again: nothing removed, nothing routed.
    choose (row.sourceBox, "LFO 1");
    reporter.pass();
    EXPECT_TRUE (reporter.seen.empty());

    // Another target: the old pair is released and the new one takes the same slot.
    choose (row.targetBox, resonance_id);
    reporter.pass();
    // The order matters: the disconnect has to arrive first, because both events name the same
    // slot and a late one would make reset() empty the row just connected.
    EXPECT_EQ (reporter.seen, (std::vector<RoutingListener::RouteEvent> { { 2, "LFO 1", cutoff_id, false },
                                                                          { 2, "LFO 1", resonance_id, true } }));
    EXPECT_EQ (slotRouting (rig.matrix(), 2), ModMatrix::Routing (2, true, "LFO 1", resonance_id));
    EXPECT_TRUE (row.connected);
    EXPECT_EQ (row.targetName, resonance_id);
}

TEST (SlotRowRouting, TurningTheDepthOfAConnectedRowRoutesNothingNew)
{
    ControlRig rig;
    ModTargetControl row (rig.ctx, 5);
    row.setSize (200, 100);
    SlotReporter reporter (rig.matrix(), row);
    choose (row.sourceBox, "Random 1");
    choose (row.targetBox, cutoff_id);
    reporter.pass();
    reporter.seen.clear();

    auto& knob = *row.depth;
    knob.mouseDown (mouseEvent (knob, { 35, 40 }, juce::ModifierKeys::leftButtonModifier, { 35, 40 }));
    // Dragging from y 40 to 15 is 25 pixels up and lifts the amount from its default 0.5 to 0.6,
    // as checked below.
    knob.mouseDrag (mouseEvent (knob, { 35, 15 }, juce::ModifierKeys::leftButtonModifier, { 35, 40 }, 1, true));
    knob.mouseUp (mouseEvent (knob, { 35, 15 }, juce::ModifierKeys(), { 35, 40 }, 1, true));
    reporter.pass();

    EXPECT_NEAR (rig.parameter ("Mod Slot Amount 5").getValue(), 0.6f, 1.0e-4);
    EXPECT_TRUE (reporter.seen.empty());
    int routesOfThePair = 0;

    // Looks through the routes of all slots, since a second copy of the pair could sit in a slot
    // other than 5.
    for (const auto& [id, active, source, target] : rig.matrix().getRoutings())
        routesOfThePair += active && source == "Random 1" && target == cutoff_id ? 1 : 0;

    EXPECT_EQ (routesOfThePair, 1);
}

TEST (SlotRowRouting, ARowMadeAfterTheRouteShowsIt)
{
    ControlRig rig;
    rig.matrix().routeModulation ("LFO 2", cutoff_id, 7);

    ModTargetControl seventh (rig.ctx, 7);
    ModTargetControl first (rig.ctx, 1);

    // No reporter and no pass exist here: the rows can only have read the matrix in their
    // constructors.
    EXPECT_TRUE (seventh.connected);
    EXPECT_EQ (seventh.sourceBox.getSourceID(), "LFO 2");
    EXPECT_EQ (seventh.targetBox.getSourceID(), cutoff_id);
    EXPECT_FALSE (first.connected);
    EXPECT_EQ (first.sourceBox.getSourceID(), ModTargetControl::noSource);
}

//==============================================================================
TEST (SlotRowRemove, RemoveReleasesTheRouteAndWritesTheDepthBackToTheMiddleInOneGesture)
{
    struct Case
    {
        bool routed;
    };

    for (const auto c : { Case { true }, Case { false } })
    {
        SCOPED_TRACE (c.routed ? "connected row" : "empty row");
        ControlRig rig;
        auto& amount = rig.parameter ("Mod Slot Amount 6");
        // Starts away from 0.5, so that the write back to the middle is a visible change in both
        // cases.
        amount.setValueNotifyingHost (0.9f);
        ModTargetControl row (rig.ctx, 6);
        row.setSize (200, 100);
        SlotReporter reporter (rig.matrix(), row);

        if (c.routed)
        {
            choose (row.sourceBox, "LFO 1");
            choose (row.targetBox, cutoff_id);
            reporter.pass();
            reporter.seen.clear();
        }

        // Created after the setup, so it records what the click does and not the 0.9 written
        // above.
        HostRecorder recorder (rig.fixture.processor, amount);
        clickRemove (row);

        // Remove empties the row at once, before any pass; the matrix's disconnect event arrives
        // later and finds it already empty.
        EXPECT_FALSE (row.connected);
        EXPECT_EQ (row.sourceBox.getSourceID(), ModTargetControl::noSource);
        EXPECT_EQ (row.targetBox.getSourceID(), ModTargetControl::noTarget);
        EXPECT_FLOAT_EQ (amount.getValue(), 0.5f);
        // One v between b and e: a single value write inside a single gesture.
        EXPECT_EQ (recorder.kinds(), "bve");
        EXPECT_NEAR (row.depth->getValue(), 0.5, 1.0e-6);

        reporter.pass();

        if (c.routed)
            EXPECT_EQ (reporter.seen, (std::vector<RoutingListener::RouteEvent> { { 6, "LFO 1", cutoff_id, false } }));
        else
            EXPECT_TRUE (reporter.seen.empty());
    }
}

TEST (SlotRowRemove, AResetFromReportsOrDisplaysLeavesTheAmountAlone)
{
    ControlRig rig;
    auto& amount = rig.parameter ("Mod Slot Amount 8");
    ModTargetControl row (rig.ctx, 8);
    row.setSize (200, 100);
    SlotReporter reporter (rig.matrix(), row);
    choose (row.sourceBox, "LFO 1");
    choose (row.targetBox, cutoff_id);
    reporter.pass();

    // As after a state load: the state sets the amount, the panel then resets the rows.
    amount.setValueNotifyingHost (0.8f);
    // Read back instead of compared with 0.8, so the exact check below does not depend on how the
    // parameter stores that value.
    const auto loaded = amount.getValue();
    HostRecorder recorder (rig.fixture.processor, amount);

    row.reset();

    // Several passes give a display that writes its value back the chance to do so; the empty
    // record below shows that none does.
    for (int i = 0; i < 5; ++i)
        reporter.pass();

    EXPECT_FALSE (row.connected);
    EXPECT_EQ (amount.getValue(), loaded);
    EXPECT_EQ (recorder.kinds(), "");
    EXPECT_NEAR (row.depth->getValue(), loaded, 0.0005);
}
} // namespace
