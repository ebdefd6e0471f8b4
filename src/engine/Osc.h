#pragma once

#include "engine/Lerp.h"

#include <juce_dsp/juce_dsp.h>

#include <cstdint>
#include <cstring>

/** One morphing oscillator: saw at wave 0, sine at 0.5, square at 1.

    The sine is JUCE's oscillator step with its frequency gliding over 0.05 s; the saw and the
    square are phase ramps with two-sample polynomial corrections at their edges, and they follow
    a new frequency at once. Each edge ramp advances only while its half of the wave travel is in
    use; the sine always advances. Allocates only in prepare.
*/
class Osc
{
public:
    Osc();

    /** Sets the wave position, 0 (saw) to 1 (square); read by the next processSample. */
    void setWave (float newWave) noexcept
    {
        // The same bits give the same blend; a modulated wave mostly stands still.
        if (bitsOf (newWave) == bitsOf (wave))
            return;

        wave = newWave;
        sawHalf = wave <= 0.5f;

        // 0.51 rather than 0.5: just above the middle the factor is slightly negative, so the
        // wave sits a little beyond the sine, away from the square.
        blend = sawHalf ? 2.0f * wave : (wave - 0.51f) / 0.49f;
        edgeOnly = blend == (sawHalf ? 0.0f : 1.0f);
        oneMinusBlend = 1.0f - blend;
        blendIsOne = blend == 1.0f;
        blendAboveOne = blend > 1.0f;
    }

    /** Returns the wave position. */
    float getWave() const noexcept { return wave; }

    /** Sets the frequency in hertz that the next processSample() plays at. */
    void setFrequency (float newFrequency) noexcept
    {
        frequency = newFrequency;
        sine.setFrequency (frequency);
        edgeIncrement = frequency * saw.inverseSampleRate;
        edgeLimit = 1.0f - edgeIncrement;
    }

    /** Sets the sample rate and the sine's glide; clears every phase. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Clears the sine's phase and glide and both edge ramps. */
    void reset() noexcept;

    /** Returns one sample at the given frequency in hertz. */
    float processSample (float newFrequency) noexcept
    {
        setFrequency (newFrequency);
        return processSample();
    }

    /** Returns one sample at the frequency last set. Inlined into the voice's step: as a call it
        costs the voice a frame and the spills of its own state twice a sample. */
    forcedinline float processSample() noexcept
    {
        if (sawHalf)
        {
            const auto sawValue = saw.nextSawSample (edgeIncrement, edgeLimit);
            const auto sinePhase = sine.advance();

            // At the saw end the sine has no weight: the blend is the saw itself, so sin is not
            // taken. Except where the sine is not a number, which the blend would pass on. The
            // saw is never -0 (a difference is -0 only from -0 minus +0, and 2 q - 1 is not -0),
            // so the sine's sign never settles a zero's.
            if (edgeOnly && SineState::isFinitePhase (sinePhase))
                return sawValue;

            return blended (sawValue, SineState::valueAt (sinePhase));
        }

        const auto sinePhase = sine.advance();
        const auto squareValue = square.nextSquareSample (edgeIncrement, edgeLimit);

        // At the square end (exactly 1 at wave 1) the blend is the square, whatever the sine,
        // unless the square is -0, whose sign then depends on the sine's.
        if (edgeOnly && ! isNegativeZero (squareValue))
            return squareValue;

        return blended (SineState::valueAt (sinePhase), squareValue);
    }

private:
    /** juce::dsp::Oscillator<float> with sin as its function, step for step: a linear 0.05 s
        frequency glide, a phase in 0..2 pi, and sin of the phase minus pi added to an input of
        0. Written out so the step inlines instead of going through the oscillator's
        std::function; the samples are the same floats. */
    struct SineState
    {
        juce::SmoothedValue<float> frequency { 440.0f };
        float sampleRate = 48000.0f;
        float phase = 0.0f;

        // The increment of the glide's target, which is the increment whenever the glide is not
        // moving: the division is paid once per frequency rather than every sample.
        float steadyIncrement = incrementAt (440.0f, 48000.0f);

        static float incrementAt (float hertz, float rate) noexcept { return juce::MathConstants<float>::twoPi * hertz / rate; }

        void setFrequency (float newFrequency) noexcept
        {
            frequency.setTargetValue (newFrequency);
            steadyIncrement = incrementAt (frequency.getTargetValue(), sampleRate);
        }

