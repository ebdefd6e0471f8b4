/*
 * Checks the six modulation modules from two sides: a table fixes where each control stands, what
 * kind it is and which parameter it is bound to, and further tests set values and watch captions,
 * graphs and wave previews follow. Controls are found by module name and index, and the index
 * follows the table's order within a module: 0 is Rate, 1 the Sync switch, 6 the picture. Graphs
 * get their data from queues and need a repaint pass to collect it; the wave previews compute from
 * the current parameter values whenever shape is called.
 */
#include "PanelLookup.h"
#include "../ModMatrixAccess.h"
#include "controls/IndicatorGraphQueue.h"
#include "controls/WaveDisplay.h"
#include "modulation/ShapeLFO.h"
#include "parameters/params.h"

namespace
{
enum class Kind
{
    knob,
    toggle,
    graph,
    preview
};

struct Placed
{
    const char* module;
    Kind kind;
    const char* name;
    const char* parameter; // empty for a picture
    // Modules side by side are four cells apart, 4 * 51.435 = 205.74, so Rate stands at x 35, 241,
    // 447 and 652 with steps of 206 or 205 after rounding; the second envelope lies one cell of
    // 112.716 lower, y 694 against 582.
    juce::Rectangle<int> box;
};

// A null pointer or a control of another type gives false, since dynamic_cast then yields null;
// the final return only serves values outside the enum.
bool isKind (juce::Component* c, Kind kind)
{
    switch (kind)
    {
        case Kind::knob: return dynamic_cast<ControlKnob*> (c) != nullptr;
        case Kind::toggle: return dynamic_cast<Switch*> (c) != nullptr;
        case Kind::graph: return dynamic_cast<IndicatorGraphQueue*> (c) != nullptr;
        case Kind::preview: return dynamic_cast<WaveDisplay*> (c) != nullptr;
    }
    return false;
}

// The boxes at 1344 x 913 (cells of 51.435 x 112.716), worked out from each control's position
// and size in panel units and its module's column and row.
const Placed placed[] = {
    { "Random 1", Kind::knob, "Rate", "Random Rate 1", { 35, 241, 62, 88 } },
    { "Random 1", Kind::toggle, "Sync", "Random Sync 1", { 114, 241, 62, 88 } },
    { "Random 1", Kind::knob, "Spread", "Random Spread 1", { 35, 317, 62, 88 } },
    { "Random 1", Kind::knob, "Memory", "Random Memory 1", { 114, 317, 62, 88 } },
    { "Random 1", Kind::knob, "Length", "Random Length 1", { 35, 393, 62, 88 } },
    { "Random 1", Kind::knob, "Smooth", "Random Smooth 1", { 114, 393, 62, 88 } },
    { "Random 1", Kind::graph, "", "", { 21, 482, 170, 59 } },

    { "Random 2", Kind::knob, "Rate", "Random Rate 2", { 241, 241, 62, 88 } },
    { "Random 2", Kind::toggle, "Sync", "Random Sync 2", { 320, 241, 62, 88 } },
    { "Random 2", Kind::knob, "Spread", "Random Spread 2", { 241, 317, 62, 88 } },
    { "Random 2", Kind::knob, "Memory", "Random Memory 2", { 320, 317, 62, 88 } },
    { "Random 2", Kind::knob, "Length", "Random Length 2", { 241, 393, 62, 88 } },
    { "Random 2", Kind::knob, "Smooth", "Random Smooth 2", { 320, 393, 62, 88 } },
    { "Random 2", Kind::graph, "", "", { 227, 482, 170, 59 } },

    { "LFO 1", Kind::knob, "Rate", "LFO Rate 1", { 447, 241, 62, 88 } },
    { "LFO 1", Kind::toggle, "Sync", "Lfo Sync 1", { 525, 241, 62, 88 } },
    { "LFO 1", Kind::knob, "Shape", "Lfo Shape 1", { 447, 317, 62, 88 } },
    { "LFO 1", Kind::knob, "Duty", "Lfo Duty 1", { 525, 317, 62, 88 } },
    { "LFO 1", Kind::knob, "Slope", "Lfo Slope 1", { 447, 393, 62, 88 } },
    { "LFO 1", Kind::knob, "Phase", "Lfo Phase 1", { 525, 393, 62, 88 } },
    { "LFO 1", Kind::preview, "", "", { 433, 482, 170, 59 } },

    { "LFO 2", Kind::knob, "Rate", "LFO Rate 2", { 652, 241, 62, 88 } },
    { "LFO 2", Kind::toggle, "Sync", "Lfo Sync 2", { 731, 241, 62, 88 } },
    { "LFO 2", Kind::knob, "Shape", "Lfo Shape 2", { 652, 317, 62, 88 } },
    { "LFO 2", Kind::knob, "Duty", "Lfo Duty 2", { 731, 317, 62, 88 } },
    { "LFO 2", Kind::knob, "Slope", "Lfo Slope 2", { 652, 393, 62, 88 } },
    { "LFO 2", Kind::knob, "Phase", "Lfo Phase 2", { 731, 393, 62, 88 } },
    { "LFO 2", Kind::preview, "", "", { 638, 482, 170, 59 } },

    { "Envelope 1", Kind::knob, "Rate", "Mod Envelope Rate 1", { 539, 582, 62, 88 } },
    { "Envelope 1", Kind::toggle, "Sync", "Mod Envelope Sync 1", { 608, 582, 62, 88 } },
    { "Envelope 1", Kind::knob, "Chance", "Envelope Probability 1", { 678, 582, 62, 88 } },
    { "Envelope 1", Kind::knob, "Attack", "Mod Envelope Attack 1", { 748, 582, 62, 88 } },
    { "Envelope 1", Kind::knob, "Decay", "Mod Envelope Decay 1", { 818, 582, 62, 88 } },
    { "Envelope 1", Kind::knob, "Curve", "Mod Envelope Curve 1", { 888, 582, 62, 88 } },
    { "Envelope 1", Kind::graph, "", "", { 967, 588, 113, 73 } },

    { "Envelope 2", Kind::knob, "Rate", "Mod Envelope Rate 2", { 539, 694, 62, 88 } },
    { "Envelope 2", Kind::toggle, "Sync", "Mod Envelope Sync 2", { 608, 694, 62, 88 } },
    { "Envelope 2", Kind::knob, "Chance", "Envelope Probability 2", { 678, 694, 62, 88 } },
    { "Envelope 2", Kind::knob, "Attack", "Mod Envelope Attack 2", { 748, 694, 62, 88 } },
    { "Envelope 2", Kind::knob, "Decay", "Mod Envelope Decay 2", { 818, 694, 62, 88 } },
    { "Envelope 2", Kind::knob, "Curve", "Mod Envelope Curve 2", { 888, 694, 62, 88 } },
    { "Envelope 2", Kind::graph, "", "", { 967, 700, 113, 73 } }
};

// Spelled as in the table's module column, since the placement test passes each name on to pick
// its controls.
const juce::StringArray modules { "Random 1", "Random 2", "LFO 1", "LFO 2", "Envelope 1", "Envelope 2" };
} // namespace

