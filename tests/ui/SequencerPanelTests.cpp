/*
 * Drives the sequencer and accent panels through a PanelRig and checks where their controls stand,
 * which parameters they are bound to, what the knobs say and which step lamp is lit. The layout
 * and binding tests read one shared table of expected controls. The lamp tests take a longer path:
 * a step goes into the module's display cell, written by the test or by the running engine,
 * holder.maybeRepaint() carries it to the panel, and litSteps reads the lamps back. A lamp
 * therefore says nothing new until a pass has followed the write.
 */
#include "PanelLookup.h"
#include "controls/LED.h"
#include "editor/SequencerPanels.h"
#include "parameters/params.h"

#include <climits>

namespace
{
// One expected control. The order of the rows within a module matters to the lookups by index
// below: the step sliders follow the four controls Rate, Sync, Steps and Chance.
struct Placed
{
    const char* module;
    const char* name; // a knob's caption or a switch's label; empty for a step slider
    // The parameter's ID, used both to look it up in the processor and to find the controls bound
    // to it.
    const char* parameter;
    juce::Rectangle<int> box;
};

// The boxes at 1344 x 913 (cells of 51.435 x 112.716), worked out from each control's position
// and size in panel units and its module's column and row.
const Placed placed[] = {
    { "Sequencer", "Rate", "Seq Rate 1", { 24, 583, 62, 88 } },
    { "Sequencer", "Sync", "Seq Sync 1", { 103, 583, 62, 88 } },
    { "Sequencer", "Steps", "Seq Steps 1", { 24, 676, 62, 88 } },
    { "Sequencer", "Chance", "Seq Probability 1", { 103, 676, 62, 88 } },
    { "Sequencer", "", "Seq Value One 1", { 190, 583, 28, 183 } },
    { "Sequencer", "", "Seq Value Two 1", { 252, 583, 28, 183 } },
    { "Sequencer", "", "Seq Value Three 1", { 313, 583, 28, 183 } },
    { "Sequencer", "", "Seq Value Four 1", { 374, 583, 28, 183 } },
    { "Sequencer", "", "Seq Value Five 1", { 435, 583, 28, 183 } },

    { "Accent", "Amount", "Accent Amount", { 843, 466, 62, 88 } },
    { "Accent", "Pattern", "Accent Pattern", { 914, 466, 62, 88 } },
    { "Accent", "Skip Chance", "Accent Chance", { 985, 466, 62, 88 } },
    { "Accent", "Ghost Notes", "Accent Ghost Notes", { 1056, 466, 62, 88 } }
};

// A lamp on its way on counts as lit and one on its way off as dark, so a step change moves the
// lit step at once, whatever the fade still has to do.
bool lit (const LED& lamp) { return lamp.state == LED::State::on || lamp.state == LED::State::turningOn; }

/** The step lamps of the sequencer panel, in step order. */
std::vector<LED*> stepLamps (const PanelRig& panels)
{
    std::vector<LED*> lamps;

    // The index counts the module's controls of every kind, so the five sliders are 4 to 8. A
    // slider that is not found is skipped, which is why the callers assert that there are five
    // lamps before they use them.
    for (size_t i = 4; i < 9; ++i)
        if (auto* slider = panels.nth<SequenceSlider> ("Sequencer", i))
            lamps.push_back (&slider->led);

    return lamps;
}

/** The lamps that are lit or lighting, as step numbers. */
std::vector<int> litSteps (const std::vector<LED*>& lamps)
{
    std::vector<int> steps;

    for (size_t i = 0; i < lamps.size(); ++i)
        if (lit (*lamps[i]))
            steps.push_back ((int) i);

    return steps;
}
} // namespace

TEST (SequencerAccentPanels, EveryControlStandsInItsBoxBoundToItsParameter)
{
    PanelRig panels;

    for (const juce::String module : { "Sequencer", "Accent" })
        expectControlsAsTabled (panels, module, placed, [] (juce::Component*, const Placed&) {});

    // The index runs over knobs and switches together: Sync is control 1, and the knobs are 0, 2
    // and 3.
    EXPECT_NE (panels.nth<Switch> ("Sequencer", 1), nullptr);
    for (const size_t i : { 0u, 2u, 3u })
        EXPECT_NE (panels.nth<ControlKnob> ("Sequencer", i), nullptr);
    for (const size_t i : { 0u, 1u, 2u, 3u })
        EXPECT_NE (panels.nth<ControlKnob> ("Accent", i), nullptr);
}

