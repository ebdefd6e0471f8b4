#include "engine/MorphFilter.h"

MorphFilter::MorphFilter()
{
    update();
}

void MorphFilter::setCutoffFrequency (float newCutoffHz)
{
    jassert (newCutoffHz > 0.0f && newCutoffHz < sampleRate * 0.5);
    cutoff = newCutoffHz;
    update();
}

void MorphFilter::prepare (const juce::dsp::ProcessSpec& spec)
{
    jassert (spec.sampleRate > 0.0 && spec.numChannels > 0 && spec.numChannels <= 2);
    sampleRate = spec.sampleRate;
    reset();
    update();
}

void MorphFilter::reset()
{
    s1.fill (0.0f);
    s2.fill (0.0f);
}

void MorphFilter::update()
{
    // The sums are taken in double as JUCE's own state-variable filter takes them, so the three
    // landmark responses match it bit for bit.
    g = static_cast<float> (std::tan (juce::MathConstants<double>::pi * cutoff / sampleRate));
    h = static_cast<float> (1.0 / (1.0 + R2 * g + g * g));
    step = FloatPair (g);
    damping = FloatPair (R2 + g);
    gain = FloatPair (h);
}
