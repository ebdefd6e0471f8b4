#include "engine/Verb.h"

#include "engine/TailFloor.h"

#include "parameters/params.h"
#include "modulation/ModMatrix.h"

Verb::Verb (ModMatrix& m) : matrix (&m) {}

void Verb::prepare (const juce::dsp::ProcessSpec& spec)
{
    spaceGetter = matrix->getModulatedParameterGetter (REVERB_SPACE.getParamID());
    mixGetter = matrix->getModulatedParameterGetter (REVERB_MIX.getParamID());

    setSampleRate (spec.sampleRate);
    reset();
    setParameters (spaceGetter(), mixGetter());
    reset();
}

void Verb::setSampleRate (double sampleRate)
{
    tank.setSampleRate ((int) sampleRate);

    const auto steps = juce::roundToInt (0.01 * sampleRate);

    for (auto* ramp : { &dampingRamp, &feedbackRamp, &dryGain, &wetGain1, &wetGain2 })
        ramp->reset (steps);
}

void Verb::reset()
{
    tank.reset();
}

void Verb::beginBlock() noexcept
{
    spaceGetter.beginBlock();
    mixGetter.beginBlock();
    sampleIndex = 0;
}

void Verb::setParameters (float space, float mix) noexcept
{
    lastSpace = space;
    lastMix = mix;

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

forcedinline void Verb::processOne (float& left, float& right) noexcept
{
    // The same two values map to the same targets, which the ramps ignore; skipping the mapping
    // then changes nothing.
    const auto i = sampleIndex++;
    const auto space = spaceGetter.at (i);
    const auto mix = mixGetter.at (i);

    if (space != lastSpace || mix != lastMix)
        setParameters (space, mix);

    const auto dmp = dampingRamp.getNextValue();
    const FloatPair keep (dmp);
    const FloatPair pass (1.0f - dmp);
    const FloatPair fbk (feedbackRamp.getNextValue());
    const auto x = tank.processSample ((left + right) * gain, pass, keep, fbk);

    const FloatPair dry (dryGain.getNextValue());
    const FloatPair w1 (wetGain1.getNextValue());
    const FloatPair w2 (wetGain2.getNextValue());
    const auto y = (FloatPair (left, right) * dry + x * w1) + x.swapped() * w2;
    left = y.left();
    right = y.right();
}

void Verb::processSample (float& left, float& right) noexcept
{
    processOne (left, right);
}

void Verb::skipBlock (int numSamples) noexcept
{
    // The parameters are read at every sample as processing reads them; the ramps step up to
    // each change and on to the end.
    const auto advanceRamps = [this] (int steps) {
        LinearRamp::advanceTogether (steps, dampingRamp, feedbackRamp, dryGain, wetGain1, wetGain2);
    };

    int stepped = 0;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto space = spaceGetter.at (sampleIndex + i);
        const auto mix = mixGetter.at (sampleIndex + i);

        if (space != lastSpace || mix != lastMix)
        {
            advanceRamps (i - stepped);
            stepped = i;
            setParameters (space, mix);
        }
    }

    advanceRamps (numSamples - stepped);
    sampleIndex += numSamples;
    tank.skip (numSamples);
}

bool Verb::skipSilentBlock (const float* left, const float* right, int numSamples) noexcept
{
    if (! (tank.isSilent() && isSilentBlock (left, numSamples) && isSilentBlock (right, numSamples)))
        return false;

    skipBlock (numSamples);
    return true;
}

void Verb::processBlock (float* left, float* right, int numSamples) noexcept
{
    if (skipSilentBlock (left, right, numSamples))
        return;

    for (int i = 0; i < numSamples; ++i)
        processOne (left[i], right[i]);

    finishBlock (numSamples);
}
