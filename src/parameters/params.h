#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <initializer_list>
#include <map>
#include <unordered_map>

/*  The parameter vocabulary shared by every part of the system.

    Hosts' projects, saved states and preset files store these identifier strings, their version
    hint and the order of the layout. A state written by one build must load into any other, so
    none of the strings, versions or positions below may ever change. Where a constant's name and
    its string disagree (OUTPUT_GAIN is "Synth Gain"), the string is what counts.

    Instanced modules form their identifiers as a family prefix ending in one blank followed by
    the instance number ("LFO Rate " + "1"). The capitalisation of each prefix is part of the
    identifier: the LFO's rate prefix is "LFO Rate " while its other prefixes begin "Lfo ".

    The constants are inline so that any other file-scope object built from them during static
    initialisation sees them already constructed.
*/

// ---- Host parameters, in layout order. Never change, reorder or remove any of these. ----
// The table reads as columns.
// clang-format off

// Voice
inline const juce::ParameterID OSC1_WAVE            { "Osc 1 Wave", 1 };
inline const juce::ParameterID OSC2_WAVE            { "Osc 2 Wave", 1 };
inline const juce::ParameterID OSC2_GAIN            { "Osc 2 Gain", 1 };
inline const juce::ParameterID OSC1_DETUNE          { "Osc 1 Detune", 1 };
inline const juce::ParameterID OSC2_DETUNE          { "Osc 2 Detune", 1 };
inline const juce::ParameterID OSC2_PITCH           { "Osc 2 Pitch", 1 };
inline const juce::ParameterID AMP_ENV_ATTACK       { "Amp Env Attack", 1 };
inline const juce::ParameterID AMP_ENV_DECAY        { "Amp Env Decay", 1 };
inline const juce::ParameterID AMP_ENV_SUSTAIN      { "Amp Env Sustain", 1 };
inline const juce::ParameterID AMP_ENV_CURVE        { "Amp Env Curve", 1 };
inline const juce::ParameterID FILTER_DRIVE         { "Filter Drive", 1 };
inline const juce::ParameterID FILTER_CUTOFF        { "Filter Cutoff", 1 };
inline const juce::ParameterID FILTER_RES           { "Filter Res", 1 };
inline const juce::ParameterID OUTPUT_GAIN          { "Synth Gain", 1 };

// Effects
inline const juce::ParameterID DISTORTION_SHAPE     { "Shape", 1 };
inline const juce::ParameterID PHASER_CENTER        { "Phaser Center", 1 };
inline const juce::ParameterID PHASER_AMOUNT        { "Phaser Amount", 1 };
inline const juce::ParameterID PHASER_FEEDBACK      { "Phaser Feedback", 1 };
inline const juce::ParameterID PHASER_MIX           { "Phaser Mix", 1 };
inline const juce::ParameterID DELAY_SYNC           { "Delay Sync", 1 };
inline const juce::ParameterID DELAY_TIME_MS        { "Delay Time", 1 };
inline const juce::ParameterID DELAY_FEEDBACK       { "Delay Feedback", 1 };
inline const juce::ParameterID DELAY_TYPE           { "Delay Type", 1 };
inline const juce::ParameterID DELAY_FILT_MORPH     { "Delay Filter Morph", 1 };
inline const juce::ParameterID DELAY_FILT_CUTOFF    { "Delay Filter Cutoff", 1 };
inline const juce::ParameterID DELAY_MIX            { "Delay Mix", 1 };
inline const juce::ParameterID REVERB_SPACE         { "Reverb Space", 1 };
inline const juce::ParameterID REVERB_MIX           { "Reverb Mix", 1 };
inline const juce::ParameterID MASTER_GAIN          { "Master Gain", 1 };

// Accent
inline const juce::ParameterID ACCENT_AMOUNT        { "Accent Amount", 1 };
inline const juce::ParameterID ACCENT_PATTERN       { "Accent Pattern", 1 };
inline const juce::ParameterID ACCENT_CHANCE        { "Accent Chance", 1 };
inline const juce::ParameterID ACCENT_GHOST_NOTES   { "Accent Ghost Notes", 1 };

// Quantiser
inline const juce::ParameterID ROOT_NOTE            { "Root Note", 1 };
inline const juce::ParameterID SCALE                { "Scale", 1 };
inline const juce::ParameterID QUANT_USER_MODE      { "User Mode", 1 };
inline const juce::ParameterID QUANT_FROM           { "Quant From", 1 };
inline const juce::ParameterID QUANT_RANGE          { "Quant Range", 1 };

// Clock
inline const juce::ParameterID CLOCK_RATE_1         { "Clock Rate 1", 1 };
inline const juce::ParameterID CLOCK_LEN_1          { "Clock Len 1", 1 };
inline const juce::ParameterID CLOCK_SWING_1        { "Clock Swing 1", 1 };
inline const juce::ParameterID CLOCK_PROBABILITY_1  { "Clock Probability 1", 1 };
inline const juce::ParameterID CLOCK_PATTERN_1      { "Clock Pattern 1", 1 };

