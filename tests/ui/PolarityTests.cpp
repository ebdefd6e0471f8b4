/*
 * Drives a PolarityButton with hand-made mouse events and compares its value, the parameter and
 * the recorded list of host edits. A press position x becomes x / (0.8 * width), held between 0
 * and 1, and an edit has to lie between one "begin" and one "end". The later tests cover the other
 * direction: maybeRepaint() polls the parameter and its modulated value, and painting turns both
 * into marks, which are checked pixel by pixel in both themes.
 */
#include "controls/PolarityButton.h"
#include "UiMatrixRig.h"

#include <cmath>

namespace
{
// Opaque and painted behind the control, so a pixel the control leaves alone can be recognised.
const juce::Colour backdrop (0xff123456);

TEST (PolarityControl, APressSetsTheValueFromItsPositionInOneGesture)
{
    struct Case
    {
        float x;
        float written;
    };
    // 140 wide: the full value is reached at 112, 80 percent of the width.
    const Case cases[] = { { 56.0f, 0.5f }, { 112.0f, 1.0f }, { 139.0f, 1.0f }, { -5.0f, 0.0f }, { 0.0f, 0.0f }, { 28.0f, 0.25f } };

    for (const auto& c : cases)
    {
        // A fresh rig for each case, so the event list starts empty and the count of three below
        // holds.
        UiMatrix rig;
        PolarityButton amount (rig.ui.adapter, MOD_SLOT_1_AMOUNT.getParamID());
        amount.setSize (140, 20);

        amount.mouseDown (mouseAt (amount, { c.x, 10.0f }));
        amount.mouseUp (mouseAt (amount, { c.x, 10.0f }));
        EXPECT_FLOAT_EQ (amount.value, c.written) << c.x;
        // Rounding to a step moves a value by at most half a step, 0.005, which the tolerance just
        // covers.
        EXPECT_NEAR (rig.normalised (MOD_SLOT_1_AMOUNT), c.written, 0.006f) << c.x; // the parameter's 0.01 steps
        // The event between begin and end is the one set, made by the press; the release writes
        // nothing more.
        ASSERT_EQ (rig.edits.events.size(), 3) << c.x;
        EXPECT_EQ (rig.edits.events[0], "begin Mod Slot Amount 1");
        EXPECT_EQ (rig.edits.events[2], "end Mod Slot Amount 1");
    }
}

// With 112 as the full value, x 56 gives 0.5 and x 84 gives 0.75. The press itself already writes
// 0.000, and the release only closes the gesture.
TEST (PolarityControl, ADragWritesAlongTheWayInsideTheGestureOfItsPress)
{
    UiMatrix rig;
    PolarityButton amount (rig.ui.adapter, MOD_SLOT_1_AMOUNT.getParamID());
    amount.setSize (140, 20);

    amount.mouseDown (mouseAt (amount, { 0.0f, 10.0f }));
    amount.mouseDrag (mouseAt (amount, { 56.0f, 10.0f }));
    amount.mouseDrag (mouseAt (amount, { 84.0f, 10.0f }));
    amount.mouseUp (mouseAt (amount, { 84.0f, 10.0f }));
    EXPECT_EQ (rig.edits.events,
               juce::StringArray ({ "begin Mod Slot Amount 1", "set Mod Slot Amount 1 0.000", "set Mod Slot Amount 1 0.500",
                                    "set Mod Slot Amount 1 0.750", "end Mod Slot Amount 1" }));
}

TEST (PolarityControl, ADoubleClickReturnsToTheMiddle)
{
    UiMatrix rig;
    PolarityButton amount (rig.ui.adapter, MOD_SLOT_2_AMOUNT.getParamID());
    amount.setSize (140, 20);
    // Away from the middle, so the return to 0.5 is a real change. The host's own change does not
    // appear among the recorded edits.
    rig.hostSets (MOD_SLOT_2_AMOUNT, 0.9f);

    // Alone it is an edit of its own.
    amount.mouseDoubleClick (mouseAt (amount, { 100.0f, 10.0f }));
    EXPECT_FLOAT_EQ (amount.value, 0.5f);
    EXPECT_FLOAT_EQ (rig.normalised (MOD_SLOT_2_AMOUNT), 0.5f);
    EXPECT_EQ (rig.edits.events,
               juce::StringArray ({ "begin Mod Slot Amount 2", "set Mod Slot Amount 2 0.500", "end Mod Slot Amount 2" }));

    // As JUCE delivers it, after the second press and before its release: one gesture.
    rig.edits.events.clear();
    amount.mouseDown (mouseAt (amount, { 100.0f, 10.0f }, 2));
    amount.mouseDoubleClick (mouseAt (amount, { 100.0f, 10.0f }, 2));
    amount.mouseUp (mouseAt (amount, { 100.0f, 10.0f }, 2));
    // Begin, the press's own value (100 / 112, about 0.893), the 0.5 of the double click, end. The
    // double click must not open a second gesture inside the one already running.
    EXPECT_EQ (rig.edits.events.size(), 4);
    EXPECT_EQ (rig.edits.events[0], "begin Mod Slot Amount 2");
    EXPECT_EQ (rig.edits.events[2], "set Mod Slot Amount 2 0.500");
    EXPECT_EQ (rig.edits.events[3], "end Mod Slot Amount 2");
    EXPECT_FLOAT_EQ (rig.normalised (MOD_SLOT_2_AMOUNT), 0.5f);
}

// With no width the position formula would divide by zero: 0 / 0 is NaN and 5 / 0 is infinite.
// Neither may reach the value or the parameter, and not even an empty gesture may be recorded.
TEST (PolarityControl, AZeroWidthControlIgnoresTheMouse)
{
    UiMatrix rig;
    PolarityButton amount (rig.ui.adapter, MOD_SLOT_1_AMOUNT.getParamID());
    amount.setSize (0, 20);
    rig.hostSets (MOD_SLOT_1_AMOUNT, 0.3f);
    // Brings the host's 0.3 into the control first, so the check below can tell an untouched value
    // from a rewritten one.
    amount.updateParameter();

    amount.mouseDown (mouseAt (amount, { 0.0f, 10.0f }));
    amount.mouseDrag (mouseAt (amount, { 5.0f, 10.0f }));
    amount.mouseUp (mouseAt (amount, { 5.0f, 10.0f }));
    // Called directly as well, so the conversion itself has to refuse a zero width, not just the
    // mouse handlers.
    amount.setParameterFromPosition (0.0f);

    EXPECT_FALSE (std::isnan (amount.value));
    EXPECT_NEAR (amount.value, 0.3f, 1.0e-6f);
    EXPECT_NEAR (rig.normalised (MOD_SLOT_1_AMOUNT), 0.3f, 1.0e-6f);
    EXPECT_TRUE (rig.edits.events.isEmpty());
}

TEST (PolarityControl, FollowsTheParameterAndShowsItsModulationOutsideTheWriteWindow)
{
    UiMatrix rig;
    PolarityButton amount (rig.ui.adapter, DELAY_MIX.getParamID());
    EXPECT_EQ (amount.getProperties()["param id"].toString(), DELAY_MIX.getParamID());

    rig.hostSets (DELAY_MIX, 0.4f);
    amount.maybeRepaint();
    EXPECT_NEAR (amount.value, 0.4f, 1.0e-6f);
    EXPECT_FALSE (amount.modulated);

    // The route uses slot 1, so that slot's amount sets its depth; a block then has to run before
    // the target holds a modulated value.
    rig.host.matrix.routeModulation ("LFO 1", DELAY_MIX.getParamID(), 1);
    rig.hostSets (MOD_SLOT_1_AMOUNT, 0.5f);
    rig.runBlock (1.0f);
    const auto modulatedValue = rig.host.target (DELAY_MIX).value.load();
    // Without a clear distance from 0.4 the checks below could not tell the modulated value from
    // the parameter's own.
    ASSERT_GT (std::abs (modulatedValue - 0.4f), 0.05f);
    amount.maybeRepaint();
    EXPECT_TRUE (amount.modulated);
    EXPECT_FLOAT_EQ (amount.modValue, modulatedValue);
    EXPECT_NEAR (amount.value, 0.4f, 1.0e-6f); // the parameter itself, not the modulated value

    // Inside the write window the last shown modulated value stays.
    auto& target = rig.host.target (DELAY_MIX);
    // Between startWriting() and endWriting() the stored value may be an intermediate one, so the
    // 0.05 may be shown only after the window has closed.
    target.startWriting();
    target.value.store (0.05f);
    amount.maybeRepaint();
    EXPECT_FLOAT_EQ (amount.modValue, modulatedValue);
    target.endWriting();
    amount.maybeRepaint();
    EXPECT_FLOAT_EQ (amount.modValue, 0.05f);

    rig.host.matrix.removeRouting ("LFO 1", DELAY_MIX.getParamID());
    rig.runBlock (1.0f);
    amount.maybeRepaint();
    EXPECT_FALSE (amount.modulated);
    // Following and displaying are read-only: nothing in this test may be recorded as a user's
    // edit.
    EXPECT_TRUE (rig.edits.events.isEmpty());
}

TEST (PolarityControl, PaintsGlyphsBarAndDiamondsWhereTheyBelong)
{
    UiMatrix rig;
    PolarityButton amount (rig.ui.adapter, MOD_SLOT_1_AMOUNT.getParamID());
    amount.setSize (140, 20);
    constexpr int s = 4;
    // Turns control coordinates into image pixels at four times the size, cutting off fractions: x
    // 69.7 becomes pixel 278.
    const auto at = [] (float x, float y) { return juce::Point<int> ((int) (x * s), (int) (y * s)); };

    for (const auto& themeName : bothThemes)
    {
        rig.ui.use (themeName);
        const auto& theme = rig.ui.theme();

        amount.value = 0.5f; // diamond at 0.83 * 140 * 0.6 = 69.7, on the centre bar
        // Cleared by hand because the pass for the previous theme leaves it set.
        amount.modulated = false;
        auto image = paintToImage (amount, backdrop, s);
        // Minus in the first seventh, dots in the 2nd, 3rd, 5th and 6th, plus in the last.
        for (const float x : { 10.0f, 30.0f, 50.0f, 90.0f, 110.0f, 130.0f })
        {
            const auto p = at (x, 10.0f);
            EXPECT_PIXEL (image, p.x, p.y, theme.detailing()) << " glyph at x " << x << ", " << themeName;
        }
        // Between the glyphs nothing is drawn.
        for (const float x : { 61.0f, 80.0f })
        {
            const auto p = at (x, 10.0f);
            EXPECT_PIXEL (image, p.x, p.y, backdrop) << " gap at x " << x;
        }
        auto p = at (69.7f, 10.0f);
        EXPECT_PIXEL (image, p.x, p.y, theme.diamond());

        // The diamond moves to the left end, 0.083 * 140 = 11.6, and uncovers the centre bar it
        // hid before.
        amount.value = 0.0f;
        image = paintToImage (amount, backdrop, s);
        p = at (0.083f * 140.0f, 10.0f);
        EXPECT_PIXEL (image, p.x, p.y, theme.diamond());
        for (const float y : { 4.0f, 10.0f, 16.0f }) // the centre bar, 3 to 17 high
        {
            p = at (70.0f, y);
            EXPECT_PIXEL (image, p.x, p.y, theme.detailing()) << " centre bar at y " << y;
        }
        amount.value = 1.0f;
        image = paintToImage (amount, backdrop, s);
        p = at (0.913f * 140.0f, 10.0f);
        EXPECT_PIXEL (image, p.x, p.y, theme.diamond());

        amount.modulated = true;
        // This mark sits at value times width, 0.3 * 140. The diamond's scale, 140 * (0.083 + 0.83
        // * value), would give 46.5 instead.
        amount.modValue = 0.3f; // x 42, between the dots
        image = paintToImage (amount, backdrop, s);
        p = at (42.0f, 10.0f);
        // The mark is translucent, 0xb2 being 178 of 255 or about 70 percent, so the expected
        // colour is blended over the backdrop.
        EXPECT_PIXEL (image, p.x, p.y, backdrop.overlaidWith (theme.modulationColour().withAlpha ((juce::uint8) 0xb2)));
        amount.modValue = 1.2f; // out of range: not drawn
        image = paintToImage (amount, backdrop, s);
        p = at (42.0f, 10.0f);
        EXPECT_PIXEL (image, p.x, p.y, backdrop);

        // With this property set the control draws a highlight along its edge; one pixel on the
        // left side and one on the top are sampled.
        amount.getProperties().set ("modulation drag", true);
        image = paintToImage (amount, backdrop, s);
        EXPECT_PIXEL (image, 1, 5 * s, theme.highlight());
        EXPECT_PIXEL (image, 80 * s, 1, theme.highlight());
        // The same control is painted again for the next theme, which has to start without the
        // highlight.
        amount.getProperties().set ("modulation drag", false);
    }
}
} // namespace
