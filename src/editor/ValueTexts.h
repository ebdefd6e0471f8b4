#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/*  Captions the knobs show while they are turned. Each takes the knob's value normalised to 0..1.
    All arithmetic is single precision; "nearest" rounds halves away from zero (not to even as
    juce::roundToInt does), so the captions land where a listener counting steps expects them.
*/

juce::String rateHelper (float v);
juce::String delayRateHelper (float v);
juce::String phaserRateHelper (float v);
juce::String euclidPatternHelper (float v);
juce::String accentEuclidPatternHelper (float v);
juce::String swingHelper (float v);
juce::String clockProbHelper (float v);
juce::String masterGainHelper (float v);
juce::String randomLenHelper (float v);
juce::String stepSequenceLengthHelper (float v);
juce::String sequenceLengthHelper (float v);
juce::String noteWithOctaveHelper (float v);
juce::String noteRangeHelper (float v);
juce::String rootHelper (float v);
juce::String oscDetuneHelper (float v);
juce::String oscPitchHelper (float v);
juce::String percentText (float v);

/** Display names of the clock's Euclidean patterns: "All", then "pulses,steps". */
std::vector<juce::String> makePatternNames();
/** Display names of the accent's Euclidean patterns: "All", then "pulses,steps". */
std::vector<juce::String> makeAccentPatternNames();

extern const std::vector<juce::String> pattern_names;
extern const std::vector<juce::String> accent_pattern_names;
