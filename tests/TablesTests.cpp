/*
 * Pins the lookup tables behind the tempo rates, rhythm patterns, scales and note names to
 * written-out expected values, so a changed, missing or reordered entry shows up as a failure.
 * Values and their labels sit in separate arrays joined only by index, which is why each loop
 * checks both at the same position. The pattern tests go further and run the hit rule itself,
 * first against hand-listed steps and then for evenness over both tables. The last test repeats
 * the position-to-index sum and checks what a given position lands on, so it depends on the table
 * lengths as well as the order.
 */
#include <gtest/gtest.h>

#include "modulation/Rates.h"
#include "modulation/Scale.h"

#include <vector>

TEST (RateTables, RatesAndTheirNamesHoldEveryEntryInOrder)
{
    struct Row
    {
        // Length in quarter-note beats: "1/4" is 1, "1 bar" is 4, and "1/12" is a third of a beat.
        float beats;
        const char* name;
    };
    const Row expected[] = {
        { 64.0f, "16 bar" }, { 32.0f, "8 bar" }, { 16.0f, "4 bar" }, { 8.0f, "2 bar" }, { 4.0f, "1 bar" }, { 2.0f, "1/2" }, { 1.3333334f, "1/3" }, { 1.0f, "1/4" }, { 0.5f, "1/8" }, { 0.33333334f, "1/12" }, { 0.25f, "1/16" }, { 0.125f, "1/32" }, { 0.0625f, "1/64" }
    };
    // The size checks are fatal because the loop indexes all three arrays with one counter; a
    // length mismatch must end the test before anything is read past an end.
    ASSERT_EQ (rates.size(), std::size (expected));
    ASSERT_EQ (rate_names.size(), std::size (expected));

    for (size_t i = 0; i < rates.size(); ++i)
    {
        SCOPED_TRACE (i);
        // Exact float equality is intended: 1.3333334f has to be the very float the table stores
        // for 4/3, not merely a close one.
        EXPECT_EQ (rates[i], expected[i].beats);
        // Compares the characters; plain equality on C strings would compare their addresses.
        EXPECT_STREQ (rate_names[i], expected[i].name);
    }
}

TEST (RateTables, PhaserRatesHalveFromASixteenthAtEachStep)
{
    struct Row
    {
        // Multiplied by the tempo in BPM this gives cycles per second. The "1/4" entry is 1/60, so
        // at 120 BPM it yields 2 Hz, one cycle per beat.
        float hertzPerBpm;
        const char* name;
    };
    // Runs from the fastest entry to the slowest, the opposite direction to the beat table above,
    // so an index can't be carried from one to the other.
    const Row expected[] = {
        { 0.26666668f, "1/64" }, { 0.13333334f, "1/32" }, { 0.06666667f, "1/16" }, { 0.033333335f, "1/8" }, { 0.016666668f, "1/4" }, { 0.008333334f, "1/2" }, { 0.004166667f, "1 bar" }, { 0.0020833334f, "2 bars" }, { 0.0010416667f, "4 bars" }, { 0.00052083336f, "8 bars" }
    };
    ASSERT_EQ (phaserRates.size(), std::size (expected));
    ASSERT_EQ (phaser_rate_names.size(), std::size (expected));

    for (size_t i = 0; i < phaserRates.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (phaserRates[i], expected[i].hertzPerBpm);
        EXPECT_STREQ (phaser_rate_names[i], expected[i].name);
    }
}

