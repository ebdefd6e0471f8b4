#pragma once

#include "engine/VoiceCore.h"
#include "modulation/TargetParameterInfo.h"

#include <juce_dsp/juce_dsp.h>

class ModMatrix;

/** The one monophonic voice as the engine runs it: VoiceCore driven by its thirteen getters and
    the matrix's trigger buffer.

    It never sees MIDI: pitch, accent and level arrive through the matrix's pseudo targets and
    the trigger through the matrix's trigger buffer, so the voice runs whether the gate is open or
    not. "Synth Gain" is read once per block; every other getter is read at every sample while a
    slot modulates it and once per block while none does, and each value reaches the core at the
    sample it is read. Getters are bound in prepare and read on the audio
    thread only; nothing here locks or allocates after prepare.
*/
class Synth
{
public:
    /** Keeps the matrix; no getter is bound until prepare. */
    explicit Synth (ModMatrix& modMatrix);

    /** Binds the getters, sets the rate of every unit and clears their state. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Clears the oscillators and both filters; the held accent stays. */
    void reset() noexcept { core.reset(); }

    /** Takes "Synth Gain" as the target of the 10 ms gain ramp; once per block. */
    void beginBlock() noexcept;

    /** Renders samples 0 to numSamples - 1 of the block into left and right. */
    void renderBlock (float* left, float* right, int numSamples) noexcept;

private:
    // Inline readers: an unmodulated value is taken once per block, a modulated one per sample.
    using Getter = TargetReader;

    Getter midiPitch, osc1Wave, osc2Wave, osc2Pitch, osc1Detune, osc2Detune, osc2Gain,
        ampEnvLevel, filterDrive, filterCutoff, filterRes, synthGain, accentMod;

    ModMatrix* matrix = nullptr;
    VoiceCore core;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Synth)
};
