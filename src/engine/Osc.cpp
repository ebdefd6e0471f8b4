#include "engine/Osc.h"

Osc::Osc() : sine ([] (float x) { return std::sin (x); })
{
}

void Osc::prepare (const juce::dsp::ProcessSpec& spec)
{
    sine.prepare (spec);

    const auto inverseSampleRate = 1.0f / (float) spec.sampleRate;
    saw.inverseSampleRate = inverseSampleRate;
    square.inverseSampleRate = inverseSampleRate;

    reset();
}

void Osc::reset() noexcept
{
    sine.reset();

    for (auto* edge : { &saw, &square })
    {
        edge->phase = 0.0f;
        edge->increment = 0.0f;
    }
}