// Quillet sequencer
inline const juce::ParameterID T1_FLIP              { "Quillet Flip 1", 1 };
inline const juce::ParameterID T1_CHANGE            { "Quillet Change 1", 1 };
inline const juce::ParameterID T1_SEQLEN            { "Quillet Sequence Length 1", 1 };

// LFOs
inline const juce::ParameterID LFO1_RATE            { "LFO Rate 1", 1 };
inline const juce::ParameterID LFO1_SHAPE           { "Lfo Shape 1", 1 };
inline const juce::ParameterID LFO1_DUTY            { "Lfo Duty 1", 1 };
inline const juce::ParameterID LFO1_SLOPE           { "Lfo Slope 1", 1 };
inline const juce::ParameterID LFO1_SYNC            { "Lfo Sync 1", 1 };
inline const juce::ParameterID LFO1_PHASE           { "Lfo Phase 1", 1 };
inline const juce::ParameterID LFO2_RATE            { "LFO Rate 2", 1 };
inline const juce::ParameterID LFO2_SHAPE           { "Lfo Shape 2", 1 };
inline const juce::ParameterID LFO2_DUTY            { "Lfo Duty 2", 1 };
inline const juce::ParameterID LFO2_SLOPE           { "Lfo Slope 2", 1 };
inline const juce::ParameterID LFO2_SYNC            { "Lfo Sync 2", 1 };
inline const juce::ParameterID LFO2_PHASE           { "Lfo Phase 2", 1 };

// Modulation envelopes
inline const juce::ParameterID ENV1_RATE            { "Mod Envelope Rate 1", 1 };
inline const juce::ParameterID ENV2_RATE            { "Mod Envelope Rate 2", 1 };
inline const juce::ParameterID ENV1_SYNC            { "Mod Envelope Sync 1", 1 };
inline const juce::ParameterID ENV2_SYNC            { "Mod Envelope Sync 2", 1 };
inline const juce::ParameterID ENV1_ATTACK          { "Mod Envelope Attack 1", 1 };
inline const juce::ParameterID ENV2_ATTACK          { "Mod Envelope Attack 2", 1 };
inline const juce::ParameterID ENV1_DECAY           { "Mod Envelope Decay 1", 1 };
inline const juce::ParameterID ENV2_DECAY           { "Mod Envelope Decay 2", 1 };
inline const juce::ParameterID ENV1_ENVELOPE_CURVE  { "Mod Envelope Curve 1", 1 };
inline const juce::ParameterID ENV2_ENVELOPE_CURVE  { "Mod Envelope Curve 2", 1 };
inline const juce::ParameterID ENV1_PROBABILITY     { "Envelope Probability 1", 1 };
inline const juce::ParameterID ENV2_PROBABILITY     { "Envelope Probability 2", 1 };

// Step sequencer
inline const juce::ParameterID SEQ1_RATE            { "Seq Rate 1", 1 };
inline const juce::ParameterID SEQ1_STEPS           { "Seq Steps 1", 1 };
inline const juce::ParameterID SEQ1_SYNC            { "Seq Sync 1", 1 };
inline const juce::ParameterID SEQ1_PROBABILITY     { "Seq Probability 1", 1 };
inline const juce::ParameterID SEQ1_VALUE_ONE       { "Seq Value One 1", 1 };
inline const juce::ParameterID SEQ1_VALUE_TWO       { "Seq Value Two 1", 1 };
inline const juce::ParameterID SEQ1_VALUE_THREE     { "Seq Value Three 1", 1 };
inline const juce::ParameterID SEQ1_VALUE_FOUR      { "Seq Value Four 1", 1 };
inline const juce::ParameterID SEQ1_VALUE_FIVE      { "Seq Value Five 1", 1 };

// Random sources
inline const juce::ParameterID RANDOM1_RATE         { "Random Rate 1", 1 };
inline const juce::ParameterID RANDOM1_SYNC         { "Random Sync 1", 1 };
inline const juce::ParameterID RANDOM1_SPREAD       { "Random Spread 1", 1 };
inline const juce::ParameterID RANDOM1_MEMORY       { "Random Memory 1", 1 };
inline const juce::ParameterID RANDOM1_LENGTH       { "Random Length 1", 1 };
inline const juce::ParameterID RANDOM1_SMOOTH       { "Random Smooth 1", 1 };
inline const juce::ParameterID RANDOM2_RATE         { "Random Rate 2", 1 };
inline const juce::ParameterID RANDOM2_SYNC         { "Random Sync 2", 1 };
inline const juce::ParameterID RANDOM2_SPREAD       { "Random Spread 2", 1 };
inline const juce::ParameterID RANDOM2_MEMORY       { "Random Memory 2", 1 };
inline const juce::ParameterID RANDOM2_LENGTH       { "Random Length 2", 1 };
inline const juce::ParameterID RANDOM2_SMOOTH       { "Random Smooth 2", 1 };

