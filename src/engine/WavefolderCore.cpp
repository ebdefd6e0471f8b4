#include "engine/WavefolderCore.h"

void WavefolderCore::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = (float) spec.sampleRate;

    // Taken afresh from the rate every time: a host that once prepared at a low rate must not
    // leave the fold capped at that rate's Nyquist limit when it later prepares at a higher one.
    maxFoldFrequency = std::min (15000.0f, sampleRate / 2.0f);
    logMaxFoldFrequency = std::log10 (maxFoldFrequency);

    dcBlocker.prepare (spec);
    dcBlocker.setType (TptFilter::Type::highpass);
    dcBlocker.setCutoffFrequency (5.0f);
    dcBlocker.setResonance (1.0f / std::sqrt (2.0f));

    for (auto* ramp : { &foldFrequency, &wet, &saturation, &inputGain })
        ramp->reset (200);

    dcBlocker.reset();
}
