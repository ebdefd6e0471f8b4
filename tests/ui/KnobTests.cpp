/*
 * Drives ControlKnob through a ControlRig and checks its layout, painted pixels, captions, host
 * traffic, mouse handling and modulation source menu. Values enter through a host parameter or a
 * target's holder, and the knob takes them up in pass(), which calls maybeRepaint() before
 * painting; a test that changes a value from outside must run a pass before it looks at the knob.
 * Mouse events go straight to the knob's handlers and write in the other direction. HostRecorder
 * turns what the host hears into a string of b, v and e for gesture begin, value and gesture end,
 * so it has to be created after the test's own setup writes.
 */
#include "ControlRig.h"

#include "controls/ControlKnob.h"

namespace
{
const juce::String amount_id = MOD_SLOT_1_AMOUNT.getParamID();
const juce::String cutoff_id = FILTER_CUTOFF.getParamID();

// Serves both as the formatter handed to knobs and as the expected caption, so the two sides agree
// on three decimals: 0.5 becomes "0.500".
juce::String valueText (float v)
{
    return juce::String (v, 3);
}

/** Where an arc of the knob passes at angle `theta` of its sweep, at radius `r`. */
juce::Point<float> arcPoint (const BaseKnob& knob, float theta, float r)
{
    // Angles run clockwise from twelve o'clock and y grows downwards, hence sine for x and minus
    // cosine for y; an angle of 0 is straight above the centre.
    const auto a = BaseKnob::startRotation + theta;
    return { knob.centre.x + r * std::sin (a), knob.centre.y - r * std::cos (a) };
}

/** One update pass of the editor: the knob reads its target, then the repaint it asks for. */
juce::Image pass (BaseKnob& knob)
{
    knob.maybeRepaint();
    return paintImage (knob);
}

void setHost (juce::RangedAudioParameter& p, float normalised)
{
    p.setValueNotifyingHost (normalised);
}

/** Rows of the caption area that hold ink, grouped into runs of adjacent rows. */
int inkBands (const juce::Image& image, juce::Rectangle<float> area)
{
    int bands = 0;
    bool inBand = false;

    // Rows are clamped to the image and include the one the bottom edge falls in: an area from
    // 62.5 to 93.75 is scanned from row 62 to row 93.
    for (int y = juce::jmax (0, (int) area.getY()); y < juce::jmin (image.getHeight(), (int) area.getBottom() + 1); ++y)
    {
        bool ink = false;

        // The threshold skips faint antialiased rows, which could otherwise join two lines of text
        // into one band. The scan covers the full image width, so anything else painted in these
        // rows counts too.
        for (int x = 0; x < image.getWidth() && ! ink; ++x)
            ink = image.getPixelAt (x, y).getAlpha() > 96;

        // A band is counted where ink follows a blank row, so the rows ink, ink, blank, ink give
        // 2.
        if (ink && ! inBand)
            ++bands;

        inBand = ink;
    }

    return bands;
}

//==============================================================================
TEST (KnobLayout, GeometryAndStrokesFollowTheHeight)
{
    struct Case
    {
        int size;
        float boxHeight, radius, textTop, textHeight, fontHeight, arc, pointer;
    };

    // The geometry doubles with the size, but the strokes do not simply scale: the arc goes from 3
    // to 7 and the pointer from 1 to 4. The caption font height is the text height over 1.95,
    // about 16.03 for the small knob.
    const Case cases[] = {
        { 100, 52.5f, 22.625f, 62.5f, 31.25f, 31.25f / 1.95f, 3.0f, 1.0f },
        { 200, 105.0f, 45.25f, 125.0f, 62.5f, 62.5f / 1.95f, 7.0f, 4.0f }
    };

    ControlRig rig;
    ControlKnob small (rig.ctx, amount_id, "Depth", false, nullptr, false);
    ControlKnob large (rig.ctx, amount_id, "Depth", false, nullptr, false);
    // Both knobs are sized before either is checked, the large one last, so a stroke width shared
    // between them would show up as 7 instead of 3 on the small knob.
    small.setSize (100, 100);
    large.setSize (200, 200);

    for (auto* knob : { &small, &large })
    {
        const auto& c = knob == &small ? cases[0] : cases[1];
        SCOPED_TRACE (c.size);
        // Derived lengths get a small tolerance for float rounding, while the stroke widths below
        // are whole numbers and must match exactly.
        EXPECT_NEAR (knob->knobBounds.getHeight(), c.boxHeight, 1.0e-4);
        EXPECT_NEAR (knob->radius, c.radius, 1.0e-4);
        EXPECT_NEAR (knob->textArea.getY(), c.textTop, 1.0e-4);
        EXPECT_NEAR (knob->textArea.getHeight(), c.textHeight, 1.0e-4);
        EXPECT_NEAR (knob->captionFont.getHeight(), c.fontHeight, 1.0e-3);
        // Each knob keeps its own widths: the large one does not thicken the small one's.
        EXPECT_EQ (knob->arcStroke.getStrokeThickness(), c.arc);
        EXPECT_EQ (knob->pointerStroke.getStrokeThickness(), c.pointer);
    }
}

TEST (KnobPaint, ArcsBodyAndDiscInTheThemesColours)
{
    ControlRig rig;
    auto& amount = rig.parameter (amount_id);

    for (const auto& themeName : theme_names)
    {
        rig.useTheme (themeName);
        const auto& theme = rig.theme();

        for (int size : { 100, 200 })
        {
            for (float v : { 0.0f, 0.5f, 1.0f })
            {
                SCOPED_TRACE (themeName + " size " + juce::String (size) + " value " + juce::String (v));
                // The host value is set before the knob is built, so each combination of theme,
                // size and value starts from a fresh knob that already has its target's value.
                setHost (amount, v);
                ControlKnob knob (rig.ctx, amount_id, "Depth", false, nullptr, false);
                knob.setSize (size, size);
                const auto image = pass (knob);
                // The radius at which the value arcs are sampled, just outside the body: about
                // 25.1 pixels for the 100 pixel knob, whose radius is 22.625.
                const auto arcRadius = 1.11f * knob.radius;
                // Uses the knob's own value, so the sample follows what is really drawn. The
                // product is the swept angle because this target runs from 0 to 1.
                const auto angle = (float) knob.getValue() * BaseKnob::sweep;

                // The filled arc is sampled at its middle, away from both ends: at value 0.5 that
                // is a quarter of the sweep.
                if (v > 0.0f)
                    EXPECT_TRUE (closeTo (pixelAt (image, arcPoint (knob, angle / 2.0f, arcRadius)), theme.value()));
                else // value 0: no value arc at the start of the sweep
                    EXPECT_FALSE (closeTo (pixelAt (image, arcPoint (knob, 0.1f, arcRadius)), theme.value(), 60));

                // The empty arc is sampled halfway between a point 0.2 rad past the value and the
                // end of the sweep, which keeps clear of the join between the two arcs. At value
                // 0.5 this is three quarters of the sweep plus 0.1 rad.
                if (v < 1.0f)
                    EXPECT_TRUE (closeTo (pixelAt (image, arcPoint (knob, (angle + 0.2f + BaseKnob::sweep) / 2.0f, arcRadius)),
                                          theme.knobValueEmpty()));
                else // value 1: no empty arc, the value arc runs to the end
                    EXPECT_TRUE (closeTo (pixelAt (image, arcPoint (knob, BaseKnob::sweep - 0.1f, arcRadius)), theme.value()));

                // The body ring, on the gradient's middle line (upper right of the centre).
                const juce::Point<float> ring { knob.centre.x + 0.925f * knob.radius * 0.70710678f,
                                                knob.centre.y - 0.925f * knob.radius * 0.70710678f };
                // The factor 0.7071 is the sine and cosine of 45 degrees. On that diagonal the two
                // detail colours are expected in equal parts.
                EXPECT_TRUE (closeTo (pixelAt (image, ring), theme.knobDetailA().interpolatedWith (theme.knobDetailB(), 0.5f), 4));

                // The disc's radial gradient starts at a third of the width and height.
                EXPECT_TRUE (closeTo (pixelAt (image, { size / 3.0f, size / 3.0f }), theme.knobFillA(), 4));

                // The flat chord at the bottom of the body: nothing below the disc there.
                EXPECT_EQ (pixelAt (image, { knob.centre.x, knob.centre.y + 0.95f * knob.radius }).getAlpha(), 0);
            }
        }
    }
}

TEST (KnobPaint, PointerShowsInTheTextColourOverTheDisc)
{
    ControlRig rig;
    // Set once before the loop: the value belongs to the parameter, so each new knob picks it up
    // whatever the theme.
    setHost (rig.parameter (amount_id), 0.5f);

    for (const auto& themeName : theme_names)
    {
        SCOPED_TRACE (themeName);
        rig.useTheme (themeName);
        ControlKnob knob (rig.ctx, amount_id, "Depth", false, nullptr, false);
        knob.setSize (200, 200);
        const auto image = pass (knob);

        // Value 0.5 points straight up (plus the pointer's 0.05 rad): sample 60% out along it.
        const auto a = 0.05f;
        // At this size knobBounds is 105 high, so the sample lies about 31.5 pixels above the
        // centre and slightly to the right of it.
        const juce::Point<float> along { knob.centre.x + 0.6f * knob.knobBounds.getWidth() / 2.0f * std::sin (a),
                                         knob.centre.y - 0.6f * knob.knobBounds.getHeight() / 2.0f * std::cos (a) };
        EXPECT_TRUE (closeTo (pixelAt (image, along), rig.theme().textColour()));
    }
}

TEST (KnobPaint, PointerHasRoundEndsWhereverItPoints)
{
    // From 0.3 of the body's radius to its edge, each end rounded by half the stroke, at every
    // angle and at both stroke widths.
    ControlRig rig;

    for (const int size : { 60, 200 })
        for (int step = 0; step <= 64; ++step)
        {
            const auto value = (float) step / 64.0f;
            SCOPED_TRACE (juce::String (size) + " px, value " + juce::String (value));
            setHost (rig.parameter (amount_id), value);
            ControlKnob knob (rig.ctx, amount_id, "Depth", false, nullptr, false);
            // No pass is run here: the pointer path and its stroke are read directly from the
            // knob, so construction and setSize must already have put them in place.
            knob.setSize (size, size);

            juce::Path stroked;
            knob.pointerStroke.createStrokedPath (stroked, knob.pointer);

            const auto shown = (float) (knob.getValue() - knob.getMinimum()) / knob.range; // after the step snaps it
            const auto a = BaseKnob::startRotation + shown * BaseKnob::sweep + 0.05f;
            const auto rx = knob.knobBounds.getWidth() / 2.0f, ry = knob.knobBounds.getHeight() / 2.0f;
            // The expected ends are computed independently of the knob's path, on ellipses around
            // the centre of knobBounds at 0.3 and 1.0 of its half width and half height.
            const auto inner = knob.knobBounds.getCentre().getPointOnCircumference (0.3f * rx, 0.3f * ry, a);
            const auto outer = knob.knobBounds.getCentre().getPointOnCircumference (rx, ry, a);
            // Unit vector from the inner end to the outer one, so multiples of it are distances in
            // pixels along the pointer.
            const auto along = (outer - inner) / outer.getDistanceFrom (inner);
            const auto halfWidth = knob.pointerStroke.getStrokeThickness() / 2.0f;

            // The stroke must reach past both ends by about half its width. With the 4 pixel
            // stroke of the 200 pixel knob, a point 1.6 pixels beyond an end is covered and one
            // 2.4 pixels beyond is not; a stroke cut flat at the end would fail the first check.
            // The last argument is the tolerance for flattening curves.
            EXPECT_TRUE (stroked.contains (inner - along * (0.8f * halfWidth), 0.01f));
            EXPECT_TRUE (stroked.contains (outer + along * (0.8f * halfWidth), 0.01f));
            EXPECT_FALSE (stroked.contains (inner - along * (1.2f * halfWidth), 0.01f));
            EXPECT_FALSE (stroked.contains (outer + along * (1.2f * halfWidth), 0.01f));
        }
}

TEST (KnobPaint, ModulationArcKeepsItsValueWhileTheTargetIsBeingWritten)
{
    ControlRig rig;
    rig.useTheme (contrastThemeName);
    setHost (rig.parameter (amount_id), 0.25f);
    ControlKnob knob (rig.ctx, amount_id, "Depth", false, nullptr, false);
    knob.setSize (100, 100);

    // A real route makes the target modulated; the test then plays the audio thread's part and
    // writes the modulated value through the holder's own atomics.
    rig.matrix().routeModulation ("LFO 1", amount_id, -1);
    auto& holder = rig.holder (amount_id);
    // The modulated value differs from the host's 0.25, so the modulation arc spans the part of
    // the sweep between the two.
    holder.value.store (0.75f);

    const auto modRadius = 1.3f * knob.radius;
    const auto between = arcPoint (knob, 0.5f * BaseKnob::sweep, modRadius); // between 0.25 and 0.75
    // At 0.9 of the sweep this point lies past 0.75 but short of 0.95, so it is painted only once
    // the second value has been taken.
    const auto beyond = arcPoint (knob, 0.9f * BaseKnob::sweep, modRadius);

    auto image = pass (knob);
    EXPECT_TRUE (knob.modulated);
    EXPECT_TRUE (closeTo (pixelAt (image, between), rig.theme().modulationColour()));
    EXPECT_EQ (pixelAt (image, beyond).getAlpha(), 0);

    // Inside the write window a new value is not taken: the arc stays where it was.
    holder.startWriting();
    holder.value.store (0.95f);
    image = pass (knob);
    EXPECT_FLOAT_EQ (knob.modValue, 0.75f);
    EXPECT_EQ (pixelAt (image, beyond).getAlpha(), 0);

    // Nothing is stored again after the window closes: the next pass has to pick up the 0.95
    // already waiting in the holder.
    holder.endWriting();
    image = pass (knob);
    EXPECT_FLOAT_EQ (knob.modValue, 0.95f);
    EXPECT_TRUE (closeTo (pixelAt (image, beyond), rig.theme().modulationColour()));
}

TEST (KnobPaint, CableHoverDrawsTheOuterRingInTheHighlightColour)
{
    ControlRig rig;

    for (const auto& themeName : theme_names)
    {
        SCOPED_TRACE (themeName);
        rig.useTheme (themeName);
        ControlKnob knob (rig.ctx, amount_id, "Depth", false, nullptr, false);
        knob.setSize (100, 100);
        // Straight up, outside the value arcs: nothing else is drawn at that radius.
        const juce::Point<float> top { knob.centre.x, knob.centre.y - 1.28f * knob.radius };

        // The point must be blank without the property, or the check after setting it would prove
        // nothing.
        EXPECT_EQ (pixelAt (pass (knob), top).getAlpha(), 0);

        // The hover state reaches the knob as a component property, which it must notice in its
        // next pass.
        knob.getProperties().set ("modulation drag", true);
        EXPECT_TRUE (closeTo (pixelAt (pass (knob), top), rig.theme().highlight()));
    }
}

//==============================================================================
TEST (KnobCaption, TwoLineCaptionsSplitAtTheLastSpace)
{
    struct Case
    {
        const char* name;
        bool twoLines;
        bool dragging;
        int bands;
    };

    // With two lines allowed, "Mod Env Rate" becomes "Mod Env" above "Rate". A caption without a
    // space has nowhere to split and stays in one band even when two lines are allowed.
    const Case cases[] = {
        { "Mod Env Rate", true, false, 2 },
        { "Mod Env Rate", false, false, 1 },
        { "Rate", true, false, 1 },
        { "Rate", true, true, 2 } // the value text "250 ms" splits like a caption
    };

    ControlRig rig;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + (c.twoLines ? " two lines" : " one line") + (c.dragging ? " dragging" : ""));
        // The formatter ignores the value and returns text with one space, so the number of bands
        // does not depend on the parameter.
        ControlKnob knob (
            rig.ctx, amount_id, c.name, c.twoLines, [] (float) { return juce::String ("250 ms"); }, false);
        knob.setSize (100, 100);

