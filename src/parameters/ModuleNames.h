#pragma once

#include <juce_core/juce_core.h>

/*  The names of the twenty modules, in registration order: the registry registers them under
    these names, the editor finds each module's controls by them and the processor makes the fixed
    back routes from them.

    A module's name is also the name of its modulation source, a route end in saved states, the
    tag of its state under "MatrixStates" and the owner of its display cell. Hosts' projects, saved
    states and preset files store these strings, so none of them may ever change.
*/
// clang-format off
inline const juce::String MODULE_OSCILLATORS  { "Oscillators" };
inline const juce::String MODULE_AMP_ENVELOPE { "Amp Envelope" };
inline const juce::String MODULE_FILTER       { "Filter" };
inline const juce::String MODULE_CLOCK        { "Clock" };
inline const juce::String MODULE_QUILLET      { "Quillet" };
inline const juce::String MODULE_QUANT        { "Quant" };
inline const juce::String MODULE_RANDOM_1     { "Random 1" };
inline const juce::String MODULE_RANDOM_2     { "Random 2" };
inline const juce::String MODULE_LFO_1        { "LFO 1" };
inline const juce::String MODULE_LFO_2        { "LFO 2" };
inline const juce::String MODULE_ACCENT       { "Accent" };
inline const juce::String MODULE_SEQUENCER    { "Sequencer" };
inline const juce::String MODULE_ENVELOPE_1   { "Envelope 1" };
inline const juce::String MODULE_ENVELOPE_2   { "Envelope 2" };
inline const juce::String MODULE_MOD_CONTROLS { "ModControls" };
inline const juce::String MODULE_DISTORTION   { "Distortion" };
inline const juce::String MODULE_PHASER       { "Phaser" };
inline const juce::String MODULE_DELAY        { "Delay" };
inline const juce::String MODULE_REVERB       { "Reverb" };
inline const juce::String MODULE_CONTROL      { "Control" };
// clang-format on
