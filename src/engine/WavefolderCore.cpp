#include "engine/WavefolderCore.h"

void WavefolderCore::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = (float) spec.sampleRate;

    // Taken afresh from the rate every time: a host that once prepared at a low rate must not
    // leave the fold capped at that rate's Nyquist limit when it later prepares at a higher one.
    maxFoldFrequency = std::min (15000.0f, sampleRate / 2.0f);
    logMaxFoldFrequency = std::log10 (maxFoldFrequency);

    dcBlocker.prepare (spec.sampleRate, 5.0f, 1.0f / std::sqrt (2.0f));

    ramps.reset (200);

    // The fold frequency's target depends on the ceiling just taken.
    lastShape = std::numeric_limits<float>::quiet_NaN();

    dcBlocker.reset();
}

void WavefolderCore::setShape (float shape) noexcept
{
    jassert (inRangeOrNaN (shape, 0.0f, 1.0f));

    // Equal shapes (+0 and -0 too) give equal targets, which the ramps would ignore. A NaN
    // never matches, so it still restarts the ramps every time.
    if (shape == lastShape)
        return;

    lastShape = shape;
    const auto t1 = juce::jlimit (0.0f, 1.0f, (shape - 0.4f) / 0.6f);
    ramps.setTargetValue (foldFrequency, std::pow (10.0f, (logMaxFoldFrequency - log10Of200) * t1 + log10Of200));
    ramps.setTargetValue (wet, juce::jlimit (0.0f, 1.0f, shape / 0.4f));
    const auto t3 = juce::jlimit (0.0f, 1.0f, (shape - 0.7f) / 0.3f);
    ramps.setTargetValue (saturation, 0.7f + 0.3f * t3);
    ramps.setTargetValue (inputGain, 1.0f + 2.8f * t3 * t3);
}
