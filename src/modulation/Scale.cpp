/*
 * Holds constant data: the named scales with their semitone masks, and the names of the twelve
 * pitch classes. Each mask is a sum of powers of two, one for each semitone above the root. Major
 * is 2741 = 2048 + 512 + 128 + 32 + 16 + 4 + 1, so bits 0, 2, 4, 5, 7, 9 and 11 are set, while
 * Chromatic, 4095, sets all twelve.
 */
#include "modulation/Scale.h"

// Presets select a scale by its position: never change, reorder or remove an entry.
const std::array<NamedScale, 42> scales_init_list { {
    { "Major Pentatonic", 661 },
    { "Minor Pentatonic", 1193 },
    { "Blues Minor", 1321 },
    { "Blues Scale", 1257 },
    { "Major", 2741 },
    { "Major Bebop", 2997 },
    { "Harmonic Minor", 2477 },
    { "Melodic Minor Ascending", 2733 },
    { "Minor Romani", 1485 },
    { "Bebop Minor", 2989 },
    { "Ionian Pentatonic", 2225 },
    { "Dorian Pentatonic", 653 },
    { "Phrygian Pentatonic", 395 },
    { "Lydian Pentatonic", 2257 },
    { "Mixolydian Pentatonic", 1201 },
    { "Aeolian Pentatonic", 397 },
    { "Iwato", 1123 },
    { "Hon-kumoi-joshi", 419 },
    { "Kokin-joshi", 1187 },
    { "Han-kumoi", 421 },
    { "Augmented Triad", 273 },
    { "Diminished Seventh", 585 },
    { "Major Seventh", 2193 },
    { "Whole Tone", 1365 },
    { "Augmented", 2457 },
    { "Augmented Inverse", 819 },
    { "Minor Hexatonic", 1197 },
    { "Prometheus Neapolitan", 1619 },
    { "Tritone Scale", 1235 },
    { "Arezzo Major Diatonic Hexachord", 693 },
    { "Heptatonic Blues", 1273 },
    { "Hawaiian", 2701 },
    { "Ritsu", 1323 },
    { "Suspended Pentatonic", 1189 },
    { "Dominant Pentatonic", 1173 },
    { "Scottish Pentatonic", 677 },
    { "Messiaen Mode 2 1", 2665 },
    { "Messiaen Mode 5", 2275 },
    { "Messiaen Mode 5 1", 3185 },
    { "Messiaen Mode 5 2", 455 },
    { "Vellumbra Blues", 3553 },
    { "Chromatic", 4095 }
} };

// The order is chromatic, so an entry's index is also its distance in semitones above c: f# is
// entry 6.
const std::array<juce::String, 12> notenames {
    "c", "c#", "d", "d#", "e", "f", "f#", "g", "g#", "a", "a#", "b"
};
