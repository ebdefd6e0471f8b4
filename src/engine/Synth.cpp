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

void Synth::renderBlock (float* left, float* right, int numSamples) noexcept
{
    // A getter that no slot modulates holds one value for the whole block, and every setter of
    // the core gives the same state when it is handed the value it already has: such a value is
    // handed over once, here, and the samples read only the getters that move. The setters work
    // out each setting from their own inputs alone, so the order they are called in does not
    // matter, and nothing reaches the oscillators or the ladder before the core's next sample.
    const auto setOnce = [] (Getter& getter, auto setter) {
        if (! getter.isModulated())
            setter (getter.at (0));
    };

    setOnce (osc1Wave, [this] (float v) { core.setWave1 (v); });
    setOnce (osc2Wave, [this] (float v) { core.setWave2 (v); });
    setOnce (midiPitch, [this] (float v) { core.setNote (v); });
    setOnce (osc2Pitch, [this] (float v) { core.setOsc2Offset (v); });
    setOnce (osc1Detune, [this] (float v) { core.setDetune1 (v); });
    setOnce (osc2Detune, [this] (float v) { core.setDetune2 (v); });
    setOnce (accentMod, [this] (float v) { core.setAccent (v); });
    setOnce (osc2Gain, [this] (float v) { core.setOsc2Gain (v); });
    setOnce (filterDrive, [this] (float v) { core.setDrive (v); });
    setOnce (filterCutoff, [this] (float v) { core.setCutoffFrequency (v); });
    setOnce (filterRes, [this] (float v) { core.setResonance (v); });
    setOnce (ampEnvLevel, [this] (float v) { core.setLevel (v); });

    // While the gate is closed every sample takes the empty event; while it is open, the
    // buffer's events up to its end.
    const auto& triggers = matrix->getTriggerBus();
    const auto* events = triggers.isGateOpen() && triggers.size() > 0 ? &triggers.triggerAt (0) : nullptr;
    const auto numEvents = events != nullptr ? (int) juce::jmin ((size_t) numSamples, triggers.size()) : 0;
    const auto emptyTriggers = triggers.emptyTrigger().level != 0.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        if (osc1Wave.isModulated())
            core.setWave1 (osc1Wave.at (i));

        if (osc2Wave.isModulated())
            core.setWave2 (osc2Wave.at (i));

        if (midiPitch.isModulated())
            core.setNote (midiPitch.at (i));

        if (osc2Pitch.isModulated())
            core.setOsc2Offset (osc2Pitch.at (i));

        if (osc1Detune.isModulated())
            core.setDetune1 (osc1Detune.at (i));

        if (osc2Detune.isModulated())
            core.setDetune2 (osc2Detune.at (i));

        if (accentMod.isModulated())
            core.setAccent (accentMod.at (i));

        if (osc2Gain.isModulated())
            core.setOsc2Gain (osc2Gain.at (i));

        if (filterDrive.isModulated())
            core.setDrive (filterDrive.at (i));

        if (filterCutoff.isModulated())
            core.setCutoffFrequency (filterCutoff.at (i));

        if (filterRes.isModulated())
            core.setResonance (filterRes.at (i));

        if (ampEnvLevel.isModulated())
            core.setLevel (ampEnvLevel.at (i));

        const auto out = core.processSample (i < numEvents ? events[i].level != 0.0f : emptyTriggers);
        left[i] = out;
        right[i] = out;
    }
}
