/*
 * Checks the voice and effect panels of a PanelHolder against a hand-made table of their controls,
 * then drives those controls as a user, a host and the engine would. PanelRig joins a ControlRig,
 * which supplies the processor and parameters, to a holder laid out at the size the table assumes.
 * Most tests set parameters through the rig, let the holder catch up with maybeRepaint, and read
 * the result from the knob or switch. The cable tests drag the "LFO 1" handle onto a control and
 * look at the routing in the matrix, or at the modulation the knob then shows.
 */
#include "ControlRig.h"

#include "controls/ControlKnob.h"
#include "controls/Switches.h"
#include "editor/PanelHolder.h"

#include <set>

namespace
{
/** What one control of the voice and effect panels must be, at a holder of 1344 × 913. */
struct ExpectedControl
{
    // Compared with the control's partName. The cable test also groups the rows by it, one rig for
    // each module.
    const char* module;
    // The parameter's ID, which is also the target name expected in a routing once a cable reaches
    // the knob.
    const char* parameter;
    bool knob; // otherwise an on/off switch
    // A knob's name or a switch's label. It may differ from the ID: "Osc 2 Pitch" is captioned
    // "Osc 2 Transpose".
    const char* caption;
    // Allows the caption to break at a space, so a single word such as "Gain" stays on one line
    // even when this is true. Not compared for switches.
    bool twoLines;
    // True only for "Delay Time", whose value text depends on "Delay Sync".
    bool linkedSwitch;
    // In the holder's coordinates, rounded to whole pixels. With ch = 112.716, the upper row's top
    // is (0.25 - 0.75 × 0.15) ch = 15.498, so 15; seven rows further down it is 804.51, so 805.
    // The height is 0.65 × 1.2 ch = 87.9, so 88.
    juce::Rectangle<int> box;
};

// Boxes worked out by hand from the placement rule: left = 0.85 cw x + 0.3 cw + column cw,
// top = 0.75 ch y + 0.25 ch + row ch, width 1.1 cw w, height 0.65 ch h, with cw = 1344 / 26.13 and
// ch = 913 / 8.1; every control is 1.1 × 1.2 at y = −0.15.
const ExpectedControl expected_controls[] = {
    { "Oscillators", "Osc 1 Wave", true, "Osc 1 Wave", false, false, { 24, 15, 62, 88 } },
    { "Oscillators", "Osc 1 Detune", true, "Osc 1 Detune", true, false, { 106, 15, 62, 88 } },
    { "Oscillators", "Osc 2 Wave", true, "Osc 2 Wave", false, false, { 188, 15, 62, 88 } },
    { "Oscillators", "Osc 2 Pitch", true, "Osc 2 Transpose", true, false, { 269, 15, 62, 88 } },
    { "Oscillators", "Osc 2 Detune", true, "Osc 2 Detune", true, false, { 351, 15, 62, 88 } },
    { "Oscillators", "Osc 2 Gain", true, "Osc 2 Gain", false, false, { 433, 15, 62, 88 } },
    { "Amp Envelope", "Amp Env Attack", true, "Attack", false, false, { 534, 15, 62, 88 } },
    { "Amp Envelope", "Amp Env Decay", true, "Decay", false, false, { 605, 15, 62, 88 } },
    { "Amp Envelope", "Amp Env Sustain", true, "Sustain", false, false, { 676, 15, 62, 88 } },
    { "Amp Envelope", "Amp Env Curve", true, "Curve", false, false, { 747, 15, 62, 88 } },
    { "Filter", "Filter Drive", true, "Drive", false, false, { 843, 15, 62, 88 } },
    { "Filter", "Filter Cutoff", true, "Cutoff", false, false, { 914, 15, 62, 88 } },
    { "Filter", "Filter Res", true, "Resonance", false, false, { 985, 15, 62, 88 } },
    { "Filter", "Synth Gain", true, "Gain", true, false, { 1056, 15, 62, 88 } },
    { "Distortion", "Shape", true, "Shape", false, false, { 24, 805, 62, 88 } },
    { "Phaser", "Phaser Center", true, "Center", true, false, { 123, 805, 62, 88 } },
    { "Phaser", "Phaser Amount", true, "Amount", true, false, { 194, 805, 62, 88 } },
    { "Phaser", "Phaser Feedback", true, "Feedback", true, false, { 265, 805, 62, 88 } },
    { "Phaser", "Phaser Mix", true, "Mix", true, false, { 336, 805, 62, 88 } },
    { "Delay", "Delay Time", true, "Delay Time", false, true, { 435, 805, 62, 88 } },
    { "Delay", "Delay Sync", false, "Sync", false, false, { 504, 805, 62, 88 } },
    { "Delay", "Delay Feedback", true, "Feedback", true, false, { 572, 805, 62, 88 } },
    { "Delay", "Delay Type", false, "Delay Type", false, false, { 641, 805, 62, 88 } },
    { "Delay", "Delay Filter Morph", true, "Filter Morph", true, false, { 710, 805, 62, 88 } },
    { "Delay", "Delay Filter Cutoff", true, "Filter Cutoff", true, false, { 779, 805, 62, 88 } },
    { "Delay", "Delay Mix", true, "Mix", true, false, { 848, 805, 62, 88 } },
    { "Reverb", "Reverb Space", true, "Space", true, false, { 941, 805, 62, 88 } },
    { "Reverb", "Reverb Mix", true, "Mix", true, false, { 1011, 805, 62, 88 } }
};

// The names that select controls from the holder and the modules the cable test visits. A module
// added to expected_controls has to be added here too: its controls would otherwise be left out of
// panelControls(), and its cables would go untested.
const char* const panel_modules[] = { "Oscillators", "Amp Envelope", "Filter", "Distortion", "Phaser", "Delay", "Reverb" };

/** The rig's processor with an editor's holder on it, laid out at the reference size. */
struct PanelRig
{
    PanelRig()
    {
        // The boxes in expected_controls hold for this size only.
        holder.setSize (1344, 913);
        // As inside the editor: the cable finds only visible components.
        holder.setVisible (true);
    }

