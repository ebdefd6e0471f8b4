#include "HeardPitch.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

namespace heard
{
namespace
{
    /** Under this the normalised difference counts as a dip: YIN's own absolute threshold. */
    constexpr double dipThreshold = 0.1;

    /** The raw difference at one lag, in double: the search runs on a float correlation, whose
        rounding would move the parabola's vertex by cents on a high note. */
    double difference (const float* x, int window, int lag)
    {
        double sum = 0.0;
        for (int j = 0; j < window; ++j)
        {
            const auto d = (double) x[j] - (double) x[j + lag];
            sum += d * d;
        }
        return sum;
    }
} // namespace

std::vector<PitchFrame> trackPitch (const std::vector<float>& mono, double sampleRate, int window, int hop)
{
    const auto minLag = std::max (2, (int) std::floor (sampleRate / highestHz));
    const auto maxLag = (int) std::ceil (sampleRate / lowestHz);
    const auto span = window + maxLag + 1;

    int order = 1;
    while ((1 << order) < span)
        ++order;
    const auto size = 1 << order;
    juce::dsp::FFT fft (order);

    // Running sums of the squares: the energy of any stretch in two reads.
    std::vector<double> cumulative (mono.size() + 1, 0.0);
    for (size_t i = 0; i < mono.size(); ++i)
        cumulative[i + 1] = cumulative[i] + (double) mono[i] * mono[i];

    std::vector<PitchFrame> frames;
    std::vector<float> head ((size_t) size * 2), whole ((size_t) size * 2);
    std::vector<double> normalised ((size_t) maxLag + 2);
    for (size_t start = 0; start + (size_t) span <= mono.size(); start += (size_t) hop)
    {
        const auto* x = mono.data() + start;
        PitchFrame frame;

        // The correlation of the frame's first `window` samples with the whole span, lag by lag,
        // from one product of spectra; d(lag) = e(0) + e(lag) - 2 r(lag).
        std::fill (head.begin(), head.end(), 0.0f);
        std::fill (whole.begin(), whole.end(), 0.0f);
        std::copy (x, x + window, head.begin());
        std::copy (x, x + span, whole.begin());
        fft.performRealOnlyForwardTransform (head.data());
        fft.performRealOnlyForwardTransform (whole.data());
        for (int k = 0; k < size; ++k)
        {
            const std::complex<float> a (head[(size_t) (2 * k)], -head[(size_t) (2 * k + 1)]);
            const std::complex<float> b (whole[(size_t) (2 * k)], whole[(size_t) (2 * k + 1)]);
            const auto c = a * b;
            whole[(size_t) (2 * k)] = c.real();
            whole[(size_t) (2 * k + 1)] = c.imag();
        }
        fft.performRealOnlyInverseTransform (whole.data());

        const auto energy = [&] (int lag) { return cumulative[start + (size_t) (lag + window)] - cumulative[start + (size_t) lag]; };
        if (energy (0) <= 0.0)
        {
            frames.push_back (frame);
            continue;
        }

        double running = 0.0;
        normalised[0] = 1.0;
        for (int lag = 1; lag <= maxLag + 1; ++lag)
        {
            const auto d = std::max (0.0, energy (0) + energy (lag) - 2.0 * (double) whole[(size_t) lag]);
            running += d;
            normalised[(size_t) lag] = running > 0.0 ? d * lag / running : 1.0;
        }

        // The first dip under the threshold, followed down to its floor; without one, the deepest
        // point, which tells how far from periodic the frame is.
        int best = -1;
        for (int lag = minLag; lag <= maxLag; ++lag)
            if (normalised[(size_t) lag] < dipThreshold)
            {
                while (lag < maxLag && normalised[(size_t) (lag + 1)] < normalised[(size_t) lag])
                    ++lag;
                best = lag;
                break;
            }
        if (best < 0)
        {
            best = minLag;
            for (int lag = minLag; lag <= maxLag; ++lag)
                if (normalised[(size_t) lag] < normalised[(size_t) best])
                    best = lag;
        }
        frame.aperiodicity = normalised[(size_t) best];

        if (best > minLag && best < maxLag)
        {
            const auto before = difference (x, window, best - 1);
            const auto at = difference (x, window, best);
            const auto after = difference (x, window, best + 1);
            const auto curvature = before - 2.0 * at + after;
            const auto shift = curvature > 0.0 ? std::clamp (0.5 * (before - after) / curvature, -1.0, 1.0) : 0.0;
            frame.hz = sampleRate / (best + shift);
        }
        frames.push_back (frame);
    }
    return frames;
}

double centsAboveA4 (double hz)
{
    return 1200.0 * std::log2 (hz / 440.0);
}

double centsFromSemitone (double hz)
{
    const auto cents = centsAboveA4 (hz);
    return cents - 100.0 * std::round (cents / 100.0);
}
} // namespace heard
