/*
 * Pins the captions that the value-text functions give for parameter values between 0 and 1, and
 * the contents of two lists of pattern names. The rows of textCases pair a function and an input
 * with the caption expected of it, and the first test runs through them. The inputs sit at the
 * ends of the range, beside steps and on exact halves, where truncating, rounding and indexing
 * give different answers. The second test fixes the order of the pattern lists, with which the
 * pattern captions in the table agree by position.
 */
#include "editor/ValueTexts.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
struct TextCase
{
    // Used only in the failure message, because a std::function cannot say by name what it holds.
    // Keep it the same as the toText beside it, or a failure points at the wrong function.
    const char* function;
    std::function<juce::String (float)> toText;
    float v;
    const char* text;
};

// Rows marked "half" sit exactly on a half after the float arithmetic; juce::roundToInt (halves
// to even) would give another caption there.
const TextCase textCases[] = {
    { "rateHelper", rateHelper, 0.0f, "16 bar" },
    { "rateHelper", rateHelper, 0.0833f, "16 bar" },
    { "rateHelper", rateHelper, 0.0834f, "8 bar" },
    { "rateHelper", rateHelper, 0.5f, "1/3" },
    { "rateHelper", rateHelper, 0.7f, "1/8" },
    { "rateHelper", rateHelper, 0.99f, "1/32" },
    { "rateHelper", rateHelper, 1.0f, "1/64" },

    { "delayRateHelper", delayRateHelper, 0.0f, "1/64" },
    { "delayRateHelper", delayRateHelper, 0.6f, "1/4" },
    { "delayRateHelper", delayRateHelper, 0.99f, "1 bar dot" },
    { "delayRateHelper", delayRateHelper, 1.0f, "2 bars" },

    { "phaserRateHelper", phaserRateHelper, 0.0f, "1/64" },
    { "phaserRateHelper", phaserRateHelper, 0.5f, "1/4" },
    { "phaserRateHelper", phaserRateHelper, 1.0f, "8 bars" },

    { "euclidPatternHelper", euclidPatternHelper, 0.0f, "All" },
    { "euclidPatternHelper", euclidPatternHelper, 0.5f, "5,8" },
    { "euclidPatternHelper", euclidPatternHelper, 1.0f, "9,16" },

    { "accentEuclidPatternHelper", accentEuclidPatternHelper, 0.0f, "All" },
    { "accentEuclidPatternHelper", accentEuclidPatternHelper, 1.0f / 28.0f, "1,4" },
    { "accentEuclidPatternHelper", accentEuclidPatternHelper, 0.5f, "1,8" },
    { "accentEuclidPatternHelper", accentEuclidPatternHelper, 1.0f, "9,16" },

    { "swingHelper", swingHelper, 0.0f, "-90%" },
    { "swingHelper", swingHelper, 0.001f, "-89%" }, // truncated toward zero, not rounded
    { "swingHelper", swingHelper, 0.25f, "-45%" },
    { "swingHelper", swingHelper, 0.5f, "0%" },
    { "swingHelper", swingHelper, 0.999f, "89%" },
    { "swingHelper", swingHelper, 1.0f, "90%" },

    { "clockProbHelper", clockProbHelper, 0.0f, "Odd 100%" },
    { "clockProbHelper", clockProbHelper, 0.25f, "Odd 50%" },
    { "clockProbHelper", clockProbHelper, 0.4375f, "Odd 13%" }, // half
    { "clockProbHelper", clockProbHelper, 0.5f, "0%" },
    { "clockProbHelper", clockProbHelper, 0.5625f, "13%" }, // half
    { "clockProbHelper", clockProbHelper, 0.6f, "20%" },
    { "clockProbHelper", clockProbHelper, 1.0f, "100%" },

    { "masterGainHelper", masterGainHelper, 0.0f, "-inf dB" },
    { "masterGainHelper", masterGainHelper, 0.0075757578f, "-59 dB" }, // half: 0.5 is not silence
    { "masterGainHelper", masterGainHelper, 0.008f, "-59 dB" },
    { "masterGainHelper", masterGainHelper, 0.25f, "-43 dB" }, // half
    { "masterGainHelper", masterGainHelper, 0.5f, "-27 dB" },
    { "masterGainHelper", masterGainHelper, 60.0f / 66.0f, "0 dB" },
    { "masterGainHelper", masterGainHelper, 1.0f, "6 dB" },

    { "randomLenHelper", randomLenHelper, 0.0f, "2" },
    { "randomLenHelper", randomLenHelper, 0.0833333358f, "5" }, // half
    { "randomLenHelper", randomLenHelper, 1.0f, "32" },

    { "stepSequenceLengthHelper", stepSequenceLengthHelper, 0.0f, "1" },
    { "stepSequenceLengthHelper", stepSequenceLengthHelper, 0.125f, "2" }, // half
    { "stepSequenceLengthHelper", stepSequenceLengthHelper, 0.5f, "3" },
    { "stepSequenceLengthHelper", stepSequenceLengthHelper, 0.625f, "4" }, // half
    { "stepSequenceLengthHelper", stepSequenceLengthHelper, 1.0f, "5" },

    { "sequenceLengthHelper", sequenceLengthHelper, 0.0f, "1" },
    { "sequenceLengthHelper", sequenceLengthHelper, 6.0f / 63.0f, "7" },
    { "sequenceLengthHelper", sequenceLengthHelper, 0.999f, "64" },
    { "sequenceLengthHelper", sequenceLengthHelper, 1.0f, "64" }, // not 65

    { "noteWithOctaveHelper", noteWithOctaveHelper, 0.0f, "c-2" },
    { "noteWithOctaveHelper", noteWithOctaveHelper, 0.0934065953f, "a-2" }, // half
    { "noteWithOctaveHelper", noteWithOctaveHelper, 36.0f / 91.0f, "c1" },
    { "noteWithOctaveHelper", noteWithOctaveHelper, 0.5f, "a#1" },
    { "noteWithOctaveHelper", noteWithOctaveHelper, 60.0f / 91.0f, "c3" },
    { "noteWithOctaveHelper", noteWithOctaveHelper, 1.0f, "g5" },

    { "noteRangeHelper", noteRangeHelper, 0.0f, "0 notes" },
    { "noteRangeHelper", noteRangeHelper, 0.010416667f, "1 note" }, // half
    { "noteRangeHelper", noteRangeHelper, 1.0f / 48.0f, "1 note" },
    { "noteRangeHelper", noteRangeHelper, 0.09375f, "5 notes" }, // half
    { "noteRangeHelper", noteRangeHelper, 1.0f, "48 notes" },

    { "rootHelper", rootHelper, 0.0f, "c" },
    { "rootHelper", rootHelper, 0.227272719f, "d#" }, // half
    { "rootHelper", rootHelper, 1.0f, "b" },

    { "oscDetuneHelper", oscDetuneHelper, 0.0f, "-50 cents" },
    { "oscDetuneHelper", oscDetuneHelper, 0.255f, "-25 cents" }, // half, away from zero
    { "oscDetuneHelper", oscDetuneHelper, 0.49f, "-1 cent" },
    { "oscDetuneHelper", oscDetuneHelper, 0.5f, "0 cents" },
    { "oscDetuneHelper", oscDetuneHelper, 0.51f, "1 cent" },
    { "oscDetuneHelper", oscDetuneHelper, 0.745f, "25 cents" }, // half
    { "oscDetuneHelper", oscDetuneHelper, 1.0f, "50 cents" },

    { "oscPitchHelper", oscPitchHelper, 0.0f, "-24 semitones" },
    { "oscPitchHelper", oscPitchHelper, 0.40625f, "-5 semitones" }, // half, away from zero
    { "oscPitchHelper", oscPitchHelper, 0.5f, "0 semitones" },
    { "oscPitchHelper", oscPitchHelper, 0.5f + 1.0f / 48.0f, "1 semitone" }, // 0.999999 rounds, not truncates
    { "oscPitchHelper", oscPitchHelper, 0.59375f, "5 semitones" }, // half
    { "oscPitchHelper", oscPitchHelper, 1.0f, "24 semitones" },

    { "percentText", percentText, 0.0f, "0%" },
    { "percentText", percentText, 0.004f, "0%" },
    { "percentText", percentText, 0.005f, "1%" }, // half
    { "percentText", percentText, 0.125f, "13%" }, // half
    { "percentText", percentText, 0.345f, "35%" }, // half
    { "percentText", percentText, 1.0f, "100%" }
};

