#include "PanelRig.h"

#include "editor/QuantPanel.h"
#include "modulation/Quantiser.h"
#include "modulation/Scale.h"

namespace
{
Quantiser& quantiserOf (PanelRig& rig)
{
    auto* q = dynamic_cast<Quantiser*> (rig.matrix().getSource ("Quant"));
    jassert (q != nullptr);
    return *q;
}

void setNormalised (PanelRig& rig, const juce::ParameterID& id, float v)
{
    rig.parameter (id.getParamID()).setValueNotifyingHost (v);
}

std::array<int, 12> userMasks (Quantiser& q)
{
    std::array<int, 12> masks {};
    for (size_t i = 0; i < masks.size(); ++i)
        masks[i] = q.userScales[i].load();
    return masks;
}

//==============================================================================
TEST (QuantPanel, KnobsShowTheirValueTexts)
{
    struct Case
    {
        const char* caption;
        float value;
        const char* text;
    };

    const Case cases[] = {
        { "From", 0.0f, "c-2" }, { "From", 60.0f / 91.0f, "c3" }, { "From", 1.0f, "g5" }, { "Range", 0.0f, "0 notes" }, { "Range", 1.0f / 48.0f, "1 note" }, { "Range", 1.0f, "48 notes" }, { "Root", 0.0f, "c" }, { "Root", 1.0f, "b" }
    };

    PanelRig rig;

    for (const auto& c : cases)
    {
        auto* knob = rig.knob ("Quant", c.caption);
        ASSERT_NE (knob, nullptr) << c.caption;
        ASSERT_TRUE (knob->valueToText != nullptr) << c.caption;
        EXPECT_EQ (knob->valueToText (c.value), juce::String (c.text)) << c.caption << " at " << c.value;
        EXPECT_FALSE (knob->twoLines);
    }

    // The scale knob keeps its caption: the label under the key board names the scale.
    auto* scale = rig.knob ("Quant", "Scale");
    ASSERT_NE (scale, nullptr);
    EXPECT_TRUE (scale->valueToText == nullptr);
    EXPECT_EQ (scale->paramId, SCALE.getParamID());
}

TEST (QuantPanel, LabelKeyBoardAndButtonFollowModeAndScale)
{
    struct Case
    {
        float userMode;
        float scale;
        juce::String label;
        bool presetButton;
    };

    const Case cases[] = {
        { 0.0f, 0.0f, scales_init_list.front().name, true },
        { 0.0f, 1.0f, "Chromatic", true },
        { 0.0f, 0.5f, scales_init_list[20].name, true }, // int (0.5 x 41)
        { 1.0f, 0.0f, "User 1", false },
        { 1.0f, 0.5f, "User 6", false }, // int (5.5) + 1
        { 1.0f, 1.0f, "User 12", false }
    };

    PanelRig rig;
    auto* label = rig.first<ScaleLabel> ("Quant");
    auto* keys = rig.first<QuantKey> ("Quant");
    auto* button = rig.first<TxtButton> ("Quant");
    ASSERT_TRUE (label != nullptr && keys != nullptr && button != nullptr);
    EXPECT_EQ (label->scaleNames.size(), scales_init_list.size());

    for (const auto& c : cases)
    {
        setNormalised (rig, QUANT_USER_MODE, c.userMode);
        setNormalised (rig, SCALE, c.scale);
        rig.pass();

        EXPECT_EQ (label->text, c.label) << "mode " << c.userMode << ", scale " << c.scale;
        EXPECT_EQ (keys->userMode, c.userMode != 0.0f);
        EXPECT_EQ (button->isOn, c.presetButton);
    }
}

TEST (QuantPanel, KeyBoardShowsTheQuantisedNoteAndTheScaleTheEngineUses)
{
    PanelRig rig;
    auto* keys = rig.first<QuantKey> ("Quant");
    ASSERT_NE (keys, nullptr);

    // The first user scale holds the root alone, and the root is e: every note the quantiser
    // lets through is an e.
    setNormalised (rig, QUANT_USER_MODE, 1.0f);
    setNormalised (rig, SCALE, 0.0f);
    rig.fixture.setParameter (ROOT_NOTE, 4.0f);

    for (int i = 0; i < 3; ++i)
        rig.fixture.run (256, { ProcessorFixture::noteOn (60) });
    rig.pass();

    EXPECT_EQ (keys->activeNote, 4);
    EXPECT_EQ (keys->mask, 1);
    EXPECT_TRUE (keys->userMode);

    // A click on the key a fifth above the root (b) adds that step; the engine takes it up and the
    // key board shows the scale it uses.
    paintImage (*keys); // the key rectangles exist from the first paint on
    const auto fifth = std::find_if (keys->keyRects.begin(), keys->keyRects.end(),
                                     [] (const QuantKey::KeyRect& k) { return k.pitchClass == 11; });
    ASSERT_NE (fifth, keys->keyRects.end());
    keys->mouseDown (mouseAt (*keys, fifth->area.getCentre()));
    EXPECT_EQ (quantiserOf (rig).userScales[0].load(), 1 | (1 << 7));

    rig.fixture.run (256);
    rig.pass();
    EXPECT_EQ (keys->mask, 1 | (1 << 7));

    // Named scales: the key board shows the named scale's mask and takes no clicks.
    setNormalised (rig, QUANT_USER_MODE, 0.0f);
    setNormalised (rig, SCALE, 1.0f);
    rig.fixture.run (256);
    rig.pass();
    EXPECT_FALSE (keys->userMode);
    EXPECT_EQ (keys->mask, scales_init_list.back().mask);
    keys->mouseDown (mouseAt (*keys, fifth->area.getCentre()));
    EXPECT_EQ (quantiserOf (rig).userScales[0].load(), 1 | (1 << 7));
}

TEST (QuantPanel, KeyHandlerTogglesStepsOfTheUserScaleInUseOnly)
{
    struct Case
    {
        const char* what;
        bool userMode;
        int scaleIndex;
        int maskBefore;
        int step;
        int maskAfter; // of user scale 3; every other user scale keeps 1
    };

    const Case cases[] = {
        { "adds a step", true, 3, 1, 4, 1 | 16 },
        { "removes a step", true, 3, 1 | 16, 4, 1 },
        { "the root alone stays", true, 3, 1, 0, 1 },
        { "the root goes when others stay", true, 3, 1 | 16, 0, 16 },
        { "named scales take no clicks", false, 3, 1, 4, 1 },
        // The engine stores the mode before the index: right after a switch into user mode the
        // index is still a named scale's, past the twelve user scales.
        { "a named scale's index", true, 30, 1, 4, 1 },
        { "the index just past the user scales", true, 12, 1, 4, 1 }
    };

    for (const auto& c : cases)
    {
        PanelRig rig;
        auto& q = quantiserOf (rig);
        // As if a block had run since the panel was built: the engine's mode and index count.
        q.blocksPublished.fetch_add (1);
        q.running.store (true);
        q.userScales[3].store (c.maskBefore);
        q.userMode.store (c.userMode);
        q.scaleIndex.store (c.scaleIndex);

        const auto maskInUse = q.currentMask;

        auto* keys = rig.first<QuantKey> ("Quant");
        ASSERT_TRUE (keys != nullptr && keys->onKeyClick != nullptr);
        keys->onKeyClick (c.step);

        // A write past the user scales would land in the fields behind them.
        EXPECT_EQ (q.currentMask, maskInUse) << c.what;

        auto expected = std::array<int, 12> {};
        expected.fill (1);
        expected[3] = c.maskAfter;
        EXPECT_EQ (userMasks (q), expected) << c.what;
    }

    // Without a quantiser the handler does nothing at all.
    QuantPanel::makeKeyHandler (nullptr) (4);
}

TEST (QuantPanel, BeforeTheEngineRunsTheKeyBoardShowsAndEditsTheScaleTheParametersChoose)
{
    // No block runs: no audio device, or a host that has not started processing.
    PanelRig rig;
    auto& q = quantiserOf (rig);
    auto* keys = rig.first<QuantKey> ("Quant");
    ASSERT_NE (keys, nullptr);
    q.userScales[5].store (1 | (1 << 4) | (1 << 7));

    struct Case
    {
        float userMode, scale;
        int mask;
    };
    const Case cases[] = {
        { 0.0f, 0.0f, scales_init_list.front().mask },
        { 0.0f, 1.0f, scales_init_list.back().mask },
        { 1.0f, 0.5f, 1 | (1 << 4) | (1 << 7) }, // user scale 6
        { 1.0f, 0.0f, 1 }
    };

    for (const auto& c : cases)
    {
        setNormalised (rig, QUANT_USER_MODE, c.userMode);
        setNormalised (rig, SCALE, c.scale);
        rig.pass();
        EXPECT_EQ (keys->mask, c.mask) << c.userMode << ", " << c.scale;
        EXPECT_EQ (keys->userMode, c.userMode != 0.0f);
        EXPECT_EQ (keys->activeNote, -1); // nothing plays, no lamp
    }

    // A click in user mode edits the user scale the parameters choose and shows at once.
    setNormalised (rig, SCALE, 0.5f);
    rig.pass();
    keys->onKeyClick (2);
    EXPECT_EQ (q.userScales[5].load(), 1 | (1 << 2) | (1 << 4) | (1 << 7));
    rig.pass();
    EXPECT_EQ (keys->mask, 1 | (1 << 2) | (1 << 4) | (1 << 7));

    // Named scales take no clicks.
    setNormalised (rig, QUANT_USER_MODE, 0.0f);
    rig.pass();
    keys->onKeyClick (3);
    EXPECT_EQ (userMasks (q)[5], 1 | (1 << 2) | (1 << 4) | (1 << 7));

    // Once the engine publishes, the board shows what it uses, the played note included.
    setNormalised (rig, QUANT_USER_MODE, 1.0f);
    rig.fixture.setParameter (ROOT_NOTE, 4.0f);
    for (int i = 0; i < 3; ++i)
        rig.fixture.run (256, { ProcessorFixture::noteOn (60) });
    rig.pass();
    EXPECT_EQ (keys->mask, 1 | (1 << 2) | (1 << 4) | (1 << 7));
    EXPECT_EQ (keys->mask, rig.matrix().getDisplay().getInfoExtra (rig.partIndex ("Quant")) / 10000);
    EXPECT_GE (keys->activeNote, 0);
    EXPECT_EQ (keys->activeNote, (int) ((float) rig.matrix().getDisplay().getInfoValue (rig.partIndex ("Quant")) / 10000.0f) % 12);
}

TEST (QuantPanel, OnceTheEngineStopsTheKeyBoardShowsAndEditsTheScaleTheParametersChoose)
{
    // The audio device is switched off after it has played: the engine is released and runs no
    // more blocks, while what it published last stays in the display cells and its fields.
    PanelRig rig;
    auto& q = quantiserOf (rig);
    auto* keys = rig.first<QuantKey> ("Quant");
    ASSERT_NE (keys, nullptr);

    setNormalised (rig, QUANT_USER_MODE, 0.0f);
    setNormalised (rig, SCALE, 0.0f);
    for (int i = 0; i < 3; ++i)
        rig.fixture.run (256, { ProcessorFixture::noteOn (67) });
    rig.pass();
    ASSERT_EQ (keys->mask, scales_init_list.front().mask);
    ASSERT_GE (keys->activeNote, 0);

    rig.fixture.processor.releaseResources();

    // User 2, as the parameters choose it now: no lamp, the scale the parameters name, and every
    // click lands in that scale and in the saved state.
    setNormalised (rig, QUANT_USER_MODE, 1.0f);
    setNormalised (rig, SCALE, 0.1f); // "User 2"
    rig.pass();
    EXPECT_TRUE (keys->userMode);
    EXPECT_EQ (keys->activeNote, -1);
    EXPECT_EQ (keys->mask, 1);

    for (const int step : { 1, 2, 3 })
        keys->onKeyClick (step);
    rig.pass();
    const int edited = 1 | (1 << 1) | (1 << 2) | (1 << 3);
    EXPECT_EQ (keys->mask, edited);
    auto expected = std::array<int, 12> {};
    expected.fill (1);
    expected[1] = edited;
    EXPECT_EQ (userMasks (q), expected);

    juce::MemoryBlock state;
    rig.fixture.processor.getStateInformation (state);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->toString().contains ("scaledata=\"" + juce::String (edited) + "\""));

