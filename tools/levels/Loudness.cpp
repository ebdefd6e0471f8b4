#include "Loudness.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

namespace loudness
{
namespace
{
    constexpr double pi = 3.14159265358979323846;

    // The analogue prototypes of the two K-weighting stages. The standard tabulates the filter
    // at 48 kHz only; these give its coefficients there to within 1e-8 and the same curve
    // at any other rate through the bilinear transform.
    constexpr double shelfFrequency = 1681.974450955533;
    constexpr double shelfGainDb = 3.999843853973347;
    constexpr double shelfQ = 0.7071752369554196;
    constexpr double highPassFrequency = 38.13547087602444;
    constexpr double highPassQ = 0.5003270373238773;

    void filterInPlace (std::vector<double>& x, const Biquad& f)
    {
        double z1 = 0.0, z2 = 0.0;
        for (auto& v : x)
        {
            const auto in = v;
            const auto out = f.b0 * in + z1;
            z1 = f.b1 * in - f.a1 * out + z2;
            z2 = f.b2 * in - f.a2 * out;
            v = out;
        }
    }

    double besselI0 (double x)
    {
        double sum = 1.0, term = 1.0;
        for (int k = 1; k < 50; ++k)
        {
            term *= (x / (2.0 * k)) * (x / (2.0 * k));
            sum += term;
        }
        return sum;
    }

    constexpr int oversampling = 4;
    constexpr int tapsPerSide = 16; // original samples on each side of an interpolated point

    /** A Kaiser-windowed sinc at the original Nyquist frequency, at the oversampled rate. Its
        taps at multiples of the factor are 0 except the centre, so the original samples pass
        unchanged and only the points between them are interpolated. */
    std::vector<double> interpolationKernel()
    {
        constexpr int half = tapsPerSide * oversampling;
        constexpr double beta = 7.0;
        std::vector<double> h (2 * half + 1);
        for (int i = -half; i <= half; ++i)
        {
            const auto x = (double) i / oversampling;
            const auto sinc = i == 0 ? 1.0 : std::sin (pi * x) / (pi * x);
            const auto r = (double) i / half;
            h[(size_t) (i + half)] = sinc * besselI0 (beta * std::sqrt (1.0 - r * r)) / besselI0 (beta);
        }
        return h;
    }