    /** The holder's controls of the voice and effect panels, in the order they were added. */
    std::vector<const PanelControl*> panelControls() const
    {
        // The pointers lead into holder.controls, so they last only as long as the rig lives and
        // that container is unchanged.
        std::vector<const PanelControl*> found;

        // The holder's controls form the outer loop, so the result keeps the order of adding
        // whatever the order of panel_modules. The table is compared with it index by index.
        for (const auto& control : holder.controls)
            for (const auto* module : panel_modules)
                if (control.partName == module)
                    found.push_back (&control);

        return found;
    }

    // Searches the whole holder, not just these panels, and passes over switches because the cast
    // gives null for them.
    ControlKnob& knob (const juce::String& parameter)
    {
        for (auto& control : holder.controls)
            if (auto* k = dynamic_cast<ControlKnob*> (control.component.get()); k != nullptr && k->paramId == parameter)
                return *k;

        // The function must return a reference and has none to give, and a fatal gtest assertion
        // needs a void function. So the failure is recorded here and the exception ends the test.
        ADD_FAILURE() << "no knob on " << parameter;
        throw std::runtime_error ("missing knob");
    }

    // Takes the value in the parameter's own units and converts it to the 0 to 1 scale that JUCE
    // parameters store. Listeners are notified, as they are for a change from the host.
    void setUnits (const juce::String& parameter, float units)
    {
        auto& p = rig.parameter (parameter);
        p.setValueNotifyingHost (p.convertTo0to1 (units));
    }

    /** What the knob shows once the user has grabbed and released it at its present value. */
    juce::String captionWhileTurned (ControlKnob& k)
    {
        // Lets the controls catch up with a parameter set just before, so that the knob is grabbed
        // at its present value.
        holder.maybeRepaint();
        // Midway across and a third of the way down: (31, 29.3) on a knob of 62 × 88.
        const juce::Point<float> centre { k.getWidth() / 2.0f, k.getHeight() / 3.0f };
        // Press and release share one point, so the gesture has no travel that could change the
        // value under test.
        k.mouseDown (mouseEvent (k, centre, juce::ModifierKeys::leftButtonModifier, centre));
        k.mouseUp (mouseEvent (k, centre, juce::ModifierKeys(), centre));
        paintImage (k); // the knob reads its sync switch as it paints
        return k.getCaption();
    }

