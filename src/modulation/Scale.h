#pragma once

#include <juce_core/juce_core.h>

#include <array>

/** A scale the quantiser can snap to: bit k of mask (k = 0 to 11) set means the pitch k semitones
    above the root belongs to the scale. Every named scale holds its root (bit 0).
*/
struct NamedScale
{
    juce::String name;
    int mask;
};

/*  The quantiser's named scales in their fixed order and the twelve pitch-class names. A scale is
    chosen by its position (int (v * 41) in single precision), which presets store indirectly through
    the "Scale" parameter, so entries must never be reordered or removed.

    Both hold juce::Strings built during static initialisation: read them at run time, not from
    another file's static initialiser.
*/
extern const std::array<NamedScale, 42> scales_init_list;

/** Pitch-class names from "c" to "b", lower case, sharps only; the index is the pitch class. */
extern const std::array<juce::String, 12> notenames;
