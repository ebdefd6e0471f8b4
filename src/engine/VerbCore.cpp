/*
 * Sizes the tank and ramps for a sample rate, and maps space and mix to the targets that
 * processSample ramps towards.
 */
#include "engine/VerbCore.h"

void VerbCore::setSampleRate (double sampleRate)
{
    tank.setSampleRate ((int) sampleRate);

    // 480 steps at 48000 Hz; a ramp still moving jumps to its target.
    ramps.reset (juce::roundToInt (0.01 * sampleRate));
}

void VerbCore::mapParameters (float newSpace, float newMix) noexcept
{
    jassert (inRangeOrNaN (newSpace, 0.0f, 1.0f) && inRangeOrNaN (newMix, 0.0f, 1.0f));
    space = newSpace;
    mix = newMix;

    // Feedback runs from 0.7 at space 0 to 0.28 * 0.8 + 0.7 = 0.924 at space 1, staying below 1.
    roomSize = 0.8f * space;
    damping = 1.0f - 0.8f * space;
    width = space * space;
    wetLevel = mix;
    dryLevel = 1.0f - mix;

    // The two wet gains sum to wet: space 0.5 and mix 1 give 1.875 and 1.125.
    ramps.setTargetValue (VerbRamps::dry, 2.0f * dryLevel);
    const auto wet = 3.0f * wetLevel;
    ramps.setTargetValue (VerbRamps::wet1, 0.5f * wet * (1.0f + width));
    ramps.setTargetValue (VerbRamps::wet2, 0.5f * wet * (1.0f - width));
    gain = 0.015f;
    ramps.setTargetValue (VerbRamps::damping, 0.4f * damping);
    ramps.setTargetValue (VerbRamps::feedback, 0.28f * roomSize + 0.7f);
}
