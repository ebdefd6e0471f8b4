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
    // the next may skip too; from the first effect that works on, every one works.
    // A skipping distortion leaves both channels +0, which the phaser need not look at again.
    const auto firstWorking = ! distortion.skipSilentBlock (left, right, numSamples) ? 0
                              : ! phaser.skipSilentBlock (numSamples)                ? 1
                              : ! delay.skipSilentBlock (left, right, numSamples)    ? 2
                              : ! verb.skipSilentBlock (left, right, numSamples)     ? 3
                                                                                     : 4;

    // The distortion takes the whole block in a loop of its own: every sample of it calls the
    // sine, which leaves no register to an effect overlapped with it.
    if (firstWorking == 0)
        distortion.processBlock (left, right, numSamples);

    // The working effects after it run one sample apart: an effect's sample depends on the one
    // before it only, so the processor overlaps their chains of dependent operations (the
    // phaser's six stages with its feedback, the filters' states), which one effect after the
    // other cannot. Only the first three and the last three steps have effects out of range; the
    // steps between run every working effect without a test.
    if (firstWorking < 4)
    {
        const auto stepAt = [&] (int i) {
            if (firstWorking <= 1 && i >= 1 && i <= numSamples)
                phaser.processSample (left[i - 1], right[i - 1]);

            if (firstWorking <= 2 && i >= 2 && i <= numSamples + 1)
                delay.processSample (left[i - 2], right[i - 2]);

            if (i >= 3)
                verb.processSample (left[i - 3], right[i - 3]);
        };

        for (int i = 0; i < 3; ++i)
            stepAt (i);

        switch (firstWorking)
        {
            case 0:
            case 1: renderEffectsBetween<1> (left, right, 3, numSamples); break;
            case 2: renderEffectsBetween<2> (left, right, 3, numSamples); break;
            default: renderEffectsBetween<3> (left, right, 3, numSamples); break;
        }

        for (int i = std::max (3, numSamples); i < numSamples + 3; ++i)
            stepAt (i);
    }
    else if (! level.isSmoothing() && level.getTargetValue() == factorLevel && factor < std::numeric_limits<float>::infinity())
    {
        // Every effect skipped, so the block is +0 throughout, and a settled finite factor (never
        // negative) leaves every +0 as it is.
        return;
    }

    applyMasterGain (left, right, numSamples);
}

template <int firstWorking>
void AudioEngine::renderEffectsBetween (float* left, float* right, int begin, int end) noexcept
{
    for (int i = begin; i < end; ++i)
    {
        if constexpr (firstWorking <= 1)
            phaser.processSample (left[i - 1], right[i - 1]);

        if constexpr (firstWorking <= 2)
            delay.processSample (left[i - 2], right[i - 2]);

        verb.processSample (left[i - 3], right[i - 3]);
    }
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