        // The button is never released, so the knob is still being dragged when it is painted and
        // shows its value text instead of its name.
        if (c.dragging)
            knob.mouseDown (mouseEvent (knob, { 50, 50 }, juce::ModifierKeys::leftButtonModifier, { 50, 50 }));

        const auto image = pass (knob);
        EXPECT_EQ (inkBands (image, knob.textArea), c.bands);
    }
}

TEST (KnobCaption, ValueShowsWhileDraggedAndForNinePassesAfter)
{
    ControlRig rig;
    ControlKnob knob (rig.ctx, amount_id, "Depth", false, valueText, false);
    knob.setSize (100, 100);
    pass (knob);
    EXPECT_EQ (knob.getCaption(), "Depth");

    knob.mouseDown (mouseEvent (knob, { 50, 50 }, juce::ModifierKeys::leftButtonModifier, { 50, 50 }));
    knob.mouseDrag (mouseEvent (knob, { 50, 40 }, juce::ModifierKeys::leftButtonModifier, { 50, 50 }, 1, true));

    // Repeated passes while the button is held must not use up the time the value stays visible;
    // that countdown belongs to the release.
    for (int i = 0; i < 5; ++i)
    {
        pass (knob);
        EXPECT_EQ (knob.getCaption(), valueText ((float) knob.getValue()));
    }

    knob.mouseUp (mouseEvent (knob, { 50, 40 }, juce::ModifierKeys(), { 50, 50 }, 1, true));

    int passesShowingValue = 0;

    // The caption is checked before each pass, so the count is the number of passes until the name
    // returns. The limit of 100 ends the loop if it never does.
    while (knob.getCaption() != "Depth" && passesShowingValue < 100)
    {
        pass (knob);
        ++passesShowingValue;
    }

    EXPECT_EQ (passesShowingValue, 9);
}