TEST (SequencerAccentPanels, EachParameterHasExactlyOneControl)
{
    PanelRig panels;

    for (const auto& row : placed)
    {
        // Checked first, so that a misspelt ID in the table fails as an unknown parameter and not
        // as a control count of 0.
        ASSERT_NE (panels.fixture.processor.parameters.getParameter (row.parameter), nullptr) << row.parameter;
        // The search starts at the holder, not at one module, so a second control for the same
        // parameter in another panel would count too.
        EXPECT_EQ (controlsBoundTo (panels.holder, row.parameter), 1) << row.parameter;
    }
}

TEST (SequencerAccentPanels, KnobsShowTheirValueTexts)
{
    struct Case
    {
        const char* module;
        size_t control;
        // Applied to the sequencer's sync switch. At the same 0.7 the rate knob reads "1/8" when
        // synced and keeps its caption "Rate" when not.
        bool synced;
        float value;
        const char* caption;
        bool twoLines;
    };

    // Values are normalised. Steps at 0.5 is 1 + 0.5 x 4 = 3. The skip chance texts fit a range
    // split in two halves: 0.25 is half of the lower one, "Odd 50%", and 0.6 lies 0.1 / 0.5 into
    // the upper one, "20%".
    const Case cases[] = {
        { "Sequencer", 0, true, 0.7f, "1/8", false },
        { "Sequencer", 0, true, 1.0f, "1/64", false },
        { "Sequencer", 0, false, 0.7f, "Rate", false },
        { "Sequencer", 2, false, 0.0f, "1", false },
        { "Sequencer", 2, false, 0.5f, "3", false },
        { "Sequencer", 2, false, 1.0f, "5", false },
        { "Sequencer", 3, false, 0.004f, "0%", false },
        { "Sequencer", 3, false, 0.35f, "35%", false },
        { "Accent", 0, false, 0.5f, "Amount", false },
        { "Accent", 1, false, 1.0f / 28.0f, "1,4", false },
        { "Accent", 1, false, 1.0f, "9,16", false },
        { "Accent", 2, false, 0.25f, "Odd 50%", true },
        { "Accent", 2, false, 0.6f, "20%", true },
        { "Accent", 3, false, 0.5f, "50%", true }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.module) + " control " + juce::String ((int) c.control) + " at "
                      + juce::String (c.value));
        // A new rig for each row, so that no sync setting or knob value carries over from the row
        // before.
        PanelRig panels;
        auto* knob = panels.nth<ControlKnob> (c.module, c.control);
        ASSERT_NE (knob, nullptr);
        panels.setNormalised (SEQ1_SYNC.getParamID(), c.synced ? 1.0f : 0.0f);
        panels.setNormalised (knob->paramId, c.value);
        EXPECT_EQ (captionWhileTurned (*knob), juce::String (c.caption));
        EXPECT_EQ (knob->twoLines, c.twoLines);
    }
}

TEST (SequencerLamps, FollowThePublishedStep)
{
    PanelRig panels;
    auto& matrix = panels.matrix();
    const int index = panels.partIndex ("Sequencer");
    const auto lamps = stepLamps (panels);
    ASSERT_EQ (lamps.size(), 5u);

    // Before the sequencer publishes anything its cell reads 0: the first step is lit.
    panels.holder.maybeRepaint();
    EXPECT_EQ (litSteps (lamps), std::vector<int> { 0 });

    struct Case
    {
        // The cell holds the step times 10000, counted from 0: 20000 is step 2, the third lamp.
        int cell;
        int litStep;
    };

    // 20000 comes twice to show that a pass without a change keeps the lamp lit. The jump from
    // 40000 to 0 is the wrap to the first step.
    const Case cases[] = { { 20000, 2 }, { 20000, 2 }, { 30000, 3 }, { 40000, 4 }, { 0, 0 }, { 10000, 1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.cell);
        matrix.getDisplay().setInfoExtra (index, c.cell);
        panels.holder.maybeRepaint();
        EXPECT_EQ (litSteps (lamps), std::vector<int> { c.litStep });
    }
}

