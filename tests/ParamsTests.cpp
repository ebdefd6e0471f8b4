/*
 * Pins down the parameter layout and the group tables against values written out by hand. The
 * expectedLayout table drives the check of what a host sees and the check of a saved state, while
 * smaller case tables cover snapping, skew, pseudo targets and groups. Tests that need parameters
 * build their own TestProcessor, so a value changed in one does not reach the next. The group
 * tables are shared by the whole program, and the lookup tests therefore also check that reading
 * them leaves their sizes alone.
 */
#include <gtest/gtest.h>

#include "TestProcessor.h"
#include "parameters/params.h"

namespace
{
// Gives null both for an unknown identifier and for a parameter that is not a float parameter,
// since dynamic_cast passes null through. Callers that look up an identifier from a table assert
// on the result before using it.
juce::AudioParameterFloat* floatParameter (TestProcessor& host, const juce::String& id)
{
    return dynamic_cast<juce::AudioParameterFloat*> (host.parameters.getParameter (id));
}

// One row of the table below. The identifier stands here twice, as the constant and as a literal,
// so that editing the constant alone makes the comparison fail instead of silently moving the
// expectation along with it.
struct ExpectedParameter
{
    const juce::ParameterID* constant;
    const char* id;
    // The same text as the identifier in each row but one: "Filter Res" is shown as "Filter
    // Resonance". A lookup has to use the identifier.
    const char* name;
    // All in parameter units, not normalised. A skew of 1 is linear travel, and a range of 0 to 1
    // with a step of 1 leaves just two values, which is how the switches are built.
    float minimum, maximum, step, skew, defaultValue;
};

// What hosts, saved states and preset files rely on, position by position.
const ExpectedParameter expectedLayout[] = {
    { &OSC1_WAVE, "Osc 1 Wave", "Osc 1 Wave", 0.0f, 1.0f, 0.01f, 1.0f, 0.0f },
    { &OSC2_WAVE, "Osc 2 Wave", "Osc 2 Wave", 0.0f, 1.0f, 0.01f, 1.0f, 0.0f },
    { &OSC2_GAIN, "Osc 2 Gain", "Osc 2 Gain", 0.0f, 1.0f, 0.01f, 1.0f, 0.0f },
    { &OSC1_DETUNE, "Osc 1 Detune", "Osc 1 Detune", -50.0f, 50.0f, 1.0f, 1.0f, 0.0f },
    { &OSC2_DETUNE, "Osc 2 Detune", "Osc 2 Detune", -50.0f, 50.0f, 1.0f, 1.0f, 0.0f },
    { &OSC2_PITCH, "Osc 2 Pitch", "Osc 2 Pitch", -24.0f, 24.0f, 1.0f, 1.0f, 0.0f },
    { &AMP_ENV_ATTACK, "Amp Env Attack", "Amp Env Attack", 0.01f, 0.99f, 0.01f, 1.0f, 0.01f },
    { &AMP_ENV_DECAY, "Amp Env Decay", "Amp Env Decay", 0.02f, 1.0f, 0.01f, 1.0f, 1.0f },
    { &AMP_ENV_SUSTAIN, "Amp Env Sustain", "Amp Env Sustain", 0.0f, 1.0f, 0.01f, 1.0f, 0.5f },
    { &AMP_ENV_CURVE, "Amp Env Curve", "Amp Env Curve", 0.0f, 1.0f, 0.01f, 1.0f, 0.5f },
    { &FILTER_DRIVE, "Filter Drive", "Filter Drive", 1.0f, 5.0f, 0.01f, 1.0f, 1.0f },
    { &FILTER_CUTOFF, "Filter Cutoff", "Filter Cutoff", 20.0f, 8000.0f, 1.0f, 0.3f, 1000.0f },
    { &FILTER_RES, "Filter Res", "Filter Resonance", 0.1f, 3.0f, 0.01f, 1.0f, 0.707f },
    { &OUTPUT_GAIN, "Synth Gain", "Synth Gain", 0.0f, 3.0f, 0.01f, 1.0f, 1.0f },
    { &DISTORTION_SHAPE, "Shape", "Shape", 0.0f, 1.0f, 0.01f, 1.0f, 0.0f },
    { &PHASER_CENTER, "Phaser Center", "Phaser Center", 20.0f, 15000.0f, 1.0f, 0.2f, 200.0f },
    { &PHASER_AMOUNT, "Phaser Amount", "Phaser Amount", 0.0f, 1.0f, 0.01f, 1.0f, 0.6f },
    { &PHASER_FEEDBACK, "Phaser Feedback", "Phaser Feedback", 0.0f, 1.0f, 0.01f, 1.0f, 0.25f },
    { &PHASER_MIX, "Phaser Mix", "Phaser Mix", 0.0f, 1.0f, 0.01f, 1.0f, 0.0f },
    { &DELAY_SYNC, "Delay Sync", "Delay Sync", 0.0f, 1.0f, 1.0f, 1.0f, 0.0f },
    { &DELAY_TIME_MS, "Delay Time", "Delay Time", 10.0f, 3000.0f, 1.0f, 1.0f, 200.0f },
    { &DELAY_FEEDBACK, "Delay Feedback", "Delay Feedback", 0.0f, 1.0f, 0.01f, 1.0f, 0.25f },
    { &DELAY_TYPE, "Delay Type", "Delay Type", 0.0f, 1.0f, 1.0f, 1.0f, 0.0f },
    { &DELAY_FILT_MORPH, "Delay Filter Morph", "Delay Filter Morph", 0.0f, 1.0f, 0.01f, 1.0f, 0.0f },
    { &DELAY_FILT_CUTOFF, "Delay Filter Cutoff", "Delay Filter Cutoff", 50.0f, 12000.0f, 1.0f, 0.3f, 12000.0f },
    { &DELAY_MIX, "Delay Mix", "Delay Mix", 0.0f, 1.0f, 0.01f, 1.0f, 0.0f },
    { &REVERB_SPACE, "Reverb Space", "Reverb Space", 0.0f, 1.0f, 0.01f, 1.0f, 0.6f },
    { &REVERB_MIX, "Reverb Mix", "Reverb Mix", 0.0f, 1.0f, 0.01f, 1.0f, 0.0f },
    { &MASTER_GAIN, "Master Gain", "Master Gain", -60.0f, 6.0f, 1.0f, 1.0f, -3.0f },
    { &ACCENT_AMOUNT, "Accent Amount", "Accent Amount", 0.0f, 1.0f, 0.01f, 1.0f, 0.0f },
    { &ACCENT_PATTERN, "Accent Pattern", "Accent Pattern", 0.0f, 1.0f, 0.01f, 1.0f, 0.0f },
    { &ACCENT_CHANCE, "Accent Chance", "Accent Chance", -1.0f, 1.0f, 0.01f, 1.0f, 0.0f },
    { &ACCENT_GHOST_NOTES, "Accent Ghost Notes", "Accent Ghost Notes", 0.0f, 1.0f, 0.01f, 1.0f, 0.0f },
    { &ROOT_NOTE, "Root Note", "Root Note", 0.0f, 11.0f, 1.0f, 1.0f, 0.0f },
    { &SCALE, "Scale", "Scale", 0.0f, 1.0f, 0.01f, 1.0f, 0.0f },
    { &QUANT_USER_MODE, "User Mode", "User Mode", 0.0f, 1.0f, 0.5f, 1.0f, 0.0f },
    { &QUANT_FROM, "Quant From", "Quant From", 0.0f, 91.0f, 1.0f, 1.0f, 36.0f },
    { &QUANT_RANGE, "Quant Range", "Quant Range", 0.0f, 48.0f, 1.0f, 1.0f, 24.0f },
    { &CLOCK_RATE_1, "Clock Rate 1", "Clock Rate 1", 0.0f, 1.0f, 0.01f, 1.0f, 0.7f },
    { &CLOCK_LEN_1, "Clock Len 1", "Clock Len 1", 0.0f, 1.0f, 0.01f, 1.0f, 1.0f },
    { &CLOCK_SWING_1, "Clock Swing 1", "Clock Swing 1", -0.9f, 0.9f, 0.01f, 1.0f, 0.0f },
    { &CLOCK_PROBABILITY_1, "Clock Probability 1", "Clock Probability 1", -1.0f, 1.0f, 0.01f, 1.0f, 0.0f },
    { &CLOCK_PATTERN_1, "Clock Pattern 1", "Clock Pattern 1", 0.0f, 1.0f, 0.01f, 1.0f, 0.0f },
    { &T1_FLIP, "Quillet Flip 1", "Quillet Flip 1", 0.0f, 1.0f, 1.0f, 1.0f, 0.0f },
    { &T1_CHANGE, "Quillet Change 1", "Quillet Change 1", 0.0f, 1.0f, 0.01f, 1.0f, 0.1f },
    { &T1_SEQLEN, "Quillet Sequence Length 1", "Quillet Sequence Length 1", 1.0f, 64.0f, 1.0f, 1.0f, 7.0f },
    { &LFO1_RATE, "LFO Rate 1", "LFO Rate 1", 0.0f, 1.0f, 0.01f, 1.0f, 0.7f },
    { &LFO1_SHAPE, "Lfo Shape 1", "Lfo Shape 1", 0.0f, 1.0f, 0.01f, 1.0f, 0.0f },
    { &LFO1_DUTY, "Lfo Duty 1", "Lfo Duty 1", 0.0f, 1.0f, 0.01f, 1.0f, 0.5f },
    { &LFO1_SLOPE, "Lfo Slope 1", "Lfo Slope 1", 0.0f, 1.0f, 0.01f, 1.0f, 0.5f },
    { &LFO1_SYNC, "Lfo Sync 1", "Lfo Sync 1", 0.0f, 1.0f, 1.0f, 1.0f, 0.0f },
    { &LFO1_PHASE, "Lfo Phase 1", "Lfo Phase 1", 0.0f, 1.0f, 0.01f, 1.0f, 0.0f },
    { &LFO2_RATE, "LFO Rate 2", "LFO Rate 2", 0.0f, 1.0f, 0.01f, 1.0f, 0.7f },
    { &LFO2_SHAPE, "Lfo Shape 2", "Lfo Shape 2", 0.0f, 1.0f, 0.01f, 1.0f, 0.0f },
    { &LFO2_DUTY, "Lfo Duty 2", "Lfo Duty 2", 0.0f, 1.0f, 0.01f, 1.0f, 0.5f },
    { &LFO2_SLOPE, "Lfo Slope 2", "Lfo Slope 2", 0.0f, 1.0f, 0.01f, 1.0f, 0.5f },
    { &LFO2_SYNC, "Lfo Sync 2", "Lfo Sync 2", 0.0f, 1.0f, 1.0f, 1.0f, 0.0f },
    { &LFO2_PHASE, "Lfo Phase 2", "Lfo Phase 2", 0.0f, 1.0f, 0.01f, 1.0f, 0.0f },
    { &ENV1_RATE, "Mod Envelope Rate 1", "Mod Envelope Rate 1", 0.0f, 1.0f, 0.01f, 1.0f, 0.5f },
    { &ENV2_RATE, "Mod Envelope Rate 2", "Mod Envelope Rate 2", 0.0f, 1.0f, 0.01f, 1.0f, 0.5f },
    { &ENV1_SYNC, "Mod Envelope Sync 1", "Mod Envelope Sync 1", 0.0f, 1.0f, 1.0f, 1.0f, 0.0f },
    { &ENV2_SYNC, "Mod Envelope Sync 2", "Mod Envelope Sync 2", 0.0f, 1.0f, 1.0f, 1.0f, 0.0f },
    { &ENV1_ATTACK, "Mod Envelope Attack 1", "Mod Envelope Attack 1", 0.0f, 1.0f, 0.01f, 1.0f, 0.1f },
    { &ENV2_ATTACK, "Mod Envelope Attack 2", "Mod Envelope Attack 2", 0.0f, 1.0f, 0.01f, 1.0f, 0.1f },
    { &ENV1_DECAY, "Mod Envelope Decay 1", "Mod Envelope Decay 1", 0.0f, 1.0f, 0.01f, 1.0f, 0.2f },
    { &ENV2_DECAY, "Mod Envelope Decay 2", "Mod Envelope Decay 2", 0.0f, 1.0f, 0.01f, 1.0f, 0.2f },
    { &ENV1_ENVELOPE_CURVE, "Mod Envelope Curve 1", "Mod Envelope Curve 1", 0.0f, 1.0f, 0.01f, 1.0f, 0.5f },
    { &ENV2_ENVELOPE_CURVE, "Mod Envelope Curve 2", "Mod Envelope Curve 2", 0.0f, 1.0f, 0.01f, 1.0f, 0.5f },
    { &ENV1_PROBABILITY, "Envelope Probability 1", "Envelope Probability 1", 0.0f, 1.0f, 0.01f, 1.0f, 1.0f },
    { &ENV2_PROBABILITY, "Envelope Probability 2", "Envelope Probability 2", 0.0f, 1.0f, 0.01f, 1.0f, 1.0f },
    { &SEQ1_RATE, "Seq Rate 1", "Seq Rate 1", 0.0f, 1.0f, 0.01f, 1.0f, 0.7f },
    { &SEQ1_STEPS, "Seq Steps 1", "Seq Steps 1", 0.0f, 4.0f, 1.0f, 1.0f, 2.0f },
    { &SEQ1_SYNC, "Seq Sync 1", "Seq Sync 1", 0.0f, 1.0f, 1.0f, 1.0f, 0.0f },
    { &SEQ1_PROBABILITY, "Seq Probability 1", "Seq Probability 1", 0.0f, 1.0f, 0.01f, 1.0f, 1.0f },
    { &SEQ1_VALUE_ONE, "Seq Value One 1", "Seq Value One 1", 0.0f, 1.0f, 0.01f, 1.0f, 0.1f },
    { &SEQ1_VALUE_TWO, "Seq Value Two 1", "Seq Value Two 1", 0.0f, 1.0f, 0.01f, 1.0f, 0.3f },
    { &SEQ1_VALUE_THREE, "Seq Value Three 1", "Seq Value Three 1", 0.0f, 1.0f, 0.01f, 1.0f, 1.0f },
    { &SEQ1_VALUE_FOUR, "Seq Value Four 1", "Seq Value Four 1", 0.0f, 1.0f, 0.01f, 1.0f, 0.5f },
    { &SEQ1_VALUE_FIVE, "Seq Value Five 1", "Seq Value Five 1", 0.0f, 1.0f, 0.01f, 1.0f, 0.2f },
    { &RANDOM1_RATE, "Random Rate 1", "Random Rate 1", 0.0f, 1.0f, 0.01f, 1.0f, 0.7f },
    { &RANDOM1_SYNC, "Random Sync 1", "Random Sync 1", 0.0f, 1.0f, 1.0f, 1.0f, 0.0f },
    { &RANDOM1_SPREAD, "Random Spread 1", "Random Spread 1", 0.0f, 1.0f, 0.01f, 1.0f, 0.7f },
    { &RANDOM1_MEMORY, "Random Memory 1", "Random Memory 1", 0.0f, 1.0f, 0.01f, 1.0f, 0.0f },
    { &RANDOM1_LENGTH, "Random Length 1", "Random Length 1", 2.0f, 32.0f, 1.0f, 1.0f, 24.0f },
    { &RANDOM1_SMOOTH, "Random Smooth 1", "Random Smooth 1", 0.0f, 1.0f, 0.01f, 1.0f, 0.0f },
    { &RANDOM2_RATE, "Random Rate 2", "Random Rate 2", 0.0f, 1.0f, 0.01f, 1.0f, 0.7f },
    { &RANDOM2_SYNC, "Random Sync 2", "Random Sync 2", 0.0f, 1.0f, 1.0f, 1.0f, 0.0f },
    { &RANDOM2_SPREAD, "Random Spread 2", "Random Spread 2", 0.0f, 1.0f, 0.01f, 1.0f, 0.7f },
    { &RANDOM2_MEMORY, "Random Memory 2", "Random Memory 2", 0.0f, 1.0f, 0.01f, 1.0f, 0.0f },
    { &RANDOM2_LENGTH, "Random Length 2", "Random Length 2", 2.0f, 32.0f, 1.0f, 1.0f, 24.0f },
    { &RANDOM2_SMOOTH, "Random Smooth 2", "Random Smooth 2", 0.0f, 1.0f, 0.01f, 1.0f, 0.0f },
    { &MOD_SLOT_1_AMOUNT, "Mod Slot Amount 1", "Mod Slot Amount 1", 0.0f, 1.0f, 0.01f, 1.0f, 0.5f },
    { &MOD_SLOT_2_AMOUNT, "Mod Slot Amount 2", "Mod Slot Amount 2", 0.0f, 1.0f, 0.01f, 1.0f, 0.5f },
    { &MOD_SLOT_3_AMOUNT, "Mod Slot Amount 3", "Mod Slot Amount 3", 0.0f, 1.0f, 0.01f, 1.0f, 0.5f },
    { &MOD_SLOT_4_AMOUNT, "Mod Slot Amount 4", "Mod Slot Amount 4", 0.0f, 1.0f, 0.01f, 1.0f, 0.5f },
    { &MOD_SLOT_5_AMOUNT, "Mod Slot Amount 5", "Mod Slot Amount 5", 0.0f, 1.0f, 0.01f, 1.0f, 0.5f },
    { &MOD_SLOT_6_AMOUNT, "Mod Slot Amount 6", "Mod Slot Amount 6", 0.0f, 1.0f, 0.01f, 1.0f, 0.5f },
    { &MOD_SLOT_7_AMOUNT, "Mod Slot Amount 7", "Mod Slot Amount 7", 0.0f, 1.0f, 0.01f, 1.0f, 0.5f },
    { &MOD_SLOT_8_AMOUNT, "Mod Slot Amount 8", "Mod Slot Amount 8", 0.0f, 1.0f, 0.01f, 1.0f, 0.5f },
    { &MOD_SLOT_9_AMOUNT, "Mod Slot Amount 9", "Mod Slot Amount 9", 0.0f, 1.0f, 0.01f, 1.0f, 0.5f },
    { &MOD_SLOT_10_AMOUNT, "Mod Slot Amount 10", "Mod Slot Amount 10", 0.0f, 1.0f, 0.01f, 1.0f, 0.5f },
    { &MOD_SLOT_11_AMOUNT, "Mod Slot Amount 11", "Mod Slot Amount 11", 0.0f, 1.0f, 0.01f, 1.0f, 0.5f },
    { &MOD_SLOT_12_AMOUNT, "Mod Slot Amount 12", "Mod Slot Amount 12", 0.0f, 1.0f, 0.01f, 1.0f, 0.5f },
    { &MOD_SLOT_1_POLARITY, "Mod Slot Polarity 1", "Mod Slot Polarity 1", 0.0f, 1.0f, 0.01f, 1.0f, 0.5f },
    { &MOD_SLOT_2_POLARITY, "Mod Slot Polarity 2", "Mod Slot Polarity 2", 0.0f, 1.0f, 0.01f, 1.0f, 0.5f },
    { &MOD_SLOT_3_POLARITY, "Mod Slot Polarity 3", "Mod Slot Polarity 3", 0.0f, 1.0f, 0.01f, 1.0f, 0.5f },
    { &MOD_SLOT_4_POLARITY, "Mod Slot Polarity 4", "Mod Slot Polarity 4", 0.0f, 1.0f, 0.01f, 1.0f, 0.5f },
    { &MOD_SLOT_5_POLARITY, "Mod Slot Polarity 5", "Mod Slot Polarity 5", 0.0f, 1.0f, 0.01f, 1.0f, 0.5f },
    { &MOD_SLOT_6_POLARITY, "Mod Slot Polarity 6", "Mod Slot Polarity 6", 0.0f, 1.0f, 0.01f, 1.0f, 0.5f },
    { &MOD_SLOT_7_POLARITY, "Mod Slot Polarity 7", "Mod Slot Polarity 7", 0.0f, 1.0f, 0.01f, 1.0f, 0.5f },
    { &MOD_SLOT_8_POLARITY, "Mod Slot Polarity 8", "Mod Slot Polarity 8", 0.0f, 1.0f, 0.01f, 1.0f, 0.5f },
    { &MOD_SLOT_9_POLARITY, "Mod Slot Polarity 9", "Mod Slot Polarity 9", 0.0f, 1.0f, 0.01f, 1.0f, 0.5f },
    { &MOD_SLOT_10_POLARITY, "Mod Slot Polarity 10", "Mod Slot Polarity 10", 0.0f, 1.0f, 0.01f, 1.0f, 0.5f },
    { &MOD_SLOT_11_POLARITY, "Mod Slot Polarity 11", "Mod Slot Polarity 11", 0.0f, 1.0f, 0.01f, 1.0f, 0.5f },
    { &MOD_SLOT_12_POLARITY, "Mod Slot Polarity 12", "Mod Slot Polarity 12", 0.0f, 1.0f, 0.01f, 1.0f, 0.5f }
};
} // namespace