        void prepare (const juce::dsp::ProcessSpec& spec) noexcept
        {
            sampleRate = static_cast<float> (spec.sampleRate);
            reset();
        }

        void reset() noexcept
        {
            phase = 0.0f;

            if (sampleRate > 0)
                frequency.reset (sampleRate, 0.05);

            steadyIncrement = incrementAt (frequency.getTargetValue(), sampleRate);
        }

        /** Moves the glide and the phase on by one sample; returns the phase the sample is
            taken at. */
        float advance() noexcept
        {
            const auto increment = frequency.isSmoothing() ? incrementAt (frequency.getNextValue(), sampleRate) : steadyIncrement;
            const auto last = phase;
            auto next = last + increment;

            while (next >= juce::MathConstants<float>::twoPi)
                next -= juce::MathConstants<float>::twoPi;

            phase = next;
            return last;
        }

        /** The sine's sample at a phase that advance() returned. */
        static float valueAt (float phase) noexcept
        {
            // 0.0f + turns a sine of -0 into +0: the samples' sign bits are part of the output.
            return 0.0f + std::sin (phase - juce::MathConstants<float>::pi);
        }

        /** Whether the sine at this phase is a number. The phase stays within 0..2 pi while the
            frequency is finite; anything else (a NaN, an infinity) is left to sin. */
        static bool isFinitePhase (float phase) noexcept { return std::abs (phase) < 8.0f; }

        float nextSample() noexcept { return valueAt (advance()); }
    };

    struct EdgeState
    {
        float phase = 0.0f;
        float inverseSampleRate = 0.0f;

        // limit is 1 - increment, worked out with the increment.
        float nextSawSample (float increment, float limit) noexcept
        {
            const auto p = phase;
            const auto q = wrap (p + 0.5f);
            phase = wrap (p + increment);
            return 2.0f * q - 1.0f - blep (q, increment, limit);
        }

        float nextSquareSample (float increment, float limit) noexcept
        {
            const auto p = phase;
            const auto q = wrap (p + 0.5f);
            phase = wrap (p + increment);
            return (2.0f * p - 1.0f - blep (p, increment, limit)) - (2.0f * q - 1.0f - blep (q, increment, limit));
        }
    };

    // An increment of 1 or more (a note above the sample rate) must not push the phase out of
    // 0..1, so the wrap takes the whole part away rather than subtracting 1 once. Without SSE4.1
    // floor is a long sequence, paid three times a sample; in (0, 2) the whole part is 0 or 1
    // and subtracting it directly gives the same float.
    static float wrap (float x) noexcept
    {
        if (x > 0.0f && x < 1.0f)
            return x;

        if (x >= 1.0f && x < 2.0f)
            return x - 1.0f;

        return x - std::floor (x);
    }

    static bool isNegativeZero (float x) noexcept { return x == 0.0f && std::signbit (x); }

    static std::uint32_t bitsOf (float x) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof bits);
        return bits;
    }

    /** exactLerp (a, b, blend) step for step, with the blend's own tests and 1 - blend worked
        out when the wave is set. */
    float blended (float a, float b) const noexcept
    {
        if ((a <= 0.0f && b >= 0.0f) || (a >= 0.0f && b <= 0.0f))
            return blend * b + oneMinusBlend * a;

        if (blendIsOne)
            return b;

        const auto x = a + blend * (b - a);

        if (blendAboveOne == (b > a))
            return b < x ? x : b;

        return b > x ? x : b;
    }

    static float blep (float t, float dt, float oneMinusDt) noexcept
    {
        if (t < dt)
        {
            const auto u = t / dt;
            return 2.0f * u - u * u - 1.0f;
        }

        if (t > oneMinusDt)
        {
            const auto u = (t - 1.0f) / dt;
            return u * u + 2.0f * u + 1.0f;
        }

        return 0.0f;
    }

    float wave = 0.0f;

    // What the wave position asks of a sample, worked out when it changes: which half of the
    // travel, the blend factor, and whether the blend is the edge wave alone (0 on the saw's
    // half, 1 on the square's).
    bool sawHalf = true, edgeOnly = true, blendIsOne = false, blendAboveOne = false;
    float blend = 0.0f, oneMinusBlend = 1.0f;

    // The edge ramps' increment at the frequency, and 1 less it, where the falling edge's
    // correction starts.
    float frequency = 440.0f, edgeIncrement = 0.0f, edgeLimit = 1.0f;
    SineState sine;
    EdgeState saw, square;
};