TEST (KnobCaption, LinkedKnobShowsItsValueOnlyWhileSynced)
{
    ControlRig rig;
    auto& sync = rig.parameter (LFO1_SYNC.getParamID());
    // The last constructor argument is what makes the value caption depend on the sync switch of
    // the target's group.
    ControlKnob knob (rig.ctx, LFO1_RATE.getParamID(), "Rate", false, valueText, true);
    knob.setSize (100, 100);
    // The press is held for the rest of the sync checks, so the switch alone decides which caption
    // appears.
    knob.mouseDown (mouseEvent (knob, { 50, 50 }, juce::ModifierKeys::leftButtonModifier, { 50, 50 }));

    setHost (sync, 0.0f);
    pass (knob);
    EXPECT_EQ (knob.getCaption(), "Rate");

    setHost (sync, 1.0f);
    pass (knob);
    EXPECT_EQ (knob.getCaption(), valueText ((float) knob.getValue()));

    // A group without a sync switch counts as not synced.
    ControlKnob unlinked (rig.ctx, cutoff_id, "Cutoff", false, valueText, true);
    unlinked.setSize (100, 100);
    unlinked.mouseDown (mouseEvent (unlinked, { 50, 50 }, juce::ModifierKeys::leftButtonModifier, { 50, 50 }));
    pass (unlinked);
    EXPECT_EQ (unlinked.getCaption(), "Cutoff");
}

