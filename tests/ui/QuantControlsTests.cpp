#include "ControlRig.h"

#include "controls/QuantControls.h"
#include "modulation/Scale.h"

namespace
{
const juce::String root_id = ROOT_NOTE.getParamID();

/** One update pass: the key board repaints, and its lamps fade one step per paint. */
juce::Image pass (QuantKey& keys)
{
    keys.maybeRepaint();
    return paintImage (keys);
}

void setRoot (ControlRig& rig, int root)
{
    auto& p = rig.parameter (root_id);
    p.setValueNotifyingHost (p.convertTo0to1 ((float) root));
}

/** Centre of the lamp of a pitch class, in the key board's coordinates. */
juce::Point<int> lampCentre (const QuantKey& keys, int pitchClass)
{
    return keys.leds[(size_t) pitchClass]->getBounds().getCentre();
}

//==============================================================================
TEST (QuantKeyLayout, KeysAndLampsOfA140PixelKeyboard)
{
    ControlRig rig;
    QuantKey keys (rig.ctx, root_id);
    keys.setSize (140, 60);

    EXPECT_TRUE (keys.keyRects.empty()); // nothing can be hit before the first paint
    pass (keys);
    ASSERT_EQ (keys.keyRects.size(), 12u);

    // Black keys first (hit-test order), then the white keys, each 20 wide.
    const int order[] = { 1, 3, 6, 8, 10, 0, 2, 4, 5, 7, 9, 11 };

    for (size_t i = 0; i < 12; ++i)
        EXPECT_EQ (keys.keyRects[i].pitchClass, order[i]) << i;

    EXPECT_NEAR (keys.keyRects[0].area.getWidth(), 2.0f * 20.0f / 3.1f, 1.0e-4); // about 12.9
    EXPECT_NEAR (keys.keyRects[0].area.getHeight(), 36.0f, 1.0e-4);
    EXPECT_EQ (keys.keyRects[5].area, juce::Rectangle<float> (0, 0, 20, 60));
    EXPECT_EQ (keys.keyRects[11].area, juce::Rectangle<float> (120, 0, 20, 60));

    // Lamps 6 by 6: white ones centred on their key at 0.73 H, black ones on the key border at 0.32 H.
    EXPECT_EQ (keys.leds[0]->getBounds(), juce::Rectangle<int> (7, 43, 6, 6));
    EXPECT_EQ (keys.leds[11]->getBounds(), juce::Rectangle<int> (127, 43, 6, 6));
    EXPECT_EQ (keys.leds[1]->getBounds(), juce::Rectangle<int> (17, 19, 6, 6));
    EXPECT_EQ (keys.leds[6]->getBounds(), juce::Rectangle<int> (77, 19, 6, 6));
}

TEST (QuantKeyPaint, ScaleKeysOutlinesAndLinesInTheThemesColours)
{
    ControlRig rig;
    setRoot (rig, 2);

    for (const auto& themeName : theme_names)
    {
        SCOPED_TRACE (themeName);
        rig.useTheme (themeName);
        const auto& theme = rig.theme();
        QuantKey keys (rig.ctx, root_id);
        keys.setSize (140, 60);
        keys.mask = 0b10101; // steps 0, 2 and 4 above the root d: d, e and f#

        const auto image = pass (keys);
        EXPECT_EQ (keys.root, 2);

        const std::vector<int> inScale { 2, 4, 6 };
        const auto expected = [&] (int pc) {
            return std::find (inScale.begin(), inScale.end(), pc) != inScale.end() ? theme.quantKeyColour()
                                                                                   : theme.background();
        };

        for (int k = 0; k < 7; ++k) // low on each white key, clear of the black keys and the lamps
            EXPECT_PIXEL (image, k * 20 + 4, 55, expected (QuantKey::whiteKeys[(size_t) k]));

        for (int k : { 1, 2, 4, 5, 6 }) // high on each black key, above its lamp
            EXPECT_PIXEL (image, k * 20, 8, expected (QuantKey::blackKeys[(size_t) k - 1]));

        // Outline, the divider between e and f over the full height, a divider below the black keys,
        // a black key's left edge and its bottom edge.
        EXPECT_PIXEL (image, 0, 30, theme.detailing());
        EXPECT_PIXEL (image, 60, 10, theme.detailing());
        EXPECT_PIXEL (image, 20, 50, theme.detailing());
        EXPECT_PIXEL (image, 13, 10, theme.detailing());
        EXPECT_PIXEL (image, 16, 35, theme.detailing());
    }
}

TEST (QuantKeyPaint, ScaleFollowsTheRootAndKeepsOnlyTwelveBits)
{
    struct Case
    {
        int root, mask;
        std::vector<int> inScale;
    };

    const Case cases[] = {
        { 2, 0b10101, { 2, 4, 6 } },
        { 11, 0b11, { 0, 11 } }, // wraps past b
        { 0, (1 << 12) | (1 << 13) | 1, { 0 } }, // bits above 11 are ignored
        { 5, 0, {} },
        { 5, -1, {} } // a mask of 0 or less marks nothing
    };

    ControlRig rig;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.root) + " " + juce::String (c.mask));
        setRoot (rig, c.root);
        QuantKey keys (rig.ctx, root_id);
        keys.setSize (140, 60);
        keys.mask = c.mask;
        pass (keys);

        for (int pc = 0; pc < 12; ++pc)
            EXPECT_EQ (keys.inScale[(size_t) pc], std::find (c.inScale.begin(), c.inScale.end(), pc) != c.inScale.end()) << pc;
    }
}