    // Declared before the holder, which is built from its ctx and must be destroyed first.
    ControlRig rig;
    PanelHolder holder { rig.ctx };
};

//==============================================================================
TEST (VoiceEffectPanels, EveryControlHasItsKindCaptionParameterAndBox)
{
    PanelRig panel;
    const auto controls = panel.panelControls();
    // Fatal, because the loop below uses the same index for both lists and would run past the
    // table if the holder had more controls.
    ASSERT_EQ (controls.size(), std::size (expected_controls));

    // Starts at -1 so that child index 0 passes. JUCE also gives -1 for a component that is not a
    // child, which then fails the comparison.
    int previousChild = -1;

    for (size_t i = 0; i < controls.size(); ++i)
    {
        const auto& want = expected_controls[i];
        const auto& control = *controls[i];
        SCOPED_TRACE (want.parameter);

        EXPECT_EQ (control.partName, want.module);
        EXPECT_EQ (control.component->getBounds(), want.box);
        EXPECT_TRUE (control.component->isVisible());

        // Added in table order, so the holder's children keep that order too.
        const auto child = panel.holder.getIndexOfChildComponent (control.component.get());
        EXPECT_GT (child, previousChild);
        previousChild = child;

        if (want.knob)
        {
            auto* knob = dynamic_cast<ControlKnob*> (control.component.get());
            // Fatal, since the lines after it dereference the result of the cast. A switch where
            // the table wants a knob stops here.
            ASSERT_NE (knob, nullptr);
            EXPECT_EQ (knob->paramId, want.parameter);
            EXPECT_EQ (knob->name, want.caption);
            EXPECT_EQ (knob->twoLines, want.twoLines);
            EXPECT_EQ (knob->linkedSwitch, want.linkedSwitch);
        }
        else
        {
            auto* toggle = dynamic_cast<Switch*> (control.component.get());
            ASSERT_NE (toggle, nullptr);
            EXPECT_EQ (toggle->paramId, want.parameter);
            EXPECT_EQ (toggle->label, want.caption);
        }
    }
}

// Knobs with a value text swap their caption for it after a grab, and the others go on showing
// their name. The cases cover both kinds, with singular and plural units and both ends of several
// ranges.
TEST (VoiceEffectPanels, KnobsShowTheirValueTextWhileTurnedAndTheRestKeepTheirCaption)
{
    struct Case
    {
        const char* parameter;
        // In the parameter's own units, as setUnits expects, not on the 0 to 1 scale.
        float units;
        // 1 for synced, 0 for free-running. Only the "Delay Time" captions differ by it.
        float delaySync;
        const char* caption;
    };

    const Case cases[] = {
        { "Osc 1 Wave", 0.73f, 0.0f, "Osc 1 Wave" },
        { "Osc 1 Detune", 1.0f, 0.0f, "1 cent" }, // one step above the centre
        { "Osc 1 Detune", -1.0f, 0.0f, "-1 cent" },
        { "Osc 1 Detune", 0.0f, 0.0f, "0 cents" },
        { "Osc 2 Wave", 1.0f, 0.0f, "Osc 2 Wave" },
        { "Osc 2 Pitch", 24.0f, 0.0f, "24 semitones" },
        { "Osc 2 Pitch", 0.0f, 0.0f, "0 semitones" },
        { "Osc 2 Pitch", -1.0f, 0.0f, "-1 semitone" },
        { "Osc 2 Detune", -50.0f, 0.0f, "-50 cents" },
        { "Osc 2 Detune", 2.0f, 0.0f, "2 cents" },
        { "Osc 2 Gain", 0.5f, 0.0f, "Osc 2 Gain" },
        { "Amp Env Attack", 0.5f, 0.0f, "Attack" },
        { "Amp Env Decay", 0.3f, 0.0f, "Decay" },
        { "Amp Env Sustain", 0.8f, 0.0f, "Sustain" },
        { "Amp Env Curve", 0.1f, 0.0f, "Curve" },
        { "Filter Drive", 3.0f, 0.0f, "Drive" },
        { "Filter Cutoff", 4000.0f, 0.0f, "Cutoff" },
        { "Filter Res", 2.0f, 0.0f, "Resonance" },
        { "Synth Gain", 2.0f, 0.0f, "Gain" },
        { "Shape", 0.5f, 0.0f, "Shape" },
        { "Phaser Center", 1000.0f, 0.0f, "Center" },
        { "Phaser Amount", 0.6f, 0.0f, "1/2" }, // the default: entry int (0.6 × 9)
        { "Phaser Amount", 0.0f, 0.0f, "1/64" },
        { "Phaser Amount", 1.0f, 0.0f, "8 bars" },
        { "Phaser Feedback", 0.5f, 0.0f, "Feedback" },
        { "Phaser Mix", 0.5f, 0.0f, "Mix" },
        { "Delay Time", 3000.0f, 1.0f, "2 bars" },
        { "Delay Time", 10.0f, 1.0f, "1/64" },
        { "Delay Time", 1505.0f, 1.0f, "1/8 dot" },
        { "Delay Time", 3000.0f, 0.0f, "Delay Time" }, // free-running: milliseconds have no rate name
        { "Delay Feedback", 0.5f, 1.0f, "Feedback" },
        { "Delay Filter Morph", 0.5f, 0.0f, "Filter Morph" },
        { "Delay Filter Cutoff", 1000.0f, 0.0f, "Filter Cutoff" },
        { "Delay Mix", 0.5f, 0.0f, "Mix" },
        { "Reverb Space", 0.2f, 0.0f, "Space" },
        { "Reverb Mix", 0.4f, 0.0f, "Mix" }
    };

    // One rig serves all the cases, so parameter values carry over from one to the next. That is
    // why each case sets "Delay Sync" again before its own parameter.
    PanelRig panel;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.parameter) + " at " + juce::String (c.units) + (c.delaySync > 0.5f ? ", synced" : ""));
        panel.setUnits ("Delay Sync", c.delaySync);
        panel.setUnits (c.parameter, c.units);
        auto& knob = panel.knob (c.parameter);
        EXPECT_EQ (panel.captionWhileTurned (knob), c.caption);
    }
}