    double channelTruePeak (const std::vector<float>& x, const std::vector<double>& h)
    {
        const auto n = (long) x.size();
        double peak = 0.0;
        for (auto v : x)
            peak = std::max (peak, (double) std::abs (v));

        // No interpolated point can exceed the largest neighbour times the largest sum of one
        // phase's taps, so only the stretches that could top the peak found so far are filtered.
        double gain = 0.0;
        for (int k = 1; k < oversampling; ++k)
        {
            double sum = 0.0;
            for (size_t tap = (size_t) k; tap < h.size(); tap += oversampling)
                sum += std::abs (h[tap]);
            gain = std::max (gain, sum);
        }

        // The largest magnitude of x[i - tapsPerSide + 1 .. i + tapsPerSide], by a monotonic queue.
        std::vector<float> localMax ((size_t) n, 0.0f);
        std::deque<long> queue;
        long entered = 0;
        for (long i = 0; i < n; ++i)
        {
            for (; entered <= std::min (n - 1, i + tapsPerSide); ++entered)
            {
                while (! queue.empty() && std::abs (x[(size_t) queue.back()]) <= std::abs (x[(size_t) entered]))
                    queue.pop_back();
                queue.push_back (entered);
            }
            while (queue.front() < i - tapsPerSide + 1)
                queue.pop_front();
            localMax[(size_t) i] = std::abs (x[(size_t) queue.front()]);
        }

        for (long i = 0; i < n; ++i)
        {
            if (localMax[(size_t) i] * gain <= peak)
                continue;

            // The points between x[i] and x[i + 1].
            for (int k = 1; k < oversampling; ++k)
            {
                double sum = 0.0;
                for (long j = std::max (0L, i - tapsPerSide + 1); j <= std::min (n - 1, i + tapsPerSide); ++j)
                    sum += h[(size_t) ((i - j) * oversampling + k + tapsPerSide * oversampling)] * x[(size_t) j];
                peak = std::max (peak, std::abs (sum));
            }
        }
        return peak;
    }
} // namespace

std::array<Biquad, 2> kWeighting (double sampleRate)
{
    std::array<Biquad, 2> stages;

    {
        const auto k = std::tan (pi * shelfFrequency / sampleRate);
        const auto vh = std::pow (10.0, shelfGainDb / 20.0);
        const auto vb = std::pow (vh, 0.4996667741545416);
        const auto a0 = 1.0 + k / shelfQ + k * k;
        auto& s = stages[0];
        s.b0 = (vh + vb * k / shelfQ + k * k) / a0;
        s.b1 = 2.0 * (k * k - vh) / a0;
        s.b2 = (vh - vb * k / shelfQ + k * k) / a0;
        s.a1 = 2.0 * (k * k - 1.0) / a0;
        s.a2 = (1.0 - k / shelfQ + k * k) / a0;
    }
    {
        const auto k = std::tan (pi * highPassFrequency / sampleRate);
        const auto a0 = 1.0 + k / highPassQ + k * k;
        auto& s = stages[1];
        s.b0 = 1.0;
        s.b1 = -2.0;
        s.b2 = 1.0;
        s.a1 = 2.0 * (k * k - 1.0) / a0;
        s.a2 = (1.0 - k / highPassQ + k * k) / a0;
    }
    return stages;
}

std::vector<double> kWeighted (const std::vector<float>& channel, double sampleRate)
{
    std::vector<double> x (channel.begin(), channel.end());
    for (const auto& stage : kWeighting (sampleRate))
        filterInPlace (x, stage);
    return x;
}

std::vector<double> kWeightedPower (const std::vector<float>& left, const std::vector<float>& right,
                                    double sampleRate, int window, int hop)
{
    const auto l = kWeighted (left, sampleRate);
    const auto r = kWeighted (right, sampleRate);
    const auto n = std::min (l.size(), r.size());

    // Running sums over the squares, so that every window costs two reads.
    std::vector<double> cumulative (n + 1, 0.0);
    for (size_t i = 0; i < n; ++i)
        cumulative[i + 1] = cumulative[i] + l[i] * l[i] + r[i] * r[i];

    std::vector<double> power;
    for (size_t start = 0; start + (size_t) window <= n; start += (size_t) hop)
        power.push_back ((cumulative[start + (size_t) window] - cumulative[start]) / window);
    return power;
}

double toLufs (double power)
{
    return power > 0.0 ? -0.691 + 10.0 * std::log10 (power) : -std::numeric_limits<double>::infinity();
}

double integrated (const std::vector<float>& left, const std::vector<float>& right, double sampleRate)
{
    const auto window = (int) std::lround (0.4 * sampleRate);
    const auto hop = (int) std::lround (0.1 * sampleRate);
    const auto blocks = kWeightedPower (left, right, sampleRate, window, hop);

    const auto gatedMean = [&] (double gate) {
        double sum = 0.0;
        int count = 0;
        for (auto z : blocks)
            if (toLufs (z) > gate)
            {
                sum += z;
                ++count;
            }
        return count > 0 ? sum / count : 0.0;
    };

    constexpr double absoluteGate = -70.0;
    const auto ungated = gatedMean (absoluteGate);
    if (ungated <= 0.0)
        return -std::numeric_limits<double>::infinity();

    const auto relativeGate = toLufs (ungated) - 10.0;
    return toLufs (gatedMean (std::max (absoluteGate, relativeGate)));
}

double truePeak (const std::vector<float>& left, const std::vector<float>& right)
{
    const auto h = interpolationKernel();
    return std::max (channelTruePeak (left, h), channelTruePeak (right, h));
}

double toDb (double factor)
{
    return factor > 0.0 ? 20.0 * std::log10 (factor) : -std::numeric_limits<double>::infinity();
}
} // namespace loudness