//==============================================================================
TEST (KnobParameter, FollowsTheHostInOnePassWithoutWritingBack)
{
    ControlRig rig;
    auto& cutoff = rig.parameter (cutoff_id);
    ControlKnob knob (rig.ctx, cutoff_id, "Cutoff", false, nullptr, false);
    knob.setSize (100, 100);
    pass (knob);

    // A value off the knob's 0.001 grid: writing the snapped value back would move it.
    setHost (cutoff, 0.34567f);
    // Read back instead of assuming 0.34567, so rounding done by the parameter itself is not
    // mistaken for a write from the knob.
    const auto hostValue = cutoff.getValue();
    // Created after setHost, so the test's own change is not among the recorded events.
    HostRecorder recorder (rig.fixture.processor, cutoff);

    pass (knob);
    // Snapping to a 0.001 grid moves a value by at most half a step: 0.34567 would become 0.346,
    // which is 0.00033 away.
    EXPECT_NEAR (knob.getValue(), hostValue, 0.0005);

    // Further passes give a delayed or repeated write-back the chance to show up before the exact
    // comparison.
    for (int i = 0; i < 5; ++i)
        pass (knob);

    EXPECT_EQ (cutoff.getValue(), hostValue);
    EXPECT_EQ (recorder.kinds(), "");
}