// Draws each knob into a transparent image, looks for ink from the caption area down, and counts
// the bands of inked rows as lines of text.
TEST (VoiceEffectPanels, CaptionsFitTheirKnobsAtThePanelsSize)
{
    // The knobs are painted without the clip of their bounds, so that a word pushed onto a third
    // line or past a side shows as ink outside the knob instead of silently disappearing.
    struct Case
    {
        const char* parameter;
        float units;
        float delaySync;
        // Whether to set units and grab the knob first. When false, units is ignored and the
        // resting caption is drawn.
        bool turned;
    };

    std::vector<Case> cases;

    // The resting cases come first because a grab leaves the value text in place of the name, and
    // the rig is shared by all the cases.
    for (const auto& want : expected_controls)
        if (want.knob)
            cases.push_back ({ want.parameter, 0.0f, 0.0f, false });

    // The widest value texts.
    for (const Case turned : { Case { "Osc 2 Pitch", -24.0f, 0.0f, true }, Case { "Osc 2 Pitch", 24.0f, 0.0f, true },
                               Case { "Osc 1 Detune", -50.0f, 0.0f, true }, Case { "Osc 2 Detune", 1.0f, 0.0f, true },
                               Case { "Phaser Amount", 1.0f, 0.0f, true }, Case { "Delay Time", 2800.0f, 1.0f, true } })
        cases.push_back (turned);

    PanelRig panel;
    constexpr int margin = 40;

    for (const auto& c : cases)
    {
        auto& knob = panel.knob (c.parameter);
        panel.setUnits ("Delay Sync", c.delaySync);

        if (c.turned)
            panel.setUnits (c.parameter, c.units);

        const auto caption = c.turned ? panel.captionWhileTurned (knob) : knob.getCaption();
        SCOPED_TRACE (juce::String (c.parameter) + ": \"" + caption + "\"");

        // Leaves 40 pixels to the left, to the right and above, and a whole knob height below. For
        // a knob of 62 × 88 the image is 142 × 216, and 216 - 40 - 88 = 88 rows remain for a stray
        // third line.
        juce::Image image (juce::Image::ARGB, knob.getWidth() + 2 * margin, 2 * knob.getHeight() + margin, true);
        {
            // Over its panel a knob copies a picture the size of its bounds; taken off the panel
            // it draws its strokes and caption straight into the image, where overflow shows.
            auto* parent = knob.getParentComponent();
            // Remembered so that the knob returns to its old place among the holder's children.
            const auto index = parent->getIndexOfChildComponent (&knob);
            parent->removeChildComponent (&knob);
            juce::Graphics g (image);
            g.setOrigin ({ margin, margin });
            knob.paint (g);
            parent->addChildComponent (&knob, index);
        }

        // The knob's bounds moved into image coordinates, matching the origin set for drawing.
        const auto inside = knob.getLocalBounds() + juce::Point<int> { margin, margin };
        std::vector<int> inkRows;

        // textArea is in the knob's coordinates, hence the added margin. Starting a row below its
        // top keeps the drawing above the caption out of the count.
        for (int y = margin + juce::roundToInt (knob.textArea.getY()) + 1; y < image.getHeight(); ++y)
        {
            bool ink = false;

            for (int x = 0; x < image.getWidth(); ++x)
            {
                // The image starts out transparent, so alpha alone tells ink from background.
                // Faint anti-aliased edges, up to 96 of 255, are ignored; counted as ink, they
                // could bridge the gap between two lines.
                if (image.getPixelAt (x, y).getAlpha() <= 96)
                    continue;

                ink = true;
                EXPECT_TRUE (inside.contains (x, y)) << "ink at (" << x - margin << ", " << y - margin << ")";
            }

            if (ink)
                inkRows.push_back (y);
        }

        int lines = inkRows.empty() ? 0 : 1;

        // A jump of more than one row starts a new line. Inked rows 100, 101, 102, 110, 111 have
        // one jump, from 102 to 110, and so count as two lines.
        for (size_t i = 1; i < inkRows.size(); ++i)
            lines += inkRows[i] > inkRows[i - 1] + 1 ? 1 : 0;

        // Two lines need both the flag and a space to break at: "Osc 1 Detune" takes two and
        // "Gain" one. A caption that left no ink counts as 0 and fails.
        EXPECT_EQ (lines, knob.twoLines && caption.containsChar (' ') ? 2 : 1);
    }
}

