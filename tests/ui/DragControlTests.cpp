/*
 * Drives a cable handle through its mouse handlers and paint passes directly, with no window
 * involved. Synthetic events go in at the handle or its lamp, and a recording listener keeps what
 * comes out, so the checks compare whole sequences of calls. The painting tests first step the
 * lamp to a known state, because its state moves on as it is painted.
 */
#include "controls/DragControl.h"
#include "UiTestSupport.h"

namespace
{
struct RecordingListener : DragListener
{
    void dragging (juce::Component* from, juce::Point<float> start, juce::Point<float> current) override
    {
        drags.push_back ({ from, start, current });
    }

    bool endDragging (juce::String sourceId) override
    {
        ends.push_back (sourceId);
        return true;
    }

    struct Drag
    {
        juce::Component* from;
        juce::Point<float> start, current;
    };
    std::vector<Drag> drags;
    std::vector<juce::String> ends;
};

TEST (CableHandle, LampAndCableStartFollowTheHandleWidth)
{
    UiContext ui;
    DragControl handle (ui.adapter, "LFO 1");
    handle.setSize (20, 30);
    EXPECT_EQ (handle.led.getBounds(), juce::Rectangle<int> (-2, 6, 16, 16));
    EXPECT_FLOAT_EQ (handle.cableStart.x, 14.0f);
    EXPECT_FLOAT_EQ (handle.cableStart.y, 14.4f);
    EXPECT_TRUE (handle.led.isVisible());
    EXPECT_EQ (handle.led.getParentComponent(), &handle);
}

TEST (CableHandle, DragsAndReleaseReachTheListenerInHandleCoordinates)
{
    UiContext ui;
    DragControl handle (ui.adapter, "Random 2");
    handle.setSize (20, 30);
    RecordingListener listener;

    // Without a listener the mouse is ignored.
    handle.mouseDrag (mouseAt (handle, { 5.0f, 5.0f }));
    handle.mouseUp (mouseAt (handle, { 5.0f, 5.0f }));

    handle.setListener (&listener);
    handle.mouseDrag (mouseAt (handle, { 30.0f, 40.0f }));
    // A drag that starts on the lamp arrives in the lamp's coordinates.
    handle.mouseDrag (mouseAt (handle.led, { 1.0f, 2.0f }));
    handle.mouseUp (mouseAt (handle, { 60.0f, 70.0f }));

    // Two entries from three drags: the one made before setListener left no record. The assertion
    // stops the test here because the indexing below needs both entries.
    ASSERT_EQ (listener.drags.size(), 2u);
    for (const auto& d : listener.drags)
    {
        // The second event came from the lamp, yet the handle is still reported as the origin and
        // the cable still starts at cableStart.
        EXPECT_EQ (d.from, &handle);
        EXPECT_EQ (d.start, handle.cableStart);
    }
    EXPECT_EQ (listener.drags[0].current, juce::Point<float> (30.0f, 40.0f));
    // The lamp's corner is at (-2, 6), so its point (1, 2) becomes (-1, 8) in the handle.
    EXPECT_EQ (listener.drags[1].current, juce::Point<float> (-1.0f, 8.0f));
    ASSERT_EQ (listener.ends.size(), 1u);
    EXPECT_EQ (listener.ends[0], "Random 2");

    handle.setListener (nullptr);
    handle.mouseUp (mouseAt (handle, { 60.0f, 70.0f }));
    EXPECT_EQ (listener.ends.size(), 1u);
}

TEST (CableHandle, PaintsOnlyItsLamp)
{
    UiContext ui;
    DragControl handle (ui.adapter, "LFO 1");
    handle.setSize (20, 30);
    handle.led.turnOn();
    // Each paint moves the lamp one step after turnOn, so it takes two to reach the steady on
    // state.
    paintToImage (handle.led);
    paintToImage (handle.led);
    ASSERT_EQ (handle.led.state, LED::State::on);

    const juce::Colour backdrop (0xff123456);
    const auto image = paintToImage (handle, backdrop);
    // The middle of the lamp: -2 + 8 = 6 and 6 + 8 = 14. The two points below lie outside its
    // bounds.
    EXPECT_PIXEL (image, 6, 14, juce::Colour (0xff90ee90));
    EXPECT_PIXEL (image, 10, 27, backdrop);
    EXPECT_PIXEL (image, 17, 3, backdrop);
}

TEST (CableHandle, RepaintsItsLampOnlyWhileTheLampAsks)
{
    UiContext ui;
    DragControl handle (ui.adapter, "LFO 1");
    handle.setSize (20, 30);
    paintToImage (handle.led);
    ASSERT_FALSE (handle.led.needsRepaint);

    handle.led.turnOn();
    int repaintingPasses = 0;
    for (int pass = 0; pass < 6; ++pass)
    {
        auto& repaints = countRepaints (handle.led);
        const auto before = repaints.count;
        handle.maybeRepaint();
        // Read before the counter is detached, since the component owns it and deletes it then.
        const bool repainted = repaints.count > before;
        handle.led.setCachedComponentImage (nullptr);

        if (repainted)
        {
            ++repaintingPasses;
            // Painting only after a request lets the lamp advance as it would on screen; the other
            // four passes must stay silent.
            paintToImage (handle.led);
        }
    }
    // The dim step and the bright one; the steady paint after them would show the same colour.
    EXPECT_EQ (repaintingPasses, 2);
    EXPECT_FALSE (handle.led.needsRepaint);
    EXPECT_EQ (handle.led.state, LED::State::on);
}
} // namespace