TEST (QuantKeyPaint, RootIsNotReadInsideItsWriteWindow)
{
    ControlRig rig;
    setRoot (rig, 3);
    QuantKey keys (rig.ctx, root_id);
    keys.setSize (140, 60);
    pass (keys);
    EXPECT_EQ (keys.root, 3);

    auto& holder = rig.holder (root_id);
    holder.startWriting(); // the test stands in for the audio thread inside a block
    setRoot (rig, 7);
    pass (keys);
    EXPECT_EQ (keys.root, 3);

    holder.endWriting();
    pass (keys);
    EXPECT_EQ (keys.root, 7);
}

TEST (QuantKeyLamps, ThePlayedNotesLampLightsAndNotesOutsideTheOctaveLightNone)
{
    struct Case
    {
        int note; // as the owner hands it over, any note number
        int lit; // pitch class whose lamp is on, -1 for none
    };

    const Case cases[] = {
        { 60, 0 }, { 66, 6 }, { -1, 11 }, { -13, 11 }, { 14, 2 }
    };

    ControlRig rig;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.note);
        QuantKey keys (rig.ctx, root_id);
        keys.setSize (140, 60);
        keys.showNote (c.note);

        juce::Image image;
        for (int i = 0; i < 3; ++i) // two paints of fade, the steady colour at the third
            image = pass (keys);

        for (int pc = 0; pc < 12; ++pc)
        {
            const auto at = lampCentre (keys, pc);
            EXPECT_PIXEL (image, at.x, at.y, pc == c.lit ? juce::Colour (0xffff0000) : juce::Colour (0xff263238));
        }
    }

    // Written directly, a value outside 0..11 lights nothing and indexes nothing.
    for (int activeNote : { -1, 12, 60 })
    {
        QuantKey keys (rig.ctx, root_id);
        keys.setSize (140, 60);
        keys.activeNote = activeNote;
        pass (keys);
        pass (keys);

        for (const auto& led : keys.leds)
            EXPECT_EQ (led->state, LED::State::off) << activeNote;
    }
}

TEST (QuantKeyMouse, ClicksReportTheStepAboveTheRootInUserModeOnly)
{
    struct Case
    {
        juce::Point<float> at;
        bool userMode;
        int reported; // -1: no report
    };

    const Case cases[] = {
        { { 10, 50 }, true, 10 }, // c with root d
        { { 30, 50 }, true, 0 }, // d
        { { 20, 10 }, true, 11 }, // c#, the black key over the c and d keys
        { { 139, 50 }, true, 9 }, // b
        { { 140, 50 }, true, -1 }, // right of every key
        { { 30, 50 }, false, -1 } // no user mode
    };

    ControlRig rig;
    setRoot (rig, 2);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.at.x) + "," + juce::String (c.at.y) + (c.userMode ? " user" : ""));
        QuantKey keys (rig.ctx, root_id);
        keys.setSize (140, 60);
        int reported = -1;
        keys.onKeyClick = [&reported] (int step) { reported = step; };
        keys.userMode = c.userMode;

        keys.mouseDown (mouseAt (keys, c.at)); // before the first paint no key can be hit
        EXPECT_EQ (reported, -1);

        pass (keys);
        keys.mouseDown (mouseAt (keys, c.at));
        EXPECT_EQ (reported, c.reported);
    }
}

TEST (QuantKeyMouse, AClickOnAKeysLampTogglesThatKey)
{
    ControlRig rig;
    setRoot (rig, 2);
    QuantKey keys (rig.ctx, root_id);
    keys.setSize (280, 120);
    keys.userMode = true;
    std::vector<int> reported;
    keys.onKeyClick = [&reported] (int step) { reported.push_back (step); };
    pass (keys);

    // Pressed and released through a window of its own, as the window system delivers a click.
    keys.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    keys.setVisible (true);
    auto* peer = keys.getPeer();
    ASSERT_NE (peer, nullptr);
    auto time = juce::Time::currentTimeMillis();

    for (int pc = 0; pc < 12; ++pc)
    {
        SCOPED_TRACE (pc);
        reported.clear();
        const auto at = lampCentre (keys, pc).toFloat();
        for (const int buttons : { (int) juce::ModifierKeys::leftButtonModifier, 0 })
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys (buttons),
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    time += 500);
        EXPECT_EQ (reported, std::vector<int> { QuantKey::pitchClassOf (pc - 2) });
    }

    keys.removeFromDesktop();
}