    // A named scale chosen while stopped shows at once.
    setNormalised (rig, QUANT_USER_MODE, 0.0f);
    setNormalised (rig, SCALE, 1.0f);
    rig.pass();
    EXPECT_EQ (keys->mask, scales_init_list.back().mask);

    // The device comes back: the edits are still there and the engine uses them.
    rig.fixture.processor.prepareToPlay (44100.0, 512);
    rig.pass();
    EXPECT_EQ (keys->activeNote, -1); // prepared, no block yet
    setNormalised (rig, QUANT_USER_MODE, 1.0f);
    setNormalised (rig, SCALE, 0.1f); // "User 2"
    for (int i = 0; i < 3; ++i)
        rig.fixture.run (256, { ProcessorFixture::noteOn (60) });
    rig.pass();
    EXPECT_EQ (keys->mask, edited);
    EXPECT_EQ (keys->mask, rig.matrix().getDisplay().getInfoExtra (rig.partIndex ("Quant")) / 10000);
    EXPECT_GE (keys->activeNote, 0);
}

TEST (QuantPanel, ModeButtonWritesUserModeAndFollowsIt)
{
    PanelRig rig;
    auto* button = rig.first<TxtButton> ("Quant");
    ASSERT_NE (button, nullptr);
    EXPECT_EQ (button->onText, "Preset Scales");
    EXPECT_EQ (button->offText, "User Scales");
    EXPECT_TRUE (button->isOn);

    HostRecorder host (rig.fixture.processor, rig.parameter (QUANT_USER_MODE.getParamID()));

    button->mouseDown (mouseAt (*button, button->box.getCentre()));
    EXPECT_EQ (rig.parameter (QUANT_USER_MODE.getParamID()).getValue(), 1.0f);
    EXPECT_FALSE (button->isOn);
    EXPECT_EQ (host.kinds(), "v"); // no gesture around the switch
    rig.pass();
    EXPECT_FALSE (button->isOn);

    // A preset (or the host) turns user mode off: the button shows the preset scales on the next pass.
    setNormalised (rig, QUANT_USER_MODE, 0.0f);
    rig.pass();
    EXPECT_TRUE (button->isOn);

    // Painted, the state is the text: "User Scales" while user mode is on.
    setNormalised (rig, QUANT_USER_MODE, 1.0f);
    rig.pass();
    EXPECT_FALSE (button->isOn);
}

TEST (QuantPanel, NoteSelectorShowsTheNoteSourceTheMatrixReports)
{
    PanelRig rig;
    auto* selector = rig.first<NoteTarget> ("Quant");
    ASSERT_NE (selector, nullptr);
    EXPECT_EQ (selector->box.getSourceID(), "Quillet");

    // Routed elsewhere (another editor, a preset): shown from the next pass on.
    rig.matrix().setOrUpdateRouting (true, "LFO 1", MIDI_PITCH.getParamID(), -1);
    rig.blockAndPass();
    EXPECT_EQ (selector->box.getSourceID(), "LFO 1");

    // Chosen in the selector itself.
    ASSERT_TRUE (chooseMenuItem (selector->box.buildMenu(), "Random 2"));
    rig.blockAndPass();
    EXPECT_EQ (rig.matrix().getMidiNoteModulator(), "Random 2");
    EXPECT_EQ (selector->box.getSourceID(), "Random 2");
}
} // namespace
