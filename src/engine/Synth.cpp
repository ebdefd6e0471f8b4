#include "engine/Synth.h"

#include "parameters/params.h"
#include "modulation/ModMatrix.h"

#include <cmath>
#include <limits>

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

    sampleRate = (float) spec.sampleRate;
    osc1.prepare (spec);
    osc2.prepare (spec);

    filter.setMode (juce::dsp::LadderFilterMode::LPF24);
    filter.prepare (spec);
    filter.reset();

    dcBlocker.prepare (spec);
    dcBlocker.setType (juce::dsp::StateVariableTPTFilterType::highpass);
    dcBlocker.setCutoffFrequency (5.0f);
    dcBlocker.setResonance ((float) (1.0 / std::sqrt (2.0)));

    gain.reset (juce::roundToInt (0.01 * spec.sampleRate));

    // NaN never compares equal, so the first sample computes every cached value.
    const auto unset = std::numeric_limits<float>::quiet_NaN();
    lastNote = lastNote2 = unset;
    lastDetune1 = lastDetune2 = unset;
    lastCutoff = lastResonance = unset;

    reset();
}

void Synth::reset() noexcept
{
    osc1.reset();
    osc2.reset();
    filter.reset();
    dcBlocker.reset();
}

void Synth::beginBlock() noexcept
{
    for (auto* reader : { &midiPitch, &osc1Wave, &osc2Wave, &osc2Pitch, &osc1Detune, &osc2Detune, &osc2Gain,
                          &ampEnvLevel, &filterDrive, &filterCutoff, &filterRes, &synthGain, &accentMod })
        reader->beginBlock();

    gain.setTargetValue (synthGain());
}

float Synth::noteFrequency (float note) noexcept
{
    return (float) (440.0 * std::pow (2.0, ((double) std::trunc (note) - 69.0) / 12.0));
}

forcedinline void Synth::renderOne (float* left, float* right, int index) noexcept
{
    osc1.setWave (osc1Wave.at (index));
    osc2.setWave (osc2Wave.at (index));
    const auto note = midiPitch.at (index);
    const auto pitch2 = osc2Pitch.at (index);
    detune1 = osc1Detune.at (index);
    detune2 = osc2Detune.at (index);

    if (note != lastNote)
    {
        lastNote = note;
        frequency1 = noteFrequency (note);
    }

    const auto note2 = note + pitch2;

    if (note2 != lastNote2)
    {
        lastNote2 = note2;
        frequency2 = noteFrequency (note2);
    }

    const auto triggerLevel = matrix->getTriggerBus().triggerAt (index).level;

    auto a = accentMod.at (index);
    const auto g2 = osc2Gain.at (index);
    const auto drive = filterDrive.at (index);
    const auto cutoff = filterCutoff.at (index);
    const auto res = filterRes.at (index);

    if (detune1 != lastDetune1)
    {
        lastDetune1 = detune1;
        detuneFactor1 = std::pow (semitone, detune1 * 0.01f);
    }

    if (detune2 != lastDetune2)
    {
        lastDetune2 = detune2;
        detuneFactor2 = std::pow (semitone, detune2 * 0.01f);
    }

    const auto o1 = osc1.processSample (frequency1 * detuneFactor1);
    const auto o2 = osc2.processSample (frequency2 * detuneFactor2);

    const auto ladderCutoff = juce::jmin (cutoff + 5000.0f * a, 8000.0f);

    if (ladderCutoff != lastCutoff)
    {
        lastCutoff = ladderCutoff;
        filter.setCutoffFrequencyHz (ladderCutoff);
    }

    const auto ladderResonance = juce::jlimit (0.0f, 1.0f, res / 5.0f);

    if (ladderResonance != lastResonance)
    {
        lastResonance = ladderResonance;
        filter.setResonance (ladderResonance);
    }

    // The cutoff above follows the accent as it is now; drive and level follow the accent taken
    // at the last trigger.
    if (triggerLevel != 0.0f)
        heldAccent = a;
    else
        a = heldAccent;

    const auto x = drive * (1.0f + 0.5f * a) * (o1 + g2 * o2) * 0.5f;
    const auto y = clipper.processSample (x);
    const auto h = dcBlocker.processSample (0, (0.3f + 0.2f * a) * y);
    const auto z = filter.processSample (h);
    // 0.0f + makes a silent voice +0 rather than -0, so that the effects after it see silence.
    const auto out = 0.0f + z * ampEnvLevel.at (index) * gain.getNextValue();

    left[index] = out;
    right[index] = out;
}

void Synth::renderSample (float* left, float* right, int index) noexcept
{
    renderOne (left, right, index);
}

void Synth::renderBlock (float* left, float* right, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        renderOne (left, right, i);
}