TEST (KnobParameter, ConstructionShowsTheTargetWithoutWritingIt)
{
    ControlRig rig;
    auto& cutoff = rig.parameter (cutoff_id);
    setHost (cutoff, 0.34567f);
    const auto hostValue = cutoff.getValue();
    // The recorder is in place before the knob exists, so a notification sent from its constructor
    // would be caught.
    HostRecorder recorder (rig.fixture.processor, cutoff);

    ControlKnob knob (rig.ctx, cutoff_id, "Cutoff", false, nullptr, false);
    knob.setSize (100, 100);
    deliverPendingMessages(); // where an asynchronous notification would land

    EXPECT_NEAR (knob.getValue(), hostValue, 0.0005);
    EXPECT_EQ (cutoff.getValue(), hostValue);
    EXPECT_EQ (recorder.kinds(), "");
    // The knob also publishes its target's id as a component property, readable without knowing
    // the knob's type.
    EXPECT_EQ (knob.getProperties()["param id"].toString(), cutoff_id);
}

//==============================================================================
TEST (KnobMouse, DragsWriteInsideOneGestureAndShiftDragsAreTenTimesFiner)
{
    struct Case
    {
        float dx, dy; // mouse movement, y down
        bool shift;
        float change;
    };

    // A full range takes 250 pixels, or 2500 with shift, and rightward and upward movement both
    // raise the value: 25 pixels up give 25 / 250 = 0.1, and 50 pixels right with shift give 50 /
    // 2500 = 0.02.
    const Case cases[] = {
        { 0.0f, -25.0f, false, 0.1f }, // up raises
        { 0.0f, 25.0f, false, -0.1f },
        { 50.0f, 0.0f, false, 0.2f }, // right raises too
        { 0.0f, -25.0f, true, 0.01f },
        { 50.0f, 0.0f, true, 0.02f }
    };

    ControlRig rig;
    auto& amount = rig.parameter (amount_id);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.dx) + "," + juce::String (c.dy) + (c.shift ? " shift" : ""));
        // Each case starts from 0.5 again, since the parameter outlives the knob and keeps the
        // previous case's result.
        setHost (amount, 0.5f);
        ControlKnob knob (rig.ctx, amount_id, "Depth", false, nullptr, false);
        knob.setSize (100, 100);
        pass (knob);

        HostRecorder recorder (rig.fixture.processor, amount);
        const auto mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier
                                              | (c.shift ? juce::ModifierKeys::shiftModifier : 0));
        const juce::Point<float> start { 50, 50 };
        const auto end = start + juce::Point<float> (c.dx, c.dy);

        knob.mouseDown (mouseEvent (knob, start, mods, start));
        // The movement is split in two so that a pass falls in the middle of the drag. In the
        // first case the value is on its way to 0.6 and stands near 0.55 at that point.
        knob.mouseDrag (mouseEvent (knob, (start + end) / 2.0f, mods, start, 1, true));
        pass (knob); // the editor's pass during a drag does not disturb it
        knob.mouseDrag (mouseEvent (knob, end, mods, start, 1, true));
        knob.mouseUp (mouseEvent (knob, end, juce::ModifierKeys(), start, 1, true));

        EXPECT_NEAR (amount.getValue(), 0.5f + c.change, 1.0e-4);
        const auto kinds = recorder.kinds();
        // An assertion that stops the test, because front(), back() and the substr length below
        // need a string with at least a begin, a value and an end.
        ASSERT_GE (kinds.size(), 3u);
        EXPECT_EQ (kinds.front(), 'b');
        EXPECT_EQ (kinds.back(), 'e');
        // Between the first and last event there may be only values; another b or e would mean the
        // drag was split into several gestures.
        EXPECT_EQ (kinds.substr (1, kinds.size() - 2).find_first_not_of ('v'), std::string::npos) << kinds;

        pass (knob);
        EXPECT_NEAR (knob.getValue(), 0.5f + c.change, 1.0e-4);
    }
}