// Pairs row i of the table with parameter i of the host list, so inserting, removing or swapping a
// parameter fails here even when its own settings are right. A new parameter needs a row at the
// same position and both counts raised.
TEST (ParameterLayout, HostsSeeEveryParameterInOrderWithItsRangeAndDefault)
{
    TestProcessor host;
    const auto& hostParameters = host.getParameters();
    // Both sizes are asserted, not just expected, because the loop indexes the table and the host
    // list up to 114 and would read past the end of a shorter one.
    ASSERT_EQ (hostParameters.size(), 115);
    ASSERT_EQ (std::size (expectedLayout), 115u);

    for (int i = 0; i < 115; ++i)
    {
        const auto& expected = expectedLayout[(size_t) i];
        // Names the row in any failure below, counting from 1: the first reads "1 Osc 1 Wave".
        SCOPED_TRACE (juce::String (i + 1) + " " + expected.id);

        EXPECT_EQ (expected.constant->getParamID(), juce::String (expected.id));
        EXPECT_EQ (expected.constant->getVersionHint(), 1);

        auto* parameter = dynamic_cast<juce::AudioParameterFloat*> (hostParameters[i]);
        // A failed assert leaves the whole test, so the rows after a parameter of another type are
        // not looked at.
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getParameterID(), juce::String (expected.id));
        EXPECT_EQ (parameter->getVersionHint(), 1);
        // The argument is the longest text the caller accepts. The longest name in the table has
        // 25 characters, so 100 does not cut any of them.
        EXPECT_EQ (parameter->getName (100), juce::String (expected.name));
        // Exact comparison works for the range because these numbers are stored as given and never
        // computed. The same literal on both sides yields the same float.
        EXPECT_EQ (parameter->range.start, expected.minimum);
        EXPECT_EQ (parameter->range.end, expected.maximum);
        EXPECT_EQ (parameter->range.interval, expected.step);
        EXPECT_EQ (parameter->range.skew, expected.skew);
        EXPECT_FALSE (parameter->range.symmetricSkew);
        // A fresh parameter reports its default as it was passed in, not snapped to the step:
        // "Filter Res" gives 0.707 here, while the saved state test below finds 0.71 for it.
        EXPECT_EQ (parameter->get(), expected.defaultValue);
        EXPECT_TRUE (parameter->getLabel().isEmpty());
        EXPECT_EQ (parameter->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_TRUE (parameter->isAutomatable());
        // The lookup by identifier must lead to the very object in the host list, so a change made
        // through either one is seen through the other.
        EXPECT_EQ (host.parameters.getParameter (expected.id), parameter);
    }
}