TEST (RateTables, DelayRatesHoldStraightAndDottedValues)
{
    struct Row
    {
        // Milliseconds times BPM, divided by 1000: the quarter note is 60, which at 120 BPM makes
        // 500 ms. A dotted entry is 1.5 times the straight one before it, as 90 is to 60; the
        // closing "2 bars" has no dotted partner.
        float entry;
        const char* name;
    };
    const Row expected[] = {
        { 3.75f, "1/64" }, { 5.625f, "1/64 dot" }, { 7.5f, "1/32" }, { 11.25f, "1/32 dot" }, { 15.0f, "1/16" }, { 22.5f, "1/16 dot" }, { 30.0f, "1/8" }, { 45.0f, "1/8 dot" }, { 60.0f, "1/4" }, { 90.0f, "1/4 dot" }, { 120.0f, "1/2" }, { 180.0f, "1/2 dot" }, { 240.0f, "1 bar" }, { 360.0f, "1 bar dot" }, { 480.0f, "2 bars" }
    };
    ASSERT_EQ (delayRates.size(), std::size (expected));
    ASSERT_EQ (delay_rate_names.size(), std::size (expected));

    for (size_t i = 0; i < delayRates.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (delayRates[i], expected[i].entry);
        EXPECT_STREQ (delay_rate_names[i], expected[i].name);
    }
}

TEST (PatternTables, ClockAndAccentPatternsHoldEveryPairInOrder)
{
    // Each pair is pulses first, then steps. The order is part of the check, since entries are
    // picked by index.
    const std::vector<std::pair<int, int>> clock {
        { 1, 1 }, { 3, 4 }, { 2, 5 }, { 3, 5 }, { 4, 5 }, { 4, 6 }, { 5, 6 }, { 4, 7 }, { 5, 7 }, { 3, 8 }, { 5, 8 }, { 7, 8 }, { 4, 9 }, { 4, 11 }, { 7, 11 }, { 8, 11 }, { 9, 11 }, { 7, 12 }, { 11, 15 }, { 13, 15 }, { 9, 16 }
    };
    const std::vector<std::pair<int, int>> accent {
        { 1, 1 }, { 1, 4 }, { 2, 4 }, { 3, 4 }, { 1, 5 }, { 2, 5 }, { 3, 5 }, { 4, 5 }, { 1, 6 }, { 4, 6 }, { 1, 7 }, { 3, 7 }, { 4, 7 }, { 5, 7 }, { 1, 8 }, { 3, 8 }, { 5, 8 }, { 7, 8 }, { 1, 9 }, { 4, 9 }, { 1, 11 }, { 4, 11 }, { 7, 11 }, { 1, 12 }, { 7, 12 }, { 1, 15 }, { 7, 15 }, { 1, 16 }, { 9, 16 }
    };

    auto check = [] (const auto& table, const std::vector<std::pair<int, int>>& expected) {
        // A fatal failure inside the lambda leaves only the lambda, so a wrong length in the first
        // table still lets the second one be checked.
        ASSERT_EQ (table.size(), expected.size());

        for (size_t i = 0; i < table.size(); ++i)
        {
            SCOPED_TRACE (i);
            EXPECT_EQ (table[i].pulses, expected[i].first);
            EXPECT_EQ (table[i].steps, expected[i].second);
        }
    };

    {
        // Both calls fail on the same lines inside the lambda, so the trace is what tells the two
        // tables apart.
        SCOPED_TRACE ("patterns");
        check (patterns, clock);
    }
    {
        SCOPED_TRACE ("accent_patterns");
        check (accent_patterns, accent);
    }
}

// The clock and the accent take their hits from this one rule; a step number and the same number
// plus a whole cycle fall alike.
TEST (PatternTables, EuclideanRuleMarksItsStepsInEveryCycle)
{
    struct Case
    {
        EuclideanPattern pattern;
        std::vector<int> hits; // in the first cycle, step numbers 0 to steps - 1
    };

    // In these lists hit k falls on k * steps / pulses, rounded up. For 3 pulses in 8 steps that
    // is 0, 2.67 and 5.33, giving steps 0, 3 and 6.
    const Case cases[] = {
        { { 1, 1 }, { 0 } },
        { { 1, 4 }, { 0 } },
        { { 3, 4 }, { 0, 2, 3 } },
        { { 3, 8 }, { 0, 3, 6 } },
        { { 5, 8 }, { 0, 2, 4, 5, 7 } },
        { { 7, 12 }, { 0, 2, 4, 6, 7, 9, 11 } },
        { { 9, 16 }, { 0, 2, 4, 6, 8, 9, 11, 13, 15 } }
    };

    for (const auto& c : cases)
    {
        std::vector<int> marked;

        for (int step = 0; step < c.pattern.steps; ++step)
            if (c.pattern.isHit (step))
                marked.push_back (step);

        EXPECT_EQ (marked, c.hits) << c.pattern.pulses << "," << c.pattern.steps;

        // Compares each step with the one a cycle later, well past the first cycle: for 8 steps, 0
        // to 23 are held against 8 to 31.
        for (int step = 0; step < 3 * c.pattern.steps; ++step)
            EXPECT_EQ (c.pattern.isHit (step + c.pattern.steps), c.pattern.isHit (step)) << c.pattern.pulses << "," << c.pattern.steps << " step " << step;
    }
}

