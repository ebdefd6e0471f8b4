/*
 * Checks two slot-and-thumb controls by painting them into images and reading pixels, and by
 * pressing them with made-up mouse events. A Switch is tied to a parameter ID: a press flips its
 * state and writes to the host in one gesture, while maybeRepaint() brings the parameter's value
 * back into the state after five passes in a row that differ from it. The rig plays the host,
 * setting values, running blocks and logging edits. An OptionSwitch reports the press through
 * onClick and leaves its state to its owner.
 */
#include "controls/Switches.h"
#include "UiMatrixRig.h"

namespace
{
// A pixel that still has this colour was left unpainted by the control.
const juce::Colour backdrop (0xff123456);

TEST (SwitchSlot, PaintsSlotThumbCaptionAndHighlightInTheThemesColours)
{
    UiMatrix rig;
    Switch sw (rig.ui.adapter, DELAY_SYNC.getParamID(), "Delay Sync");
    sw.setSize (40, 80);
    // Slot radius 6 about x 20, ends at y 20 and 40; caption area from y 55.
    EXPECT_FLOAT_EQ (sw.slot.slotRadius, 6.0f);
    EXPECT_FLOAT_EQ (sw.slot.topY, 20.0f);
    EXPECT_FLOAT_EQ (sw.slot.bottomY, 40.0f);
    EXPECT_FLOAT_EQ (sw.textArea.getY(), 55.0f);
    // 25 is the height left for the caption, from y 55 to the bottom at 80.
    EXPECT_FLOAT_EQ (sw.labelFont.getHeight(), 25.0f / 1.95f);
    // Images are painted at twice the size, so the control's coordinates are multiplied by s to
    // find a pixel.
    constexpr int s = 2;

    for (const auto& themeName : bothThemes)
    {
        rig.ui.use (themeName);
        const auto& theme = rig.ui.theme();

        sw.state = false;
        auto image = paintToImage (sw, backdrop, s);
        EXPECT_PIXEL (image, 20 * s, 20 * s, theme.textColour()); // thumb at the top
        // 16 below the thumb's centre but still inside the slot, so this reads the slot's own
        // fill.
        EXPECT_PIXEL (image, 20 * s, 36 * s, theme.background()); // empty slot
        EXPECT_PIXEL (image, 14 * s, 30 * s, theme.textColour()); // outline at x 14
        EXPECT_PIXEL (image, 26 * s, 30 * s, theme.textColour()); // and at x 26
        EXPECT_PIXEL (image, 5 * s, 30 * s, backdrop);
        // Counts pixels close to the text colour rather than equal to it, since the smoothed edges
        // of letters blend with what is behind them.
        const auto captionInk = countPixels (image, { 0, 55 * s, 40 * s, 25 * s },
                                             [&] (juce::Colour c) { return near (c, theme.textColour(), 20); });
        EXPECT_GT (captionInk, 30) << themeName;

        sw.state = true;
        image = paintToImage (sw, backdrop, s);
        EXPECT_PIXEL (image, 20 * s, 40 * s, theme.textColour()); // thumb at the bottom
        EXPECT_PIXEL (image, 20 * s, 24 * s, theme.corner()); // filled slot

        sw.getProperties().set ("modulation drag", true);
        // Pixel 25 is x 12.5 in the control's units, which the widened stroke from 11.9 to 14.9
        // covers.
        image = paintToImage (sw, backdrop, s);
        // The slot scaled by 1.1 about (20, 30): its left side at x 13.4, 3 wide.
        EXPECT_PIXEL (image, 25, 30 * s, theme.highlight());
        // Cleared so that the next theme's pass starts from the plain slot again.
        sw.getProperties().set ("modulation drag", false);
    }
}

TEST (SwitchSlot, ACaptionWithoutASpaceStaysOnOneLine)
{
    UiMatrix rig;
    Switch twoWords (rig.ui.adapter, DELAY_SYNC.getParamID(), "Delay Sync");
    Switch oneWord (rig.ui.adapter, DELAY_SYNC.getParamID(), "Sync");
    twoWords.setSize (60, 120);
    oneWord.setSize (60, 120);
    // Counts the pixel rows of the caption area that hold at least one near-white pixel. Both
    // switches have the same size, so a difference comes from how the caption is broken into
    // lines.
    const auto rowsWithInk = [] (Switch& sw) {
        const auto image = paintToImage (sw, backdrop);
        int rows = 0;
        for (int y = (int) sw.textArea.getY(); y < sw.getHeight(); ++y)
            rows += countPixels (image, { 0, y, sw.getWidth(), 1 }, [] (juce::Colour c) { return near (c, juce::Colours::white, 30); }) > 0;
        return rows;
    };
    // Two lines of text cover about twice the rows of one.
    EXPECT_GT (rowsWithInk (twoWords), rowsWithInk (oneWord) + 5);
}

TEST (SwitchClick, AClickWritesTheOtherStateInOneGestureAndShowsItAtOnce)
{
    UiMatrix rig;
    Switch sw (rig.ui.adapter, DELAY_SYNC.getParamID(), "Delay Sync");
    sw.setSize (40, 80);

    // The press alone does the work; no release is sent.
    sw.mouseDown (mouseAt (sw, { 20.0f, 30.0f }));
    EXPECT_TRUE (sw.state);
    EXPECT_FLOAT_EQ (rig.normalised (DELAY_SYNC), 1.0f);
    // One set between one begin and one end, in that order, so the host sees a single edit.
    EXPECT_EQ (rig.edits.events, juce::StringArray ({ "begin Delay Sync", "set Delay Sync 1.000", "end Delay Sync" }));

    // The parameter already reads 1: following it changes nothing.
    for (int pass = 0; pass < 8; ++pass)
        sw.maybeRepaint();
    // Eight passes are more than the five that a differing value needs to show, so a click that
    // left state and parameter apart would have flipped back by now.
    EXPECT_TRUE (sw.state);

    sw.mouseDown (mouseAt (sw, { 20.0f, 30.0f }));
    EXPECT_FALSE (sw.state);
    EXPECT_FLOAT_EQ (rig.normalised (DELAY_SYNC), 0.0f);
    // Three events from each of the two clicks.
    EXPECT_EQ (rig.edits.events.size(), 6);
}

TEST (SwitchFollowing, ShowsAHostChangeOnlyInTheFifthPassThatReadsIt)
{
    struct Case
    {
        const char* name;
        // One entry per pass, as long as shownAfterPass, which is read with the same index.
        std::vector<float> hostValuePerPass;
        std::vector<bool> shownAfterPass;
    };
    // The count of differing passes starts over when the host value returns to the shown state. In
    // the second case three 1s are followed by a 0, and the four 1s after it stay one short. In
    // the third the 0 in pass 3 restarts the count, so passes 4 to 8 make five and the switch
    // turns on in pass 8.
    const Case cases[] = {
        { "steady change", { 1, 1, 1, 1, 1, 1 }, { false, false, false, false, true, true } },
        { "flips back before five", { 1, 1, 1, 0, 1, 1, 1, 1 }, { false, false, false, false, false, false, false, false } },
        { "flips back then settles", { 1, 1, 0, 1, 1, 1, 1, 1 }, { false, false, false, false, false, false, false, true } }
    };

    for (const auto& c : cases)
    {
        // A new rig and switch for each case, so no count or logged edit carries over.
        UiMatrix rig;
        Switch sw (rig.ui.adapter, DELAY_SYNC.getParamID(), "Delay Sync");
        sw.setSize (40, 80);

        for (size_t pass = 0; pass < c.hostValuePerPass.size(); ++pass)
        {
            // Set before the pass, so that this pass already reads the new value.
            rig.hostSets (DELAY_SYNC, c.hostValuePerPass[pass]);
            sw.maybeRepaint();
            EXPECT_EQ (sw.state, c.shownAfterPass[pass]) << c.name << ", pass " << pass + 1;
        }

        // Following the parameter never writes to the host.
        EXPECT_TRUE (rig.edits.events.isEmpty()) << c.name;
    }
}

TEST (SwitchFollowing, ReadsTheModulatedValueWhileARouteDrivesIt)
{
    UiMatrix rig;
    Switch sw (rig.ui.adapter, DELAY_SYNC.getParamID(), "Delay Sync");
    rig.host.matrix.routeModulation ("LFO 1", DELAY_SYNC.getParamID(), 1);
    rig.hostSets (MOD_SLOT_1_AMOUNT, 1.0f);
    rig.hostSets (MOD_SLOT_1_POLARITY, 1.0f);
    // The routed value reaches the target when a block runs; the two asserts below make sure it is
    // there before the switch is asked to follow it.
    rig.runBlock (1.0f);
    ASSERT_GE (rig.host.target (DELAY_SYNC).routeCount.load(), 1);
    ASSERT_GT (rig.host.target (DELAY_SYNC).value.load(), 0.5f);

    // Exactly the number of passes a change needs to show.
    for (int pass = 0; pass < 5; ++pass)
        sw.maybeRepaint();
    EXPECT_TRUE (sw.state);
    // The parameter itself still reads 0, so the switch can only have turned on from the target's
    // modulated value.
    EXPECT_FLOAT_EQ (rig.normalised (DELAY_SYNC), 0.0f);
    EXPECT_TRUE (rig.edits.events.isEmpty());
}

TEST (SwitchClick, ATargetWithoutHostParameterFlipsButWritesNothing)
{
    UiMatrix rig;
    Switch pseudo (rig.ui.adapter, "Triggers", "Triggers");
    Switch unknown (rig.ui.adapter, "No Such Target", "None");

    for (auto* sw : { &pseudo, &unknown })
    {
        sw->setSize (40, 80);
        sw->mouseDown (mouseAt (*sw, { 20.0f, 30.0f }));
        // With no parameter to write to, the flip lives in the control's own state and the edit
        // log stays empty.
        EXPECT_TRUE (sw->state);
        for (int pass = 0; pass < 3; ++pass)
            sw->maybeRepaint();
        EXPECT_TRUE (sw->state);
    }
    EXPECT_TRUE (rig.edits.events.isEmpty());
}

TEST (OptionSwitchSlot, ShowsItsOwnersStateAndLeavesClicksToTheOwner)
{
    UiContext ui;
    OptionSwitch option (ui.adapter, "Midi", "Always");
    option.setSize (40, 100);
    EXPECT_FLOAT_EQ (option.slot.topY, 35.0f);
    EXPECT_FLOAT_EQ (option.slot.bottomY, 65.0f);
    EXPECT_FLOAT_EQ (option.upperArea.getHeight(), 20.0f);
    EXPECT_FLOAT_EQ (option.lowerArea.getY(), 80.0f);
    // The font is asked for at 0.75 of the 20 high word area, 15, and the theme's factor of 1.5
    // makes it 22.5.
    EXPECT_NEAR (option.labelFont.getHeight(), 1.5f * 0.75f * 20.0f, 1.0e-4f);

    int clicks = 0;
    option.onClick = [&clicks] { ++clicks; };
    option.mouseDown (mouseAt (option, { 20.0f, 50.0f }));
    EXPECT_EQ (clicks, 1);
    // The press called the owner but did not flip the switch; the state changes when the owner
    // sets it, as done below.
    EXPECT_FALSE (option.state);

    constexpr int s = 2;
    for (const auto& themeName : bothThemes)
    {
        ui.use (themeName);
        // Called by hand because the size stays the same when the theme changes, and JUCE calls it
        // for a new size.
        option.resized();
        const auto& theme = ui.theme();
        option.state = true;
        const auto image = paintToImage (option, backdrop, s);
        EXPECT_PIXEL (image, 20 * s, 65 * s, theme.textColour()); // thumb at 0.65 of the height
        // 20 above the thumb's centre and inside the slot, so this reads the fill.
        EXPECT_PIXEL (image, 20 * s, 45 * s, theme.corner());
        const auto ink = [&] (juce::Rectangle<int> r) {
            return countPixels (image, r, [&] (juce::Colour c) { return near (c, theme.textColour(), 20); });
        };
        EXPECT_GT (ink ({ 0, 0, 40 * s, 20 * s }), 20) << "upper word, " << themeName;
        EXPECT_GT (ink ({ 0, 80 * s, 40 * s, 20 * s }), 20) << "lower word, " << themeName;
    }
}
} // namespace