// Modulation slots: twelve amounts, then twelve polarities. Route slots 1 to 9 read the first
// nine of each; 10 to 12 are host parameters that no slot reads.
inline const juce::ParameterID MOD_SLOT_1_AMOUNT    { "Mod Slot Amount 1", 1 };
inline const juce::ParameterID MOD_SLOT_2_AMOUNT    { "Mod Slot Amount 2", 1 };
inline const juce::ParameterID MOD_SLOT_3_AMOUNT    { "Mod Slot Amount 3", 1 };
inline const juce::ParameterID MOD_SLOT_4_AMOUNT    { "Mod Slot Amount 4", 1 };
inline const juce::ParameterID MOD_SLOT_5_AMOUNT    { "Mod Slot Amount 5", 1 };
inline const juce::ParameterID MOD_SLOT_6_AMOUNT    { "Mod Slot Amount 6", 1 };
inline const juce::ParameterID MOD_SLOT_7_AMOUNT    { "Mod Slot Amount 7", 1 };
inline const juce::ParameterID MOD_SLOT_8_AMOUNT    { "Mod Slot Amount 8", 1 };
inline const juce::ParameterID MOD_SLOT_9_AMOUNT    { "Mod Slot Amount 9", 1 };
inline const juce::ParameterID MOD_SLOT_10_AMOUNT   { "Mod Slot Amount 10", 1 };
inline const juce::ParameterID MOD_SLOT_11_AMOUNT   { "Mod Slot Amount 11", 1 };
inline const juce::ParameterID MOD_SLOT_12_AMOUNT   { "Mod Slot Amount 12", 1 };
inline const juce::ParameterID MOD_SLOT_1_POLARITY  { "Mod Slot Polarity 1", 1 };
inline const juce::ParameterID MOD_SLOT_2_POLARITY  { "Mod Slot Polarity 2", 1 };
inline const juce::ParameterID MOD_SLOT_3_POLARITY  { "Mod Slot Polarity 3", 1 };
inline const juce::ParameterID MOD_SLOT_4_POLARITY  { "Mod Slot Polarity 4", 1 };
inline const juce::ParameterID MOD_SLOT_5_POLARITY  { "Mod Slot Polarity 5", 1 };
inline const juce::ParameterID MOD_SLOT_6_POLARITY  { "Mod Slot Polarity 6", 1 };
inline const juce::ParameterID MOD_SLOT_7_POLARITY  { "Mod Slot Polarity 7", 1 };
inline const juce::ParameterID MOD_SLOT_8_POLARITY  { "Mod Slot Polarity 8", 1 };
inline const juce::ParameterID MOD_SLOT_9_POLARITY  { "Mod Slot Polarity 9", 1 };
inline const juce::ParameterID MOD_SLOT_10_POLARITY { "Mod Slot Polarity 10", 1 };
inline const juce::ParameterID MOD_SLOT_11_POLARITY { "Mod Slot Polarity 11", 1 };
inline const juce::ParameterID MOD_SLOT_12_POLARITY { "Mod Slot Polarity 12", 1 };

// ---- Pseudo identifiers: modulation targets without a host parameter. Never change. ----

inline const juce::ParameterID MIDI_PITCH           { "Midi Pitch", 1 };
inline const juce::ParameterID TRIGGERS             { "Triggers", 1 };
inline const juce::ParameterID AMP_ENV_LEVEL        { "Amp Env Level", 1 };
inline const juce::ParameterID ACCENT_MOD           { "Accent Mod", 1 };
// clang-format on

/** The ID of instance n (from 1) of a numbered family, given the family's constants in instance
    order: instanceId ({ &LFO1_RATE, &LFO2_RATE }, 2) is "LFO Rate 2". An instance the family lacks
    gives an empty ID, which no getter knows: the matrix counts it and a debug build stops. */
inline juce::String instanceId (std::initializer_list<const juce::ParameterID*> family, int n)
{
    jassert (n >= 1 && (size_t) n <= family.size());
    return n >= 1 && (size_t) n <= family.size() ? family.begin()[n - 1]->getParamID() : juce::String();
}

/** Builds the 115 host parameters in their fixed order; the processor's parameter tree takes
    them over. Called once per processor, on the message thread.
*/
juce::AudioProcessorValueTreeState::ParameterLayout getParameterLayout();

/** Parameter identifier to group name, for the parameters that belong to a group. The group
    names are labels of their own ("Lfo 1"), not module names. Read-only after static
    initialisation; being const, it cannot grow through a lookup from another thread.
*/
extern const std::map<juce::String, juce::String> param_groups;

/** Group name to the identifier of that group's sync switch. Read-only, like param_groups. */
extern const std::unordered_map<juce::String, juce::String> module_sync_ids;

/** The group of a parameter identifier, or an empty string when it belongs to none. */
juce::String getParamGroup (const juce::String& parameterId);

/** The sync switch identifier of a group, or an empty string when the group has none. */
juce::String getModuleSyncId (const juce::String& group);
