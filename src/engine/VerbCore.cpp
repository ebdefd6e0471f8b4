#include "engine/VerbCore.h"

void VerbCore::setSampleRate (double sampleRate)
{
    tank.setSampleRate ((int) sampleRate);

    const auto steps = juce::roundToInt (0.01 * sampleRate);

    for (auto* ramp : { &dampingRamp, &feedbackRamp, &dryGain, &wetGain1, &wetGain2 })
        ramp->reset (steps);
}
