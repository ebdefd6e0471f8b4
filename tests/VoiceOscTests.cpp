#include <gtest/gtest.h>

#include "engine/Lerp.h"
#include "engine/Osc.h"
#include "modulation/Fraction.h"

#include <cmath>
#include <vector>

namespace
{
// At 65536 Hz the edge increments of these frequencies are exact binary fractions, so the edge
// phases of a double-precision model land on exactly the same values as the oscillator's floats.
constexpr double dyadicRate = 65536.0;

juce::dsp::ProcessSpec makeSpec (double sampleRate)
{
    return { sampleRate, 512, 1 };
}

double fractionalPart (double x)
{
    return x - std::floor (x);
}

template <typename Number>
Number polyBlep (Number t, Number dt)
{
    if (t < dt)
    {
        const auto u = t / dt;
        return Number (2) * u - u * u - Number (1);
    }

    if (t > Number (1) - dt)
    {
        const auto u = (t - Number (1)) / dt;
        return u * u + Number (2) * u + Number (1);
    }

    return Number (0);
}

struct ShapeCase
{
    float wave;
    double mixFactor; // toward the sine on the saw side, toward the square on the other
    float frequency;
};
} // namespace

TEST (VoiceOsc, WaveMorphsBetweenBandLimitedSawSineAndSquare)
{
    const ShapeCase cases[] = {
        { 0.0f, 0.0, 1024.0f }, { 0.25f, 0.5, 1024.0f }, { 0.5f, 1.0, 1024.0f }, { 0.505f, -0.0102041, 1024.0f }, { 0.75f, 0.4897959, 1024.0f }, { 1.0f, 1.0, 1024.0f }, { 0.0f, 0.0, 10240.0f }, { 1.0f, 1.0, 10240.0f }, { 0.3f, 0.6, 10240.0f },
        // Increments of 1.5 and 2.25: notes above the sample rate must keep the edge phase in 0..1.
        { 0.0f, 0.0, 98304.0f },
        { 1.0f, 1.0, 147456.0f }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "wave " << c.wave << ", " << c.frequency << " Hz");

        Osc osc;
        osc.prepare (makeSpec (dyadicRate));
        osc.setWave (c.wave);

        juce::dsp::Oscillator<float> sine ([] (float x) { return std::sin (x); });
        sine.prepare (makeSpec (dyadicRate));

        const auto increment = (double) c.frequency / dyadicRate;
        double edgePhase = 0.0;

        for (int n = 0; n < 3000; ++n)
        {
            sine.setFrequency (c.frequency);
            const auto s = (double) sine.processSample (0.0f);

            const auto p = edgePhase;
            const auto q = fractionalPart (p + 0.5);
            edgePhase = fractionalPart (p + increment);

            const auto saw = 2.0 * q - 1.0 - polyBlep (q, increment);
            const auto square = (2.0 * p - 1.0 - polyBlep (p, increment)) - saw;
            const auto expected = c.wave <= 0.5f ? saw + c.mixFactor * (s - saw)
                                                 : s + c.mixFactor * (square - s);

            const auto actual = osc.processSample (c.frequency);
            ASSERT_NEAR (actual, expected, 2.0e-5) << "sample " << n;

            if (c.wave == 0.5f)
            {
                ASSERT_EQ (actual, (float) s) << "sample " << n;
            }
        }
    }
}