// These four identifiers serve as modulation targets only. They must stay out of the parameter
// tree, because a registered one would show up in the host's list and shift the positions checked
// above.
TEST (ParameterLayout, PseudoTargetsHaveIdentifiersButNoHostParameter)
{
    struct Case
    {
        const juce::ParameterID* constant;
        const char* id;
    };
    const Case cases[] = {
        { &MIDI_PITCH, "Midi Pitch" },
        { &TRIGGERS, "Triggers" },
        { &AMP_ENV_LEVEL, "Amp Env Level" },
        { &ACCENT_MOD, "Accent Mod" }
    };

    TestProcessor host;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        EXPECT_EQ (c.constant->getParamID(), juce::String (c.id));
        EXPECT_EQ (c.constant->getVersionHint(), 1);
        EXPECT_EQ (host.parameters.getParameter (c.id), nullptr);
    }
}

// A value sent by the host is first stretched over the range, with the skew applied, and then
// rounded to the nearest step counted from the minimum. The cases sit close to the rounding
// borders or at points where the skew makes a clear difference.
TEST (ParameterLayout, SteppedParametersSnapHostValuesAndSkewShapesTheTravel)
{
    // (identifier, normalised value a host sends, value in parameter units afterwards)
    struct Case
    {
        const char* id;
        float normalised;
        float expected;
    };
    // With a step of 0.5, "User Mode" changes at 0.25 and 0.75: 0.24 is 0.48 steps and falls to 0,
    // 0.26 is 0.52 steps and rises to 0.5. "Master Gain" is linear, -60 + 0.5 * 66 = -27. "Seq
    // Steps 1" at 0.6 gives 2.4, which becomes 2. A skewed range raises the input to 1 / skew:
    // "Phaser Center" at 0.5 is 0.5^5 = 0.03125 of 14980, plus 20, or 488.125, which snaps to 488.
    const Case cases[] = {
        { "User Mode", 0.0f, 0.0f },
        { "User Mode", 0.24f, 0.0f },
        { "User Mode", 0.26f, 0.5f },
        { "User Mode", 0.74f, 0.5f },
        { "User Mode", 0.76f, 1.0f },
        { "User Mode", 1.0f, 1.0f },
        { "Delay Sync", 0.49f, 0.0f },
        { "Delay Sync", 0.51f, 1.0f },
        { "Lfo Sync 2", 0.7f, 1.0f },
        { "Master Gain", 0.5f, -27.0f },
        { "Osc 2 Pitch", 0.25f, -12.0f },
        { "Seq Steps 1", 0.6f, 2.0f },
        { "Filter Cutoff", 0.25f, 99.0f },
        { "Filter Cutoff", 0.5f, 812.0f },
        { "Phaser Center", 0.5f, 488.0f },
        { "Phaser Center", 0.75f, 3575.0f },
        { "Delay Filter Cutoff", 0.5f, 1236.0f }
    };

    // One processor serves all the cases. Each case sets its parameter before reading it, so what
    // an earlier row left behind does not matter.
    TestProcessor host;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " at " + juce::String (c.normalised));
        auto* parameter = floatParameter (host, c.id);
        ASSERT_NE (parameter, nullptr);
        parameter->setValueNotifyingHost (c.normalised);
        // Compared with a small tolerance, since the result comes out of floating point
        // arithmetic, unlike the stored range values in the first test.
        EXPECT_FLOAT_EQ (parameter->get(), c.expected);
    }
}