TEST (ModulationPanels, EveryControlStandsInItsBoxBoundToItsParameter)
{
    PanelRig panels;

    for (const auto& module : modules)
        expectControlsAsTabled (panels, module, placed, [] (juce::Component* control, const Placed& row) {
            EXPECT_TRUE (isKind (control, row.kind));
        });
}

TEST (ModulationPanels, EachParameterHasExactlyOneControl)
{
    PanelRig panels;
    int parameters = 0;

    for (const auto& row : placed)
    {
        // Graphs and previews have no parameter; skipping them leaves 6 of the 7 entries in each
        // module, which gives the 36 counted below.
        if (juce::String (row.parameter).isEmpty())
            continue;

        ++parameters;
        // Checked first, because an id misspelt in both the table and the control could still be
        // found once.
        ASSERT_NE (panels.fixture.processor.parameters.getParameter (row.parameter), nullptr) << row.parameter;
        EXPECT_EQ (controlsBoundTo (panels.holder, row.parameter), 1) << row.parameter;
    }

    // Six parameters for each of the six modules.
    EXPECT_EQ (parameters, 36);
}

TEST (ModulationPanels, KnobsShowTheirValueTexts)
{
    struct Case
    {
        const char* module;
        // Position in the module's order; 1 would be the Sync switch, so it does not occur in the
        // cases.
        size_t control;
        const char* sync; // the module's sync switch, switched on first; nullptr leaves it off
        float value;
        // Where this is the control's own name, no value text replaces it, as for an unsynced
        // Rate.
        const char* caption;
    };

    // Length fits a range of 2 to 32: 2 + 30 * 22 / 30 = 24 and 2 + 30 * 1 = 32. Memory at 0.345
    // is 34.5% and has to be shown rounded up to 35%.
    const Case cases[] = {
        { "Random 1", 0, "Random Sync 1", 0.7f, "1/8" },
        { "Random 1", 0, nullptr, 0.7f, "Rate" },
        { "Random 2", 0, "Random Sync 2", 0.0f, "16 bar" },
        { "Random 1", 2, nullptr, 0.5f, "Spread" },
        { "Random 2", 3, nullptr, 0.345f, "35%" },
        { "Random 1", 4, nullptr, 22.0f / 30.0f, "24" },
        { "Random 2", 4, nullptr, 1.0f, "32" },
        { "Random 1", 5, nullptr, 0.5f, "50%" },
        { "LFO 1", 0, "Lfo Sync 1", 0.7f, "1/8" },
        { "LFO 1", 0, nullptr, 0.7f, "Rate" },
        { "LFO 2", 0, "Lfo Sync 2", 1.0f, "1/64" },
        { "LFO 2", 2, nullptr, 0.3f, "Shape" },
        { "LFO 1", 3, nullptr, 0.3f, "Duty" },
        { "LFO 2", 4, nullptr, 0.3f, "Slope" },
        { "LFO 1", 5, nullptr, 0.3f, "Phase" },
        { "Envelope 1", 0, "Mod Envelope Sync 1", 0.5f, "1/3" },
        { "Envelope 2", 0, nullptr, 0.5f, "Rate" },
        { "Envelope 2", 2, nullptr, 0.5f, "50%" },
        { "Envelope 1", 3, nullptr, 0.5f, "Attack" },
        { "Envelope 2", 4, nullptr, 0.5f, "Decay" },
        { "Envelope 1", 5, nullptr, 0.5f, "Curve" }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.module) + " control " + juce::String ((int) c.control) + " at "
                      + juce::String (c.value));
        // A new rig for each case keeps a sync switch or a value set by one case from leaking into
        // the next; the first two cases differ only in sync.
        PanelRig panels;
        auto* knob = panels.nth<ControlKnob> (c.module, c.control);
        ASSERT_NE (knob, nullptr);

        // Sync goes on before the value is set and the caption read, since it decides whether Rate
        // shows a note length: 0.7 reads "1/8" with it and "Rate" without.
        if (c.sync != nullptr)
            panels.setNormalised (c.sync, 1.0f);

        panels.setNormalised (knob->paramId, c.value);
        EXPECT_EQ (captionWhileTurned (*knob), juce::String (c.caption));
    }
}