// The rows tell truncation and rounding apart. swingHelper at 0.001 is 0.18 - 90 = -89.82, so
// "-89%" holds only if the fraction is dropped. randomLenHelper at 0.08333 is 2.5 + 2 = 4.5, so
// "5" holds only if halves go up. The rateHelper rows at 0.0833 and 0.0834 lie on either side of
// 1/12, where the caption steps from "16 bar" to "8 bar".
TEST (ValueTexts, EveryFunctionGivesTheCaptionOfItsTable)
{
    // An expectation rather than an assertion, so that one run reports each wrong row and not just
    // the first.
    for (const auto& c : textCases)
        EXPECT_EQ (c.toText (c.v), juce::String (c.text)) << c.function << " (" << c.v << ")";
}

// Compares whole lists, so a missing, added or swapped name fails even where no row of textCases
// reaches it.
TEST (ValueTexts, PatternNamesListEveryTableEntry)
{
    // 21 names, at positions 0 to 20. The row for euclidPatternHelper at 0.5 fits this order: 0.5
    // × 20 = 10, and entry 10 is "5,8". Inserting a name would shift the captions after it.
    const std::vector<juce::String> clock { "All", "3,4", "2,5", "3,5", "4,5", "4,6", "5,6", "4,7", "5,7", "3,8", "5,8",
                                            "7,8", "4,9", "4,11", "7,11", "8,11", "9,11", "7,12", "11,15", "13,15", "9,16" };
    // 29 names, at positions 0 to 28, hence the input 1/28 in textCases for entry 1, "1,4". At 0.5
    // the position is 14, which holds "1,8".
    const std::vector<juce::String> accent { "All", "1,4", "2,4", "3,4", "1,5", "2,5", "3,5", "4,5", "1,6", "4,6",
                                             "1,7", "3,7", "4,7", "5,7", "1,8", "3,8", "5,8", "7,8", "1,9", "4,9",
                                             "1,11", "4,11", "7,11", "1,12", "7,12", "1,15", "7,15", "1,16", "9,16" };

    // The ready-made lists and the results of the make functions are checked against the same
    // literals, so the two forms cannot drift apart unnoticed.
    EXPECT_EQ (pattern_names, clock);
    EXPECT_EQ (accent_pattern_names, accent);
    EXPECT_EQ (makePatternNames(), clock);
    EXPECT_EQ (makeAccentPatternNames(), accent);
}
} // namespace
