#include <gtest/gtest.h>
#include "AudioAnalysis.h"
#include "HostedSynth.h"

#include <cmath>

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;

// At 120 beats per minute an eighth note lasts a quarter of a second.
constexpr double eighthNote = 11025.0;

// The key is let go at the start of this block, 4916 samples into the thirteenth note, while the
// note is still sounding.
constexpr juce::int64 releaseSample = 268 * blockSize;
constexpr int glideSamples = 200;

// With every parameter at its default except a half-length gate, a held key plays eighth notes
// whose pitches the quantiser keeps in C major pentatonic between notes 36 and 60.
class HostedFirstSound : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        HostedSynth synth (sampleRate, blockSize);
        loaded = synth.isLoaded() && synth.setNormalised ("Clock Len 1", 0.5f);

        if (! loaded)
            return;

        synth.noteOnAt (0);
        synth.noteOffAt (releaseSample);
        take = synth.render ((int) releaseSample + (int) sampleRate);
        held.assign (take.left.begin(), take.left.begin() + releaseSample);
        onsets = audio_analysis::findNoteOnsets (held, sampleRate, 50.0, 400.0);
    }

    static inline bool loaded = false;
    static inline StereoTake take;
    static inline std::vector<float> held;
    static inline std::vector<double> onsets;
};
} // namespace

TEST_F (HostedFirstSound, HeldKeyStartsANoteEveryEighth)
{
    ASSERT_TRUE (loaded);

    // Notes start at 0, 11025, ..., 132300 while the key is down.
    ASSERT_EQ (onsets.size(), 13u);

    // The first trigger fires at the first sample, while the synth gain and the reverb's dry gain
    // still rise through their first 10 ms ramps, so that note's level climbs later than the rest.
    EXPECT_GE (onsets[0], 0.0);
    EXPECT_LT (onsets[0], 600.0);

    // Every later note sits on one eighth-note grid. The measured onset (half the note's level)
    // lags its trigger through the level's 200-sample smoothing.
    double offset = 0.0;

    for (size_t k = 1; k < onsets.size(); ++k)
        offset += onsets[k] - (double) k * eighthNote;

    offset /= (double) (onsets.size() - 1);
    EXPECT_GE (offset, 0.0);
    EXPECT_LT (offset, 300.0);

    for (size_t k = 1; k < onsets.size(); ++k)
    {
        SCOPED_TRACE ("note " + std::to_string (k));
        EXPECT_NEAR (onsets[k], (double) k * eighthNote + offset, 64.0);
    }
}

TEST_F (HostedFirstSound, EveryNoteIsInCMajorPentatonicWithinTheQuantiserWindow)
{
    ASSERT_TRUE (loaded);
    ASSERT_FALSE (onsets.empty());

    for (size_t k = 0; k < onsets.size(); ++k)
    {
        SCOPED_TRACE ("note " + std::to_string (k));
        // Measured late in the gate: the very first note starts while the ladder's
        // cutoff still glides (50 ms) from its initial setting, which bends its waveform and so
        // the apparent pitch for a moment.
        const auto start = (size_t) std::lround (onsets[k]) + 2300;
        const auto hz = audio_analysis::detectFrequency (held, start, 2200, sampleRate, 50.0, 400.0);
        ASSERT_GT (hz, 0.0);

        const auto note = audio_analysis::noteNumberFor (hz);
        const auto whole = (int) std::lround (note);
        EXPECT_NEAR (note, (double) whole, 0.1) << hz << " Hz";
        EXPECT_GE (whole, 36);
        EXPECT_LE (whole, 60);

        const auto pitchClass = whole % 12;
        EXPECT_TRUE (pitchClass == 0 || pitchClass == 2 || pitchClass == 4 || pitchClass == 7 || pitchClass == 9)
            << "note " << whole;
    }
}

TEST_F (HostedFirstSound, ReleasedKeyGlidesToSilenceWithin200Samples)
{
    ASSERT_TRUE (loaded);
    const auto release = (size_t) releaseSample;

    // Letting go does not cut the note dead: the level glides down from where it was...
    EXPECT_GT (audio_analysis::peakAbs (take.left, release, release + glideSamples / 2), 0.005f);

    // ...and from the end of the glide on nothing sounds: the clock stands still, no trigger
    // reaches the envelope, and at their defaults the delay and reverb return no tail.
    for (const auto* channel : { &take.left, &take.right })
        EXPECT_LT (audio_analysis::peakAbs (*channel, release + glideSamples, channel->size()), 1.0e-5f);
}
