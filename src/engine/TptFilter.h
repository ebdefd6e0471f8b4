#pragma once

#include "engine/FloatPair.h"
#include "engine/TailFloor.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

/** A stereo 12 dB state-variable filter in topology-preserving form: the same arithmetic as
    juce::dsp::StateVariableTPTFilter<float>, sample for sample, but defined here so that the
    one-sample step inlines into the effects that run it on every sample.

    Low-pass, band-pass or high-pass; the cutoff must lie below half the sample rate. Two
    channels, no allocation. processPair steps both channels at once, one in each lane of a
    FloatPair: the same operations in the same order as two calls of processSample.
*/
class TptFilter
{
public:
    using Type = juce::dsp::StateVariableTPTFilterType;

    TptFilter() noexcept { update(); }

    /** Sets the response the filter returns. */
    void setType (Type newType) noexcept { type = newType; }

    /** Sets the cutoff in hertz and recomputes the coefficients. */
    void setCutoffFrequency (float newCutoffHz) noexcept
    {
        jassert (newCutoffHz > 0.0f && newCutoffHz < sampleRate * 0.5);
        cutoff = newCutoffHz;
        update();
    }

    /** Sets the resonance (1/sqrt(2) for a flat response) and recomputes the coefficients. */
    void setResonance (float newResonance) noexcept
    {
        jassert (newResonance > 0.0f);
        resonance = newResonance;
        update();
    }

    /** Returns the cutoff in hertz. */
    float getCutoffFrequency() const noexcept { return cutoff; }

    /** Takes the sample rate and clears the state. */
    void prepare (const juce::dsp::ProcessSpec& spec) noexcept
    {
        jassert (spec.sampleRate > 0.0);
        sampleRate = spec.sampleRate;
        reset();
        update();
    }

    /** Clears both channels' state. */
    void reset() noexcept
    {
        s1.fill (0.0f);
        s2.fill (0.0f);
    }

    /** Sets every state below tailFloor to 0. With no input left, a state whose updates fall
        below its precision would otherwise stay where it is and keep the output off 0; the
        effects do this once per block. */
    void settle() noexcept
    {
        for (auto* states : { &s1, &s2 })
            for (auto& s : *states)
                s = flushedTail (s);
    }

    /** Whether every state is +0: a +0 input then gives +0 and changes nothing. */
    bool isSilent() const noexcept
    {
        return FloatPair::load (s1).isPositiveZero() && FloatPair::load (s2).isPositiveZero();
    }

    /** One step of a channel (0 or 1). */
    float processSample (int channel, float input) noexcept
    {
        const auto y = step (channel, input);

        switch (type)
        {
            case Type::bandpass: return y.bandPass;
            case Type::highpass: return y.highPass;
            case Type::lowpass:
            default: return y.lowPass;
        }
    }

    /** One step of a channel (0 or 1) returning the high-pass output whatever the type: for a
        filter that is only ever a high-pass, without the type's test. */
    float processHighPass (int channel, float input) noexcept { return step (channel, input).highPass; }

    /** One step of both channels: left in the left lane and right in the right lane of input
        and result. */
    FloatPair processPair (FloatPair input) noexcept
    {
        const FloatPair G (g);
        const auto ls1 = FloatPair::load (s1);
        const auto ls2 = FloatPair::load (s2);

        const auto yHP = FloatPair (h) * (input - ls1 * FloatPair (g + R2) - ls2);
        const auto yBP = yHP * G + ls1;
        (yHP * G + yBP).store (s1);
        const auto yLP = yBP * G + ls2;
        (yBP * G + yLP).store (s2);

        switch (type)
        {
            case Type::bandpass: return yBP;
            case Type::highpass: return yHP;
            case Type::lowpass:
            default: return yLP;
        }
    }

private:
    struct Outputs
    {
        float highPass, bandPass, lowPass;
    };

    /** One step of a channel's state, with all three outputs; a caller's unused ones cost
        nothing once inlined. */
    forcedinline Outputs step (int channel, float input) noexcept
    {
        auto& ls1 = s1[(size_t) channel];
        auto& ls2 = s2[(size_t) channel];

        const auto yHP = h * (input - ls1 * (g + R2) - ls2);
        const auto yBP = yHP * g + ls1;
        ls1 = yHP * g + yBP;
        const auto yLP = yBP * g + ls2;
        ls2 = yBP * g + yLP;
        return { yHP, yBP, yLP };
    }

    void update() noexcept
    {
        g = static_cast<float> (std::tan (juce::MathConstants<double>::pi * cutoff / sampleRate));
        R2 = static_cast<float> (1.0 / resonance);
        h = static_cast<float> (1.0 / (1.0 + R2 * g + g * g));
    }

    float g = 0.0f, h = 0.0f, R2 = 0.0f;
    std::array<float, 2> s1 {}, s2 {};
    double sampleRate = 44100.0;
    Type type = Type::lowpass;
    float cutoff = 1000.0f;
    float resonance = 0.70710677f;
};
