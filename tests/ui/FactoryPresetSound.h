#pragma once

#include "HeldNote.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <vector>

/** What a listener notices in a few seconds of a held note: when sound starts, how often notes
    start, how loud and how bright it is, how wide, how much the level breathes, which notes play. */
struct SoundFeatures
{
    bool finite = true;
    float peak = 0.0f;
    double firstSoundSeconds = -1.0; // first 10 ms frame above -40 dBFS; -1 when never
    double onsetsPerSecond = 0.0;
    double meanDb = -120.0;
    double centroidHz = 0.0;
    double sideRatio = 0.0; // energy of (L - R) over energy of (L + R)
    double levelSwingDb = 0.0; // spread of the 250 ms level over the rendering (10th to 90th percentile)
    int distinctNotes = 0;
    int lowestNote = 0;
    int highestNote = 0;
};

/** Loads a state chunk into a fresh processor, holds one note for `seconds` at 44.1 kHz in 10 ms
    blocks, one level frame per block, and listens. */
inline SoundFeatures listenToHeldNote (const juce::MemoryBlock& chunk, double seconds, std::uint32_t seed)
{
    constexpr double sampleRate = 44100.0;
    constexpr int blockSize = 441;
    const auto take = renderHeldNote (chunk, sampleRate, blockSize, seconds, seed);
    const auto& left = take.left;
    const auto& right = take.right;
    const auto& notes = take.blockNotes;
    const auto numBlocks = (int) notes.size();

    SoundFeatures f;
    double sumSquares = 0.0, side = 0.0, mid = 0.0;
    for (size_t i = 0; i < left.size(); ++i)
    {
        const float l = left[i], r = right[i];
        if (! std::isfinite (l) || ! std::isfinite (r))
            f.finite = false;
        f.peak = std::max ({ f.peak, std::abs (l), std::abs (r) });
        sumSquares += 0.5 * (l * l + r * r);
        side += (l - r) * (l - r);
        mid += (l + r) * (l + r);
    }
    if (! f.finite)
        return f;

    f.meanDb = 10.0 * std::log10 (sumSquares / (double) left.size() + 1e-12);
    f.sideRatio = side / (mid + 1e-12);

    // Level per 10 ms frame; an onset is a frame at least 6 dB above the one before and above -45 dBFS.
    std::vector<double> frameDb;
    for (int b = 0; b < numBlocks; ++b)
    {
        double e = 0.0;
        for (int i = 0; i < blockSize; ++i)
        {
            const auto s = left[(size_t) (b * blockSize + i)] + right[(size_t) (b * blockSize + i)];
            e += 0.25 * s * s;
        }
        frameDb.push_back (10.0 * std::log10 (e / blockSize + 1e-12));
    }
    int onsets = 0;
    for (size_t b = 0; b < frameDb.size(); ++b)
    {
        if (f.firstSoundSeconds < 0.0 && frameDb[b] > -40.0)
            f.firstSoundSeconds = (double) b * blockSize / sampleRate;
        if (b > 0 && frameDb[b] > -45.0 && frameDb[b] - frameDb[b - 1] >= 6.0)
            ++onsets;
    }
    f.onsetsPerSecond = onsets / seconds;

    std::vector<double> slowDb;
    for (size_t b = 0; b + 25 <= frameDb.size(); b += 25)
    {
        double e = 0.0;
        for (size_t k = b; k < b + 25; ++k)
            e += std::pow (10.0, frameDb[k] / 10.0);
        slowDb.push_back (10.0 * std::log10 (e / 25.0 + 1e-12));
    }
    std::sort (slowDb.begin(), slowDb.end());
    if (! slowDb.empty())
        f.levelSwingDb = slowDb[slowDb.size() * 9 / 10] - slowDb[slowDb.size() / 10];

    // Spectral centroid of the mono sum, averaged over 2048-sample frames.
    constexpr int order = 11, size = 1 << order;
    juce::dsp::FFT fft (order);
    juce::dsp::WindowingFunction<float> window (size, juce::dsp::WindowingFunction<float>::hann);
    std::vector<float> spectrum ((size_t) size / 2, 0.0f);
    std::vector<float> frame ((size_t) size * 2);
    for (size_t start = 0; start + size <= left.size(); start += size)
    {
        for (int i = 0; i < size; ++i)
            frame[(size_t) i] = left[start + (size_t) i] + right[start + (size_t) i];
        std::fill (frame.begin() + size, frame.end(), 0.0f);
        window.multiplyWithWindowingTable (frame.data(), size);
        fft.performFrequencyOnlyForwardTransform (frame.data());
        for (int k = 0; k < size / 2; ++k)
            spectrum[(size_t) k] += frame[(size_t) k] * frame[(size_t) k];
    }
    double weighted = 0.0, total = 0.0;
    for (int k = 1; k < size / 2; ++k)
    {
        weighted += spectrum[(size_t) k] * k * sampleRate / size;
        total += spectrum[(size_t) k];
    }
    f.centroidHz = total > 0.0 ? weighted / total : 0.0;

    // Notes actually heard: those held while the output sounds.
    std::vector<int> heard;
    for (size_t b = 0; b < notes.size(); ++b)
        if (frameDb[b] > -45.0)
            heard.push_back (notes[b]);
    std::sort (heard.begin(), heard.end());
    if (! heard.empty())
    {
        f.lowestNote = heard.front();
        f.highestNote = heard.back();
        f.distinctNotes = (int) (std::unique (heard.begin(), heard.end()) - heard.begin());
    }
    return f;
}
