/*
 * Checks the control panel as it sits in the full panel holder: the output knob, the Presets and
 * Options buttons and the latch switch. The fixture builds a rig with a processor and then a
 * holder on top of it, and the tests run the holder's passes themselves. Some tests go through the
 * controls, others call the options menu's builder and its handler directly with an item id. The
 * effects are read from the trigger bus, the theme setting, the processor state or the open
 * windows. The layout tests compare what is drawn with what takes the click, over the whole range
 * of editor sizes.
 */
#include "PresetDialogSupport.h"
#include "controls/Buttons.h"
#include "controls/ControlKnob.h"
#include "controls/Switches.h"
#include "editor/ControlPanel.h"
#include "editor/ModuleControls.h"
#include "editor/PanelHolder.h"
#include "parameters/params.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
/** The control panel on a full holder at the editor's start size, in a home of its own (the theme
    setting and the preset folder live there). */
class ControlPanelTest : public ScratchHomeTest
{
protected:
    void SetUp() override
    {
        // The base goes first, because the rig and the holder may read settings and presets, and
        // these have to come from the home it sets up.
        ScratchHomeTest::SetUp();
        ignoreXErrors();
        rig = std::make_unique<ControlRig>();
        holder = std::make_unique<PanelHolder> (rig->ctx);
        holder->setSize (1344, 913);
        holder->timer.stopTimer(); // the test drives the passes itself
    }

    void TearDown() override
    {
        // Teardown runs against the order of setup: first the windows, then the holder, which was
        // built on the rig's context, then the rig, and the home last.
        closeAllModalWindows();
        holder.reset();
        rig.reset();
        ScratchHomeTest::TearDown();
    }

    // Collects the panel's controls in the order the holder keeps them. The pointers are borrowed
    // and are valid as long as the holder lives.
    std::vector<juce::Component*> panelControls() const
    {
        std::vector<juce::Component*> found;
        for (const auto& c : holder->controls)
            if (c.partName == "Control")
                found.push_back (c.component.get());
        return found;
    }

    // Fetches a control by its place in the panel and casts it to the type the caller expects. An
    // index past the end throws from at().
    template <typename T>
    T& control (int index) const
    {
        auto* c = dynamic_cast<T*> (panelControls().at ((size_t) index));
        jassert (c != nullptr);
        return *c;
    }

    // The four indices rely on the order in which the panel's maker adds its controls; a control
    // inserted in front of them shifts these numbers and the list of boxes in the first test.
    ControlKnob& knob() const { return control<ControlKnob> (0); }
    TxtButton& presetsButton() const { return control<TxtButton> (1); }
    OptionSwitch& latchSwitch() const { return control<OptionSwitch> (2); }
    TxtButton& optionsButton() const { return control<TxtButton> (3); }

    TriggerBus& bus() const { return rig->matrix().getTriggerBus(); }
    PartInterface& looks() const { return PartInterface::of (rig->fixture.processor.partManager); }

    // Presses the centre of the painted box and not that of the component, since a text button
    // ignores presses outside its box.
    static void press (TxtButton& button) { button.mouseDown (mouseAt (button, button.box.getCentre())); }

    // Declared before the holder, so that it is destroyed after it even without TearDown.
    std::unique_ptr<ControlRig> rig;
    std::unique_ptr<PanelHolder> holder;
};

TEST_F (ControlPanelTest, TheFourControlsLieInTheirBoxes)
{
    EXPECT_NE (std::find_if (moduleControlMakers().begin(), moduleControlMakers().end(),
                             [] (const auto& e) { return e.first == "Control"; }),
               moduleControlMakers().end());
    ASSERT_EQ (panelControls().size(), 4u);

    // Bounds at the start size of 1344 by 913. Presets covers y 813 to 901 and Options begins at
    // 839 in the same columns, so the two components overlap by 62 rows; which of them gets a
    // click is checked further down.
    const std::vector<std::pair<const char*, juce::Rectangle<int>>> boxes {
        { "Output knob", { 1102, 805, 62, 88 } },
        { "Presets", { 1242, 813, 74, 88 } },
        { "Midi/Always", { 1170, 809, 62, 77 } },
        { "Options", { 1242, 839, 74, 88 } }
    };
    for (size_t i = 0; i < boxes.size(); ++i)
        EXPECT_EQ (panelControls()[i]->getBounds(), boxes[i].second) << boxes[i].first;

    EXPECT_EQ (knob().paramId, MASTER_GAIN.getParamID());
    EXPECT_EQ (knob().name, "Output");
    EXPECT_EQ (presetsButton().offText, "Presets");
    EXPECT_FALSE (presetsButton().toggleable);
    EXPECT_EQ (optionsButton().offText, "Options");
    EXPECT_FALSE (optionsButton().toggleable);
    EXPECT_EQ (latchSwitch().upperText, "Midi");
    EXPECT_EQ (latchSwitch().lowerText, "Always");
}

