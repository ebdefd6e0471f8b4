/*
 * Builds the plug-in's host parameters as one flat, ordered table and answers two lookups that
 * lead from a parameter to the sync switch of its group. The table passes row by row through
 * addFloat, which creates a parameter and hands it to the layout. The lookups chain: getParamGroup
 * turns "Delay Time" into the label "Delay", and getModuleSyncId turns that into "Delay Sync". The
 * two maps are joined by the spelling of these labels alone, so a label changed in one must change
 * in the other. Static objects in other source files cannot rely on the maps being filled while
 * they are themselves constructed.
 */
#include "parameters/params.h"

namespace
{
// Creates one float parameter and appends it, so the order of calls is the order of the layout.
// The step sets the grid, counted from the minimum, to which values snap. A skew of 1 is linear;
// below 1 it gives the low end of the range more of the control's travel. Leaving out displayName
// shows the identifier itself, which is how OUTPUT_GAIN appears as "Synth Gain".
void addFloat (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
               const juce::ParameterID& id,
               float minimum,
               float maximum,
               float step,
               float skew,
               float defaultValue,
               const juce::String& displayName = {})
{
    // The layout takes ownership through the unique_ptr. The final false applies the skew from the
    // minimum upwards rather than symmetrically around the centre. Saved states find a parameter
    // by its identifier, so a different display name leaves them loadable.
    layout.add (std::make_unique<juce::AudioParameterFloat> (id,
                                                             displayName.isEmpty() ? id.getParamID() : displayName,
                                                             juce::NormalisableRange<float> (minimum, maximum, step, skew, false),
                                                             defaultValue));
}
} // namespace

