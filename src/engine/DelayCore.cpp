#include "engine/DelayCore.h"

void DelayCore::prepare (const juce::dsp::ProcessSpec& spec)
{
    jassert (spec.numChannels >= 2);
    sampleRate = (float) spec.sampleRate;

    maxDelay = int (8.0 * spec.sampleRate);
    line.prepare (maxDelay);
    delayCeiling = FloatPair ((float) maxDelay);

    // The filters' tan-based coefficients only make sense below half the sample rate. 0.49 x rate
    // is the ceiling the phaser keeps too; it only bites below 24.5 kHz for the cutoff control
    // (up to 12 kHz) and below 13.3 kHz for the fixed 6.5 kHz tone filter.
    maxCutoff = (float) (0.49 * spec.sampleRate);

    const auto butterworth = 1.0f / std::sqrt (2.0f);
    dcBlocker.prepare (spec);
    dcBlocker.setType (TptFilter::Type::highpass);
    dcBlocker.setCutoffFrequency (5.0f);
    dcBlocker.setResonance (butterworth);

    tone.prepare (spec);
    tone.setType (TptFilter::Type::lowpass);
    tone.setCutoffFrequency (std::min (6500.0f, maxCutoff));
    tone.setResonance (butterworth);

    morphFilter.prepare (spec);
    morphFilter.setCutoffFrequency (juce::jlimit (minCutoff, maxCutoff, morphFilter.getCutoffFrequency()));

    const auto timeSteps = juce::roundToInt (0.1 * spec.sampleRate);
    const auto smoothSteps = juce::roundToInt (0.03 * spec.sampleRate);
    times.reset (timeSteps);
    morph.reset (smoothSteps);
    feedback.reset (smoothSteps);
    mix.reset (smoothSteps);

    reset();
}

void DelayCore::reset() noexcept
{
    line.reset();
    written = FloatPair();
    silentWrites = line.getSize();

    dcBlocker.reset();
    tone.reset();
    morphFilter.reset();
    timeMoving = levelsMoving = true;
}

void DelayCore::endBlock (int numSamples) noexcept
{
    silentWrites = written.isPositiveZero() ? silentWrites + numSamples : 0;
    written = FloatPair();
    tone.settle();
    dcBlocker.settle();
    morphFilter.settle();
}