TEST_F (ControlPanelTest, TheSwitchFlipsTheLatchAndFollowsItWithinAPass)
{
    auto& sw = latchSwitch();
    ASSERT_FALSE (bus().isLatched());

    struct Step
    {
        const char* what;
        std::function<void()> act;
        bool latched;
    };
    // The steps build on one another: each starts from the latch the step before left, so their
    // order matters. A reset clears the latch, and the click after it must latch again, which
    // shows that the switch doesn't act on a stale state.
    const std::vector<Step> steps {
        { "click", [&] { sw.mouseDown (mouseAt (sw, { 31.0f, 38.0f })); }, true },
        { "second click", [&] { sw.mouseDown (mouseAt (sw, { 31.0f, 38.0f })); }, false },
        { "latch set elsewhere", [&] { bus().setLatch (true); }, true },
        { "processor reset", [&] { rig->fixture.processor.reset(); }, false },
        { "click after reset", [&] { sw.mouseDown (mouseAt (sw, { 31.0f, 38.0f })); }, true }
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        step.act();
        // The latch changes at once, while the switch is compared only after a pass, because the
        // latch can also change without the switch being touched.
        EXPECT_EQ (bus().isLatched(), step.latched);
        holder->maybeRepaint(); // one pass
        EXPECT_EQ (sw.state, step.latched);
    }
}

TEST_F (ControlPanelTest, TheOptionsMenuListsInitSettingsOnlyInTheStandaloneAndTheThemes)
{
    struct Item
    {
        juce::String text;
        int id;
        bool separator;
    };
    // Copies the items out while the iterator is alive and checks on the way that none is ticked
    // and that none but a separator is disabled.
    const auto itemsOf = [] (const juce::PopupMenu& menu) {
        std::vector<Item> items;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            EXPECT_TRUE (item.isEnabled || item.isSeparator);
            EXPECT_FALSE (item.isTicked);
            items.push_back ({ item.text, item.itemID, item.isSeparator });
        }
        return items;
    };

    // The rig registers a second theme, which sorts before "Main Theme".
    ASSERT_EQ (themeNames (rig->ctx), juce::StringArray (std::initializer_list<juce::String> { contrastThemeName, juce::String ("Main Theme") }));

    for (const bool standalone : { false, true })
    {
        SCOPED_TRACE (standalone ? "standalone" : "plug-in");
        // Ids are fixed by meaning, not by position: 1 is init, 2 the settings, and themes count
        // from 3 in the order of the names. Without the settings item the themes still begin at 3,
        // so the handler needs no knowledge of which menu was shown.
        std::vector<std::tuple<juce::String, int, bool>> expected { { "init", 1, false } };
        if (standalone)
            expected.emplace_back ("Audio/MIDI Settings...", 2, false);
        expected.emplace_back ("", 0, true);
        expected.emplace_back (contrastThemeName, 3, false);
        expected.emplace_back ("Main Theme", 4, false);

        const auto items = itemsOf (createOptionsMenu (rig->ctx, standalone));
        ASSERT_EQ (items.size(), expected.size());
        for (size_t i = 0; i < items.size(); ++i)
        {
            EXPECT_EQ (items[i].text, std::get<0> (expected[i])) << i;
            EXPECT_EQ (items[i].id, std::get<1> (expected[i])) << i;
            EXPECT_EQ (items[i].separator, std::get<2> (expected[i])) << i;
        }
    }

    // The test process is no standalone application: the button's menu has no settings item.
    EXPECT_FALSE (standaloneAudioSettings());
}