// Every entry of both tables spreads its pulses as evenly as whole steps allow: `pulses` hits a
// cycle, any two neighbours (across the cycle's end too) steps / pulses apart, rounded either way.
TEST (PatternTables, EveryPatternSpreadsItsPulsesEvenly)
{
    auto check = [] (const EuclideanPattern& p) {
        std::vector<int> hits;

        for (int step = 0; step < p.steps; ++step)
            if (p.isHit (step))
                hits.push_back (step);

        // Must be fatal and come before the loop: once it passes, a non-empty hit list means
        // pulses is not zero, so the divisions below are defined.
        ASSERT_EQ ((int) hits.size(), p.pulses) << p.pulses << "," << p.steps;

        for (size_t i = 0; i < hits.size(); ++i)
        {
            // The last hit's neighbour is the first hit of the next cycle. For hits 0, 3, 6 in 8
            // steps the gaps are 3, 3 and 0 + 8 - 6 = 2; a lone pulse is its own neighbour, a
            // whole cycle away.
            const int next = i + 1 < hits.size() ? hits[i + 1] : hits[0] + p.steps;
            const int gap = next - hits[i];
            // Integer division gives the gap rounded down, and adding pulses - 1 first rounds it
            // up: 8 / 3 is 2 and 10 / 3 is 3. When pulses divide steps evenly both sides give the
            // same number.
            EXPECT_TRUE (gap == p.steps / p.pulses || gap == (p.steps + p.pulses - 1) / p.pulses)
                << p.pulses << "," << p.steps << " gap " << gap << " after step " << hits[i];
        }
    };

    for (const auto& p : patterns)
        check (p);

    for (const auto& p : accent_patterns)
        check (p);
}