TEST (QuantKeyMouse, PitchClassOfAnyNoteIsNonNegative)
{
    const std::pair<int, int> cases[] = { { 0, 0 }, { 11, 11 }, { 12, 0 }, { 127, 7 }, { -1, 11 }, { -12, 0 }, { -25, 11 } };

    for (const auto& [note, pitchClass] : cases)
        EXPECT_EQ (QuantKey::pitchClassOf (note), pitchClass) << note;
}

//==============================================================================
TEST (ScaleLabelPaint, NameInTheTextColourFittedIntoAtMostTwoLines)
{
    struct Case
    {
        int width;
        juce::String text;
        int lines;
    };

    const Case cases[] = {
        { 200, "Whole Tone", 1 },
        { 50, "Whole Tone", 2 }
    };

    ControlRig rig;

    for (const auto& themeName : theme_names)
    {
        rig.useTheme (themeName);

        for (const auto& c : cases)
        {
            SCOPED_TRACE (themeName + " " + c.text);
            ScaleLabel label (rig.ctx);
            label.setSize (c.width, 40);
            label.text = c.text;
            EXPECT_NEAR (label.font.getHeight(), 24.0f, 1.0e-4); // 0.6 of the height
            const auto image = paintImage (label);

            // One line of the 24-pixel font stays within 24 rows; two lines reach further.
            int top = image.getHeight(), bottom = -1, solid = 0;

            for (int y = 0; y < image.getHeight(); ++y)
            {
                for (int x = 0; x < image.getWidth(); ++x)
                {
                    const auto p = image.getPixelAt (x, y);

                    if (p.getAlpha() > 96)
                    {
                        top = juce::jmin (top, y);
                        bottom = juce::jmax (bottom, y);
                    }

                    solid += p.getAlpha() > 200 && near (p, rig.theme().textColour(), 8) ? 1 : 0;
                }
            }

            EXPECT_GT (solid, 20);
            EXPECT_EQ (bottom - top + 1 > 24 ? 2 : 1, c.lines) << top << ".." << bottom;
        }
    }

    ScaleLabel label (rig.ctx);
    ASSERT_EQ (label.scaleNames.size(), scales_init_list.size());
    EXPECT_EQ (label.scaleNames.back(), "Chromatic");
}

//==============================================================================
TEST (NoteTargetMenu, ListsTheNoteSourcesAndRoutesTheChoiceInPlaceOfTheNoteRoute)
{
    ControlRig rig;
    NoteTarget selector (rig.ctx);
    selector.setSize (120, 40);

    EXPECT_EQ (selector.box.getProperties()["param id"].toString(), "Midi Pitch");
    EXPECT_EQ (selector.box.getProperties()["replace"].toString(), "true");
    EXPECT_EQ (selector.getSourceID(), "Note");

    const auto entries = menuEntries (selector.box.buildMenu());
    std::vector<juce::String> names;

    for (const auto& e : entries)
    {
        names.push_back (e.text);
        EXPECT_FALSE (e.ticked);
    }

    EXPECT_EQ (names, (std::vector<juce::String> { "Envelope 1", "Envelope 2", "LFO 1", "LFO 2", "Quillet",
                                                   "Random 1", "Random 2", "Sequencer" }));

    ASSERT_TRUE (chooseMenuItem (selector.box.buildMenu(), "LFO 1"));
    EXPECT_EQ (selector.box.getSourceID(), "LFO 1");
    EXPECT_EQ (rig.matrix().getMidiNoteModulator(), "LFO 1");

    // The quantiser keeps its back route; the Quillet's note route was replaced, not joined.
    int noteRoutes = 0;
    bool quantiserRoute = false;

    for (const auto& [position, active, source, target] : rig.matrix().getBackRoutings())
    {
        if (active && target == "Midi Pitch")
        {
            noteRoutes += source != "Quant" ? 1 : 0;
            quantiserRoute = quantiserRoute || source == "Quant";
        }
    }

    EXPECT_EQ (noteRoutes, 1);
    EXPECT_TRUE (quantiserRoute);

    // The owner shows what the matrix reports, and the menu ticks it.
    selector.setSourceID ("Random 2");
    EXPECT_EQ (selector.box.getSourceID(), "Random 2");

    for (const auto& e : menuEntries (selector.box.buildMenu()))
        EXPECT_EQ (e.ticked, e.text == "Random 2") << e.text;
}
} // namespace