TEST (ModulationPanels, GraphsShowWhatTheirOwnQueueCarries)
{
    struct Case
    {
        const char* module;
        const char* queue;
        float value;
    };

    const Case cases[] = {
        { "Random 1", "Random1", 0.125f },
        { "Random 2", "Random2", 0.25f },
        { "Envelope 1", "Envelope1", 0.5f },
        { "Envelope 2", "Envelope2", 0.75f }
    };

    PanelRig panels;

    // Published as a source does at block end, every queue with a value of its own, before the
    // first pass: a graph wired to another module's queue shows that module's value.
    std::vector<IntQueue<2048>> rings (std::size (cases));

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        // Values travel as integers scaled by 10000, so 0.125 is pushed as 1250; the four chosen
        // values lose nothing in the cast.
        rings[i].push ((int) (cases[i].value * 10000.0f));
        panels.matrix().getDisplay().getInfoQueue (cases[i].queue)->addToFifo (rings[i]);
    }

    panels.holder.maybeRepaint();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.module);
        auto* graph = panels.nth<IndicatorGraphQueue> (c.module, 6);
        ASSERT_NE (graph, nullptr);
        // Pointer identity proves the wiring itself, and the newest history entry proves that the
        // pass read from that queue.
        EXPECT_EQ (graph->queue, panels.matrix().getDisplay().getInfoQueue (c.queue));
        EXPECT_FLOAT_EQ (graph->history.back(), c.value);
    }
}

TEST (ModulationPanels, RealSourcesFeedTheirGraphs)
{
    PanelRig panels;
    auto& fixture = panels.fixture;
    panels.matrix().setOrUpdateRouting (false, "Random 2", OSC2_GAIN.getParamID(), -1);
    panels.matrix().setOrUpdateRouting (false, "Envelope 1", OSC1_DETUNE.getParamID(), -1);
    // The top of the rate range gives the random source time to change within the short run.
    panels.setNormalised (RANDOM2_RATE.getParamID(), 1.0f);

    fixture.run (512, { ProcessorFixture::noteOn() });

    // With the note block this makes 41 blocks of 512; the graphs are updated only once, after
    // them.
    for (int block = 0; block < 40; ++block)
        fixture.run (512);

    panels.holder.maybeRepaint();

    auto* random1 = panels.nth<IndicatorGraphQueue> ("Random 1", 6);
    auto* random2 = panels.nth<IndicatorGraphQueue> ("Random 2", 6);
    auto* envelope1 = panels.nth<IndicatorGraphQueue> ("Envelope 1", 6);
    ASSERT_TRUE (random1 != nullptr && random2 != nullptr && envelope1 != nullptr);

    const auto anyNonZero = [] (const IndicatorGraphQueue& g) {
        return std::any_of (g.history.begin(), g.history.end(), [] (float v) { return v != 0.0f; });
    };

    EXPECT_TRUE (anyNonZero (*random2));
    EXPECT_TRUE (anyNonZero (*envelope1));
    EXPECT_FALSE (anyNonZero (*random1)) << "an unrouted source publishes nothing";
}