TEST (VoiceEffectPanels, CablesReachEveryKnobButNeitherDelaySwitch)
{
    // One holder per module, so that a module's routes fit the matrix's nine slots.
    for (const auto* module : panel_modules)
    {
        SCOPED_TRACE (module);
        PanelRig panel;
        auto& handle = panel.holder.shapes.at ("LFO 1")->handle;
        // Cables accepted so far, which is both the number of the last used slot and the index of
        // the next free one.
        size_t routes = 0;

        for (const auto& want : expected_controls)
        {
            if (juce::String (want.module) != module)
                continue;

            SCOPED_TRACE (want.parameter);
            // Aims at the box from the table, not at the control's actual position, so the drop
            // also depends on the layout being right.
            const auto centre = want.box.getCentre().toFloat();
            // The drag position is given in the handle's coordinates, so the holder's point is
            // converted first.
            panel.holder.dragging (&handle, {}, handle.getLocalPoint (&panel.holder, centre));
            const bool routed = panel.holder.endDragging ("LFO 1");
            EXPECT_EQ (routed, want.knob);

            if (want.knob)
            {
                // Slots are numbered from 1 but indexed from 0: the third accepted cable is
                // expected as slot 3 at index 2.
                ++routes;
                ASSERT_LE (routes, 9u);
                EXPECT_EQ (panel.rig.matrix().getRoutings()[routes - 1],
                           ModMatrix::Routing ((int) routes, true, "LFO 1", want.parameter));
            }

            // The slot after the last route must still be empty. After the drop on "Delay Sync",
            // one route exists and index 1 must hold an unused slot 2, which shows that the switch
            // wrote nothing.
            EXPECT_EQ (panel.rig.matrix().getRoutings()[routes], ModMatrix::Routing ((int) routes + 1, false, "", ""));
        }
    }
}

