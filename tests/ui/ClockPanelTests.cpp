/*
 * Checks the Clock and Quillet panels on a rig that holds both the panels and a running processor.
 * The first tests look controls up by module and caption, read their value texts and drop a cable
 * on the flip switch. The others follow a word from the matrix display to the lamps: a block may
 * change the word, a pass of the panel then brings the lamps in line, and the two are compared bit
 * by bit.
 */
#include "PanelRig.h"
#include "../ModMatrixAccess.h"

#include "editor/ClockPanels.h"
#include "editor/ValueTexts.h"

#include <set>

namespace
{
struct KnobText
{
    // Module and caption together find the knob. The value is what its text function receives,
    // from 0 to 1 in this table: a Swing of 0.5 reads "0%" and 0.25 reads "-45%".
    const char* module;
    const char* caption;
    float value;
    const char* text;
    bool twoLines;
};

// What each knob shows while it is turned, at a few values, and whether it breaks the text.
const KnobText knob_texts[] = {
    { "Clock", "Rate", 0.0f, "16 bar", false },
    { "Clock", "Rate", 1.0f, "1/64", false },
    { "Clock", "Swing", 0.25f, "-45%", false },
    { "Clock", "Swing", 0.5f, "0%", false },
    { "Clock", "Len", 0.345f, "35%", false },
    { "Clock", "Skip Chance", 0.0f, "Odd 100%", true },
    { "Clock", "Skip Chance", 0.6f, "20%", true },
    { "Clock", "Pattern", 0.0f, "All", false },
    { "Clock", "Pattern", 1.0f, "9,16", false },
    { "Quillet", "Change", 0.005f, "1%", false },
    { "Quillet", "Seq Length", 0.0f, "1", true },
    { "Quillet", "Seq Length", 1.0f, "64", true }
};

TEST (ClockQuilletPanels, KnobsShowTheirValueTexts)
{
    PanelRig rig;

    for (const auto& c : knob_texts)
    {
        auto* knob = rig.knob (c.module, c.caption);
        // Stops the test here, since the lines below use the pointer.
        ASSERT_NE (knob, nullptr) << c.module << " " << c.caption;
        // Calling an empty std::function would throw, so a knob without a text function has to
        // fail before the call.
        ASSERT_TRUE (knob->valueToText != nullptr) << c.caption;
        EXPECT_EQ (knob->valueToText (c.value), juce::String (c.text)) << c.caption << " at " << c.value;
        EXPECT_EQ (knob->twoLines, c.twoLines) << c.caption;
        EXPECT_FALSE (knob->linkedSwitch) << c.caption;
    }
}

TEST (ClockQuilletPanels, OnlyTheFlipSwitchTakesCables)
{
    PanelRig rig;
    auto* flip = rig.first<Switch> ("Quillet");
    ASSERT_NE (flip, nullptr);
    EXPECT_EQ (flip->getProperties()[ModDragTarget::paramIdProperty].toString(), T1_FLIP.getParamID());

    // A cable from the first LFO released over the switch routes it there.
    ASSERT_NE (rig.matrix().getSource ("LFO 1"), nullptr);
    // Setting the drop target directly takes the place of moving a pointer over the switch;
    // endDragging then treats the switch as the place of release.
    rig.holder.dropTarget = flip;
    EXPECT_TRUE (rig.holder.endDragging ("LFO 1"));
    EXPECT_EQ (ModMatrixTestAccess::routeCount (rig.matrix(), T1_FLIP.getParamID()), 1);

    for (auto* c : rig.controlsOf ("Clock"))
        EXPECT_EQ (dynamic_cast<Switch*> (c), nullptr);
}

//==============================================================================
std::vector<bool> litLamps (QuilletViz& display)
{
    // Gives one flag per lamp in the order of the lamps, so that the result can be compared with
    // bitsOf as a whole.
    std::vector<bool> lit;
    for (auto& lamp : display.leds)
        lit.push_back (lampLit (*lamp));
    return lit;
}

// Splits a word into flags with the lowest bit first, so lamp 0 belongs to bit 0. For 0b101 the
// flags begin true, false, true, and the rest are false. The cast to unsigned keeps the sign bit
// out of the shift.
std::vector<bool> bitsOf (int word)
{
    std::vector<bool> bits;
    for (int i = 0; i < QuilletViz::numLamps; ++i)
        bits.push_back ((((unsigned) word) >> i) & 1u);
    return bits;
}

TEST (QuilletRegisterDisplay, LampsFollowTheRegisterTheSourcePublishes)
{
    PanelRig rig;
    auto* display = rig.first<QuilletViz> ("Quillet");
    ASSERT_NE (display, nullptr);
    // The display keeps its extra words by part index, so the index is looked up by name once and
    // used for reading and writing.
    const auto index = rig.fixture.processor.partManager.indexByName.at ("Quillet");

    // Before the first step only the register's seed bit is set.
    rig.pass();
    EXPECT_EQ (litLamps (*display), bitsOf (rig.matrix().getDisplay().getInfoExtra (index)));

    // With a note held, the sequencer steps at the fastest rate without changes, so the
    // register walks.
    rig.fixture.setParameter (CLOCK_RATE_1, 1.0f);
    rig.fixture.setParameter (T1_CHANGE, 0.0f);
    rig.fixture.setParameter (T1_SEQLEN, 16.0f);
    // This first block brings the note, which stays held through the loop below because no
    // note-off follows.
    rig.fixture.run (64, { ProcessorFixture::noteOn (60) });

    std::set<int> words;

    for (int block = 0; block < 40; ++block)
    {
        // The pass comes after the block, so the lamps have seen the word that is read next;
        // without it they would lag behind.
        rig.blockAndPass();
        const auto word = rig.matrix().getDisplay().getInfoExtra (index);
        words.insert (word);
        EXPECT_EQ (litLamps (*display), bitsOf (word)) << "block " << block << ", word " << word;
    }

    EXPECT_GT (words.size(), 4u); // the register moved, and the lamps went with it
}

TEST (QuilletRegisterDisplay, ASteadyWordChangesNoLamp)
{
    PanelRig rig;
    auto* display = rig.first<QuilletViz> ("Quillet");
    ASSERT_NE (display, nullptr);
    const auto index = rig.fixture.processor.partManager.indexByName.at ("Quillet");

    // Bit 5 alone is set, so the pass starts lamp 5.
    rig.matrix().getDisplay().setInfoExtra (index, 0b100000);
    rig.pass();
    // Finishes the fades by hand: a lamp that was turning on is now on and the others are off.
    // Without this, lamp 5 would still be turning on when the next word arrives.
    for (auto& lamp : display->leds)
        lamp->state = lamp->state == LED::State::turningOn ? LED::State::on : LED::State::off;

    // Bits 0 and 2: those two light, the lamp lit before fades.
    rig.matrix().getDisplay().setInfoExtra (index, 0b101);
    rig.pass();
    EXPECT_EQ (display->leds[0]->state, LED::State::turningOn);
    EXPECT_EQ (display->leds[2]->state, LED::State::turningOn);
    EXPECT_EQ (display->leds[5]->state, LED::State::turningOff);
    EXPECT_EQ (display->leds[1]->state, LED::State::off);

    // The same word again: nothing restarts.
    display->leds[0]->state = LED::State::on;
    // Lamps 0 and 5 are moved to the end of their fades, while lamp 2 stays in the middle of its
    // own. A pass that acted on the word itself instead of on its change would set lamp 0 back to
    // turning on and lamp 5 to turning off.
    display->leds[5]->state = LED::State::off;
    rig.pass();
    EXPECT_EQ (display->leds[0]->state, LED::State::on);
    EXPECT_EQ (display->leds[2]->state, LED::State::turningOn);
    EXPECT_EQ (display->leds[5]->state, LED::State::off);
}
} // namespace
