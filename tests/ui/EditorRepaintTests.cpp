#include "PanelRig.h"
#include "WindowStandIn.h"

#include "controls/IndicatorGraphQueue.h"
#include "controls/WaveDisplay.h"
#include "editor/ControlPanel.h"

#include <vector>

namespace
{
/** The real processor with a holder on it, shown in a stand-in window. */
struct ShownEditor : PanelRig
{
    ShownEditor() : screen (*new WindowStandIn (holder)) {}

    /** One block of audio (or none), one pass, and the frame it asks for. */
    void frame (bool withBlock = true)
    {
        if (withBlock)
            fixture.run (512);

        pass();
        screen.frame();
    }

    void frames (int count, bool withBlocks = true)
    {
        for (int i = 0; i < count; ++i)
            frame (withBlocks);
    }

    juce::Rectangle<int> onHolder (juce::Component& c) const { return holder.getLocalArea (&c, c.getLocalBounds()); }

    WindowStandIn& screen;
};

//==============================================================================
TEST (EditorRepaints, AProcessorWhoseStateStandsStillRepaintsNothing)
{
    ShownEditor editor;
    editor.frames (50); // the first paints, the lamps' fades

    editor.screen.asked.clear();
    editor.frames (200);

    EXPECT_TRUE (editor.screen.asked.empty()) << editor.screen.asked.size() << " areas, the first "
                                              << editor.screen.asked.front().toString();
}

TEST (EditorRepaints, OneFreeRunningLfoRepaintsOnlyTheKnobItDrivesItsLampAndItsPreview)
{
    ShownEditor editor;
    // Free-running, so it moves without a note; routed to its own shape, so its preview moves too.
    editor.fixture.setParameter (LFO1_SYNC, 0.0f);
    editor.fixture.setParameter (LFO1_RATE, 0.9f);
    editor.matrix().setOrUpdateRouting (false, "LFO 1", LFO1_SHAPE.getParamID(), -1);
    editor.frames (50); // the route shows in its slot row, the lamp fades in

    auto* knob = editor.knob ("LFO 1", "Shape");
    auto* preview = editor.first<WaveDisplay> ("LFO 1");
    auto& lamp = editor.holder.shapes.at ("LFO 1")->handle.led;
    ASSERT_NE (knob, nullptr);
    ASSERT_NE (preview, nullptr);
    const juce::Rectangle<int> allowed[] = { editor.onHolder (*knob), editor.onHolder (*preview), editor.onHolder (lamp) };

    editor.screen.asked.clear();
    editor.frames (200);

    int onKnob = 0, onPreview = 0;

    for (const auto& area : editor.screen.asked)
    {
        EXPECT_TRUE (std::any_of (std::begin (allowed), std::end (allowed),
                                  [&area] (const juce::Rectangle<int>& a) { return a.contains (area); }))
            << area.toString();
        onKnob += allowed[0].contains (area) ? 1 : 0;
        onPreview += allowed[1].contains (area) ? 1 : 0;
    }

    EXPECT_GT (onKnob, 100) << "the modulation arc moves with every block";
    EXPECT_GT (onPreview, 100) << "so does the shape the preview draws";
}

//==============================================================================
/** Every graph of a holder, in the order the makers added them. */
std::vector<IndicatorGraphQueue*> graphsOf (PanelHolder& holder)
{
    std::vector<IndicatorGraphQueue*> graphs;

    for (auto& control : holder.controls)
        if (auto* graph = dynamic_cast<IndicatorGraphQueue*> (control.component.get()))
            graphs.push_back (graph);

    return graphs;
}

/** How many pixels of two pictures differ by more than `tolerance` in a channel, and where the
    first one is. */
juce::String differences (const juce::Image& a, const juce::Image& b, int tolerance)
{
    int count = 0;
    juce::Point<int> first;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (! closeTo (a.getPixelAt (x, y), b.getPixelAt (x, y), tolerance) && count++ == 0)
                first = { x, y };

    return count == 0 ? juce::String() : juce::String (count) + " pixels, the first at " + first.toString();
}

TEST (EditorRepaints, APictureBuiltFromRepaintsIsTheFreshEditorsPicture)
{
    ShownEditor editor;
    auto& matrix = editor.matrix();

    // A state to load later: another patch with its own routes.
    editor.fixture.setParameter (FILTER_CUTOFF, 300.0f);
    editor.matrix().setOrUpdateRouting (false, "Envelope 2", DELAY_MIX.getParamID(), -1);
    editor.frames (5);
    juce::MemoryBlock otherPatch;
    editor.fixture.processor.getStateInformation (otherPatch);
    matrix.removeRouting ("Envelope 2", DELAY_MIX.getParamID());
    editor.frames (5);

    // Playing, with routes coming and going, a slider and a switch moved, a state loaded and the
    // theme changed: every change reaches the screen only through the repaints it asks for.
    matrix.getTriggerBus().setLatch (true);
    matrix.setOrUpdateRouting (false, "LFO 1", FILTER_CUTOFF.getParamID(), -1);
    matrix.setOrUpdateRouting (false, "Random 1", OSC1_WAVE.getParamID(), -1);
    matrix.setOrUpdateRouting (false, "Sequencer", OSC2_PITCH.getParamID(), -1);
    editor.frames (120);
    matrix.setOrUpdateRouting (false, "Envelope 1", FILTER_RES.getParamID(), -1);
    matrix.removeRouting ("LFO 1", FILTER_CUTOFF.getParamID());
    editor.fixture.setParameter (SEQ1_VALUE_THREE, 0.9f);
    editor.fixture.setParameter (LFO2_SYNC, 0.0f);
    editor.frames (120);
    editor.fixture.processor.setStateInformation (otherPatch.getData(), (int) otherPatch.getSize());
    editor.frames (120);
    chooseTheme (editor.ctx, contrastThemeName);
    matrix.setOrUpdateRouting (false, "LFO 2", LFO2_DUTY.getParamID(), -1);
    matrix.setOrUpdateRouting (false, "Random 2", REVERB_MIX.getParamID(), -1);
    editor.frames (120);
    matrix.removeRouting ("Random 2", REVERB_MIX.getParamID());
    editor.frames (60);

    // A new editor on the same processor, opened while it plays (an editor opened before any
    // block shows the quantiser's scale from its parameters instead of what the engine publishes).
    PanelHolder fresh (editor.ctx);
    fresh.setSize (editor.holder.getWidth(), editor.holder.getHeight());
    editor.frames (5);

    // The blocks stop: whatever moved stands still, and the screen settles.
    editor.frames (60, false);

    // The new editor painted whole. A graph's history is the one thing an editor keeps that the
    // processor does not: the new graphs start from the old ones'.
    const auto oldGraphs = graphsOf (editor.holder);
    const auto newGraphs = graphsOf (fresh);
    ASSERT_EQ (oldGraphs.size(), newGraphs.size());

    for (size_t i = 0; i < oldGraphs.size(); ++i)
        newGraphs[i]->history = oldGraphs[i]->history;

    for (int i = 0; i < 60; ++i)
    {
        fresh.maybeRepaint();
        paintImage (fresh);
    }

    // JUCE rasterises a shape that a repainted area cuts from that area's top edge, so the
    // smoothed edge of an outline crossing a small repainted area can come out one or two steps
    // of 255 away from a whole paint. A missed repaint leaves whole strokes, fills and lamps in
    // their old colours.
    const auto expected = paintImage (fresh);
    EXPECT_EQ (differences (editor.screen.picture, expected, 2), juce::String());
}
} // namespace