// The opposite direction to the test above: the normalised position is the share of the range
// raised to the skew. For "Filter Cutoff" that is (980 / 7980)^0.3, about 0.533, and for "Phaser
// Center" (180 / 14980)^0.2, about 0.413.
TEST (ParameterLayout, SkewedDefaultsSitWhereTheSkewPutsThem)
{
    TestProcessor host;
    EXPECT_NEAR (host.parameters.getParameter ("Filter Cutoff")->getValue(), 0.533f, 0.001f);
    EXPECT_NEAR (host.parameters.getParameter ("Phaser Center")->getValue(), 0.413f, 0.001f);
    // The default of 12000 is also the top of the range, so the share is exactly 1 whatever the
    // skew, and no tolerance is needed.
    EXPECT_EQ (host.parameters.getParameter ("Delay Filter Cutoff")->getValue(), 1.0f);
}

// Goes from the table to the state, looking up each identifier among the children, so the order of
// the entries in the state does not matter here. The second half then checks that changed values
// reach a new copy of the state.
TEST (ParameterLayout, SavedStateHoldsEveryParameterIncludingTheUnreadSlots)
{
    TestProcessor host;
    const auto state = host.parameters.copyState();
    // The type name of the root belongs to the saved format. The restore test below builds its own
    // tree under the same name.
    EXPECT_EQ (state.getType().toString(), "Parameters");

    // The tree starts from the default as hosts see it, snapped to the step: "Filter Res" has its
    // default 0.707 between two steps and is saved as 0.71.
    for (const auto& expected : expectedLayout)
    {
        SCOPED_TRACE (expected.id);
        const auto entry = state.getChildWithProperty ("id", juce::String (expected.id));
        ASSERT_TRUE (entry.isValid());
        const auto* parameter = host.parameters.getParameter (expected.id);
        // The expected value takes the way through the normalised default and back, which snaps
        // it. Comparing with defaultValue from the table would fail for "Filter Res".
        EXPECT_FLOAT_EQ ((float) entry.getProperty ("value"), parameter->convertFrom0to1 (parameter->getDefaultValue()));
    }
    // Worked out: (0.707 - 0.1) / 0.01 is 60.7 steps, which rounds to 61, and 0.1 + 0.61 is 0.71.
    EXPECT_FLOAT_EQ ((float) state.getChildWithProperty ("id", "Filter Res").getProperty ("value"), 0.71f);
    EXPECT_FLOAT_EQ ((float) state.getChildWithProperty ("id", "Mod Slot Amount 10").getProperty ("value"), 0.5f);

    for (const char* id : { "Mod Slot Amount 10", "Mod Slot Amount 12", "Mod Slot Polarity 11" })
    {
        SCOPED_TRACE (id);
        floatParameter (host, id)->setValueNotifyingHost (0.8f);
        // A new copy is taken after each change, because the state copied at the top is a snapshot
        // and keeps the old values. On a range of 0 to 1 with a step of 0.01, the normalised 0.8
        // is also the value 0.8.
        const auto entry = host.parameters.copyState().getChildWithProperty ("id", juce::String (id));
        EXPECT_FLOAT_EQ ((float) entry.getProperty ("value"), 0.8f);
    }
}

