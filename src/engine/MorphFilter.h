#pragma once

#include "engine/Lerp.h"

#include <juce_dsp/juce_dsp.h>

#include <vector>

/** A 12 dB state-variable filter in topology-preserving form whose output glides from low-pass
    through band-pass to high-pass.

    The delay runs it in its return path, one step per channel and sample. Morph 0 gives the
    low-pass, 0.5 the band-pass and 1 the high-pass response, each exactly; between them the two
    neighbouring responses are blended linearly. The resonance is fixed at 1/sqrt(2). The cutoff
    must stay below half the sample rate: the tan-based coefficient has no meaning above it, so
    the owner limits it first.
*/
class MorphFilter
{
public:
    MorphFilter();

    /** Sets the cutoff in hertz and recomputes the coefficients. */
    void setCutoffFrequency (float newCutoffHz);

    /** Returns the cutoff in hertz. */
    float getCutoffFrequency() const noexcept { return cutoff; }

    /** Returns the sample rate the coefficients are computed for. */
    double getSampleRate() const noexcept { return sampleRate; }

    /** Takes the sample rate, sizes the states for the channel count and clears them. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Clears every channel's state. */
    void reset();

    /** One step of a channel's state, returning the blend chosen by morph (0..1). */
    float processSample (int channel, float input, float morph) noexcept
    {
        auto& ls1 = s1[(size_t) channel];
        auto& ls2 = s2[(size_t) channel];

        const auto hp = (input - (R2 + g) * ls1 - ls2) * h;
        const auto bp = g * hp + ls1;
        ls1 = g * hp + bp;
        const auto lp = ls2 + g * bp;
        ls2 = g * bp + lp;

        if (morph < 0.5f)
            return exactLerp (lp, bp, 2.0f * morph);

        return exactLerp (bp, hp, 2.0f * (morph - 0.5f));
    }

private:
    void update();

    float g = 0.0f, h = 0.0f;
    std::vector<float> s1 { 0.0f, 0.0f }, s2 { 0.0f, 0.0f };
    double sampleRate = 44100.0;
    float cutoff = 1000.0f;
    float resonance = 0.70710677f;
    float R2 = 1.4142135f;
};
