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

    masterGain = matrix->getTargetReader (MASTER_GAIN.getParamID());
    level.reset (200);
}

void AudioEngine::beginBlock (float bpm, int numSamples)
{
    synth.beginBlock();
    distortion.beginBlock();
    phaser.beginBlock (bpm, numSamples);
    delay.beginBlock (bpm);
    verb.beginBlock();
    masterGain.startBlock();
    level.setTargetValue (masterGain());
}

void AudioEngine::renderSample (float* left, float* right, int index) noexcept
{
    synth.renderSample (left, right, index);
    processEffects (left[index], right[index]);
}

void AudioEngine::renderBlock (float* left, float* right, int numSamples) noexcept
{
    synth.renderBlock (left, right, numSamples);
    distortion.processBlock (left, right, numSamples);
    phaser.processBlock (left, right, numSamples);
    delay.processBlock (left, right, numSamples);
    verb.processBlock (left, right, numSamples);

    for (int i = 0; i < numSamples; ++i)
        applyMasterGain (left[i], right[i]);
}

void AudioEngine::endBlock (int numSamples) noexcept
{
    phaser.endBlock (numSamples);
}

void AudioEngine::processEffects (float& left, float& right) noexcept
{
    distortion.processSample (left, right);
    phaser.processSample (left, right);
    delay.processSample (left, right);
    verb.processSample (left, right);
    applyMasterGain (left, right);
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