// The two rate parameters are spelled "LFO", while their neighbours such as "Lfo Shape 1" are not.
// Evening out the spelling would cut off the rates in existing states, which is what this test
// guards.
TEST (ParameterLayout, LfoRateIdentifierIsCaseSensitiveWhenAStateIsRestored)
{
    TestProcessor host;
    EXPECT_EQ (host.parameters.getParameter ("Lfo Rate 1"), nullptr);

    juce::ValueTree state ("Parameters");
    // The first entry differs from a real identifier only in case and the second matches exactly,
    // so one restore shows both outcomes side by side.
    state.appendChild (juce::ValueTree ("PARAM", { { "id", "Lfo Rate 1" }, { "value", 0.1f } }), nullptr);
    state.appendChild (juce::ValueTree ("PARAM", { { "id", "LFO Rate 2" }, { "value", 0.2f } }), nullptr);
    host.parameters.replaceState (state);

    // Still at the default of 0.7: the 0.1 stored under "Lfo Rate 1" found no parameter. The 0.2
    // under the exact spelling did arrive.
    EXPECT_FLOAT_EQ (floatParameter (host, "LFO Rate 1")->get(), 0.7f);
    EXPECT_FLOAT_EQ (floatParameter (host, "LFO Rate 2")->get(), 0.2f);
}