TEST_F (ControlPanelTest, MenuChoicesRunInitSettingsOrNothing)
{
    std::vector<juce::MemoryBlock> restored;
    // Replaces the registry's restore callback with one that copies the bytes, so the test can
    // count the calls and later compare the content.
    rig->fixture.processor.partManager.setState = [&restored] (const void* d, int n) { restored.emplace_back (d, (size_t) n); };
    int settingsShown = 0;
    const std::function<void()> showSettings = [&settingsShown] { ++settingsShown; };
    const auto names = themeNames (rig->ctx);
    const auto themeBefore = looks().currentTheme;

    struct Case
    {
        int result;
        bool withSettings;
        size_t restores;
        int settings;
    };
    // The expected counts are running totals. Init restores once and the number then stays at 1;
    // the settings are shown once and stay at 1 as well. With two themes the valid theme ids are 3
    // and 4, so 99 and -1 match no item.
    const std::vector<Case> cases {
        { 0, true, 0, 0 }, // dismissed
        { 1, true, 1, 0 }, // init
        { 2, true, 1, 1 }, // device settings
        { 2, false, 1, 1 }, // no standalone: nothing to show
        { 99, true, 1, 1 }, // no such item
        { -1, true, 1, 1 }
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.result);
        // An empty function stands for a plug-in, where choice 2 has nothing to call.
        handleOptionsChoice (c.result, rig->ctx, names, c.withSettings ? showSettings : std::function<void()>());
        EXPECT_EQ (restored.size(), c.restores);
        EXPECT_EQ (settingsShown, c.settings);
        EXPECT_EQ (looks().currentTheme, themeBefore);
    }
    ASSERT_EQ (restored.size(), 1u);
    EXPECT_EQ (restored[0], PresetLibrary::getInitPreset());

    // Without a restore callback "init" does nothing.
    rig->fixture.processor.partManager.setState = nullptr;
    handleOptionsChoice (1, rig->ctx, names, {});
    EXPECT_EQ (restored.size(), 1u);
}

TEST_F (ControlPanelTest, InitEmptiesTheRoutesAndRestoresTheInitStateAtTheNextBlock)
{
    auto& matrix = rig->matrix();
    matrix.setOrUpdateRouting (false, "LFO 1", "Filter Res", 2);
    ASSERT_TRUE (matrix.isActive ("LFO 1"));
    // Moves the parameter away from its init value, so that the 0.71 below can only come from the
    // restored state.
    rig->fixture.setParameter (FILTER_RES, 0.2f);

    handleOptionsChoice (1, rig->ctx, themeNames (rig->ctx), {});
    // Init takes full effect when the processor runs its next block, so one has to pass before the
    // checks.
    rig->fixture.run (64);

    EXPECT_FALSE (matrix.isActive ("LFO 1"));
    // getValue gives a number from 0 to 1, which is converted back into the parameter's own range
    // before the comparison.
    EXPECT_NEAR (rig->parameter (FILTER_RES.getParamID()).convertFrom0to1 (rig->parameter (FILTER_RES.getParamID()).getValue()), 0.71f, 1e-4f);
}

struct CountingListener : RepaintListener
{
    void shouldRepaint() override { ++count; }
    int count = 0;
};

TEST_F (ControlPanelTest, AThemeChoiceIsStoredAndEveryRepaintListenerIsTold)
{
    CountingListener first, second;
    const auto firstId = looks().addRepaintListener (&first);
    const auto secondId = looks().addRepaintListener (&second);
    auto names = themeNames (rig->ctx);
    // Reads the stored setting afresh on each call; "(none)" would show that no theme was ever
    // written.
    const auto setting = [this] { return looks().settings.getUserSettings()->getValue ("theme", "(none)"); };

    // Id 3 is the first name of the list, the contrast theme, and id 4 the second, "Main Theme".
    handleOptionsChoice (3, rig->ctx, names, {});
    EXPECT_EQ (looks().currentTheme, contrastThemeName);
    EXPECT_EQ (setting(), contrastThemeName);
    EXPECT_EQ (first.count, 1);
    EXPECT_EQ (second.count, 1);
    EXPECT_EQ (&currentTheme (rig->ctx), looks().themes.at (contrastThemeName).get());

    // The same theme again still lays everything out anew.
    handleOptionsChoice (3, rig->ctx, names, {});
    EXPECT_EQ (first.count, 2);

    handleOptionsChoice (4, rig->ctx, names, {});
    EXPECT_EQ (looks().currentTheme, "Main Theme");
    EXPECT_EQ (setting(), "Main Theme");
    // Three theme choices have been made by now, and a listener is told once for each, the
    // repeated one included.
    EXPECT_EQ (second.count, 3);

    // A name that left the map since the menu was built changes nothing.
    looks().themes.erase (contrastThemeName);
    handleOptionsChoice (3, rig->ctx, names, {});
    EXPECT_EQ (looks().currentTheme, "Main Theme");
    EXPECT_EQ (setting(), "Main Theme");
    EXPECT_EQ (first.count, 3);

    // The settings file keeps the choice for the next start.
    ASSERT_TRUE (looks().settingsWriter->saveIfNeeded());
    const auto file = looks().settings.getUserSettings()->getFile();
    EXPECT_TRUE (file.isAChildOf (home));
    EXPECT_TRUE (file.loadFileAsString().contains ("Main Theme"));

    // The listeners live on this test's stack, while the interface lives on until TearDown, so
    // they have to be taken off before they go.
    looks().removeRepaintListener (firstId);
    looks().removeRepaintListener (secondId);
}

