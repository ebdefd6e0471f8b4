#pragma once

#include "engine/FloatPair.h"
#include "engine/Lerp.h"
#include "engine/TailFloor.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

/** A 12 dB state-variable filter in topology-preserving form whose output glides from low-pass
    through band-pass to high-pass.

    The delay runs it in its return path, one step per channel and sample. Morph 0 gives the
    low-pass, 0.5 the band-pass and 1 the high-pass response, each exactly; between them the two
    neighbouring responses are blended linearly. The resonance is fixed at 1/sqrt(2). The cutoff
    must stay below half the sample rate: the tan-based coefficient has no meaning above it, so
    the owner limits it first. processPair steps channels 0 and 1 together in the two lanes of a
    FloatPair, with the same operations and the same blend as processSample.
*/
class MorphFilter
{
public:
    /** What a morph value asks of the blend, worked out once for as long as the morph holds:
        which two responses it blends and with which weights. */
    class Blend
    {
    public:
        explicit Blend (float morph = 0.0f) noexcept
            : upperHalf (! (morph < 0.5f)),
              t (upperHalf ? 2.0f * (morph - 0.5f) : 2.0f * morph),
              weight (t),
              rest (1.0f - t),
              landmark (t == 0.0f || t == 1.0f),
              atOne (t == 1.0f),
              beyond (t > 1.0f)
        {
        }

    private:
        friend class MorphFilter;

        bool upperHalf;
        float t;
        FloatPair weight, rest;
        bool landmark, atOne, beyond;
    };

    MorphFilter();

    /** Sets the cutoff in hertz and recomputes the coefficients. */
    void setCutoffFrequency (float newCutoffHz);

    /** Returns the cutoff in hertz. */
    float getCutoffFrequency() const noexcept { return cutoff; }

    /** Returns the sample rate the coefficients are computed for. */
    double getSampleRate() const noexcept { return sampleRate; }

    /** Takes the sample rate and clears the states; there are two channels at most. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Clears every channel's state. */
    void reset();

    /** Sets every state below tailFloor to 0 (see TptFilter::settle). */
    void settle() noexcept
    {
        for (auto* states : { &s1, &s2 })
            for (auto& s : *states)
                s = flushedTail (s);
    }

    /** Whether every state is +0: a +0 input then gives +0 and changes nothing. */
    bool isSilent() const noexcept { return FloatPair::load (s1).isPositiveZero() && FloatPair::load (s2).isPositiveZero(); }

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

    /** One step of channels 0 and 1 (the left and right lanes of input and result) with one
        morph. */
    FloatPair processPair (FloatPair input, float morph) noexcept { return processPair (input, Blend (morph)); }

    /** processPair with the blend of a morph worked out beforehand. */
    FloatPair processPair (FloatPair input, const Blend& blend) noexcept
    {
        const auto ls1 = FloatPair::load (s1);
        const auto ls2 = FloatPair::load (s2);

        const auto hp = (input - damping * ls1 - ls2) * gain;
        const auto bp = step * hp + ls1;
        (step * hp + bp).store (s1);
        const auto lp = ls2 + step * bp;
        (step * bp + lp).store (s2);

        if (! blend.upperHalf)
            return exactLerpPair (lp, bp, blend);

        return exactLerpPair (bp, hp, blend);
    }

private:
    /** exactLerp on both lanes, without its branches on the signal: each lane takes what the
        scalar function returns for it. FloatPair's max/min pick their first operand only when it
        compares greater/smaller, so they are its two clamps exactly, NaN included. */
    static FloatPair exactLerpPair (FloatPair a, FloatPair b, const Blend& blend) noexcept
    {
        const FloatPair zero;

        // The morph knob rests on its landmarks, where one response has no weight. While both
        // lanes of both responses are finite and the weighted one holds no zero (whose sign the
        // other would settle), the blend is exactly the weighted response.
        if (blend.landmark)
        {
            const auto kept = blend.atOne ? b : a;
            const auto finite = ((a - a) <= zero) & ((b - b) <= zero);

            if ((finite & ((kept > zero) | (zero > kept))).both())
                return kept;
        }

        // a and b lie on both sides of 0 (or on it) where the smaller is <= 0 and the larger
        // >= 0. With a NaN in a lane, min gives b there and max gives a, so one of the two
        // tests fails, as both of exactLerp's do.
        const auto straddles = (FloatPair::min (a, b) <= zero) & (FloatPair::max (b, a) >= zero);
        const auto across = blend.weight * b + blend.rest * a;

        if (blend.atOne)
            return FloatPair::select (straddles, across, b);

        const auto x = a + blend.weight * (b - a);
        const auto rising = b > a;
        const auto upper = FloatPair::max (x, b);
        const auto lower = FloatPair::min (x, b);
        const auto held = blend.beyond ? FloatPair::select (rising, upper, lower) : FloatPair::select (rising, lower, upper);
        return FloatPair::select (straddles, across, held);
    }

    void update();

    float g = 0.0f, h = 0.0f;
    // g, R2 + g and h in both lanes, for processPair.
    FloatPair step, damping, gain;
    std::array<float, 2> s1 {}, s2 {};
    double sampleRate = 44100.0;
    float cutoff = 1000.0f;
    float resonance = 0.70710677f;
    float R2 = 1.4142135f;
};
