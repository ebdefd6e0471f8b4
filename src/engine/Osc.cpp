/*
 * Sets the oscillator's rate-dependent values and returns its three phases to 0.
 */
#include "engine/Osc.h"

Osc::Osc() = default;

void Osc::prepare (const juce::dsp::ProcessSpec& spec)
{
    sine.prepare (spec);

    const auto inverseSampleRate = 1.0f / (float) spec.sampleRate;
    saw.inverseSampleRate = inverseSampleRate;
    square.inverseSampleRate = inverseSampleRate;
    // The frequency outlives prepare, so its increment is redone for the new rate.
    edgeIncrement = frequency * inverseSampleRate;
    edgeLimit = 1.0f - edgeIncrement;

    reset();
}

void Osc::reset() noexcept
{
    sine.reset();

    for (auto* edge : { &saw, &square })
        edge->phase = 0.0f;
}
