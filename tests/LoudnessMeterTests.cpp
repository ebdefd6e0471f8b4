#include <gtest/gtest.h>

#include "HeldNote.h"
#include "Loudness.h"

#include <cmath>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;

/** Consecutive stretches of a sine, both channels alike. */
struct Stretch
{
    double seconds;
    double dbfs; // peak level of the sine; -200 for silence
};

std::vector<float> sineStretches (const std::vector<Stretch>& stretches, double hz, double rate)
{
    std::vector<float> x;
    for (const auto& s : stretches)
    {
        const auto amplitude = s.dbfs <= -200.0 ? 0.0 : std::pow (10.0, s.dbfs / 20.0);
        const auto n = (size_t) std::lround (s.seconds * rate);
        for (size_t i = 0; i < n; ++i)
            x.push_back ((float) (amplitude * std::sin (2.0 * pi * hz * (double) x.size() / rate)));
    }
    return x;
}

TEST (LoudnessMeter, KWeightingAtFortyEightKilohertzIsTheStandardsFilter)
{
    const auto k = loudness::kWeighting (48000.0);
    const double tolerance = 1e-8;
    EXPECT_NEAR (k[0].b0, 1.53512485958697, tolerance);
    EXPECT_NEAR (k[0].b1, -2.69169618940638, tolerance);
    EXPECT_NEAR (k[0].b2, 1.19839281085285, tolerance);
    EXPECT_NEAR (k[0].a1, -1.69065929318241, tolerance);
    EXPECT_NEAR (k[0].a2, 0.73248077421585, tolerance);
    EXPECT_EQ (k[1].b0, 1.0);
    EXPECT_EQ (k[1].b1, -2.0);
    EXPECT_EQ (k[1].b2, 1.0);
    EXPECT_NEAR (k[1].a1, -1.99004745483398, tolerance);
    EXPECT_NEAR (k[1].a2, 0.99007225036621, tolerance);
}

// The stereo cases of the EBU's loudness meter test set (Tech 3341), synthesised: 1 kHz sines
// whose integrated loudness the gates must bring to the stated figure, and the plain sines that
// the -0.691 offset of the definition puts at their own level in dBFS.
TEST (LoudnessMeter, IntegratedLoudnessOfSinesAndGatedSequences)
{
    struct Case
    {
        const char* name;
        std::vector<Stretch> left;
        bool rightToo;
        double rate;
        double expected;
        double tolerance;
    };
    const std::vector<Case> cases {
        { "-20 dBFS in both channels", { { 10.0, -20.0 } }, true, 48000.0, -20.0, 0.02 },
        { "-20 dBFS in one channel", { { 10.0, -20.0 } }, false, 48000.0, -23.01, 0.02 },
        { "-20 dBFS at 44.1 kHz", { { 10.0, -20.0 } }, true, 44100.0, -20.0, 0.02 },
        { "tech 3341 case 1", { { 20.0, -23.0 } }, true, 48000.0, -23.0, 0.1 },
        { "tech 3341 case 2", { { 20.0, -33.0 } }, true, 48000.0, -33.0, 0.1 },
        { "tech 3341 case 3: relative gate", { { 10.0, -36.0 }, { 60.0, -23.0 }, { 10.0, -36.0 } }, true, 48000.0, -23.0, 0.1 },
        { "tech 3341 case 4: both gates",
          { { 10.0, -72.0 }, { 10.0, -36.0 }, { 60.0, -23.0 }, { 10.0, -36.0 }, { 10.0, -72.0 } },
          true,
          48000.0,
          -23.0,
          0.1 },
        { "tech 3341 case 5", { { 20.0, -26.0 }, { 20.1, -20.0 }, { 20.0, -26.0 } }, true, 48000.0, -23.0, 0.1 }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto left = sineStretches (c.left, 1000.0, c.rate);
        const auto right = c.rightToo ? left : std::vector<float> (left.size(), 0.0f);
        EXPECT_NEAR (loudness::integrated (left, right, c.rate), c.expected, c.tolerance);
    }

    const std::vector<float> silence ((size_t) 48000, 0.0f);
    EXPECT_TRUE (std::isinf (loudness::integrated (silence, silence, 48000.0)));
}