TEST (SequencerLamps, AStepOutsideTheFiveLeavesTheLampsAsTheyAre)
{
    // 50000 is step 5, the first past the end. -1 needs care: integer division by 10000 would turn
    // it into 0, a valid step, so the sign has to count before the division.
    const int outside[] = { -10000, -1, 50000, 70000, 1 << 24, INT_MIN, INT_MAX };

    for (const int cell : outside)
    {
        SCOPED_TRACE (cell);
        PanelRig panels;
        auto& matrix = panels.matrix();
        const int index = panels.partIndex ("Sequencer");
        const auto lamps = stepLamps (panels);
        ASSERT_EQ (lamps.size(), 5u);

        matrix.getDisplay().setInfoExtra (index, 30000);
        panels.holder.maybeRepaint();
        ASSERT_EQ (litSteps (lamps), std::vector<int> { 3 });

        // The exact states are kept, not just lit or dark, so that a fade started by the bad cell
        // would show as well.
        std::vector<LED::State> before;
        for (auto* lamp : lamps)
            before.push_back (lamp->state);

        matrix.getDisplay().setInfoExtra (index, cell);

        for (int pass = 0; pass < 3; ++pass)
            panels.holder.maybeRepaint();

        for (size_t i = 0; i < lamps.size(); ++i)
            EXPECT_EQ (lamps[i]->state, before[i]) << "lamp " << i;

        // A valid step afterwards is shown as usual, the lamp lit before dimmed.
        matrix.getDisplay().setInfoExtra (index, 10000);
        panels.holder.maybeRepaint();
        EXPECT_EQ (litSteps (lamps), std::vector<int> { 1 });
        // Dimming lamp 3 requires that the panel still knows which lamp it lit before the invalid
        // cell.
        EXPECT_EQ (lamps[3]->state, LED::State::turningOff);
    }
}

TEST (SequencerLamps, TheLitLampWalksWithTheRealSequencer)
{
    PanelRig panels;
    auto& fixture = panels.fixture;
    auto& matrix = panels.matrix();
    const int index = panels.partIndex ("Sequencer");
    const auto lamps = stepLamps (panels);
    ASSERT_EQ (lamps.size(), 5u);

    // Free running at the fastest rate, all five steps, every step taken.
    panels.setNormalised (SEQ1_SYNC.getParamID(), 0.0f);
    panels.setNormalised (SEQ1_RATE.getParamID(), 1.0f);
    panels.setNormalised (SEQ1_STEPS.getParamID(), 1.0f);
    panels.setNormalised (SEQ1_PROBABILITY.getParamID(), 1.0f);
    matrix.setOrUpdateRouting (false, "Sequencer", OSC2_GAIN.getParamID(), -1);

    fixture.run (256, { ProcessorFixture::noteOn() });
    panels.holder.maybeRepaint();

    // Starts with the lamp shown after the first block; the loop adds a step when the lit lamp
    // changes, so a step held over several blocks counts once.
    std::vector<int> walked { litSteps (lamps).front() };

    for (int block = 0; block < 120; ++block)
    {
        fixture.run (256);
        panels.holder.maybeRepaint();

        const auto shown = litSteps (lamps);
        // An assertion, because front() below needs at least one lit step.
        ASSERT_EQ (shown.size(), 1u) << "block " << block;
        EXPECT_EQ (shown.front(), matrix.getDisplay().getInfoExtra (index) / 10000) << "block " << block;

        if (shown.front() != walked.back())
            walked.push_back (shown.front());
    }

    // Some 22 steps in 120 blocks of 256 samples, one after the other round all five lamps.
    ASSERT_GE (walked.size(), 15u);

    // 120 x 256 samples over some 22 steps is about 1400 samples a step, more than five blocks, so
    // a pass after each block sees every step. After step 4 the walk goes on at (4 + 1) % 5 = 0.
    for (size_t i = 1; i < walked.size(); ++i)
        EXPECT_EQ (walked[i], (walked[i - 1] + 1) % 5) << "move " << i;
}