// Group names cannot be derived from the identifiers, as "Mod Envelope Rate 1" belongs to "Env 1"
// and "LFO Rate 1" to "Lfo 1". Each pair is therefore written out, and the rows with a group cover
// the full table of 22 entries.
TEST (ParameterGroups, EachParameterFindsItsGroupAndOthersFindNone)
{
    struct Case
    {
        const char* id;
        const char* group;
    };
    const Case cases[] = {
        { "Root Note", "Quant" },
        { "Scale", "Quant" },
        { "User Mode", "Quant" },
        { "Quillet Change 1", "Quillet 1" },
        { "Quillet Sequence Length 1", "Quillet 1" },
        { "Accent Amount", "Accent" },
        { "Random Rate 1", "Random 1" },
        { "Random Rate 2", "Random 2" },
        { "LFO Rate 1", "Lfo 1" },
        { "Lfo Sync 1", "Lfo 1" },
        { "Lfo Shape 1", "Lfo 1" },
        { "Lfo Slope 1", "Lfo 1" },
        { "Lfo Duty 1", "Lfo 1" },
        { "LFO Rate 2", "Lfo 2" },
        { "Lfo Sync 2", "Lfo 2" },
        { "Lfo Shape 2", "Lfo 2" },
        { "Lfo Slope 2", "Lfo 2" },
        { "Lfo Duty 2", "Lfo 2" },
        { "Mod Envelope Rate 1", "Env 1" },
        { "Mod Envelope Rate 2", "Env 2" },
        { "Seq Rate 1", "Seq 1" },
        { "Delay Time", "Delay" },
        // Registered parameters outside any group, near misses and strings that name nothing.
        { "Osc 1 Wave", "" },
        { "Lfo Phase 1", "" },
        { "Quillet Flip 1", "" },
        { "Random Sync 1", "" },
        { "Delay Sync", "" },
        { "Lfo Rate 1", "" },
        { "Midi Pitch", "" },
        { "", "" }
    };

    // Taken before the first lookup. A lookup written with the index operator of a map would add
    // an entry for each unknown key, and the rows without a group would then make the table grow.
    const auto groupsBefore = param_groups.size();
    const auto syncsBefore = module_sync_ids.size();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        EXPECT_EQ (getParamGroup (c.id), juce::String (c.group));
    }

    // Matches the number of rows above that have a group. A new entry in the table needs a new row
    // there and a higher count here.
    EXPECT_EQ (param_groups.size(), 22u);
    EXPECT_EQ (param_groups.size(), groupsBefore);
    EXPECT_EQ (module_sync_ids.size(), syncsBefore);
}

