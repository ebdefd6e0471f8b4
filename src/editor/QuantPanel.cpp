#include "editor/QuantPanel.h"

#include "controls/Buttons.h"
#include "controls/ControlKnob.h"
#include "controls/QuantControls.h"
#include "controls/TargetView.h"
#include "editor/PartIndex.h"
#include "editor/ValueTexts.h"
#include "modulation/ModMatrix.h"
#include "modulation/Quantiser.h"
#include "modulation/Scale.h"
#include "parameters/params.h"

namespace
{
/** The value the host sees, or the pseudo target's own; 0 without a matrix. */
float currentValue (const ContextAdapter& ctx, const juce::ParameterID& id)
{
    return TargetView (ctx.matrix, id.getParamID()).parameterValue();
}

/** Whether the engine runs blocks and has published the quantiser's display values since `seen`
    was read. Not before the first block after the editor opened (no audio device yet, or a host
    that has not started), nor once the engine has been released (the audio device switched off
    or gone): then what it published last says nothing of the parameters as they stand. */
bool engineShows (const Quantiser& quantiser, std::uint32_t seen)
{
    return quantiser.running.load (std::memory_order_acquire)
           && quantiser.blocksPublished.load (std::memory_order_acquire) != seen;
}

bool presetScalesShown (const ContextAdapter& ctx)
{
    // Exactly 0 only: a value that is not a number counts as user mode, as the engine reads it.
    return currentValue (ctx, QUANT_USER_MODE) == 0.0f;
}
} // namespace

std::function<void (int)> QuantPanel::makeKeyHandler (Quantiser* quantiser)
{
    const auto publishedAtOpen = quantiser != nullptr ? quantiser->blocksPublished.load() : 0u;

    return [quantiser, publishedAtOpen] (int step) {
        if (quantiser == nullptr || step < 0 || step > 11)
            return;

        // The audio thread stores the mode and then the index as two separate writes: right
        // after a switch into user mode the index may still be a named scale's, far beyond the
        // twelve user scales. Such a click is dropped rather than written past them. Without a
        // running engine (none yet, or stopped) those fields say nothing of the parameters as
        // they stand: the parameters name the scale the key board shows.
        auto choice = Quantiser::ScaleChoice { quantiser->userMode.load(), quantiser->scaleIndex.load() };
        if (! engineShows (*quantiser, publishedAtOpen))
            choice = quantiser->scaleFromParameters();

        if (! choice.user)
            return;

        const int index = choice.index;

        if (index < 0 || index >= (int) quantiser->userScales.size())
            return;

        auto& mask = quantiser->userScales[(size_t) index];
        const int flipped = mask.fetch_xor (1 << step) ^ (1 << step);

        // A scale keeps at least its root. Only an emptiness this click caused is mended, and
        // only if nothing (a restored state) wrote the mask in between.
        if (flipped == 0)
        {
            int expected = 0;
            mask.compare_exchange_strong (expected, 1);
        }
    };
}