// Every call creates new parameter objects, so two layouts share none, and returning the layout
// moves them out. Ranges need the same care as the order: host automation is stored as a 0 to 1
// position, so a changed minimum, maximum or skew makes an old position land on another value.
juce::AudioProcessorValueTreeState::ParameterLayout getParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // The table reads as columns.
    // clang-format off
    // Hosts list and store the parameters in this order: never reorder them.
    // Arguments: minimum, maximum, step, skew, default.
    addFloat (layout, OSC1_WAVE,        0.0f,   1.0f,  0.01f, 1.0f, 0.0f);
    addFloat (layout, OSC2_WAVE,        0.0f,   1.0f,  0.01f, 1.0f, 0.0f);
    addFloat (layout, OSC2_GAIN,        0.0f,   1.0f,  0.01f, 1.0f, 0.0f);
    // Whole steps from -50 to 50 give 101 positions, and the default 0 sits exactly in the middle,
    // at position 0.5.
    addFloat (layout, OSC1_DETUNE,      -50.0f, 50.0f, 1.0f,  1.0f, 0.0f);
    addFloat (layout, OSC2_DETUNE,      -50.0f, 50.0f, 1.0f,  1.0f, 0.0f);
    addFloat (layout, OSC2_PITCH,       -24.0f, 24.0f, 1.0f,  1.0f, 0.0f);
    // The range stops short of both 0 and 1, so readers of the unmodulated parameter meet neither;
    // the default is the minimum.
    addFloat (layout, AMP_ENV_ATTACK,   0.01f,  0.99f, 0.01f, 1.0f, 0.01f);
    addFloat (layout, AMP_ENV_DECAY,    0.02f,  1.0f,  0.01f, 1.0f, 1.0f);
    addFloat (layout, AMP_ENV_SUSTAIN,  0.0f,   1.0f,  0.01f, 1.0f, 0.5f);
    addFloat (layout, AMP_ENV_CURVE,    0.0f,   1.0f,  0.01f, 1.0f, 0.5f);
    addFloat (layout, FILTER_DRIVE,     1.0f,   5.0f,  0.01f, 1.0f, 1.0f);
    // With skew 0.3 the value is 20 + 7980 * position^(1 / 0.3). Half travel gives 20 + 7980 *
    // 0.099, about 812, where a linear range would give 4010.
    addFloat (layout, FILTER_CUTOFF,    20.0f,  8000.0f, 1.0f, 0.3f, 1000.0f);
    // Hosts show the long name; states keep the short identifier.
    addFloat (layout, FILTER_RES,       0.1f,   3.0f,  0.01f, 1.0f, 0.707f, "Filter Resonance");
    addFloat (layout, OUTPUT_GAIN,      0.0f,   3.0f,  0.01f, 1.0f, 1.0f);

    addFloat (layout, DISTORTION_SHAPE, 0.0f,   1.0f,  0.01f, 1.0f, 0.0f);
    // A stronger skew than the filter cutoff's: the exponent is 1 / 0.2 = 5, so half travel gives
    // 20 + 14980 / 32, about 488.
    addFloat (layout, PHASER_CENTER,    20.0f,  15000.0f, 1.0f, 0.2f, 200.0f);
    addFloat (layout, PHASER_AMOUNT,    0.0f,   1.0f,  0.01f, 1.0f, 0.6f);
    addFloat (layout, PHASER_FEEDBACK,  0.0f,   1.0f,  0.01f, 1.0f, 0.25f);
    addFloat (layout, PHASER_MIX,       0.0f,   1.0f,  0.01f, 1.0f, 0.0f);
    // Step 1 over 0 to 1 leaves two legal values, which makes this float parameter a switch:
    // position 0.4 snaps to 0 and 0.6 to 1. The other sync rows, DELAY_TYPE and T1_FLIP work the
    // same way.
    addFloat (layout, DELAY_SYNC,       0.0f,   1.0f,  1.0f,  1.0f, 0.0f);
    addFloat (layout, DELAY_TIME_MS,    10.0f,  3000.0f, 1.0f, 1.0f, 200.0f);
    addFloat (layout, DELAY_FEEDBACK,   0.0f,   1.0f,  0.01f, 1.0f, 0.25f);
    addFloat (layout, DELAY_TYPE,       0.0f,   1.0f,  1.0f,  1.0f, 0.0f);
    addFloat (layout, DELAY_FILT_MORPH, 0.0f,   1.0f,  0.01f, 1.0f, 0.0f);
    // The default is the maximum, so an untouched parameter starts at the top of its range.
    addFloat (layout, DELAY_FILT_CUTOFF, 50.0f, 12000.0f, 1.0f, 0.3f, 12000.0f);
    addFloat (layout, DELAY_MIX,        0.0f,   1.0f,  0.01f, 1.0f, 0.0f);
    addFloat (layout, REVERB_SPACE,     0.0f,   1.0f,  0.01f, 1.0f, 0.6f);
    addFloat (layout, REVERB_MIX,       0.0f,   1.0f,  0.01f, 1.0f, 0.0f);
    addFloat (layout, MASTER_GAIN,      -60.0f, 6.0f,  1.0f,  1.0f, -3.0f);

    addFloat (layout, ACCENT_AMOUNT,      0.0f,  1.0f, 0.01f, 1.0f, 0.0f);
    addFloat (layout, ACCENT_PATTERN,     0.0f,  1.0f, 0.01f, 1.0f, 0.0f);
    addFloat (layout, ACCENT_CHANCE,      -1.0f, 1.0f, 0.01f, 1.0f, 0.0f);
    addFloat (layout, ACCENT_GHOST_NOTES, 0.0f,  1.0f, 0.01f, 1.0f, 0.0f);

    addFloat (layout, ROOT_NOTE,       0.0f, 11.0f, 1.0f,  1.0f, 0.0f);
    addFloat (layout, SCALE,           0.0f, 1.0f,  0.01f, 1.0f, 0.0f);
    // Step 0.5 makes this a three-way choice of 0, 0.5 and 1, not an on/off switch.
    addFloat (layout, QUANT_USER_MODE, 0.0f, 1.0f,  0.5f,  1.0f, 0.0f);
    addFloat (layout, QUANT_FROM,      0.0f, 91.0f, 1.0f,  1.0f, 36.0f);
    addFloat (layout, QUANT_RANGE,     0.0f, 48.0f, 1.0f,  1.0f, 24.0f);

    addFloat (layout, CLOCK_RATE_1,        0.0f,  1.0f, 0.01f, 1.0f, 0.7f);
    addFloat (layout, CLOCK_LEN_1,         0.0f,  1.0f, 0.01f, 1.0f, 1.0f);
    addFloat (layout, CLOCK_SWING_1,       -0.9f, 0.9f, 0.01f, 1.0f, 0.0f);
    // Runs from -1 to 1 with 0 as the default, like ACCENT_CHANCE, while the envelope and
    // sequencer probabilities run from 0 to 1 and default to 1. Code written for one kind cannot
    // take the other's value unchanged.
    addFloat (layout, CLOCK_PROBABILITY_1, -1.0f, 1.0f, 0.01f, 1.0f, 0.0f);
    addFloat (layout, CLOCK_PATTERN_1,     0.0f,  1.0f, 0.01f, 1.0f, 0.0f);

    addFloat (layout, T1_FLIP,   0.0f, 1.0f,  1.0f,  1.0f, 0.0f);
    addFloat (layout, T1_CHANGE, 0.0f, 1.0f,  0.01f, 1.0f, 0.1f);
    addFloat (layout, T1_SEQLEN, 1.0f, 64.0f, 1.0f,  1.0f, 7.0f);

    addFloat (layout, LFO1_RATE,  0.0f, 1.0f, 0.01f, 1.0f, 0.7f);
    addFloat (layout, LFO1_SHAPE, 0.0f, 1.0f, 0.01f, 1.0f, 0.0f);
    addFloat (layout, LFO1_DUTY,  0.0f, 1.0f, 0.01f, 1.0f, 0.5f);
    addFloat (layout, LFO1_SLOPE, 0.0f, 1.0f, 0.01f, 1.0f, 0.5f);
    addFloat (layout, LFO1_SYNC,  0.0f, 1.0f, 1.0f,  1.0f, 0.0f);
    addFloat (layout, LFO1_PHASE, 0.0f, 1.0f, 0.01f, 1.0f, 0.0f);
    addFloat (layout, LFO2_RATE,  0.0f, 1.0f, 0.01f, 1.0f, 0.7f);
    addFloat (layout, LFO2_SHAPE, 0.0f, 1.0f, 0.01f, 1.0f, 0.0f);
    addFloat (layout, LFO2_DUTY,  0.0f, 1.0f, 0.01f, 1.0f, 0.5f);
    addFloat (layout, LFO2_SLOPE, 0.0f, 1.0f, 0.01f, 1.0f, 0.5f);
    addFloat (layout, LFO2_SYNC,  0.0f, 1.0f, 1.0f,  1.0f, 0.0f);
    addFloat (layout, LFO2_PHASE, 0.0f, 1.0f, 0.01f, 1.0f, 0.0f);

    // The two envelopes alternate row by row, unlike the LFOs and random sources, which finish one
    // instance before the next. Regrouping them would change the host order.
    addFloat (layout, ENV1_RATE,           0.0f, 1.0f, 0.01f, 1.0f, 0.5f);
    addFloat (layout, ENV2_RATE,           0.0f, 1.0f, 0.01f, 1.0f, 0.5f);
    addFloat (layout, ENV1_SYNC,           0.0f, 1.0f, 1.0f,  1.0f, 0.0f);
    addFloat (layout, ENV2_SYNC,           0.0f, 1.0f, 1.0f,  1.0f, 0.0f);
    addFloat (layout, ENV1_ATTACK,         0.0f, 1.0f, 0.01f, 1.0f, 0.1f);
    addFloat (layout, ENV2_ATTACK,         0.0f, 1.0f, 0.01f, 1.0f, 0.1f);
    addFloat (layout, ENV1_DECAY,          0.0f, 1.0f, 0.01f, 1.0f, 0.2f);
    addFloat (layout, ENV2_DECAY,          0.0f, 1.0f, 0.01f, 1.0f, 0.2f);
    addFloat (layout, ENV1_ENVELOPE_CURVE, 0.0f, 1.0f, 0.01f, 1.0f, 0.5f);
    addFloat (layout, ENV2_ENVELOPE_CURVE, 0.0f, 1.0f, 0.01f, 1.0f, 0.5f);
    addFloat (layout, ENV1_PROBABILITY,    0.0f, 1.0f, 0.01f, 1.0f, 1.0f);
    addFloat (layout, ENV2_PROBABILITY,    0.0f, 1.0f, 0.01f, 1.0f, 1.0f);

    addFloat (layout, SEQ1_RATE,        0.0f, 1.0f, 0.01f, 1.0f, 0.7f);
    // Five positions counted from 0, so the raw value is 0 to 4, whereas T1_SEQLEN starts at 1 and
    // the random lengths at 2.
    addFloat (layout, SEQ1_STEPS,       0.0f, 4.0f, 1.0f,  1.0f, 2.0f);
    addFloat (layout, SEQ1_SYNC,        0.0f, 1.0f, 1.0f,  1.0f, 0.0f);
    addFloat (layout, SEQ1_PROBABILITY, 0.0f, 1.0f, 0.01f, 1.0f, 1.0f);
    addFloat (layout, SEQ1_VALUE_ONE,   0.0f, 1.0f, 0.01f, 1.0f, 0.1f);
    addFloat (layout, SEQ1_VALUE_TWO,   0.0f, 1.0f, 0.01f, 1.0f, 0.3f);
    addFloat (layout, SEQ1_VALUE_THREE, 0.0f, 1.0f, 0.01f, 1.0f, 1.0f);
    addFloat (layout, SEQ1_VALUE_FOUR,  0.0f, 1.0f, 0.01f, 1.0f, 0.5f);
    addFloat (layout, SEQ1_VALUE_FIVE,  0.0f, 1.0f, 0.01f, 1.0f, 0.2f);

    addFloat (layout, RANDOM1_RATE,   0.0f, 1.0f,  0.01f, 1.0f, 0.7f);
    addFloat (layout, RANDOM1_SYNC,   0.0f, 1.0f,  1.0f,  1.0f, 0.0f);
    addFloat (layout, RANDOM1_SPREAD, 0.0f, 1.0f,  0.01f, 1.0f, 0.7f);
    addFloat (layout, RANDOM1_MEMORY, 0.0f, 1.0f,  0.01f, 1.0f, 0.0f);
    addFloat (layout, RANDOM1_LENGTH, 2.0f, 32.0f, 1.0f,  1.0f, 24.0f);
    addFloat (layout, RANDOM1_SMOOTH, 0.0f, 1.0f,  0.01f, 1.0f, 0.0f);
    addFloat (layout, RANDOM2_RATE,   0.0f, 1.0f,  0.01f, 1.0f, 0.7f);
    addFloat (layout, RANDOM2_SYNC,   0.0f, 1.0f,  1.0f,  1.0f, 0.0f);
    addFloat (layout, RANDOM2_SPREAD, 0.0f, 1.0f,  0.01f, 1.0f, 0.7f);
    addFloat (layout, RANDOM2_MEMORY, 0.0f, 1.0f,  0.01f, 1.0f, 0.0f);
    addFloat (layout, RANDOM2_LENGTH, 2.0f, 32.0f, 1.0f,  1.0f, 24.0f);
    addFloat (layout, RANDOM2_SMOOTH, 0.0f, 1.0f,  0.01f, 1.0f, 0.0f);

    // All twelve amounts first, then all twelve polarities.
    for (const auto* id : { &MOD_SLOT_1_AMOUNT, &MOD_SLOT_2_AMOUNT, &MOD_SLOT_3_AMOUNT, &MOD_SLOT_4_AMOUNT,
                            &MOD_SLOT_5_AMOUNT, &MOD_SLOT_6_AMOUNT, &MOD_SLOT_7_AMOUNT, &MOD_SLOT_8_AMOUNT,
                            &MOD_SLOT_9_AMOUNT, &MOD_SLOT_10_AMOUNT, &MOD_SLOT_11_AMOUNT, &MOD_SLOT_12_AMOUNT,
                            &MOD_SLOT_1_POLARITY, &MOD_SLOT_2_POLARITY, &MOD_SLOT_3_POLARITY, &MOD_SLOT_4_POLARITY,
                            &MOD_SLOT_5_POLARITY, &MOD_SLOT_6_POLARITY, &MOD_SLOT_7_POLARITY, &MOD_SLOT_8_POLARITY,
                            &MOD_SLOT_9_POLARITY, &MOD_SLOT_10_POLARITY, &MOD_SLOT_11_POLARITY, &MOD_SLOT_12_POLARITY })
        addFloat (layout, *id, 0.0f, 1.0f, 0.01f, 1.0f, 0.5f);

    // clang-format on
    return layout;
}