TEST (ScaleTables, NamedScalesHoldTheirNamesMasksAndDegrees)
{
    struct Row
    {
        const char* name;
        // Bit k stands for the pitch k semitones above the root. 661 is 1 + 4 + 16 + 128 + 512, so
        // bits 0, 2, 4, 7 and 9 are set.
        int mask;
        std::vector<int> degrees;
    };
    // Mask and degrees state the same scale twice, so a slip in a decimal mask here shows up
    // against the readable list.
    const std::vector<Row> expected {
        { "Major Pentatonic", 661, { 0, 2, 4, 7, 9 } },
        { "Minor Pentatonic", 1193, { 0, 3, 5, 7, 10 } },
        { "Blues Minor", 1321, { 0, 3, 5, 8, 10 } },
        { "Blues Scale", 1257, { 0, 3, 5, 6, 7, 10 } },
        { "Major", 2741, { 0, 2, 4, 5, 7, 9, 11 } },
        { "Major Bebop", 2997, { 0, 2, 4, 5, 7, 8, 9, 11 } },
        { "Harmonic Minor", 2477, { 0, 2, 3, 5, 7, 8, 11 } },
        { "Melodic Minor Ascending", 2733, { 0, 2, 3, 5, 7, 9, 11 } },
        { "Minor Romani", 1485, { 0, 2, 3, 6, 7, 8, 10 } },
        { "Bebop Minor", 2989, { 0, 2, 3, 5, 7, 8, 9, 11 } },
        { "Ionian Pentatonic", 2225, { 0, 4, 5, 7, 11 } },
        { "Dorian Pentatonic", 653, { 0, 2, 3, 7, 9 } },
        { "Phrygian Pentatonic", 395, { 0, 1, 3, 7, 8 } },
        { "Lydian Pentatonic", 2257, { 0, 4, 6, 7, 11 } },
        { "Mixolydian Pentatonic", 1201, { 0, 4, 5, 7, 10 } },
        { "Aeolian Pentatonic", 397, { 0, 2, 3, 7, 8 } },
        { "Iwato", 1123, { 0, 1, 5, 6, 10 } },
        { "Hon-kumoi-joshi", 419, { 0, 1, 5, 7, 8 } },
        { "Kokin-joshi", 1187, { 0, 1, 5, 7, 10 } },
        { "Han-kumoi", 421, { 0, 2, 5, 7, 8 } },
        { "Augmented Triad", 273, { 0, 4, 8 } },
        { "Diminished Seventh", 585, { 0, 3, 6, 9 } },
        { "Major Seventh", 2193, { 0, 4, 7, 11 } },
        { "Whole Tone", 1365, { 0, 2, 4, 6, 8, 10 } },
        { "Augmented", 2457, { 0, 3, 4, 7, 8, 11 } },
        { "Augmented Inverse", 819, { 0, 1, 4, 5, 8, 9 } },
        { "Minor Hexatonic", 1197, { 0, 2, 3, 5, 7, 10 } },
        { "Prometheus Neapolitan", 1619, { 0, 1, 4, 6, 9, 10 } },
        { "Tritone Scale", 1235, { 0, 1, 4, 6, 7, 10 } },
        { "Arezzo Major Diatonic Hexachord", 693, { 0, 2, 4, 5, 7, 9 } },
        { "Heptatonic Blues", 1273, { 0, 3, 4, 5, 6, 7, 10 } },
        { "Hawaiian", 2701, { 0, 2, 3, 7, 9, 11 } },
        { "Ritsu", 1323, { 0, 1, 3, 5, 8, 10 } },
        { "Suspended Pentatonic", 1189, { 0, 2, 5, 7, 10 } },
        { "Dominant Pentatonic", 1173, { 0, 2, 4, 7, 10 } },
        { "Scottish Pentatonic", 677, { 0, 2, 5, 7, 9 } },
        { "Messiaen Mode 2 1", 2665, { 0, 3, 5, 6, 9, 11 } },
        { "Messiaen Mode 5", 2275, { 0, 1, 5, 6, 7, 11 } },
        { "Messiaen Mode 5 1", 3185, { 0, 4, 5, 6, 10, 11 } },
        { "Messiaen Mode 5 2", 455, { 0, 1, 2, 6, 7, 8 } },
        { "Vellumbra Blues", 3553, { 0, 5, 6, 7, 8, 10, 11 } },
        { "Chromatic", 4095, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 } }
    };
    ASSERT_EQ (scales_init_list.size(), expected.size());

    for (size_t i = 0; i < scales_init_list.size(); ++i)
    {
        const auto& scale = scales_init_list[i];
        SCOPED_TRACE (juce::String ((int) i) + " " + expected[i].name);
        EXPECT_EQ (scale.name, juce::String (expected[i].name));
        EXPECT_EQ (scale.mask, expected[i].mask);

        // Each scale holds its root and no pitch outside the octave.
        EXPECT_EQ (scale.mask & 1, 1);
        EXPECT_LT (scale.mask, 4096);

        // Decodes the table's own mask from the low bit up, so the degrees come out ascending, as
        // the expected lists are written.
        std::vector<int> degrees;
        for (int k = 0; k < 12; ++k)
            if ((scale.mask >> k) & 1)
                degrees.push_back (k);
        EXPECT_EQ (degrees, expected[i].degrees);
    }
}

