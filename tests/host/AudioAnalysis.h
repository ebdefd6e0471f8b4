#pragma once

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <vector>

// Measurements of rendered audio that a listener would notice: where notes start, what pitch they
// have, how loud and how bright they are.
namespace audio_analysis
{

inline float peakAbs (const std::vector<float>& x, size_t start, size_t end)
{
    float peak = 0.0f;

    for (auto i = start; i < std::min (end, x.size()); ++i)
        peak = std::max (peak, std::abs (x[i]));

    return peak;
}

inline double rms (const std::vector<float>& x, size_t start, size_t end)
{
    end = std::min (end, x.size());
    double sum = 0.0;

    for (auto i = start; i < end; ++i)
        sum += (double) x[i] * x[i];

    return end > start ? std::sqrt (sum / (double) (end - start)) : 0.0;
}

// Fundamental frequency of x[start, start + length) by the normalised square difference function:
// the first lag whose peak comes within 10 % of the best one, so a strong second harmonic never
// wins over the fundamental. Returns 0 when nothing periodic is found.
inline double detectFrequency (const std::vector<float>& x, size_t start, size_t length,
                               double sampleRate, double minHz, double maxHz)
{
    const auto minLag = (int) std::floor (sampleRate / maxHz);
    const auto maxLag = (int) std::ceil (sampleRate / minHz);

    if (start + length > x.size() || (int) length <= 2 * maxLag)
        return 0.0;

    const auto* s = x.data() + start;
    const int window = (int) length - maxLag;
    std::vector<double> nsdf ((size_t) maxLag + 2, 0.0);

    for (int lag = minLag - 1; lag <= maxLag + 1 && lag < (int) nsdf.size(); ++lag)
    {
        double r = 0.0, m = 0.0;

        for (int i = 0; i < window; ++i)
        {
            r += (double) s[i] * s[i + lag];
            m += (double) s[i] * s[i] + (double) s[i + lag] * s[i + lag];
        }

        nsdf[(size_t) lag] = m > 0.0 ? 2.0 * r / m : 0.0;
    }

    double best = 0.0;

    for (int lag = minLag; lag <= maxLag; ++lag)
        best = std::max (best, nsdf[(size_t) lag]);

    if (best < 0.5)
        return 0.0;

    for (int lag = minLag; lag <= maxLag; ++lag)
    {
        const auto a = nsdf[(size_t) lag - 1], b = nsdf[(size_t) lag], c = nsdf[(size_t) lag + 1];

        if (b >= 0.9 * best && b >= a && b >= c)
        {
            const auto denominator = a - 2.0 * b + c;
            const auto shift = denominator != 0.0 ? 0.5 * (a - c) / denominator : 0.0;
            return sampleRate / ((double) lag + shift);
        }
    }

    return 0.0;
}

inline double noteNumberFor (double hz)
{
    return 69.0 + 12.0 * std::log2 (hz / 440.0);
}

// Note onsets: a rise after a stretch in which the output stayed well below its loudest level.
// A coarse pass finds each rise from the peak of the last `coarseWindow` samples, which spans a
// period of the lowest note, so the waveform's own shape does not fake a gap. The level around
// the rise is then read against the same note `referenceDelay` samples or more later, a whole
// number of its periods on, where it sounds steadily: a short least-squares fit of the two
// stretches gives the level ratio sample by sample, whatever the waveform. Walking back from the
// highest ratio, the onset is the first sample of the rise at or above half of it. The estimate
// still wanders by a few tens of samples with the waveform and the previous note's last cycles.
inline std::vector<double> findNoteOnsets (const std::vector<float>& x, double sampleRate,
                                           double minHz, double maxHz, double referenceDelay = 2900.0)
{
    constexpr int coarseWindow = 1024;
    constexpr size_t minFitHalfWidth = 16, maxFitHalfWidth = 256;
    const auto globalPeak = peakAbs (x, 0, x.size());
    std::vector<double> onsets;

    if (globalPeak <= 0.0f)
        return onsets;

    bool inGap = true;
    std::vector<size_t> coarse;

    for (size_t n = 0; n < x.size(); ++n)
    {
        const auto from = n + 1 >= (size_t) coarseWindow ? n + 1 - (size_t) coarseWindow : 0;
        const auto recentPeak = peakAbs (x, from, n + 1);

        if (inGap && recentPeak >= 0.4f * globalPeak)
        {
            coarse.push_back (n);
            inGap = false;
        }
        else if (! inGap && recentPeak < 0.2f * globalPeak)
        {
            inGap = true;
        }
    }

    const auto delayed = [&x] (double position) {
        const auto whole = (size_t) position;
        const auto fraction = (float) (position - (double) whole);
        return whole + 1 < x.size() ? x[whole] + fraction * (x[whole + 1] - x[whole]) : 0.0f;
    };

    for (auto c : coarse)
    {
        const auto hz = detectFrequency (x, c + 2200, 2200, sampleRate, minHz, maxHz);

        if (hz <= 0.0)
            continue;

        const auto period = sampleRate / hz;
        const auto delay = period * std::ceil (referenceDelay / period);
        const auto searchStart = c > (size_t) coarseWindow + maxFitHalfWidth ? c - (size_t) coarseWindow : maxFitHalfWidth;
        const auto searchEnd = c + 600;

        double steadyPower = 0.0;

        for (int i = 0; i < (int) std::ceil (period); ++i)
            steadyPower += (double) delayed ((double) c + delay + i) * delayed ((double) c + delay + i);

        steadyPower /= std::ceil (period);

        // Where the later stretch passes slowly through zero it says little about the level, so
        // the fit widens, evenly about the sample, until it holds enough of the waveform.
        std::vector<double> ratio;

        for (auto n = searchStart; n < searchEnd; ++n)
        {
            double cross = (double) x[n] * delayed ((double) n + delay);
            double reference = (double) delayed ((double) n + delay) * delayed ((double) n + delay);
            size_t width = 0;

            while (width < maxFitHalfWidth && (width < minFitHalfWidth || reference < 0.25 * steadyPower * (double) (2 * width + 1)))
            {
                ++width;

                for (const auto i : { n - width, n + width })
                {
                    const auto y = (double) delayed ((double) i + delay);
                    cross += (double) x[i] * y;
                    reference += y * y;
                }
            }

            ratio.push_back (reference > 0.0 ? cross / reference : 0.0);
        }

        // Walking back from the loudest moment finds the rise itself, not a stray fit in the gap.
        auto k = (size_t) std::distance (ratio.begin(), std::max_element (ratio.begin(), ratio.end()));
        const auto half = 0.5 * ratio[k];

        while (k > 0 && ratio[k - 1] >= half)
            --k;

        onsets.push_back ((double) (searchStart + k));
    }

    return onsets;
}

// Spectral centroid in hertz of a Hann-windowed frame of 2^order samples starting at `start`.
inline double spectralCentroid (const std::vector<float>& x, size_t start, int order, double sampleRate)
{
    const auto size = (size_t) 1 << order;
    juce::dsp::FFT fft (order);
    juce::dsp::WindowingFunction<float> hann (size, juce::dsp::WindowingFunction<float>::hann, false);

    std::vector<float> frame (2 * size, 0.0f);
    std::copy (x.begin() + (long) start, x.begin() + (long) (start + size), frame.begin());
    hann.multiplyWithWindowingTable (frame.data(), size);
    fft.performFrequencyOnlyForwardTransform (frame.data(), true);

    double weighted = 0.0, total = 0.0;

    for (size_t bin = 1; bin < size / 2; ++bin)
    {
        weighted += (double) bin * frame[bin];
        total += frame[bin];
    }

    return total > 0.0 ? weighted / total * sampleRate / (double) size : 0.0;
}

} // namespace audio_analysis