TEST (VoiceOsc, WaveEndsGiveTheFullBlendBitForBit)
{
    // At wave 0 and 1 the oscillator leaves the sine out of the blend, whose weight there is 0.
    // The blend of the edge wave with JUCE's sine, worked out in full in float, must come out the
    // same to the bit: zeros of the edge waves (which the dyadic rate gives at every wrap)
    // included.
    const float frequencies[] = { 1024.0f, 3000.0f, 0.0f, 98304.0f, 440.0f };
    const double rates[] = { dyadicRate, 48000.0 };

    for (const auto rate : rates)
        for (const auto frequency : frequencies)
            for (const auto wave : { 0.0f, 1.0f })
            {
                SCOPED_TRACE (testing::Message() << "wave " << wave << ", " << frequency << " Hz at " << rate);

                Osc osc;
                osc.prepare (makeSpec (rate));
                osc.setWave (wave);

                juce::dsp::Oscillator<float> sine ([] (float x) { return std::sin (x); });
                sine.prepare (makeSpec (rate));

                const auto increment = frequency * (1.0f / (float) rate);
                float edgePhase = 0.0f;
                int zeros = 0;

                const auto blep = [increment] (float t) { return polyBlep (t, increment); };

                for (int n = 0; n < 4000; ++n)
                {
                    sine.setFrequency (frequency);
                    const auto s = sine.processSample (0.0f);

                    const auto p = edgePhase;
                    const auto q = flooredFraction (p + 0.5f);
                    edgePhase = flooredFraction (p + increment);

                    const auto saw = 2.0f * q - 1.0f - blep (q);
                    const auto square = (2.0f * p - 1.0f - blep (p)) - saw;
                    const auto expected = wave == 0.0f ? exactLerp (saw, s, 0.0f) : exactLerp (s, square, (wave - 0.51f) / 0.49f);
                    const auto actual = osc.processSample (frequency);

                    zeros += expected == 0.0f ? 1 : 0;
                    ASSERT_EQ (std::signbit (actual), std::signbit (expected)) << "sample " << n;
                    ASSERT_EQ (actual, expected) << "sample " << n;
                }

                if (rate == dyadicRate && frequency == 1024.0f)
                    EXPECT_GT (zeros, 10);
            }
}

TEST (VoiceOsc, EdgeWavesStayBoundedAboveTheSampleRate)
{
    const double rate = 44100.0;
    const float ratios[] = { 1.0f, 1.37f, 2.5f, 6.1f };
    const float waves[] = { 0.0f, 0.2f, 0.8f, 1.0f };

    for (auto ratio : ratios)
    {
        for (auto wave : waves)
        {
            SCOPED_TRACE (testing::Message() << "frequency " << ratio << " x rate, wave " << wave);

            Osc osc;
            osc.prepare (makeSpec (rate));
            osc.setWave (wave);

            float largest = 0.0f;

            for (int n = 0; n < 200000; ++n)
            {
                const auto v = osc.processSample (ratio * (float) rate);
                ASSERT_TRUE (std::isfinite (v)) << "sample " << n;
                largest = std::max (largest, std::abs (v));
            }

            EXPECT_LE (largest, 3.0f);
        }
    }
}

TEST (VoiceOsc, EdgeRampsFollowAPitchStepAtOnceWhileTheSineGlides)
{
    // Sample gaps between successive downward zero crossings (the saw's edges) or upward ones
    // (the sine's cycle starts), measured from the first crossing after the call.
    auto crossingGaps = [] (Osc& osc, float frequency, bool downward, int count) {
        std::vector<int> gaps;
        float previous = osc.processSample (frequency);
        int last = -1;

        for (int n = 1; (int) gaps.size() < count; ++n)
        {
            const auto v = osc.processSample (frequency);
            const auto crossed = downward ? (previous > 0.0f && v <= 0.0f)
                                          : (previous < 0.0f && v >= 0.0f);

            if (crossed)
            {
                if (last >= 0)
                    gaps.push_back (n - last);

                last = n;
            }

            previous = v;
        }

        return gaps;
    };

    Osc saw;
    saw.prepare (makeSpec (dyadicRate));
    saw.setWave (0.0f);
    crossingGaps (saw, 1024.0f, true, 4);

    for (auto gap : crossingGaps (saw, 2048.0f, true, 4))
        EXPECT_EQ (gap, 32);

    Osc sine;
    sine.prepare (makeSpec (dyadicRate));
    sine.setWave (0.5f);
    crossingGaps (sine, 1024.0f, false, 100);

    const auto gliding = crossingGaps (sine, 2048.0f, false, 2);
    EXPECT_GT (gliding.front(), 50);

    const auto settled = crossingGaps (sine, 2048.0f, false, 200).back();
    EXPECT_NEAR (settled, 32, 1);
}
