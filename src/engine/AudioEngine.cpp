#include "engine/AudioEngine.h"

#include "parameters/params.h"
#include "modulation/ModMatrix.h"

AudioEngine::AudioEngine (ModMatrix& m)
    : synth (m), distortion (m), phaser (m), delay (m), verb (m), matrix (&m)
{
}

void AudioEngine::prepare (const juce::dsp::ProcessSpec& spec)
{
    synth.prepare (spec);

    // The effects carry two channels whatever the bus layout.
    const juce::dsp::ProcessSpec stereo { spec.sampleRate, spec.maximumBlockSize, 2 };

    distortion.prepare (stereo);
    phaser.prepare (stereo);
    delay.prepare (stereo);
    verb.prepare (stereo);

    masterGain = matrix->getModulatedParameterGetter (MASTER_GAIN.getParamID());
    level.reset (200);
}

void AudioEngine::beginBlock (float bpm, int numSamples)
{
    synth.beginBlock();
    distortion.beginBlock();
    phaser.beginBlock (bpm, numSamples);
    delay.beginBlock (bpm);
    verb.beginBlock();
    masterGain.beginBlock();
    level.setTargetValue (masterGain());
}

void AudioEngine::renderBlock (float* left, float* right, int numSamples) noexcept
{
    synth.renderBlock (left, right, numSamples);

    // An effect whose state and input are silent skips the block, and its output is silent, so
    // the next may skip too; from the first effect that works on, every one works. A skipping
    // distortion leaves both channels +0, which the phaser need not look at again.
    const auto firstWorking = ! distortion.skipSilentBlock (left, right, numSamples) ? 0
                              : ! phaser.skipSilentBlock (numSamples)                ? 1
                              : ! delay.skipSilentBlock (left, right, numSamples)    ? 2
                              : ! verb.skipSilentBlock (left, right, numSamples)     ? 3
                                                                                     : 4;

    // The distortion and the phaser take the whole block each in a loop of their own: every
    // sample of the distortion calls the sine, which leaves no register to an effect overlapped
    // with it, and the phaser keeps its stages in registers between its sweep points.
    if (firstWorking == 0)
        distortion.processBlock (left, right, numSamples);

    if (firstWorking <= 1)
        phaser.processBlock (left, right, numSamples);

    // The delay and the reverb run one sample apart: the reverb's sample depends on the delay's
    // only, so the processor overlaps their chains of dependent operations (the filters' states),
    // which one effect after the other cannot. Only the first and the last step have an effect
    // out of range; the steps between run both without a test.
    if (firstWorking <= 2)
    {
        if (numSamples > 0)
            delay.processSample (left[0], right[0]);

        for (int i = 1; i < numSamples; ++i)
        {
            delay.processSample (left[i], right[i]);
            verb.processSample (left[i - 1], right[i - 1]);
        }

        if (numSamples > 0)
            verb.processSample (left[numSamples - 1], right[numSamples - 1]);
    }
    else if (firstWorking == 3)
    {
        for (int i = 0; i < numSamples; ++i)
            verb.processSample (left[i], right[i]);
    }

    if (firstWorking == 4 && ! level.isSmoothing() && level.getTargetValue() == factorLevel && factor < std::numeric_limits<float>::infinity())
    {
        // Every effect skipped, so the block is +0 throughout, and a settled finite factor (never
        // negative) leaves every +0 as it is.
        return;
    }

    applyMasterGain (left, right, numSamples);
}

void AudioEngine::endBlock (int numSamples) noexcept
{
    distortion.endBlock (numSamples);
    phaser.endBlock (numSamples);
    delay.endBlock (numSamples);
    verb.endBlock (numSamples);
}

void AudioEngine::processEffects (float& left, float& right) noexcept
{
    distortion.processSample (left, right);
    phaser.processSample (left, right);
    delay.processSample (left, right);
    verb.processSample (left, right);
    applyMasterGain (left, right);
}

void AudioEngine::applyMasterGain (float* left, float* right, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        // Once the level rests where the factor was worked out, every sample left takes the
        // same factor.
        if (! level.isSmoothing() && level.getTargetValue() == factorLevel)
        {
            const auto f = factor;

            for (int j = i; j < numSamples; ++j)
            {
                left[j] *= f;
                right[j] *= f;
            }

            return;
        }

        applyMasterGain (left[i], right[i]);
    }
}

void AudioEngine::applyMasterGain (float& left, float& right) noexcept
{
    const auto g = level.getNextValue();

    // The factor is a pure function of the level, so it is worked out again only when the
    // level moves.
    if (g != factorLevel)
    {
        factorLevel = g;
        factor = g > -60.0f ? std::pow (10.0f, g / 20.0f) : 0.0f;
    }

    left *= factor;
    right *= factor;
}