// Ties two things together: the name that getModuleSyncId returns for a group, and the parameter
// behind that name, which must exist and behave as a switch.
TEST (ParameterGroups, SyncSwitchOfEachGroupIsARegisteredSwitch)
{
    struct Case
    {
        const char* group;
        const char* syncId;
    };
    // The match is case sensitive: "Lfo 1" is a group with a switch, while "LFO 1", the name the
    // matrix test rig gives to a source, finds none.
    const Case cases[] = {
        { "Random 1", "Random Sync 1" },
        { "Random 2", "Random Sync 2" },
        { "Lfo 1", "Lfo Sync 1" },
        { "Lfo 2", "Lfo Sync 2" },
        { "Env 1", "Mod Envelope Sync 1" },
        { "Env 2", "Mod Envelope Sync 2" },
        { "Seq 1", "Seq Sync 1" },
        { "Delay", "Delay Sync" },
        // Groups without a switch, module names that are not group names, and the empty group.
        { "Quant", "" },
        { "Quillet 1", "" },
        { "Accent", "" },
        { "LFO 1", "" },
        { "Random", "" },
        { "", "" }
    };

    TestProcessor host;
    const auto groupsBefore = param_groups.size();
    const auto syncsBefore = module_sync_ids.size();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.group);
        const auto syncId = getModuleSyncId (c.group);
        EXPECT_EQ (syncId, juce::String (c.syncId));

        // Groups without a switch end here, as there is no parameter to look up for them.
        if (syncId.isNotEmpty())
        {
            auto* parameter = floatParameter (host, syncId);
            ASSERT_NE (parameter, nullptr);
            // Start 0, end 1 and step 1 together leave only 0 and 1 as possible values.
            EXPECT_EQ (parameter->range.start, 0.0f);
            EXPECT_EQ (parameter->range.end, 1.0f);
            EXPECT_EQ (parameter->range.interval, 1.0f);
        }
    }

    // One entry for each of the eight rows above that name a switch. As in the group test, the
    // sizes also show that the failed lookups added nothing to either table.
    EXPECT_EQ (module_sync_ids.size(), 8u);
    EXPECT_EQ (module_sync_ids.size(), syncsBefore);
    EXPECT_EQ (param_groups.size(), groupsBefore);
}

// Walks the table itself instead of a list of cases, so a new entry is checked without touching
// this test. It catches an identifier that is misspelled or whose parameter was renamed, which a
// lookup by the same wrong text would not reveal.
TEST (ParameterGroups, EveryGroupedIdentifierIsAHostParameter)
{
    TestProcessor host;

    for (const auto& [id, group] : param_groups)
    {
        SCOPED_TRACE (id);
        // Expected and not asserted, so one run reports each bad entry, named by the trace above.
        EXPECT_NE (host.parameters.getParameter (id), nullptr);
        EXPECT_TRUE (group.isNotEmpty());
    }
}
