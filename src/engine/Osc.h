#pragma once

#include <juce_dsp/juce_dsp.h>

/** One morphing oscillator: saw at wave 0, sine at 0.5, square at 1.

    The sine comes from a JUCE oscillator whose frequency glides over 0.05 s; the saw and the
    square are phase ramps with two-sample polynomial corrections at their edges, and they follow
    a new frequency at once. Each edge ramp advances only while its half of the wave travel is in
    use; the sine always advances. Allocates only in prepare.
*/
class Osc
{
public:
    Osc();

    /** Sets the wave position, 0 (saw) to 1 (square); read by the next processSample. */
    void setWave (float newWave) noexcept { wave = newWave; }

    /** Returns the wave position. */
    float getWave() const noexcept { return wave; }

    /** Sets the sample rate and the sine's glide; clears every phase. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Clears the sine's phase and glide and both edge ramps. */
    void reset() noexcept;

    /** Returns one sample at the given frequency in hertz. */
    float processSample (float frequency) noexcept
    {
        sine.setFrequency (frequency);

        if (wave <= 0.5f)
        {
            const auto sawValue = saw.nextSawSample (frequency);
            const auto s = sine.processSample (0.0f);
            return lerp (sawValue, s, 2.0f * wave);
        }

        const auto s = sine.processSample (0.0f);
        const auto squareValue = square.nextSquareSample (frequency);

        // 0.51 rather than 0.5: just above the middle the factor is slightly negative, so the
        // wave sits a little beyond the sine, away from the square.
        return lerp (s, squareValue, (wave - 0.51f) / 0.49f);
    }

private:
    struct EdgeState
    {
        float phase = 0.0f;
        float increment = 0.0f;
        float inverseSampleRate = 0.0f;

        float nextSawSample (float frequency) noexcept
        {
            increment = frequency * inverseSampleRate;
            const auto p = phase;
            const auto q = wrap (p + 0.5f);
            phase = wrap (p + increment);
            return 2.0f * q - 1.0f - blep (q, increment);
        }

        float nextSquareSample (float frequency) noexcept
        {
            increment = frequency * inverseSampleRate;
            const auto p = phase;
            const auto q = wrap (p + 0.5f);
            phase = wrap (p + increment);
            return (2.0f * p - 1.0f - blep (p, increment)) - (2.0f * q - 1.0f - blep (q, increment));
        }
    };

    // An increment of 1 or more (a note above the sample rate) must not push the phase out of
    // 0..1, so the wrap takes the whole part away rather than subtracting 1 once. For sums below
    // 2 both give the same float.
    static float wrap (float x) noexcept { return x - std::floor (x); }

    static float blep (float t, float dt) noexcept
    {
        if (t < dt)
        {
            const auto u = t / dt;
            return 2.0f * u - u * u - 1.0f;
        }

        if (t > 1.0f - dt)
        {
            const auto u = (t - 1.0f) / dt;
            return u * u + 2.0f * u + 1.0f;
        }

        return 0.0f;
    }

    // Exact at t == 1 and never past b for t in 0..1, which a + t * (b - a) alone cannot promise.
    static float lerp (float a, float b, float t) noexcept
    {
        if ((a <= 0.0f && b >= 0.0f) || (a >= 0.0f && b <= 0.0f))
            return t * b + (1.0f - t) * a;

        if (t == 1.0f)
            return b;

        const auto x = a + t * (b - a);

        if ((t > 1.0f) == (b > a))
            return b < x ? x : b;

        return b > x ? x : b;
    }

    float wave = 0.0f;
    juce::dsp::Oscillator<float> sine;
    EdgeState saw, square;
};
