#include "editor/EffectPanels.h"

#include "editor/PanelRow.h"
#include "editor/ValueTexts.h"
#include "parameters/params.h"

namespace
{
using Kind = PanelRowEntry::Kind;

const PanelRowEntry distortion_row[] = {
    { Kind::knob, &DISTORTION_SHAPE, "Shape", false, nullptr, false, 0.2f }
};

// Knobs at x = 0.1 + 1.625 k. The amount knob names the rate the engine derives from it, so the
// caption tells a listener what the sweep will do rather than a bare fraction.
const PanelRowEntry phaser_row[] = {
    { Kind::knob, &PHASER_CENTER, "Center", true, nullptr, false, 0.1f },
    { Kind::knob, &PHASER_AMOUNT, "Amount", true, phaserRateHelper, false, 1.725f },
    { Kind::knob, &PHASER_FEEDBACK, "Feedback", true, nullptr, false, 3.35f },
    { Kind::knob, &PHASER_MIX, "Mix", true, nullptr, false, 4.975f }
};

// Controls at x = 0.18 + 1.574 k. The time knob names a synced delay only while "Delay Sync" is
// on; free-running, its value is milliseconds that the rate names would misdescribe.
const PanelRowEntry delay_row[] = {
    { Kind::knob, &DELAY_TIME_MS, "Delay Time", false, delayRateHelper, true, 0.18f },
    { Kind::toggle, &DELAY_SYNC, "Sync", false, nullptr, false, 1.754f },
    { Kind::knob, &DELAY_FEEDBACK, "Feedback", true, nullptr, false, 3.328f },
    { Kind::toggle, &DELAY_TYPE, "Delay Type", false, nullptr, false, 4.902f },
    { Kind::knob, &DELAY_FILT_MORPH, "Filter Morph", true, nullptr, false, 6.476f },
    { Kind::knob, &DELAY_FILT_CUTOFF, "Filter Cutoff", true, nullptr, false, 8.05f },
    { Kind::knob, &DELAY_MIX, "Mix", true, nullptr, false, 9.624f }
};

const PanelRowEntry verb_row[] = {
    { Kind::knob, &REVERB_SPACE, "Space", true, nullptr, false, 0.0f },
    { Kind::knob, &REVERB_MIX, "Mix", true, nullptr, false, 1.6f }
};
} // namespace

void createDistortionControls (PanelHolder& holder, juce::String name, ContextAdapter ctx, GridLayout, int, int)
{
    addPanelRow (holder, name, ctx, distortion_row);
}

void createPhaserControls (PanelHolder& holder, juce::String name, ContextAdapter ctx, GridLayout, int, int)
{
    addPanelRow (holder, name, ctx, phaser_row);
}

void createDelayControls (PanelHolder& holder, juce::String name, ContextAdapter ctx, GridLayout, int, int)
{
    addPanelRow (holder, name, ctx, delay_row);
}

void createVerbControls (PanelHolder& holder, juce::String name, ContextAdapter ctx, GridLayout, int, int)
{
    addPanelRow (holder, name, ctx, verb_row);
}