TEST_F (ControlPanelTest, PresetsOpensTheBrowserThatClosesWithTheEditor)
{
    press (presetsButton());
    auto windows = presetWindows();
    ASSERT_EQ (windows.size(), 1u);
    // A safe pointer turns null when the window is deleted, so it can be asked after the holder is
    // gone, where a raw pointer would dangle.
    juce::Component::SafePointer<juce::DialogWindow> window (windows[0]);
    EXPECT_TRUE (window->isCurrentlyModal());
    EXPECT_FALSE (window->isResizable());
    auto* dialog = dynamic_cast<PresetLoaderDialog*> (window->getContentComponent());
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (window->getBackgroundColour(), juce::Colours::lightgrey);
    EXPECT_EQ (dialog->library.selectedGroup, "Ambient");

    // The host closes the editor while the browser is open: the browser goes with it, and the
    // processor can go afterwards without anything pointing into it.
    holder.reset();
    EXPECT_EQ (window.getComponent(), nullptr);
    EXPECT_TRUE (presetWindows().empty());
    // Messages still queued are handled while the processor exists; the rig goes only after that.
    deliverPendingMessages();
    rig.reset();
}

TEST_F (ControlPanelTest, EachButtonTakesTheClicksOnTheBoxItShows)
{
    // The Options box starts inside the lower edge of the Presets box and is drawn over it: a
    // point there belongs to Options, every other point of a box to its own button, and a point
    // of a button's component outside its box to neither.
    auto& presets = presetsButton();
    auto& options = optionsButton();
    ASSERT_TRUE (options.getBounds().intersects (presets.getBounds()));
    // getComponentAt finds nothing in a component that isn't visible.
    holder->setVisible (true);

    const auto inBox = [] (const TxtButton& b, juce::Point<int> p) {
        // The path is in the button's own coordinates, so the button's position is taken off the
        // point first.
        return b.boxPath.contains ((p - b.getPosition()).toFloat());
    };
    const auto area = presets.getBounds().getUnion (options.getBounds());
    int inPresets = 0, inOptions = 0, inNeither = 0;

    // Tests every row but only every third column, which keeps the number of lookups down while
    // still catching the horizontal edges to the pixel.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); x += 3)
        {
            const juce::Point<int> p (x, y);
            // Options is asked first because it is drawn on top: where both boxes contain the
            // point, it wins.
            const juce::Component* expected = inBox (options, p) ? &options : inBox (presets, p) ? &presets
                                                                                                 : nullptr;
            (expected == &presets ? inPresets : expected == &options ? inOptions
                                                                     : inNeither)++;
            const auto* got = holder->getComponentAt (p);
            // Whatever else lies under the point, the holder itself for instance, counts as
            // neither button.
            EXPECT_EQ (got == &presets || got == &options ? got : nullptr, expected) << p.toString();
        }

    // Makes sure that the scan met all three cases; otherwise a loop that never hit a box would
    // pass.
    EXPECT_GT (inPresets, 0);
    EXPECT_GT (inOptions, 0);
    EXPECT_GT (inNeither, 0);
}

