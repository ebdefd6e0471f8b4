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
    prepared, so nothing looks a parameter up by name while audio runs. The processor prepares it
    from prepareToPlay, starts each block after the sources have prepared theirs, renders one
    stereo sample after each matrix evaluation and ends the block. The master gain is "Master
    Gain" in decibels, taken once per block and ramped over 200 samples; -60 dB and below is
    silence. The chain is always stereo, whatever the output layout; the processor decides how a
    mono bus is served.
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

    /** Renders sample index of both channels: the voice writes it, then the effects rework it
        in place. */
    void renderSample (float* left, float* right, int index) noexcept;

    /** Renders the block's numSamples samples of both channels, once the matrix has evaluated
        all of them: the voice writes the whole block, then the effects and the master gain rework
        it. Nothing here feeds back into the matrix, so each sample is what renderSample gives it,
        except that an effect with nothing to do (a silent state and input) skips the block and a
        working one settles its tail at the block's end. */
    void renderBlock (float* left, float* right, int numSamples) noexcept;

    /** Closes the block. */
    void endBlock (int numSamples) noexcept;

    /** Runs one stereo sample through the effects and the master gain, as the voice's output
        passes through them. */
    void processEffects (float& left, float& right) noexcept;

    Synth synth;
    Wavefolder distortion;
    Phaser phaser;
    Delay delay;
    Verb verb;

private:
    void applyMasterGain (float& left, float& right) noexcept;

    TargetReader masterGain;
    ModMatrix* matrix;
    juce::SmoothedValue<float> level;
    float factorLevel = std::numeric_limits<float>::quiet_NaN();
    float factor = 0.0f;
};
