#pragma once

#include "modulation/TargetParameterInfo.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <limits>

class ModMatrix;

/** Reads one host parameter of the matrix in parameter units, giving exactly what the matrix's
    parameter getter gives: the target's modulated value while a slot holds it, else the
    parameter's own value, converted through the parameter's range.

    The conversions to and from the normalised value (skew and step snapping) cost far more than
    the rest of a per-sample read, while the value mostly stands still, so each is redone only
    when its input has moved; the results are the same floats either way. Bound once at
    preparation; reading takes no lock and allocates nothing.
*/
class ParameterReader
{
public:
    /** Binds to the target `id`, which must be a host parameter the matrix holds. */
    void bind (ModMatrix& matrix, const juce::ParameterID& id);

    /** The modulated value in parameter units. */
    float operator()() noexcept
    {
        float v;

        if (target->routeCount.load (std::memory_order_relaxed) > 0)
        {
            v = target->value.load (std::memory_order_relaxed);
        }
        else
        {
            // The host may write the parameter from another thread: one load of its value, and
            // the same conversion getValue() makes of it.
            const auto raw = floatParameter->get();

            if (! (raw == lastRaw))
            {
                lastRaw = raw;
                hostNormalised = floatParameter->convertTo0to1 (raw);
            }

            v = hostNormalised;
        }

        if (! (v == lastNormalised))
        {
            lastNormalised = v;
            value = floatParameter->convertFrom0to1 (v);
        }

        return value;
    }

private:
    const TargetParameterInfo* target = nullptr;
    juce::AudioParameterFloat* floatParameter = nullptr;
    float lastRaw = std::numeric_limits<float>::quiet_NaN();
    float hostNormalised = 0.0f;
    float lastNormalised = std::numeric_limits<float>::quiet_NaN();
    float value = 0.0f;
};