// Sines whose peaks fall between the samples (the EBU's true-peak cases, synthesised at half
// scale, and one at full scale): the sample peak misses up to 3 dB, the true peak must not.
TEST (LoudnessMeter, TruePeakFindsPeaksBetweenSamples)
{
    struct Case
    {
        double hz;
        double phaseDegrees;
        double amplitude;
    };
    const std::vector<Case> cases { { 12000.0, 0.0, 0.5 }, { 12000.0, 45.0, 0.5 }, { 8000.0, 60.0, 0.5 }, { 6000.0, 67.5, 0.5 }, { 12000.0, 45.0, 1.0 }, { 997.0, 10.0, 0.5 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.hz) + " Hz at " + juce::String (c.phaseDegrees) + " degrees");
        // Faded in and out over 10 ms: a sine that starts at full swing rings like any step.
        std::vector<float> x (48000);
        float samplePeak = 0.0f;
        for (size_t i = 0; i < x.size(); ++i)
        {
            const auto edge = (double) std::min (i, x.size() - 1 - i) / 480.0;
            const auto fade = edge >= 1.0 ? 1.0 : 0.5 - 0.5 * std::cos (pi * edge);
            x[i] = (float) (fade * c.amplitude * std::sin (2.0 * pi * c.hz * (double) i / 48000.0 + c.phaseDegrees * pi / 180.0));
            samplePeak = std::max (samplePeak, std::abs (x[i]));
        }
        const auto expected = loudness::toDb (c.amplitude);
        EXPECT_NEAR (loudness::toDb (loudness::truePeak (x, x)), expected, 0.1);
        if (c.phaseDegrees == 45.0)
            EXPECT_LT (loudness::toDb (samplePeak), expected - 2.9);
    }
}

/** A take made by hand: a 1 kHz tone in the stretches given, the note of each block, triggers. */
HeldNoteTake handMadeTake (const std::vector<Stretch>& stretches, double hz)
{
    HeldNoteTake take;
    take.sampleRate = 48000.0;
    take.blockSize = 480;
    take.left = sineStretches (stretches, hz, take.sampleRate);
    take.right = take.left;
    take.blockNotes.assign (take.left.size() / (size_t) take.blockSize, 60);
    return take;
}

TEST (HeldNoteFigures, FirstSoundAndLongestHoleAreMeasuredAgainstTheTakesOwnLoudness)
{
    // Silent for 0.6 s, 3 s of tone, a 2 s gap, 2 s of tone; then the same with the gap filled
    // by the tone 30 dB down, which is quieter than audible against the take.
    auto take = handMadeTake ({ { 0.6, -200.0 }, { 3.0, -20.0 }, { 2.0, -200.0 }, { 2.0, -20.0 } }, 1000.0);
    auto f = measureTake (take);
    EXPECT_NEAR (f.firstSound, 0.6, 0.04);
    EXPECT_NEAR (f.longestHole, 2.0, 0.06);

    take = handMadeTake ({ { 3.0, -20.0 }, { 2.0, -50.0 }, { 2.0, -20.0 } }, 1000.0);
    f = measureTake (take);
    EXPECT_LT (f.firstSound, 0.03);
    EXPECT_NEAR (f.longestHole, 2.0, 0.06);

    // 20 dB down stays audible: no hole.
    take = handMadeTake ({ { 3.0, -20.0 }, { 2.0, -40.0 }, { 2.0, -20.0 } }, 1000.0);
    EXPECT_LT (measureTake (take).longestHole, 0.05);
}

TEST (HeldNoteFigures, NotesCountOnlyWhileTheyAreHeard)
{
    // c for the first second, then silence on g, then g heard for one second.
    auto take = handMadeTake ({ { 1.0, -20.0 }, { 1.0, -200.0 }, { 1.0, -20.0 } }, 1000.0);
    for (size_t b = 100; b < take.blockNotes.size(); ++b)
        take.blockNotes[b] = 67;
    const auto f = measureTake (take);
    EXPECT_NEAR (f.pitchClassShare[0], 0.5, 0.03);
    EXPECT_NEAR (f.pitchClassShare[7], 0.5, 0.03);
    EXPECT_EQ (f.distinctNotes, 2);
    EXPECT_EQ (f.lowestNote, 60);
    EXPECT_EQ (f.highestNote, 67);
}

