#pragma once

#include <juce_dsp/juce_dsp.h>

#include "engine/Filter.h"
#include "engine/Osc.h"
#include "engine/TanhClipper.h"
#include "engine/TptFilter.h"
#include "modulation/TargetParameterInfo.h"

class ModMatrix;

/** The one monophonic voice: two morphing oscillators into a tanh saturator, a 5 Hz high-pass
    and a 24 dB ladder low-pass, scaled by the amplitude envelope's level and the synth gain.

    It never sees MIDI: pitch, accent and level arrive through the matrix's pseudo targets and
    the trigger through the matrix's trigger buffer, so the voice runs whether the gate is open or
    not. Getters are bound in prepare and read on the audio thread only; nothing here locks or
    allocates after prepare.
*/
class Synth
{
public:
    /** Keeps the matrix; no getter is bound until prepare. */
    explicit Synth (ModMatrix& modMatrix);

    /** Binds the getters, sets the rate of every unit and clears their state. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Clears the oscillators and both filters; the held accent stays. */
    void reset() noexcept;

    /** Takes "Synth Gain" as the target of the 10 ms gain ramp; once per block. */
    void beginBlock() noexcept;

    /** Renders sample index of the block into left[index] and right[index]. */
    void renderSample (float* left, float* right, int index) noexcept;

    /** Renders samples 0 to numSamples - 1 of the block. */
    void renderBlock (float* left, float* right, int numSamples) noexcept;

private:
    // One sample, inlined into both the block loop and renderSample.
    void renderOne (float* left, float* right, int index) noexcept;

    // Inline readers: an unmodulated value is taken once per block, a modulated one per sample.
    using Getter = TargetReader;

    static float noteFrequency (float note) noexcept;

    Getter midiPitch, osc1Wave, osc2Wave, osc2Pitch, osc1Detune, osc2Detune, osc2Gain,
        ampEnvLevel, filterDrive, filterCutoff, filterRes, synthGain, accentMod;

    ModMatrix* matrix = nullptr;

    float frequency1 = 0.0f, frequency2 = 0.0f;
    float detune1 = 0.0f, detune2 = 0.0f;

    Osc osc1, osc2;
    Filter filter;

    float heldAccent = 0.0f;
    const float semitone = 1.05946314f;

    TptFilter dcBlocker;
    TanhClipper clipper;

    float sampleRate = 0.0f;
    juce::SmoothedValue<float> gain;

    // Values last turned into frequencies, detune factors or ladder settings. pow and exp are
    // redone only when their input changes; the results are the same floats either way.
    float lastNote = 0.0f, lastNote2 = 0.0f;
    float lastDetune1 = 0.0f, lastDetune2 = 0.0f;
    float detuneFactor1 = 1.0f, detuneFactor2 = 1.0f;
    float lastCutoff = 0.0f, lastResonance = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Synth)
};
