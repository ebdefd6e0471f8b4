#pragma once

#include "engine/DelayCore.h"
#include "engine/PhaserCore.h"
#include "engine/VerbCore.h"
#include "engine/VoiceCore.h"
#include "engine/WavefolderCore.h"

#include <juce_dsp/juce_dsp.h>

/** The least work one stereo sample of the engine can cost: the voice's and the four effects'
    cores with fixed settings, one sample at a time. No matrix, no sources, no parameter getters,
    no block steps: the phaser's stages keep one cutoff, and no ramp moves once the first settings
    are reached. The engine's cost is judged against it.
*/
class EngineFloor
{
public:
    void prepare (double sampleRate, int blockSize)
    {
        const juce::dsp::ProcessSpec mono { sampleRate, (juce::uint32) blockSize, 1 };
        const juce::dsp::ProcessSpec stereo { sampleRate, (juce::uint32) blockSize, 2 };

        voice.prepare (mono);
        voice.setWaves (0.25f, 0.75f);
        voice.setPitch (57.0f, 7.0f);
        voice.setDetune (0.0f, 0.0f);
        voice.setOsc2Gain (0.5f);
        voice.setDrive (1.5f);
        voice.setCutoffFrequency (1200.0f);
        voice.setResonance (1.5f);
        voice.setAccent (0.0f);
        voice.setLevel (0.8f);
        voice.setGain (1.0f);
        voice.reset();

        distortion.prepare (stereo);
        distortion.setShape (0.2f);

        phaser.prepare (stereo);
        phaser.setDepth (0.0f);
        phaser.setFeedback (0.3f);
        phaser.setMix (0.5f);
        phaser.reset();

        delay.prepare (stereo);
        delay.setDelayTime (0.25f);
        delay.setFeedback (0.5f);
        delay.setMix (0.5f);
        delay.setFilterMorph (0.3f);
        delay.setFilterCutoff (2000.0f);

        verb.prepare (stereo);
        verb.setParameters (0.5f, 0.3f);
        verb.reset();
    }

    /** One stereo sample of the whole chain. */
    void renderSample (float& left, float& right) noexcept
    {
        left = right = distortion.processSample (voice.processSample (false));
        phaser.processSample (left, right);
        delay.processSample (left, right);
        verb.processSample (left, right);
        left *= 0.7f;
        right *= 0.7f;
    }

    /** The chain's units in order; each can be run alone on what the one before it gave. */
    enum class Unit
    {
        voice,
        distortion,
        phaser,
        delay,
        reverb
    };

    /** One stereo sample of a single unit: left and right hold its input (none for the voice,
        the left alone for the distortion) and receive its output. */
    forcedinline void renderUnit (Unit unit, float& left, float& right) noexcept
    {
        switch (unit)
        {
            case Unit::voice: left = right = voice.processSample (false); break;
            case Unit::distortion: left = right = distortion.processSample (left); break;
            case Unit::phaser: phaser.processSample (left, right); break;
            case Unit::delay: delay.processSample (left, right); break;
            case Unit::reverb: verb.processSample (left, right); break;
        }
    }

private:
    VoiceCore voice;
    WavefolderCore distortion;
    PhaserCore phaser;
    DelayCore delay;
    VerbCore verb;
};
