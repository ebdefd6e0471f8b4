#pragma once

#include "engine/Delay.h"
#include "engine/Phaser.h"
#include "engine/Synth.h"
#include "engine/Verb.h"
#include "engine/Wavefolder.h"

#include <juce_dsp/juce_dsp.h>

class ModMatrix;

/** The whole signal chain: the voice, then distortion, phaser, delay, reverb and master gain.

    Every unit is made with the processor's matrix and binds its parameter getters when it is
    prepared, so nothing looks a parameter up by name while audio runs; the arithmetic of each
    lives in a core of its own (VoiceCore, WavefolderCore, PhaserCore, DelayCore, VerbCore) that
    knows nothing of the matrix. The processor prepares the engine from prepareToPlay and starts
    each block after the sources have prepared theirs. It then lets the matrix evaluate the whole
    block before the engine renders it: the units read each sample's values from what the matrix
    left after that sample, and nothing the engine does reaches back into the matrix, so every
    sample is what rendering it right after its own evaluation would give. The master gain is
    "Master Gain" in decibels, taken once per block and ramped over 200 samples; -60 dB and
    below is silence. The chain is always stereo, whatever the output layout; the processor
    decides how a mono bus is served.
*/
class AudioEngine
{
public:
    explicit AudioEngine (ModMatrix& matrix);

    /** Binds every getter and prepares every unit for the rate and block size. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Takes the per-block values: the voice's gain, the phaser's sweep, the delay's tempo and
        the master gain's target. */
    void beginBlock (float bpm, int numSamples);

    /** Renders the block's numSamples samples of both channels, once the matrix has evaluated
        all of them: the voice writes the whole block, then the effects and the master gain rework
        it. An effect with nothing to do (a silent state and input) skips the block. */
    void renderBlock (float* left, float* right, int numSamples) noexcept;

    /** Closes the block: each effect settles its tail and carries its counters over, whether it
        worked or skipped. */
    void endBlock (int numSamples) noexcept;

    Synth synth;
    Wavefolder distortion;
    Phaser phaser;
    Delay delay;
    Verb verb;

private:
    friend struct AudioEngineTestAccess;

    // One stereo sample through the effects and the master gain, one effect after the other: the
    // order that renderBlock's overlapped loop keeps.
    void processEffects (float& left, float& right) noexcept;

    void applyMasterGain (float& left, float& right) noexcept;
    void applyMasterGain (float* left, float* right, int numSamples) noexcept;

    TargetReader masterGain;
    ModMatrix* matrix;
    juce::SmoothedValue<float> level;
    float factorLevel = std::numeric_limits<float>::quiet_NaN();
    float factor = 0.0f;
};
