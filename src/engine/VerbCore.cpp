#include "engine/VerbCore.h"

void VerbCore::setSampleRate (double sampleRate)
{
    tank.setSampleRate ((int) sampleRate);

    const auto steps = juce::roundToInt (0.01 * sampleRate);

    for (auto* ramp : { &dampingRamp, &feedbackRamp, &dryGain, &wetGain1, &wetGain2 })
        ramp->reset (steps);
}

void VerbCore::mapParameters (float newSpace, float newMix) noexcept
{
    jassert (inRangeOrNaN (newSpace, 0.0f, 1.0f) && inRangeOrNaN (newMix, 0.0f, 1.0f));
    space = newSpace;
    mix = newMix;

    roomSize = 0.8f * space;
    damping = 1.0f - 0.8f * space;
    width = space * space;
    wetLevel = mix;
    dryLevel = 1.0f - mix;

    dryGain.setTargetValue (2.0f * dryLevel);
    const auto wet = 3.0f * wetLevel;
    wetGain1.setTargetValue (0.5f * wet * (1.0f + width));
    wetGain2.setTargetValue (0.5f * wet * (1.0f - width));
    gain = 0.015f;
    dampingRamp.setTargetValue (0.4f * damping);
    feedbackRamp.setTargetValue (0.28f * roomSize + 0.7f);
}