// Both maps are written only here, during static initialisation, and are const afterwards: a
// lookup from the message thread can never insert into them.
const std::map<juce::String, juce::String> param_groups {
    { ROOT_NOTE.getParamID(), "Quant" },
    { SCALE.getParamID(), "Quant" },
    { QUANT_USER_MODE.getParamID(), "Quant" },
    { T1_CHANGE.getParamID(), "Quillet 1" },
    { T1_SEQLEN.getParamID(), "Quillet 1" },
    { ACCENT_AMOUNT.getParamID(), "Accent" },
    { RANDOM1_RATE.getParamID(), "Random 1" },
    { RANDOM2_RATE.getParamID(), "Random 2" },
    { LFO1_RATE.getParamID(), "Lfo 1" },
    { LFO1_SYNC.getParamID(), "Lfo 1" },
    { LFO1_SHAPE.getParamID(), "Lfo 1" },
    { LFO1_SLOPE.getParamID(), "Lfo 1" },
    { LFO1_DUTY.getParamID(), "Lfo 1" },
    { LFO2_RATE.getParamID(), "Lfo 2" },
    { LFO2_SYNC.getParamID(), "Lfo 2" },
    { LFO2_SHAPE.getParamID(), "Lfo 2" },
    { LFO2_SLOPE.getParamID(), "Lfo 2" },
    { LFO2_DUTY.getParamID(), "Lfo 2" },
    { ENV1_RATE.getParamID(), "Env 1" },
    { ENV2_RATE.getParamID(), "Env 2" },
    { SEQ1_RATE.getParamID(), "Seq 1" },
    { DELAY_TIME_MS.getParamID(), "Delay" }
};