TEST (KnobMouse, ShiftKeyChangesTheDragDistanceForTheFullRange)
{
    ControlRig rig;
    ControlKnob knob (rig.ctx, amount_id, "Depth", false, nullptr, false);
    // Sensitivity is the number of pixels for the full range, so a larger number means finer
    // control. The test compares against the starting figure and not a fixed one.
    const auto normal = knob.getMouseDragSensitivity();

    knob.modifierKeysChanged (juce::ModifierKeys (juce::ModifierKeys::shiftModifier));
    EXPECT_EQ (knob.getMouseDragSensitivity(), 10 * normal);

    knob.modifierKeysChanged (juce::ModifierKeys());
    EXPECT_EQ (knob.getMouseDragSensitivity(), normal);
}

TEST (KnobMouse, DoubleClickWritesTheDefaultAtOnceInOneGesture)
{
    ControlRig rig;
    auto& cutoff = rig.parameter (cutoff_id);
    const auto defaultValue = cutoff.getDefaultValue();
    setHost (cutoff, 0.9f);

    ControlKnob knob (rig.ctx, cutoff_id, "Cutoff", false, nullptr, false);
    knob.setSize (100, 100);
    pass (knob);
    HostRecorder recorder (rig.fixture.processor, cutoff);

    // The whole sequence a double-click delivers: two presses and releases, then the double-click.
    const juce::Point<float> at { 50, 50 };
    knob.mouseDown (mouseEvent (knob, at, juce::ModifierKeys::leftButtonModifier, at, 1));
    knob.mouseUp (mouseEvent (knob, at, juce::ModifierKeys(), at, 1));
    knob.mouseDown (mouseEvent (knob, at, juce::ModifierKeys::leftButtonModifier, at, 2));
    knob.mouseUp (mouseEvent (knob, at, juce::ModifierKeys(), at, 2));
    knob.mouseDoubleClick (mouseEvent (knob, at, juce::ModifierKeys(), at, 2));

    // Written before any pass, so the next pass cannot undo it.
    EXPECT_FLOAT_EQ (cutoff.getValue(), defaultValue);
    pass (knob);
    EXPECT_NEAR (knob.getValue(), defaultValue, 0.0005);
    EXPECT_FLOAT_EQ (cutoff.getValue(), defaultValue);

    // Every gesture closes before the next opens, and the default is written inside one.
    const auto kinds = recorder.kinds();
    // Two equal letters in a row would mean nested or doubly closed gestures: "bebve" passes,
    // while "bbvee" fails.
    EXPECT_EQ (kinds.find ("bb"), std::string::npos) << kinds;
    EXPECT_EQ (kinds.find ("ee"), std::string::npos) << kinds;
    EXPECT_EQ (kinds.substr (kinds.size() - 3), "bve") << kinds;
    // The second to last event is the v of the closing "bve", so this is the value written inside
    // the final gesture.
    EXPECT_FLOAT_EQ (recorder.events[kinds.size() - 2].value, defaultValue);
}

