#include <gtest/gtest.h>

#include "HeardPitch.h"
#include "HeldNote.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double rate = 48000.0;

enum class Wave
{
    sine,
    saw,
    square
};

/** One partial after another of the wave, up to 20 kHz, so that nothing aliases; `hz` may move
    from sample to sample. */
struct Tone
{
    Wave wave = Wave::sine;
    double phase = 0.0;

    float next (double hz)
    {
        double v = 0.0;
        for (int k = 1; k * hz < 20000.0; ++k)
        {
            if (wave == Wave::sine && k > 1)
                break;
            if (wave == Wave::square && k % 2 == 0)
                continue;
            v += std::sin (2.0 * pi * k * phase) / k;
        }
        phase += hz / rate;
        phase -= std::floor (phase);
        return (float) (0.3 * v);
    }
};

std::vector<float> steadyTone (Wave wave, double hz, double seconds)
{
    Tone tone { wave };
    std::vector<float> x ((size_t) std::lround (seconds * rate));
    for (auto& v : x)
        v = tone.next (hz);
    return x;
}

double hzOf (int note, double cents)
{
    return 440.0 * std::pow (2.0, ((note - 69) * 100.0 + cents) / 1200.0);
}

TEST (HeardPitch, TonesAreHeardWithinCentsOfTheirFrequency)
{
    // The parabola through the difference function is exact for a sine; the sharp corners of a
    // saw or a square leave an error that grows as the period shrinks to a few dozen samples.
    struct Case
    {
        int note;
        double tolerance;
    };
    const std::vector<Case> cases { { 28, 1.0 }, { 45, 1.0 }, { 60, 1.0 }, { 74, 1.5 }, { 84, 2.0 }, { 96, 4.0 } };
    for (auto wave : { Wave::sine, Wave::saw, Wave::square })
        for (const auto& c : cases)
            for (auto offset : { 0.0, 15.0, -35.0 })
            {
                const auto hz = hzOf (c.note, offset);
                SCOPED_TRACE (juce::String ((int) wave) + " at " + juce::String (hz) + " Hz");
                const auto frames = heard::trackPitch (steadyTone (wave, hz, 0.3), rate, 1200, 480);
                ASSERT_FALSE (frames.empty());
                for (const auto& f : frames)
                {
                    EXPECT_LT (f.aperiodicity, 0.05);
                    ASSERT_GT (f.hz, 0.0);
                    EXPECT_NEAR (heard::centsAboveA4 (f.hz) - heard::centsAboveA4 (hz), 0.0, c.tolerance);
                }
                EXPECT_NEAR (heard::centsFromSemitone (hz), offset, 1e-6);
            }

    Tone tone;
    std::vector<float> noise (14400);
    juce::Random random (7);
    for (auto& v : noise)
        v = 0.3f * (random.nextFloat() - 0.5f);
    for (const auto& f : heard::trackPitch (noise, rate, 1200, 480))
        EXPECT_GT (f.aperiodicity, heard::periodicBelow);
}

/** Strokes of 150 ms with 100 ms of silence between them, on the notes given, heard at the pitch
    `heard` gives for each stroke's note and time within it; the take asks for the notes themselves. */
template <typename Heard>
HeldNoteTake strokes (const std::vector<int>& notes, Heard heard)
{
    HeldNoteTake take;
    take.sampleRate = rate;
    take.blockSize = 480;
    Tone tone { Wave::saw };
    for (size_t n = 0; n < notes.size(); ++n)
    {
        for (int i = 0; i < 12000; ++i)
        {
            const auto sample = i < 7200 ? tone.next (heard (notes[n], i / rate)) : 0.0f;
            take.left.push_back (sample);
            if (i % take.blockSize == 0)
                take.blockNotes.push_back (notes[n]);
        }
    }
    take.right = take.left;
    return take;
}

TEST (HeardPitch, OnlyStrokesThatSoundOnTheirNotesAreHeardOnTheScale)
{
    // A minor pentatonic line: played on its notes; a quarter tone sharp; a quarter tone sharp
    // only in a 5 ms head (a chirp the note lands from); gliding through each stroke.
    const std::vector<int> line { 62, 65, 67, 69, 72, 74, 72, 69, 67, 65, 62, 60, 62, 65, 67, 69 };
    struct Case
    {
        const char* name;
        double (*heard) (int note, double seconds);
        bool steady, inKey;
    };
    const std::vector<Case> cases {
        { "on the notes", [] (int note, double) { return hzOf (note, 0.0); }, true, true },
        { "a quarter tone sharp", [] (int note, double) { return hzOf (note, 45.0); }, true, false },
        { "a chirp at the head", [] (int note, double t) { return hzOf (note, t < 0.005 ? 45.0 : 0.0); }, true, true },
        { "gliding", [] (int note, double t) { return hzOf (note, -200.0 + 2000.0 * t); }, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto f = measureTake (strokes (line, c.heard));
        if (! c.steady)
        {
            EXPECT_LT (f.steadyNotes, 3);
            continue;
        }
        EXPECT_GE (f.steadyNotes, (int) line.size());
        const auto onScale = (double) f.onScaleNotes / f.steadyNotes;
        const auto inTune = (double) f.inTuneNotes / f.steadyNotes;
        if (c.inKey)
        {
            EXPECT_GT (onScale, 0.95);
            EXPECT_GT (inTune, 0.95);
        }
        else
        {
            EXPECT_LT (onScale, 0.05);
            EXPECT_LT (inTune, 0.05);
        }
    }
}
} // namespace
