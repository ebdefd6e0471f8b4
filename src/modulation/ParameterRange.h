#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

/** A host parameter's conversion from its normalised value to its own units, worked out inline.

    It is the very arithmetic of juce::RangedAudioParameter::convertFrom0to1 for a
    juce::NormalisableRange without conversion functions of its own: the limit to 0..1, the skew,
    the snap to the interval and the limit to the range, one IEEE single-precision operation at a
    time, so every result is the float the parameter itself returns. That call is virtual and
    compiled out of reach of the inliner, and the engine pays it for every modulated parameter in
    every sample. A range it cannot reproduce (a symmetric skew, or custom conversion functions,
    which are found by comparing results when the range is taken) goes on asking the parameter.
*/
class ParameterRange
{
public:
    explicit ParameterRange (const juce::RangedAudioParameter& p) : parameter (&p)
    {
        const auto& range = p.getNormalisableRange();
        start = range.start;
        end = range.end;
        interval = range.interval;
        skew = range.skew;
        inlined = ! range.symmetricSkew;

        // Custom conversion functions are private to the range: a grid of values finds them.
        for (int i = 0; inlined && i <= 1024; ++i)
        {
            const auto v = (float) i / 1024.0f;
            inlined = sameFloat (plainConversion (v), p.convertFrom0to1 (v));
        }
    }

    /** The same float as parameter.convertFrom0to1 (normalised). */
    float convertFrom0to1 (float normalised) const noexcept
    {
        return inlined ? plainConversion (normalised) : parameter->convertFrom0to1 (normalised);
    }

private:
    static float limit01 (float v) noexcept { return v < 0.0f ? 0.0f : (1.0f < v ? 1.0f : v); }

    static bool sameFloat (float a, float b) noexcept { return a == b || (std::isnan (a) && std::isnan (b)); }

    float plainConversion (float normalised) const noexcept
    {
        // Limited twice, as the parameter and then its range do; a NaN passes both.
        auto proportion = limit01 (limit01 (normalised));

        if (skew != 1.0f && proportion > 0.0f)
            proportion = std::exp (std::log (proportion) / skew);

        auto v = start + (end - start) * proportion;

        if (interval > 0.0f)
        {
            // Between 0 and 2^23 truncation is the floor; std::floor is a call without SSE4.1.
            const auto steps = (v - start) / interval + 0.5f;
            const auto whole = (steps >= 0.0f && steps < 8388608.0f) ? (float) (int) steps : std::floor (steps);
            v = start + interval * whole;
        }

        return (v <= start || end <= start) ? start : (v >= end ? end : v);
    }

    const juce::RangedAudioParameter* parameter;
    float start = 0.0f, end = 1.0f, interval = 0.0f, skew = 1.0f;
    bool inlined = false;
};