/** Eighth notes at 120 beats a minute (12000 samples apart) on the notes given, heard throughout. */
HeldNoteTake eighthsOn (const std::vector<int>& notes)
{
    auto take = handMadeTake ({ { 0.25 * (double) notes.size() + 0.5, -20.0 } }, 1000.0);
    for (size_t i = 0; i < notes.size(); ++i)
    {
        const auto sample = (int) i * 12000;
        take.triggerSamples.push_back (sample);
        take.blockNotes[(size_t) (sample / take.blockSize)] = notes[i];
    }
    return take;
}

TEST (HeldNoteFigures, TheLoopOfASecondOrMoreThatPlaysMostInARowIsFound)
{
    // A riff heard a number of times, then a note that breaks it and notes that never repeat in
    // step. A riff shorter than a second counts by the shortest run of its repeats that is not.
    struct Case
    {
        std::vector<int> riff;
        int times;
        double period, plays;
    };
    const std::vector<Case> cases { { { 60, 62, 64, 65, 67 }, 3, 1.25, 3.0 },
                                    { { 60, 62, 64 }, 4, 1.5, 2.0 },
                                    { { 60, 67 }, 6, 1.0, 3.0 },
                                    { { 60, 62, 64 }, 1, 0.0, 0.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ((int) c.riff.size()) + " notes x" + juce::String (c.times));
        std::vector<int> notes;
        for (int i = 0; i < c.times * (int) c.riff.size(); ++i)
            notes.push_back (c.riff[(size_t) i % c.riff.size()]);
        notes.push_back (70);
        for (int i = 0; i < 20; ++i)
            notes.push_back (40 + (i * 7) % 23);

        const auto f = measureTake (eighthsOn (notes));
        EXPECT_NEAR (f.loopPeriod, c.period, 1e-9);
        EXPECT_NEAR (f.loopRepeats, c.plays, 1e-9);
    }

    // The same notes with one gap moved by more than a block do not repeat.
    auto take = eighthsOn ({ 60, 67, 60, 67, 60, 67, 60, 67, 60, 67, 60, 67, 70 });
    take.triggerSamples[5] += 2 * take.blockSize;
    take.blockNotes[(size_t) (take.triggerSamples[5] / take.blockSize)] = 67;
    EXPECT_LT (measureTake (take).loopRepeats, 2.0);
}

TEST (HeldNoteFigures, TheCommonNoteAndTheIntervalClassesCountOnsets)
{
    // Steps of 4 (up a major third), 8 (a minor sixth, the same class), 12 (an octave folds to the
    // repeat), 7, 5 and 0: classes 4, 4, 0, 5, 5, 0.
    const auto f = measureTake (eighthsOn ({ 60, 64, 56, 68, 61, 66, 66 }));
    EXPECT_EQ (f.onsets, 7);
    EXPECT_EQ (f.commonNote, 66);
    EXPECT_NEAR (f.commonNoteShare, 2.0 / 7.0, 1e-9);
    const std::array<double, 7> expected { 2.0 / 6.0, 0.0, 0.0, 0.0, 2.0 / 6.0, 2.0 / 6.0, 0.0 };
    for (size_t ic = 0; ic < expected.size(); ++ic)
        EXPECT_NEAR (f.intervalClassShare[ic], expected[ic], 1e-9) << ic;
}

TEST (HeldNoteFigures, LowShareIsTheEnergyBelowFortyHertz)
{
    EXPECT_LT (measureTake (handMadeTake ({ { 4.0, -20.0 } }, 100.0)).lowShare, 0.01);
    EXPECT_GT (measureTake (handMadeTake ({ { 4.0, -20.0 } }, 30.0)).lowShare, 0.95);
}
} // namespace
