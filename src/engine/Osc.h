#pragma once

#include "engine/Lerp.h"

#include <juce_dsp/juce_dsp.h>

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
    void setWave (float newWave) noexcept { wave = newWave; }

    /** Returns the wave position. */
    float getWave() const noexcept { return wave; }

    /** Sets the sample rate and the sine's glide; clears every phase. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Clears the sine's phase and glide and both edge ramps. */
    void reset() noexcept;

    /** Returns one sample at the given frequency in hertz. Inlined into the voice's step: as a
        call it costs the voice a frame and the spills of its own state twice a sample. */
    forcedinline float processSample (float frequency) noexcept
    {
        sine.setFrequency (frequency);

        if (wave <= 0.5f)
        {
            const auto sawValue = saw.nextSawSample (frequency);
            const auto sinePhase = sine.advance();
            const auto t = 2.0f * wave;

            // At the saw end the sine has no weight: the blend is the saw itself, so sin is not
            // taken. Except where the saw is -0, whose sign the sine's sign would settle, or the
            // sine is not a number, which the blend would pass on.
            if (t == 0.0f && ! isNegativeZero (sawValue) && SineState::isFinitePhase (sinePhase))
                return sawValue;

            return exactLerp (sawValue, SineState::valueAt (sinePhase), t);
        }

        const auto sinePhase = sine.advance();
        const auto squareValue = square.nextSquareSample (frequency);

        // 0.51 rather than 0.5: just above the middle the factor is slightly negative, so the
        // wave sits a little beyond the sine, away from the square.
        const auto t = (wave - 0.51f) / 0.49f;

        // At the square end (exactly 1 at wave 1) the blend is the square, whatever the sine,
        // unless the square is -0, whose sign then depends on the sine's.
        if (t == 1.0f && ! isNegativeZero (squareValue))
            return squareValue;

        return exactLerp (SineState::valueAt (sinePhase), squareValue, t);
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

        void setFrequency (float newFrequency) noexcept { frequency.setTargetValue (newFrequency); }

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
        }

        /** Moves the glide and the phase on by one sample; returns the phase the sample is
            taken at. */
        float advance() noexcept
        {
            const auto increment = juce::MathConstants<float>::twoPi * frequency.getNextValue() / sampleRate;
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

    float wave = 0.0f;
    SineState sine;
    EdgeState saw, square;
};
