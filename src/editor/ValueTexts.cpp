/*
 * Turns normalised knob values into caption text. Each helper scales its value to a whole number,
 * by nearest() or by truncation, and then either prints it with a unit or uses it to pick a name
 * from a table. The two pattern name lists are built during static initialisation, so static
 * initialisers in other source files must not rely on them.
 */
#include "editor/ValueTexts.h"

#include "modulation/Rates.h"
#include "modulation/Scale.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
// Halves go away from zero. Adding the float just below one half and truncating does that in
// single precision: at an exact half the sum rounds up to the next integer, anything below stays
// under it.
int nearest (float x)
{
    // 2.5 gives 3 and -2.5 gives -3. Adding a plain 0.5 would lift 0.49999997 to 1 instead of 0.
    return (int) (x + std::copysign (0.49999997f, x));
}

// The index formed in float from the entry count, so that v = 1 lands exactly on the last entry.
template <typename Table>
int entryIndex (const Table& table, float v)
{
    // Truncates, so with five entries 0.99 still gives index 3 and only 1 gives 4. A value above 1
    // could index past the table.
    return (int) (v * (float) (std::size (table) - 1));
}

template <typename Table>
std::vector<juce::String> makeNames (const Table& table)
{
    std::vector<juce::String> names;
    names.reserve (std::size (table));

    // The first entry reads "All" whatever its pair holds; a later pair of 3 and 8 reads "3,8".
    // Names keep the table's order, so an index fits both.
    for (const auto& [pulses, steps] : table)
        names.push_back (names.empty() ? juce::String ("All") : juce::String (pulses) + "," + juce::String (steps));

    return names;
}

juce::String plural (int n, const char* one, const char* many)
{
    return juce::String (n) + (n == 1 || n == -1 ? one : many);
}
} // namespace

std::vector<juce::String> makePatternNames() { return makeNames (patterns); }
std::vector<juce::String> makeAccentPatternNames() { return makeNames (accent_patterns); }

const std::vector<juce::String> pattern_names = makePatternNames();
const std::vector<juce::String> accent_pattern_names = makeAccentPatternNames();

// The index comes from the rate table but picks from the name list, so the two must match in order
// and length. The next two helpers depend on the same pairing.
juce::String rateHelper (float v) { return rate_names[(size_t) entryIndex (rates, v)]; }
juce::String delayRateHelper (float v) { return delay_rate_names[(size_t) entryIndex (delayRates, v)]; }
juce::String phaserRateHelper (float v) { return phaser_rate_names[(size_t) entryIndex (phaserRates, v)]; }
juce::String euclidPatternHelper (float v) { return pattern_names[(size_t) entryIndex (pattern_names, v)]; }

juce::String accentEuclidPatternHelper (float v)
{
    return accent_pattern_names[(size_t) entryIndex (accent_pattern_names, v)];
}

juce::String swingHelper (float v)
{
    // Truncates towards zero: 0 gives -90%, 0.5 gives 0%, and anything less than one percent
    // either side of the middle also reads 0%.
    return juce::String ((int) (v * 180.0f - 90.0f)) + "%";
}

juce::String clockProbHelper (float v)
{
    // The middle of the knob is zero and each half spans 0 to 100%: 0.75 reads "50%", 0.25 reads
    // "Odd 50%".
    const float p = 2.0f * v - 1.0f;

    if (p >= 0.0f)
        return juce::String (nearest (100.0f * p)) + "%";

    return "Odd " + juce::String (nearest (-100.0f * p)) + "%";
}

juce::String masterGainHelper (float v)
{
    // Steps of 1 dB: step 1 is -59 dB, 60 is 0 dB and 66 is 6 dB. Step 0 reads as silence rather
    // than -60 dB.
    const int n = nearest (66.0f * v);
    return n == 0 ? juce::String ("-inf dB") : juce::String (n - 60) + " dB";
}

juce::String randomLenHelper (float v) { return juce::String (nearest (30.0f * v) + 2); }
juce::String stepSequenceLengthHelper (float v) { return juce::String (nearest (4.0f * v) + 1); }
// Truncation splits the range into 64 equal parts; the cap keeps a value of exactly 1 at 64
// instead of 65.
juce::String sequenceLengthHelper (float v) { return juce::String (std::min ((int) (64.0f * v), 63) + 1); }

juce::String noteWithOctaveHelper (float v)
{
    // Step 60 gives the first note name with octave 3; the top step, 91, gives entry 7 with octave
    // 5.
    const int n = nearest (91.0f * v);
    return juce::String (notenames[(size_t) (n % 12)]) + juce::String (n / 12 - 2);
}

juce::String noteRangeHelper (float v)
{
    const int n = nearest (48.0f * v);
    return juce::String (n) + (n == 1 ? " note" : " notes");
}

juce::String rootHelper (float v) { return notenames[(size_t) (nearest (11.0f * v) % 12)]; }
// The middle of the knob is 0, and the ends are 50 cents down and up; 0.75 reads "25 cents".
juce::String oscDetuneHelper (float v) { return plural (nearest ((2.0f * v - 1.0f) * 50.0f), " cent", " cents"); }
juce::String oscPitchHelper (float v) { return plural (nearest ((2.0f * v - 1.0f) * 24.0f), " semitone", " semitones"); }
juce::String percentText (float v) { return juce::String (nearest (100.0f * v)) + "%"; }