TEST (ScaleTables, NoteNamesAreLowerCaseSharps)
{
    const char* expected[] = { "c", "c#", "d", "d#", "e", "f", "f#", "g", "g#", "a", "a#", "b" };
    // An entry's position is its distance in semitones above c, so both the length of twelve and
    // the order matter.
    ASSERT_EQ (notenames.size(), std::size (expected));

    for (size_t i = 0; i < notenames.size(); ++i)
        EXPECT_EQ (notenames[i], juce::String (expected[i])) << i;
}

// A reader picks entry int (v * (N - 1)) of an N-entry table, in single precision: these are the
// positions knobs land on, so the tables must put the right entry there.
TEST (TableIndexing, KnobPositionsSelectTheEntriesTheyShow)
{
    // The cast truncates, so an entry holds from its own position up to the next one, and the last
    // is reached only at v = 1. It expects v within 0..1; anything outside could index past the
    // table.
    auto index = [] (float v, size_t count) { return (size_t) int (v * float (count - 1)); };

    struct RateCase
    {
        float v;
        size_t index;
        float beats;
        const char* name;
    };
    // The two close values straddle the first boundary of the 13 entries: 0.0833 * 12 is 0.9996
    // and stays at 0, while 0.0834 * 12 is 1.0008 and moves to 1.
    const RateCase rateCases[] = {
        { 0.0f, 0, 64.0f, "16 bar" },
        { 0.0833f, 0, 64.0f, "16 bar" },
        { 0.0834f, 1, 32.0f, "8 bar" },
        { 0.5f, 6, 1.3333334f, "1/3" },
        { 0.7f, 8, 0.5f, "1/8" },
        { 1.0f, 12, 0.0625f, "1/64" }
    };

    for (const auto& c : rateCases)
    {
        SCOPED_TRACE (c.v);
        const auto i = index (c.v, rates.size());
        ASSERT_EQ (i, c.index);
        EXPECT_EQ (rates[i], c.beats);
        EXPECT_STREQ (rate_names[i], c.name);
    }

    const auto phaserTop = index (1.0f, phaserRates.size());
    EXPECT_EQ (phaserTop, 9u);
    // At 120 BPM eight bars last 16 seconds, and one cycle in 16 seconds is 0.0625 Hz.
    EXPECT_NEAR (120.0f * phaserRates[phaserTop], 0.0625f, 1.0e-6f);
    EXPECT_STREQ (phaser_rate_names[phaserTop], "8 bars");
    // 0.6 * 9 is 5.4, which truncates to entry 5.
    EXPECT_STREQ (phaser_rate_names[index (0.6f, phaserRates.size())], "1/2");

    // The same 0.6 gives 0.6 * 14 = 8.4 here and so entry 8, because the delay table has 15
    // entries.
    const auto delayQuarter = index (0.6f, delayRates.size());
    EXPECT_EQ (delayQuarter, 8u);
    EXPECT_FLOAT_EQ (delayRates[delayQuarter] * 1000.0f / 120.0f, 500.0f);
    EXPECT_STREQ (delay_rate_names[delayQuarter], "1/4");
    EXPECT_STREQ (delay_rate_names[index (1.0f, delayRates.size())], "2 bars");

    // Halfway through 21 clock patterns is entry 10, and through 29 accent patterns entry 14;
    // adding or removing an entry in either table can shift what the middle position selects.
    const auto& clockHalf = patterns[index (0.5f, patterns.size())];
    EXPECT_EQ (clockHalf.pulses, 5);
    EXPECT_EQ (clockHalf.steps, 8);
    const auto& accentHalf = accent_patterns[index (0.5f, accent_patterns.size())];
    EXPECT_EQ (accentHalf.pulses, 1);
    EXPECT_EQ (accentHalf.steps, 8);

    EXPECT_EQ (scales_init_list[index (0.0f, scales_init_list.size())].name, "Major Pentatonic");
    // With 42 scales the midpoint is 20.5, which truncates to entry 20.
    EXPECT_EQ (scales_init_list[index (0.5f, scales_init_list.size())].name, "Augmented Triad");
    EXPECT_EQ (scales_init_list[index (1.0f, scales_init_list.size())].name, "Chromatic");
}
