#include "controls/SequenceSlider.h"
#include "UiMatrixRig.h"

namespace
{
const juce::Colour backdrop (0xff123456);

TEST (StepSlider, LampBelowTheSliderFromTheWidth)
{
    struct Case
    {
        int w, h;
        juce::Rectangle<int> lamp, slider;
    };
    const Case cases[] = {
        { 50, 200, { 10, 170, 30, 30 }, { 0, 0, 50, 170 } },
        // Lower than the lamp is wide: the lamp keeps its size, centred on what height there is.
        { 50, 20, { 10, -5, 30, 30 }, { 0, 0, 50, 0 } }
    };

    UiMatrix rig;
    for (const auto& c : cases)
    {
        SequenceSlider step (rig.ui.adapter, SEQ1_VALUE_ONE.getParamID());
        step.setSize (c.w, c.h);
        EXPECT_EQ (step.led.getBounds(), c.lamp) << c.w << "x" << c.h;
        EXPECT_EQ (step.slider.getBounds(), c.slider) << c.w << "x" << c.h;
    }
}

// Showing the parameter never writes it: not when the editor opens, not when a preset or the
// host's automation moves it, however many passes run.
TEST (StepSlider, ShowsTheParameterWithoutEverWritingItBack)
{
    UiMatrix rig;
    rig.hostSets (SEQ1_VALUE_TWO, 0.3f);
    SequenceSlider step (rig.ui.adapter, SEQ1_VALUE_TWO.getParamID());
    step.setSize (50, 200);
    EXPECT_NEAR (step.slider.getValue(), 0.3, 1.0e-6);

    const float hostValues[] = { 0.8f, 0.8f, 0.123f, 1.0f, 0.0f };
    for (const auto v : hostValues)
    {
        rig.hostSets (SEQ1_VALUE_TWO, v);
        step.maybeRepaint();
        EXPECT_NEAR (rig.normalised (SEQ1_VALUE_TWO), v, 0.006f); // the parameter's 0.01 steps
        EXPECT_NEAR (step.slider.getValue(), rig.normalised (SEQ1_VALUE_TWO), 1.0e-6);
    }

    // Asynchronous notifications would arrive with the message loop.
    deliverPendingMessages();
    EXPECT_TRUE (rig.edits.events.isEmpty()) << rig.edits.events.joinIntoString (", ");
}

TEST (StepSlider, AUserDragWritesInsideOneGesture)
{
    UiMatrix rig;
    SequenceSlider step (rig.ui.adapter, SEQ1_VALUE_THREE.getParamID());
    step.setSize (50, 200);
    step.setVisible (true);
    auto& slider = step.slider;
    const auto yOf = [&slider] (double v) { return (float) slider.getPositionOfValue (v); };

    juce::Component& asComponent = slider;
    asComponent.mouseDown (mouseAt (slider, { 25.0f, yOf (0.5) }));
    asComponent.mouseDrag (mouseAt (slider, { 25.0f, yOf (0.75) }));
    // An update pass in the middle of the drag does not pull the slider back.
    step.maybeRepaint();
    asComponent.mouseDrag (mouseAt (slider, { 25.0f, yOf (0.9) }));
    asComponent.mouseUp (mouseAt (slider, { 25.0f, yOf (0.9) }));

    const auto& events = rig.edits.events;
    ASSERT_GE (events.size(), 3);
    EXPECT_EQ (events[0], "begin Seq Value Three 1");
    EXPECT_EQ (events[events.size() - 1], "end Seq Value Three 1");
    for (int i = 1; i < events.size() - 1; ++i)
        EXPECT_TRUE (events[i].startsWith ("set Seq Value Three 1")) << events[i];
    EXPECT_NEAR (rig.normalised (SEQ1_VALUE_THREE), 0.9f, 0.02f);
    EXPECT_NEAR (slider.getValue(), 0.9, 0.02);

    // After the drag, the next pass shows the parameter again and writes nothing.
    rig.edits.events.clear();
    rig.hostSets (SEQ1_VALUE_THREE, 0.2f);
    step.maybeRepaint();
    EXPECT_NEAR (slider.getValue(), 0.2, 1.0e-6);
    EXPECT_TRUE (rig.edits.events.isEmpty());
}

TEST (StepSlider, PaintsTrackMarksAndLampInTheThemesColours)
{
    UiMatrix rig;
    rig.hostSets (SEQ1_VALUE_ONE, 0.5f);
    SequenceSlider step (rig.ui.adapter, SEQ1_VALUE_ONE.getParamID());
    step.setSize (50, 200);
    constexpr int s = 2;

    for (const auto& themeName : bothThemes)
    {
        rig.ui.use (themeName);
        const auto& theme = rig.ui.theme();
        paintToImage (step, backdrop, s); // the first paint hands the slider the theme's colours
        const auto image = paintToImage (step, backdrop, s);

        EXPECT_EQ (step.slider.findColour (juce::Slider::backgroundColourId), theme.knobValueEmpty());
        EXPECT_EQ (step.slider.findColour (juce::Slider::trackColourId), theme.value().darker (0.08f));
        if (themeName == "Main Theme")
            EXPECT_EQ (theme.value().darker (0.08f).getARGB(), 0xff00a800u);

        // The marks at 0.25, 0.5 and 0.75 run across the whole width, clear of the track.
        for (const double v : { 0.25, 0.5, 0.75 })
        {
            const auto y = (int) std::floor (step.slider.getPositionOfValue (v) * s);
            const auto mark = theme.textColour().brighter (0.3f);
            const bool found = near (image.getPixelAt (2, y), mark, 40) || near (image.getPixelAt (2, y - 1), mark, 40)
                               || near (image.getPixelAt (2, y + 1), mark, 40);
            EXPECT_TRUE (found) << "mark at " << v << ", " << themeName;
        }
        EXPECT_PIXEL (image, 2, (int) (step.slider.getPositionOfValue (0.62) * s), backdrop);

        // Filled track under the thumb, empty track above it.
        const auto fill = countPixels (image, { 40, 300, 20, 20 }, [&] (juce::Colour c) { return near (c, theme.value().darker (0.08f)); });
        const auto empty = countPixels (image, { 40, 40, 20, 20 }, [&] (juce::Colour c) { return near (c, theme.knobValueEmpty()); });
        EXPECT_GT (fill, 10) << themeName;
        EXPECT_GT (empty, 10) << themeName;

        // The lamp, off, below the slider.
        EXPECT_PIXEL (image, 25 * s, 185 * s, step.led.offColour);
    }
    EXPECT_TRUE (rig.edits.events.isEmpty());
}
} // namespace
