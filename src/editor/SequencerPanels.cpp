/*
 * Fills two panels with controls and keeps one step lamp lit as the sequencer moves.
 * createSequencerControls gives its sliders to the holder while the SequenceUpdater keeps plain
 * pointers to the lamps inside them, then hands the updater to the holder's list as well. From
 * then on update() turns the published display cell into a step and moves the light. The accent
 * panel consists of knobs alone.
 */
#include "editor/SequencerPanels.h"

#include "controls/ControlKnob.h"
#include "controls/LED.h"
#include "controls/SequenceSlider.h"
#include "controls/Switches.h"
#include "editor/ValueTexts.h"
#include "engine/PartManager.h"
#include "modulation/ModMatrix.h"
#include "parameters/params.h"

SequenceUpdater::SequenceUpdater (PanelHolder& owner, int index, ContextAdapter context)
    : holder (&owner), partIndex (index), ctx (std::move (context))
{
}

void SequenceUpdater::update()
{
    // Without a part index the cell counts as 0, so the first lamp lights. With one, ctx must hold
    // a matrix.
    const int cell = partIndex == -1 ? 0 : ctx.matrix->getDisplay().getInfoExtra (partIndex);
    // A cell of 30000 gives 3.0, the fourth lamp; 50000 gives 5.0 and is turned away below.
    const float published = (float) cell / 10000.0f;

    // Checked as a float: a negative or oversized cell converted to unsigned first would index
    // past the five lamps.
    if (! (published >= 0.0f && published < (float) numSteps))
        return;

    const auto step = (unsigned) published;

    // Off comes before on: when the step has not changed, both calls reach the same lamp, and the
    // reverse order would leave it dark.
    if (lamps[currentStep] != nullptr)
        lamps[currentStep]->turnOff();

    currentStep = step;

    if (lamps[currentStep] != nullptr)
        lamps[currentStep]->turnOn();
}

namespace
{
void addKnob (PanelHolder& holder, const juce::String& module, const ContextAdapter& ctx, const juce::String& paramId,
              const juce::String& caption, std::function<juce::String (float)> text, bool twoLines, bool linkedSwitch,
              GridPoint position)
{
    holder.addControl (module,
                       std::make_unique<ControlKnob> (ctx, paramId, caption, twoLines, std::move (text), linkedSwitch),
                       position, 1.1f, 1.2f);
}

int partIndexOf (const ContextAdapter& ctx, const juce::String& name)
{
    // Needs a part manager in ctx. An unknown name gives -1, which update() accepts.
    const auto& indices = ctx.partManager->indexByName;
    const auto found = indices.find (name);
    return found == indices.end() ? -1 : found->second;
}
} // namespace

void createSequencerControls (PanelHolder& holder, juce::String name, int number, ContextAdapter ctx, GridLayout,
                              int, int)
{
    // Binds the panel's number, so that each sequencer parameter below is resolved with the same
    // one.
    const auto id = [number] (std::initializer_list<const juce::ParameterID*> family) {
        return instanceId (family, number);
    };

    auto updater = std::make_unique<SequenceUpdater> (holder, partIndexOf (ctx, name), ctx);

    addKnob (holder, name, ctx, id ({ &SEQ1_RATE }), "Rate", rateHelper, false, true, { 0.2f, -0.1f });
    holder.addControl (name, std::make_unique<Switch> (ctx, id ({ &SEQ1_SYNC }), "Sync"), { 2.0f, -0.1f }, 1.1f, 1.2f);
    addKnob (holder, name, ctx, id ({ &SEQ1_STEPS }), "Steps", stepSequenceLengthHelper, false, false, { 0.2f, 1.0f });
    addKnob (holder, name, ctx, id ({ &SEQ1_PROBABILITY }), "Chance", percentText, false, false, { 2.0f, 1.0f });

    // The order is the step order: entry k feeds the slider whose lamp update() lights for step k.
    const juce::ParameterID* const values[SequenceUpdater::numSteps] = {
        &SEQ1_VALUE_ONE, &SEQ1_VALUE_TWO, &SEQ1_VALUE_THREE, &SEQ1_VALUE_FOUR, &SEQ1_VALUE_FIVE
    };
    const float columns[SequenceUpdater::numSteps] = { 4.0f, 5.4f, 6.8f, 8.2f, 9.6f };

    for (unsigned k = 0; k < SequenceUpdater::numSteps; ++k)
    {
        auto slider = std::make_unique<SequenceSlider> (ctx, id ({ values[k] }));
        // Taken before the move, which empties the local pointer. The slider itself stays where it
        // is on the heap, so the lamp's address holds for as long as the slider lives.
        updater->lamps[k] = &slider->led;
        holder.addControl (name, std::move (slider), { columns[k], -0.1f }, 0.5f, 2.5f);
    }

    // Handed over last, since the updater cannot be reached through this pointer afterwards.
    holder.updaters.push_back (std::move (updater));
}

void createAccentControls (PanelHolder& holder, juce::String name, int, ContextAdapter ctx, GridLayout, int, int)
{
    // These parameters are used by their plain IDs, without a number. The knobs stand at x = 0.1 +
    // 1.625 k.
    addKnob (holder, name, ctx, ACCENT_AMOUNT.getParamID(), "Amount", {}, false, false, { 0.1f, -0.15f });
    addKnob (holder, name, ctx, ACCENT_PATTERN.getParamID(), "Pattern", accentEuclidPatternHelper, false, false,
             { 1.725f, -0.15f });
    addKnob (holder, name, ctx, ACCENT_CHANCE.getParamID(), "Skip Chance", clockProbHelper, true, false,
             { 3.35f, -0.15f });
    addKnob (holder, name, ctx, ACCENT_GHOST_NOTES.getParamID(), "Ghost Notes", percentText, true, false,
             { 4.975f, -0.15f });
}