TEST (KnobMouse, APseudoTargetIsShownButNeverWritten)
{
    ControlRig rig;
    auto& holder = rig.holder (MIDI_PITCH.getParamID());
    // This target is set through its holder's atomic instead of setHost, and the same atomic is
    // read at the end to prove that nothing wrote to it.
    holder.value.store (0.25f);

    ControlKnob knob (rig.ctx, MIDI_PITCH.getParamID(), "Pitch", false, nullptr, false);
    knob.setSize (100, 100);
    pass (knob);
    EXPECT_NEAR (knob.getValue(), 0.25, 0.0005);
    // The fixed back routes drive it; its modulated value is the note its getter reads, over 127.
    EXPECT_TRUE (knob.modulated);
    // 0.25 * 127 is 31.75 and the note read is the whole number 31, so the modulated value is
    // about 0.244, slightly below the knob's own 0.25.
    EXPECT_FLOAT_EQ (knob.modValue, 31.0f / 127.0f);

    knob.mouseDown (mouseEvent (knob, { 50, 50 }, juce::ModifierKeys::leftButtonModifier, { 50, 50 }));
    // On a writable target these 50 pixels upward would add 0.2; here the drag and the
    // double-click must both leave the holder unchanged.
    knob.mouseDrag (mouseEvent (knob, { 50, 0 }, juce::ModifierKeys::leftButtonModifier, { 50, 50 }, 1, true));
    knob.mouseUp (mouseEvent (knob, { 50, 0 }, juce::ModifierKeys(), { 50, 50 }, 1, true));
    knob.mouseDoubleClick (mouseEvent (knob, { 50, 0 }, juce::ModifierKeys(), { 50, 50 }, 2));

    EXPECT_FLOAT_EQ (holder.value.load(), 0.25f);
    pass (knob);
    EXPECT_NEAR (knob.getValue(), 0.25, 0.0005);
}

//==============================================================================
TEST (KnobSourceMenu, ListsTheModulesWithASourceAndTicksTheRoutedOnes)
{
    struct Case
    {
        juce::String target;
        std::vector<juce::String> ticked;
    };

    ControlRig rig;
    rig.matrix().routeModulation ("LFO 1", cutoff_id, 3);

    // Ticks belong to the knob's own target: the LFO 1 route to the cutoff must not appear in the
    // menu of the amount knob, which has no routes and so no ticks.
    const Case cases[] = {
        { cutoff_id, { "LFO 1" } },
        // A back target reads the back routes: the quantiser's and the Quillet's.
        { MIDI_PITCH.getParamID(), { "Quant", "Quillet" } },
        { amount_id, {} }
    };

    // Compared as an ordered list, so the menu must keep this alphabetical order as well as the
    // exact set of names.
    const std::vector<juce::String> modulesWithSource { "Accent", "Amp Envelope", "Clock", "Envelope 1",
                                                        "Envelope 2", "LFO 1", "LFO 2", "Quant",
                                                        "Quillet", "Random 1", "Random 2", "Sequencer" };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.target);
        ControlKnob knob (rig.ctx, c.target, "Knob", false, nullptr, false);
        const auto entries = menuEntries (knob.buildSourceMenu());

        std::vector<juce::String> names, ticked;

        for (const auto& e : entries)
        {
            names.push_back (e.text);
            // Items that are already routed stay enabled; the tick is the only thing that sets
            // them apart.
            EXPECT_TRUE (e.enabled);

            if (e.ticked)
                ticked.push_back (e.text);
        }

        EXPECT_EQ (names, modulesWithSource);
        EXPECT_EQ (ticked, c.ticked);
    }
}