void QuantPanel::createControls (PanelHolder& holder, juce::String name, int, ContextAdapter ctx, GridLayout, int,
                                 int)
{
    auto updater = std::make_unique<QuantUpdater> (&holder, partIndexOf (ctx, name), ctx);

    auto selector = std::make_unique<NoteTarget> (ctx);
    if (ctx.matrix != nullptr)
        selector->setSourceID (ctx.matrix->getMidiNoteModulator());
    updater->noteSelector = selector.get();
    holder.addControl (name, std::move (selector), { 1.4f, -0.38f }, 2.9f, 1.2f);

    struct KnobSpec
    {
        const juce::ParameterID* id;
        const char* caption;
        juce::String (*valueText) (float);
        float x;
    };

    // Four knobs in a row, x = 0.255 + 1.525 k; the scale knob's caption stays its name, the
    // label below names the scale.
    const KnobSpec knobs[] = {
        { &QUANT_FROM, "From", noteWithOctaveHelper, 0.255f },
        { &QUANT_RANGE, "Range", noteRangeHelper, 1.78f },
        { &ROOT_NOTE, "Root", rootHelper, 3.305f },
        { &SCALE, "Scale", nullptr, 4.83f }
    };

    for (const auto& knob : knobs)
    {
        std::function<juce::String (float)> valueText;
        if (knob.valueText != nullptr)
            valueText = knob.valueText;

        holder.addControl (name,
                           std::make_unique<ControlKnob> (ctx, knob.id->getParamID(), knob.caption, false, valueText,
                                                          false),
                           { knob.x, 0.41f }, 1.1f, 1.2f);
    }

    auto* quantiser = ctx.matrix != nullptr ? dynamic_cast<Quantiser*> (ctx.matrix->getSource (name)) : nullptr;

    updater->quantiser = quantiser;
    updater->publishedAtOpen = quantiser != nullptr ? quantiser->blocksPublished.load() : 0u;

    auto keys = std::make_unique<QuantKey> (ctx, ROOT_NOTE.getParamID());
    keys->onKeyClick = QuantPanel::makeKeyHandler (quantiser);
    updater->keyBoard = keys.get();
    holder.addControl (name, std::move (keys), { 0.54f, 1.5f }, 4.2f, 1.7f);

    auto label = std::make_unique<ScaleLabel> (ctx);
    label->scaleNames.clear();
    for (const auto& scale : scales_init_list)
        label->scaleNames.push_back (scale.name);
    updater->scaleLabel = label.get();
    holder.addControl (name, std::move (label), { 0.1f, 3.1f }, 2.6f, 0.45f);

    auto mode = std::make_unique<TxtButton> (ctx, "Preset Scales", ButtonLocation::Top);
    auto* button = mode.get();
    holder.addControl (name, std::move (mode), { 3.7f, 3.15f }, 1.8f, 1.2f);

    button->offText = "User Scales";
    button->isOn = presetScalesShown (ctx);
    button->onClick = [ctx, button] {
        // The button has flipped already: on shows the preset scales, so user mode is its opposite.
        const auto* userMode = ctx.matrix != nullptr ? ctx.matrix->getTarget (QUANT_USER_MODE.getParamID()) : nullptr;

        if (auto* parameter = userMode != nullptr ? userMode->parameter : nullptr)
            parameter->setValueNotifyingHost (button->isOn ? 0.0f : 1.0f);
    };
    button->refresh = [ctx, button] { button->isOn = presetScalesShown (ctx); };

    holder.updaters.push_back (std::move (updater));
}

QuantUpdater::QuantUpdater (PanelHolder* panelHolder, int index, ContextAdapter context)
    : holder (panelHolder), partIndex (index), ctx (std::move (context))
{
}

void QuantUpdater::update()
{
    if (keyBoard == nullptr)
        return;

    if (noteSelector != nullptr && ctx.matrix != nullptr)
        noteSelector->setSourceID (ctx.matrix->getMidiNoteModulator());

    int pitchClass = 0;
    int mask = 0;

    if (quantiser != nullptr && ! engineShows (*quantiser, publishedAtOpen))
    {
        // No block since the editor opened (no audio device, or a host that has not started), or
        // the engine stopped (the audio device switched off): the display cells hold nothing of
        // the parameters as they stand. The board shows the scale the
        // parameters and the user scales choose, and no note plays.
        pitchClass = -1;
        mask = quantiser->scaleFromParameters().mask;
    }
    else if (partIndex != -1 && ctx.matrix != nullptr)
    {
        pitchClass = (int) ((float) ctx.matrix->getDisplay().getInfoValue (partIndex) / 10000.0f) % 12;
        mask = (int) ((float) ctx.matrix->getDisplay().getInfoExtra (partIndex) / 10000.0f);
    }

    const float userMode = currentValue (ctx, QUANT_USER_MODE);
    const float scale = currentValue (ctx, SCALE);
    const bool user = ! (userMode == 0.0f);

    keyBoard->activeNote = pitchClass;
    keyBoard->userMode = user;
    keyBoard->mask = mask;

    if (scaleLabel == nullptr)
        return;

    if (user)
    {
        scaleLabel->text = "User " + juce::String ((int) (scale * 11.0f) + 1);
    }
    else
    {
        const auto entry = (int) (scale * (float) (scales_init_list.size() - 1));

        // The parameter keeps the value within 0..1; the check only guards the list.
        if (entry >= 0 && entry < (int) scaleLabel->scaleNames.size())
            scaleLabel->text = scaleLabel->scaleNames[(size_t) entry];
    }
}