// Keys are the group labels used in param_groups, matched with case: "Lfo 1" is found, the module
// name "LFO 1" is not. "Quant", "Quillet 1" and "Accent" have no entry because no sync switch
// belongs to them.
const std::unordered_map<juce::String, juce::String> module_sync_ids {
    { "Random 1", RANDOM1_SYNC.getParamID() },
    { "Random 2", RANDOM2_SYNC.getParamID() },
    { "Lfo 1", LFO1_SYNC.getParamID() },
    { "Lfo 2", LFO2_SYNC.getParamID() },
    { "Env 1", ENV1_SYNC.getParamID() },
    { "Env 2", ENV2_SYNC.getParamID() },
    { "Seq 1", SEQ1_SYNC.getParamID() },
    { "Delay", DELAY_SYNC.getParamID() }
};

// Grouping covers selected parameters, not whole modules: "LFO Rate 1" gives "Lfo 1", but "Lfo
// Phase 1" and "Random Sync 1" give an empty string. Callers must treat that as a normal answer.
juce::String getParamGroup (const juce::String& parameterId)
{
    // A missing identifier is expected here, so find is used where at() would throw.
    const auto it = param_groups.find (parameterId);
    return it != param_groups.end() ? it->second : juce::String();
}

// An empty label matches no key, so the result of getParamGroup can be passed in unchecked:
// "Filter Cutoff" gives an empty group and then an empty identifier. Check the final result before
// looking up a parameter with it.
juce::String getModuleSyncId (const juce::String& group)
{
    const auto it = module_sync_ids.find (group);
    return it != module_sync_ids.end() ? it->second : juce::String();
}