TEST (KnobSourceMenu, ARightPressOpensTheMenuAndNeitherDragsNorWrites)
{
    // Records the menu instead of opening a window, which would need a display.
    struct MenuKnob : ControlKnob
    {
        using ControlKnob::ControlKnob;
        // The entries are copied out while the menu is at hand, and the base version is not
        // called, so no window opens.
        void showSourceMenu (juce::PopupMenu menu) override { shown.push_back (menuEntries (menu)); }
        // Holds one list of entries per opening, so its size tells how often the menu was shown.
        std::vector<std::vector<MenuEntry>> shown;
    };

    ControlRig rig;
    auto& amount = rig.parameter (amount_id);
    setHost (amount, 0.5f);
    rig.matrix().routeModulation ("LFO 2", amount_id, -1);
    MenuKnob knob (rig.ctx, amount_id, "Depth", false, valueText, false);
    knob.setSize (100, 100);
    pass (knob);

    // A left drag first: the slider keeps its drag state from it, which a right drag must not reuse.
    knob.mouseDown (mouseEvent (knob, { 50, 50 }, juce::ModifierKeys::leftButtonModifier, { 50, 50 }));
    knob.mouseDrag (mouseEvent (knob, { 50, 25 }, juce::ModifierKeys::leftButtonModifier, { 50, 50 }, 1, true));
    knob.mouseUp (mouseEvent (knob, { 50, 25 }, juce::ModifierKeys(), { 50, 50 }, 1, true));
    // 25 pixels up from 0.5 give 0.6, which is the value the right drag below has to leave alone.
    ASSERT_NEAR (amount.getValue(), 0.6f, 1.0e-4);

    // The value caption lasts nine passes after a release, so ten are enough to bring the name
    // back. Without them the caption check at the end could see the remains of the left drag.
    for (int i = 0; i < 10; ++i) // until the value caption is gone
        pass (knob);

    HostRecorder recorder (rig.fixture.processor, amount);
    const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    knob.mouseDown (mouseEvent (knob, { 50, 50 }, right, { 50, 50 }));
    // If it counted as a drag, 40 pixels right and 50 up would raise the value by 90 / 250 = 0.36,
    // far beyond the tolerance below.
    knob.mouseDrag (mouseEvent (knob, { 90, 0 }, right, { 50, 50 }, 1, true));
    knob.mouseUp (mouseEvent (knob, { 90, 0 }, juce::ModifierKeys(), { 50, 50 }, 1, true));

    ASSERT_EQ (knob.shown.size(), 1u);
    const auto& entries = knob.shown.front();
    const auto lfo2 = std::find_if (entries.begin(), entries.end(), [] (const MenuEntry& e) { return e.text == "LFO 2"; });
    // Must hold before the iterator is dereferenced for its tick.
    ASSERT_NE (lfo2, entries.end());
    EXPECT_TRUE (lfo2->ticked);

    EXPECT_EQ (recorder.kinds(), "");
    EXPECT_NEAR (amount.getValue(), 0.6f, 1.0e-4);
    pass (knob);
    EXPECT_EQ (knob.getCaption(), "Depth"); // no drag began, so no value caption
}

TEST (KnobSourceMenu, AnItemRoutesItsSourceIntoTheFirstFreeSlot)
{
    ControlRig rig;
    rig.matrix().routeModulation ("LFO 1", cutoff_id, 1);
    ControlKnob knob (rig.ctx, cutoff_id, "Cutoff", false, nullptr, false);

    // The menu is built anew for each choice, so it reflects the routes that exist at that moment.
    ASSERT_TRUE (chooseMenuItem (knob.buildSourceMenu(), "Random 1"));

    // Slots are numbered from 1 and the list is indexed from 0: LFO 1 holds slot 1 at index 0, so
    // Random 1 is expected at index 1 with slot number 2.
    const auto routings = rig.matrix().getRoutings();
    EXPECT_EQ (routings[1], ModMatrix::Routing (2, true, "Random 1", cutoff_id));

    // A ticked item routes again, and the matrix refuses the pair it already holds.
    ASSERT_TRUE (chooseMenuItem (knob.buildSourceMenu(), "LFO 1"));
    // Slot 3 is the next free one, so a second LFO 1 route to the cutoff would have landed there;
    // it must still be empty.
    EXPECT_EQ (rig.matrix().getRoutings()[2], ModMatrix::Routing (3, false, "", ""));
}
} // namespace
