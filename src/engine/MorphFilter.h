#pragma once

#include "engine/Lerp.h"

#include <juce_dsp/juce_dsp.h>

#include <vector>

#include <emmintrin.h>

/** A 12 dB state-variable filter in topology-preserving form whose output glides from low-pass
    through band-pass to high-pass.

    The delay runs it in its return path, one step per channel and sample. Morph 0 gives the
    low-pass, 0.5 the band-pass and 1 the high-pass response, each exactly; between them the two
    neighbouring responses are blended linearly. The resonance is fixed at 1/sqrt(2). The cutoff
    must stay below half the sample rate: the tan-based coefficient has no meaning above it, so
    the owner limits it first. processPair steps channels 0 and 1 together in the two low lanes
    of an SSE2 register, with the same operations and the same blend as processSample.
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

    /** One step of channels 0 and 1 (lanes 0 and 1 of input and result) with one morph. */
    __m128 processPair (__m128 input, float morph) noexcept
    {
        jassert (s1.size() >= 2);
        const auto G = _mm_set1_ps (g);
        const auto ls1 = _mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (s1.data()));
        const auto ls2 = _mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (s2.data()));

        const auto hp = _mm_mul_ps (_mm_sub_ps (_mm_sub_ps (input, _mm_mul_ps (_mm_set1_ps (R2 + g), ls1)), ls2), _mm_set1_ps (h));
        const auto bp = _mm_add_ps (_mm_mul_ps (G, hp), ls1);
        _mm_storel_pi (reinterpret_cast<__m64*> (s1.data()), _mm_add_ps (_mm_mul_ps (G, hp), bp));
        const auto lp = _mm_add_ps (ls2, _mm_mul_ps (G, bp));
        _mm_storel_pi (reinterpret_cast<__m64*> (s2.data()), _mm_add_ps (_mm_mul_ps (G, bp), lp));

        if (morph < 0.5f)
            return exactLerpPair (lp, bp, 2.0f * morph);

        return exactLerpPair (bp, hp, 2.0f * (morph - 0.5f));
    }

private:
    /** exactLerp on every lane, without its branches on the signal: each lane takes what the
        scalar function returns for it. max/min pick their first operand only when it compares
        greater/smaller, so they are its two clamps exactly, NaN included. */
    static __m128 exactLerpPair (__m128 a, __m128 b, float t) noexcept
    {
        const auto zero = _mm_setzero_ps();
        const auto select = [] (__m128 mask, __m128 ifTrue, __m128 ifFalse)
        { return _mm_or_ps (_mm_and_ps (mask, ifTrue), _mm_andnot_ps (mask, ifFalse)); };

        const auto straddles = _mm_or_ps (_mm_and_ps (_mm_cmple_ps (a, zero), _mm_cmpge_ps (b, zero)),
                                          _mm_and_ps (_mm_cmpge_ps (a, zero), _mm_cmple_ps (b, zero)));
        const auto across = _mm_add_ps (_mm_mul_ps (_mm_set1_ps (t), b), _mm_mul_ps (_mm_set1_ps (1.0f - t), a));

        if (t == 1.0f)
            return select (straddles, across, b);

        const auto x = _mm_add_ps (a, _mm_mul_ps (_mm_set1_ps (t), _mm_sub_ps (b, a)));
        const auto rising = _mm_cmpgt_ps (b, a);
        const auto upper = _mm_max_ps (x, b);
        const auto lower = _mm_min_ps (x, b);
        const auto held = t > 1.0f ? select (rising, upper, lower) : select (rising, lower, upper);
        return select (straddles, across, held);
    }

    void update();

    float g = 0.0f, h = 0.0f;
    std::vector<float> s1 { 0.0f, 0.0f }, s2 { 0.0f, 0.0f };
    double sampleRate = 44100.0;
    float cutoff = 1000.0f;
    float resonance = 0.70710677f;
    float R2 = 1.4142135f;
};