TEST_F (ControlPanelTest, TheOptionsFrameLiesJustInsideThePanelsOutlineAtEveryEditorSize)
{
    // From the smallest editor (on a display 1024 wide) to the largest (on one 2160 high). The
    // outline's stroke is drawn over the controls. The frame keeps clear of it, by a pixel of panel
    // or a little more, and one pixel lower would be less; the pixel is given up, down to none,
    // only where it would put the frame over the Presets text, and the frame goes over that text
    // only where one pixel lower it would cross the outline. The button stays below "Presets".
    const auto& outline = holder->shapes.at ("Control")->outline;
    const auto halfOutline = holder->outlineStroke.getStrokeThickness() / 2.0f;
    auto& presets = presetsButton();
    auto& options = optionsButton();
    constexpr float flatness = 0.05f;

    std::map<juce::String, int> sizesFailing;
    // Reports a kind of failure once, at the first height where it shows, and only counts it
    // afterwards. The loop covers 1705 heights, so a single mistake could otherwise print a
    // message for each.
    const auto check = [&] (bool ok, const juce::String& what, int height) {
        if (! ok && sizesFailing[what]++ == 0)
            ADD_FAILURE() << what << ", first at height " << height;
    };

    for (int height = 348; height <= 2052; ++height)
    {
        // Keeps the proportions of the start size: a height of 913 gives a width of 1344.
        holder->setSize (juce::roundToInt (height * 1.4717477560043335), height);

        // Breaks the panel's outline into short straight pieces, since distances to a line are
        // simple to measure. It has to be done anew for each size because the outline moves with
        // the holder.
        std::vector<juce::Line<float>> outlinePieces;
        for (juce::PathFlatteningIterator piece (outline, {}, flatness); piece.next();)
            outlinePieces.push_back ({ piece.x1, piece.y1, piece.x2, piece.y2 });

        juce::Path frame;
        // Turns the button's stroke into a filled shape, so that its points lie on the outer edge
        // of the frame and the stroke's width is part of the measurement.
        options.outlineStroke.createStrokedPath (frame, options.boxPath, {}, juce::Path::defaultToleranceForMeasurement / flatness);
        // Gives the smallest distance from the frame to the middle of the panel's outline if the
        // button's top were at the given y. The button itself isn't moved, so neighbouring
        // positions can be tried without a new layout.
        const auto closestWithTopAt = [&] (int top) {
            auto closest = std::numeric_limits<float>::max();
            juce::Point<float> onLine;
            for (juce::PathFlatteningIterator point (frame, {}, flatness); point.next();)
                for (const auto& piece : outlinePieces)
                    closest = juce::jmin (closest, piece.getDistanceFromPoint ({ (float) options.getX() + point.x2, (float) top + point.y2 }, onLine));
            return closest;
        };

        // Lays the text out as a centred line in the Presets box and takes the bounds of the glyph
        // shapes. The lowest ink counts here, not the lower edge of the font.
        juce::GlyphArrangement text;
        text.addCurtailedLineOfText (presets.font, "Presets", 0.0f, 0.0f, presets.box.getWidth(), true);
        text.justifyGlyphs (0, text.getNumGlyphs(), presets.box.getX(), presets.box.getY(), presets.box.getWidth(),
                            presets.box.getHeight(), juce::Justification::centred);
        juce::Path ink;
        text.createPath (ink);
        const auto textBottom = (float) presets.getY() + ink.getBounds().getBottom();
        // The frame's stroke is 2 wide and centred on the box edge, so it starts 1 above the box.
        const auto frameTopWithTopAt = [&] (int top) { return (float) top + options.box.getY() - 1.0f; };

        const auto top = options.getY();
        const auto closest = closestWithTopAt (top);
        const auto closestOneLower = closestWithTopAt (top + 1);

        // A distance carries no sign, so a button outside the panel could be far from the outline
        // too; the test that its centre lies inside rules that out.
        check (outline.contains (options.getBounds().toFloat().getCentre()) && closest >= halfOutline,
               "the frame runs into the outline's stroke", height);
        // The distance wanted is half the outline's stroke plus 1. If one pixel lower still had
        // that much, the button would not be as low as it can go.
        check (closestOneLower < halfOutline + 1.0f, "the button sits higher than it needs", height);
        // Take a distance of half the stroke plus 0.4: less than a pixel of panel is left, which
        // is accepted only if moving up by one would put the frame over the text.
        check (closest >= halfOutline + 1.0f || frameTopWithTopAt (top - 1) < textBottom,
               "less than a pixel of panel below the frame, with room above", height);
        // The reverse case: a frame over the text is accepted only if one pixel lower would run
        // into the outline's stroke.
        check (frameTopWithTopAt (top) >= textBottom || closestOneLower < halfOutline,
               "the frame covers the Presets text, with room below", height);
        check (options.getY() + options.box.getY() > presets.getY() + presets.box.getCentreY(),
               "the button is not below Presets", height);
    }
}

TEST_F (ControlPanelTest, PresetsDoesNothingWithoutTheRegistrysStateCallbacks)
{
    auto& registry = rig->fixture.processor.partManager;
    // Kept so that the callback can be put back, which leaves setState as the only one absent in
    // the second case.
    const auto writeState = registry.getState;

    registry.getState = nullptr;
    press (presetsButton());
    EXPECT_TRUE (presetWindows().empty());

    registry.getState = writeState;
    registry.setState = nullptr;
    press (presetsButton());
    EXPECT_TRUE (presetWindows().empty());

    // A press beside the button's box is no press.
    registry.setState = [] (const void*, int) {};
    auto& button = presetsButton();
    button.mouseDown (mouseAt (button, { 1.0f, 1.0f }));
    EXPECT_TRUE (presetWindows().empty());
    // The counterpart to the presses above: with both callbacks in place the same button does open
    // the browser, so the empty results were not due to a dead button.
    press (button);
    EXPECT_EQ (presetWindows().size(), 1u);
}
} // namespace
