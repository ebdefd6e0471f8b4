#include "engine/VoiceCore.h"

void VoiceCore::prepare (const juce::dsp::ProcessSpec& spec)
{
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

    // The ladder and the high-pass are prepared afresh: the first sample hands them their
    // settings again.
    const auto unset = std::numeric_limits<float>::quiet_NaN();
    lastNote = lastNote2 = unset;
    lastDetune1 = lastDetune2 = unset;
    lastCutoff = lastResonance = unset;
    frequenciesMoved = ladderMoved = true;

    reset();
}
