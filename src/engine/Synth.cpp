#include "engine/Synth.h"

#include "parameters/params.h"
#include "modulation/ModMatrix.h"

Synth::Synth (ModMatrix& modMatrix) : matrix (&modMatrix)
{
}

void Synth::prepare (const juce::dsp::ProcessSpec& spec)
{
    // Parameter units, except the two pseudo targets read normalised and raw.
    const auto bind = [this] (const juce::ParameterID& id, bool normalised) {
        return matrix->getModulatedParameterGetter (id.getParamID(), normalised);
    };

    midiPitch = bind (MIDI_PITCH, false);
    osc1Wave = bind (OSC1_WAVE, false);
    osc2Wave = bind (OSC2_WAVE, false);
    osc2Pitch = bind (OSC2_PITCH, false);
    osc1Detune = bind (OSC1_DETUNE, false);
    osc2Detune = bind (OSC2_DETUNE, false);
    osc2Gain = bind (OSC2_GAIN, false);
    ampEnvLevel = bind (AMP_ENV_LEVEL, true);
    filterDrive = bind (FILTER_DRIVE, false);
    filterCutoff = bind (FILTER_CUTOFF, false);
    filterRes = bind (FILTER_RES, false);
    synthGain = bind (OUTPUT_GAIN, false);
    accentMod = bind (ACCENT_MOD, true);

    core.prepare (spec);
}

void Synth::beginBlock() noexcept
{
    for (auto* reader : { &midiPitch, &osc1Wave, &osc2Wave, &osc2Pitch, &osc1Detune, &osc2Detune, &osc2Gain,
                          &ampEnvLevel, &filterDrive, &filterCutoff, &filterRes, &synthGain, &accentMod })
        reader->beginBlock();

    core.setGain (synthGain());
}

forcedinline void Synth::renderSample (float* left, float* right, int index) noexcept
{
    // Read in the order of the voice's getters; each reaches the core before the sample is made.
    const auto wave1 = osc1Wave.at (index);
    const auto wave2 = osc2Wave.at (index);
    const auto note = midiPitch.at (index);
    const auto pitch2 = osc2Pitch.at (index);
    const auto detune1 = osc1Detune.at (index);
    const auto detune2 = osc2Detune.at (index);
    core.setWaves (wave1, wave2);
    core.setPitch (note, pitch2);
    core.setDetune (detune1, detune2);
    core.setAccent (accentMod.at (index));
    core.setOsc2Gain (osc2Gain.at (index));
    core.setDrive (filterDrive.at (index));
    core.setCutoffFrequency (filterCutoff.at (index));
    core.setResonance (filterRes.at (index));
    core.setLevel (ampEnvLevel.at (index));

    const auto out = core.processSample (matrix->getTriggerBus().triggerAt (index).level != 0.0f);
    left[index] = out;
    right[index] = out;
}

void Synth::renderBlock (float* left, float* right, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        renderSample (left, right, i);
}
