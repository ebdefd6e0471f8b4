#include "editor/VoicePanels.h"

#include "editor/PanelRow.h"
#include "editor/ValueTexts.h"
#include "parameters/params.h"

namespace
{
using Kind = PanelRowEntry::Kind;

// Knobs at x = 0.2 + 1.87 k across the ten cells.
const PanelRowEntry osc_row[] = {
    { Kind::knob, &OSC1_WAVE, "Osc 1 Wave", false, nullptr, false, 0.2f },
    { Kind::knob, &OSC1_DETUNE, "Osc 1 Detune", true, oscDetuneHelper, false, 2.07f },
    { Kind::knob, &OSC2_WAVE, "Osc 2 Wave", false, nullptr, false, 3.94f },
    { Kind::knob, &OSC2_PITCH, "Osc 2 Transpose", true, oscPitchHelper, false, 5.81f },
    { Kind::knob, &OSC2_DETUNE, "Osc 2 Detune", true, oscDetuneHelper, false, 7.68f },
    { Kind::knob, &OSC2_GAIN, "Osc 2 Gain", false, nullptr, false, 9.55f }
};

// Knobs at x = 0.1 + 1.625 k across the six cells.
const PanelRowEntry amp_env_row[] = {
    { Kind::knob, &AMP_ENV_ATTACK, "Attack", false, nullptr, false, 0.1f },
    { Kind::knob, &AMP_ENV_DECAY, "Decay", false, nullptr, false, 1.725f },
    { Kind::knob, &AMP_ENV_SUSTAIN, "Sustain", false, nullptr, false, 3.35f },
    { Kind::knob, &AMP_ENV_CURVE, "Curve", false, nullptr, false, 4.975f }
};

// The last knob is the voice's output gain: it sits here because it follows the filter in the
// signal path, not because the filter owns it.
const PanelRowEntry filter_row[] = {
    { Kind::knob, &FILTER_DRIVE, "Drive", false, nullptr, false, 0.1f },
    { Kind::knob, &FILTER_CUTOFF, "Cutoff", false, nullptr, false, 1.725f },
    { Kind::knob, &FILTER_RES, "Resonance", false, nullptr, false, 3.35f },
    { Kind::knob, &OUTPUT_GAIN, "Gain", true, nullptr, false, 4.975f }
};
} // namespace

void createOscControls (PanelHolder& holder, juce::String name, ContextAdapter ctx, GridLayout, int, int)
{
    addPanelRow (holder, name, ctx, osc_row);
}

void createAmpEnvControls (PanelHolder& holder, juce::String name, ContextAdapter ctx, GridLayout, int, int)
{
    addPanelRow (holder, name, ctx, amp_env_row);
}

void createFilterControls (PanelHolder& holder, juce::String name, ContextAdapter ctx, GridLayout, int, int)
{
    addPanelRow (holder, name, ctx, filter_row);
}