TEST (VoiceEffectPanels, AKnobGivenACableShowsTheEnginesModulationWhileANoteIsHeld)
{
    // The knob and the engine must name the same target: what the cable routes, the voice plays
    // and the knob draws.
    PanelRig panel;
    auto& knob = panel.knob ("Filter Cutoff");
    auto& handle = panel.holder.shapes.at ("LFO 1")->handle;
    const auto centre = knob.getBounds().getCentre().toFloat();
    panel.holder.dragging (&handle, {}, handle.getLocalPoint (&panel.holder, centre));
    ASSERT_TRUE (panel.holder.endDragging ("LFO 1"));
    // Slot 1, because the first cable on a fresh rig lands there, as the previous test expects.
    panel.rig.fixture.setParameter (MOD_SLOT_1_AMOUNT, 1.0f);
    panel.rig.fixture.setParameter (LFO1_RATE, 1.0f);

    // The note starts before the loop and no note-off is sent, so the voice stays held while the
    // knob is watched.
    panel.rig.fixture.run (512, { ProcessorFixture::noteOn() });
    // A set keeps distinct values only, so its size tells a moving modulation from a constant one,
    // which would leave a single entry.
    std::set<float> shown;
    bool sawModulation = false;

    for (int block = 0; block < 200; ++block)
    {
        panel.rig.fixture.run (512);
        // Runs after each block so that the knob takes up what the engine has just produced.
        panel.holder.maybeRepaint();
        sawModulation = sawModulation || knob.modulated;

        // Values count only while the knob reports modulation, so a leftover modValue cannot add
        // to the total.
        if (knob.modulated)
            shown.insert (knob.modValue);
    }

    EXPECT_TRUE (sawModulation);
    EXPECT_GE (shown.size(), 10u) << "the modulated value should move with the LFO";

    // The panel's knobs without a cable show no modulation.
    for (auto& other : { "Filter Drive", "Filter Res", "Synth Gain" })
        EXPECT_FALSE (panel.knob (other).modulated) << other;
}

TEST (VoiceEffectPanels, SwitchesWriteTheirParameterAndFollowTheHost)
{
    PanelRig panel;

    for (const auto* id : { "Delay Sync", "Delay Type" })
    {
        SCOPED_TRACE (id);
        Switch* toggle = nullptr;

        for (auto& control : panel.holder.controls)
            if (auto* s = dynamic_cast<Switch*> (control.component.get()); s != nullptr && s->paramId == id)
                toggle = s;

        ASSERT_NE (toggle, nullptr);
        auto& parameter = panel.rig.parameter (id);
        // The click below must switch on, so the test needs the parameter to start at 0.
        ASSERT_EQ (parameter.getValue(), 0.0f);

        // The press alone has to toggle the switch and write the parameter; no release is sent.
        toggle->mouseDown (mouseEvent (*toggle, toggle->getLocalBounds().getCentre().toFloat()));
        EXPECT_EQ (parameter.getValue(), 1.0f);
        EXPECT_TRUE (toggle->state);

        // A host that sets it back shows within the switch's five steady passes.
        parameter.setValueNotifyingHost (0.0f);
        // Counts refresh passes until the switch follows. The cap of 50 ends the loop if it never
        // does, and the two expectations after it then fail instead of the test hanging.
        int passes = 0;

        while (toggle->state && passes < 50)
        {
            panel.holder.maybeRepaint();
            ++passes;
        }

        EXPECT_FALSE (toggle->state);
        EXPECT_LE (passes, 5);
    }
}
} // namespace
