#include <gtest/gtest.h>
#include "AudioAnalysis.h"
#include "HostedSynth.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;
constexpr double eighthNote = 11025.0;

// One long note (a 16-bar clock step, so the amplitude envelope barely moves) with "LFO Rate 1"
// at 0.5, a free-running period of two beats: one second at 120 beats per minute. Both takes go
// through a restored state, so the route is the only difference between them.
std::vector<float> renderSteadyNote (bool lfoOnCutoff)
{
    HostedSynth synth (sampleRate, blockSize);

    if (! synth.isLoaded())
        return {};

    PluginStateEditor editor (*synth.plugin);

    if (! editor.setParameterValue ("Clock Rate 1", 0.0f) || ! editor.setParameterValue ("LFO Rate 1", 0.5f))
        return {};

    if (lfoOnCutoff && ! editor.addRoute (1, "LFO 1", "Filter Cutoff"))
        return {};

    if (! editor.applyTo (*synth.plugin))
        return {};

    synth.noteOnAt (0);
    return synth.render (5 * (int) sampleRate).left;
}

struct BrightnessTrack
{
    std::vector<double> seconds, logCentroid;
};

// Centroids of 2048-sample frames every 10 ms, after the attack has settled.
BrightnessTrack brightnessOf (const std::vector<float>& x)
{
    constexpr int order = 11;
    constexpr size_t frame = (size_t) 1 << order;
    BrightnessTrack track;

    for (size_t start = (size_t) (0.5 * sampleRate); start + frame <= x.size(); start += 441)
    {
        track.seconds.push_back ((double) (start + frame / 2) / sampleRate);
        track.logCentroid.push_back (std::log2 (audio_analysis::spectralCentroid (x, start, order, sampleRate)));
    }

    return track;
}

double spreadInOctaves (const BrightnessTrack& track)
{
    const auto [lo, hi] = std::minmax_element (track.logCentroid.begin(), track.logCentroid.end());
    return *hi - *lo;
}

// The frequency between 0.25 and 8 Hz at which the brightness track has the most energy.
double strongestRate (const BrightnessTrack& track)
{
    double mean = 0.0;

    for (auto v : track.logCentroid)
        mean += v;

    mean /= (double) track.logCentroid.size();

    double bestHz = 0.0, bestPower = -1.0;

    for (double hz = 0.25; hz <= 8.0; hz += 0.01)
    {
        double re = 0.0, im = 0.0;

        for (size_t i = 0; i < track.seconds.size(); ++i)
        {
            const auto w = juce::MathConstants<double>::twoPi * hz * track.seconds[i];
            re += (track.logCentroid[i] - mean) * std::cos (w);
            im += (track.logCentroid[i] - mean) * std::sin (w);
        }

        if (re * re + im * im > bestPower)
        {
            bestPower = re * re + im * im;
            bestHz = hz;
        }
    }

    return bestHz;
}

// Where in each one-second cycle the brightness peaks, averaged over the cycles in 50 ms bins.
double brightestMomentInCycle (const BrightnessTrack& track)
{
    constexpr int bins = 20;
    std::array<double, bins> sum {};
    std::array<int, bins> count {};

    for (size_t i = 0; i < track.seconds.size(); ++i)
    {
        const auto within = track.seconds[i] - std::floor (track.seconds[i]);
        const auto bin = std::min (bins - 1, (int) (within * bins));
        sum[(size_t) bin] += track.logCentroid[i];
        ++count[(size_t) bin];
    }

    int best = 0;

    for (int b = 1; b < bins; ++b)
        if (sum[(size_t) b] / std::max (1, count[(size_t) b]) > sum[(size_t) best] / std::max (1, count[(size_t) best]))
            best = b;

    return (best + 0.5) / bins;
}
} // namespace

TEST (HostedModulation, LfoRoutedToFilterCutoffSweepsBrightnessAtTheLfoRate)
{
    const auto plain = renderSteadyNote (false);
    const auto swept = renderSteadyNote (true);
    ASSERT_FALSE (plain.empty());
    ASSERT_FALSE (swept.empty());

    const auto plainTrack = brightnessOf (plain);
    const auto sweptTrack = brightnessOf (swept);

    // Without the route one steady note keeps its timbre; with it, the default slot (amount 0.5,
    // bipolar) swings the cutoff between about 140 Hz and 3.5 kHz.
    EXPECT_LT (spreadInOctaves (plainTrack), 0.2);
    EXPECT_GT (spreadInOctaves (sweptTrack), 1.5);

    EXPECT_NEAR (strongestRate (sweptTrack), 1.0, 0.05);

    // The triangle starts its cycle at its low point and peaks half way through; the ladder's own
    // 50 ms cutoff smoothing delays the brightest moment a little further.
    const auto peak = brightestMomentInCycle (sweptTrack);
    EXPECT_GT (peak, 0.45);
    EXPECT_LT (peak, 0.70);
}

TEST (HostedModulation, FullAccentMakesThePatternsHitsLouder)
{
    // The restart at the first sample numbers its trigger 1, and so does the trigger that ends the
    // first step of the grid; from then on trigger k carries step number k. Hits of (1,4) are the
    // multiples of 4; hits of (3,8) are the step numbers that are 0, 3 or 6 modulo 8.
    struct Case
    {
        float patternValue;
        const char* pattern;
        std::vector<int> accented;
    };

    const Case cases[] = {
        { 0.04f, "(1,4)", { 4, 8, 12, 16 } },
        { 0.54f, "(3,8)", { 3, 6, 8, 11, 14, 16 } }
    };

    constexpr int notes = 18;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pattern);
        HostedSynth synth (sampleRate, blockSize);
        ASSERT_TRUE (synth.isLoaded());
        ASSERT_TRUE (synth.setNormalised ("Accent Amount", 1.0f));
        ASSERT_TRUE (synth.setNormalised ("Accent Pattern", c.patternValue));

        // A "Quant Range" of 0 holds every note at "Quant From" (36), so the notes differ in
        // accent only.
        ASSERT_TRUE (synth.setNormalised ("Quant Range", 0.0f));

        synth.noteOnAt (0);
        const auto take = synth.render ((int) (notes * eighthNote) + blockSize);

        std::vector<double> loudness;

        for (int k = 0; k < notes; ++k)
        {
            const auto start = (size_t) (k * eighthNote);
            loudness.push_back (audio_analysis::rms (take.left, start + 500, start + 10000));
        }

        double loudestPlain = 0.0;

        for (int k = 0; k < notes; ++k)
            if (std::find (c.accented.begin(), c.accented.end(), k) == c.accented.end())
                loudestPlain = std::max (loudestPlain, loudness[(size_t) k]);

        ASSERT_GT (loudestPlain, 0.0);

        for (int k = 0; k < notes; ++k)
        {
            const bool accented = std::find (c.accented.begin(), c.accented.end(), k) != c.accented.end();
            SCOPED_TRACE ("note " + std::to_string (k) + (accented ? " (accented)" : ""));

            // Unaccented notes stay alike: nothing of an accent lingers into the next note.
            if (accented)
                EXPECT_GT (loudness[(size_t) k], 1.3 * loudestPlain);
            else
                EXPECT_GT (loudness[(size_t) k], 0.8 * loudestPlain);
        }
    }
}