TEST (ModulationPanels, WavePreviewFollowsItsOwnInstanceOnly)
{
    struct Setting
    {
        float shape, duty, slope, phase;
    };

    // The two settings differ in every field, so a preview that read the other LFO's parameters
    // would miss the expected curve below.
    const Setting first { 0.0f, 0.5f, 0.5f, 0.0f };
    const Setting second { 0.3f, 0.2f, 0.7f, 0.1f };

    PanelRig panels;
    // Picks the parameter of instance n, 1 or 2, from each pair, so both LFOs go through the same
    // code.
    const auto set = [&panels] (int n, Setting s) {
        panels.setNormalised (instanceId ({ &LFO1_SHAPE, &LFO2_SHAPE }, n), s.shape);
        panels.setNormalised (instanceId ({ &LFO1_DUTY, &LFO2_DUTY }, n), s.duty);
        panels.setNormalised (instanceId ({ &LFO1_SLOPE, &LFO2_SLOPE }, n), s.slope);
        panels.setNormalised (instanceId ({ &LFO1_PHASE, &LFO2_PHASE }, n), s.phase);
    };

    auto* preview1 = panels.nth<WaveDisplay> ("LFO 1", 6);
    auto* preview2 = panels.nth<WaveDisplay> ("LFO 2", 6);
    ASSERT_TRUE (preview1 != nullptr && preview2 != nullptr);
    ASSERT_TRUE (preview1->shape && preview2->shape);

    set (1, first);
    set (2, second);

    for (const float x : { 0.0f, 0.15f, 0.4f, 0.65f, 0.9f })
    {
        EXPECT_NEAR (preview1->shape (x), generateLFO (x, first.shape, first.duty, first.slope, first.phase), 1.0e-5f);
        EXPECT_NEAR (preview2->shape (x), generateLFO (x, second.shape, second.duty, second.slope, second.phase),
                     1.0e-5f);
    }

    // Turning the first LFO's duty moves its own preview and leaves the second's alone.
    const float before2 = preview2->shape (0.3f);
    const float before1 = preview1->shape (0.3f);
    panels.setNormalised (LFO1_DUTY.getParamID(), 0.9f);
    // Exact equality is right here: nothing that feeds the second preview has changed, so the same
    // computation must give the same value.
    EXPECT_EQ (preview2->shape (0.3f), before2);
    EXPECT_NE (preview1->shape (0.3f), before1);
}

TEST (ModulationPanels, WavePreviewFollowsModulationOfItsShape)
{
    PanelRig panels;
    auto* preview = panels.nth<WaveDisplay> ("LFO 1", 6);
    ASSERT_NE (preview, nullptr);
    panels.setNormalised (LFO1_SHAPE.getParamID(), 0.0f);

    const float triangle = preview->shape (0.1f);
    // Only the shape has been set; duty 0.5, slope 0.5 and phase 0 are the values the LFO starts
    // with.
    ASSERT_NEAR (triangle, generateLFO (0.1f, 0.0f, 0.5f, 0.5f, 0.0f), 1.0e-5f);

    // A route holds the target; the audio thread then writes the modulated value, as the test
    // does here through the same atomic.
    panels.matrix().setOrUpdateRouting (false, "Random 1", LFO1_SHAPE.getParamID(), -1);
    // The store below plays the part of a routed target's value, so the test ends here if the
    // route was not taken.
    ASSERT_EQ (ModMatrixTestAccess::routeCount (panels.matrix(), LFO1_SHAPE.getParamID()), 1);
    // PanelRig has a member named holder too, which hides the base's function, hence the qualified
    // call. The parameter itself stays at 0; only the modulated value becomes 1, and the preview
    // has to follow the latter.
    panels.ControlRig::holder (LFO1_SHAPE.getParamID()).value.store (1.0f);

    EXPECT_NEAR (preview->shape (0.1f), generateLFO (0.1f, 1.0f, 0.5f, 0.5f, 0.0f), 1.0e-5f);
    EXPECT_NE (preview->shape (0.1f), triangle);
}
