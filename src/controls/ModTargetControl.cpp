#include "controls/ModTargetControl.h"

#include "controls/IconFont.h"
#include "controls/TargetView.h"
#include "modulation/ModMatrix.h"
#include "parameters/params.h"

namespace
{
// The IDs the matrix's slot of the same id reads its amount and polarity from.
const juce::ParameterID* const slot_amounts[] = { &MOD_SLOT_1_AMOUNT, &MOD_SLOT_2_AMOUNT, &MOD_SLOT_3_AMOUNT,
                                                  &MOD_SLOT_4_AMOUNT, &MOD_SLOT_5_AMOUNT, &MOD_SLOT_6_AMOUNT,
                                                  &MOD_SLOT_7_AMOUNT, &MOD_SLOT_8_AMOUNT, &MOD_SLOT_9_AMOUNT };
const juce::ParameterID* const slot_polarities[] = { &MOD_SLOT_1_POLARITY, &MOD_SLOT_2_POLARITY, &MOD_SLOT_3_POLARITY,
                                                     &MOD_SLOT_4_POLARITY, &MOD_SLOT_5_POLARITY, &MOD_SLOT_6_POLARITY,
                                                     &MOD_SLOT_7_POLARITY, &MOD_SLOT_8_POLARITY, &MOD_SLOT_9_POLARITY };

/** The slot's entry of a table; no ID (no target, never written) outside 1 to 9. */
juce::String slotId (const juce::ParameterID* const (&table)[9], int slot)
{
    jassert (slot >= 1 && slot <= 9);
    return slot >= 1 && slot <= 9 ? table[slot - 1]->getParamID() : juce::String();
}

juce::String amountId (int slot)
{
    return slotId (slot_amounts, slot);
}

juce::String polarityId (int slot)
{
    return slotId (slot_polarities, slot);
}

bool isPlaceholder (const juce::String& name)
{
    return name.startsWith ("<") && name.endsWith (">");
}
} // namespace

ModTargetControl::ModTargetControl (ContextAdapter context, int slotId)
    : ctx (context),
      slot (slotId),
      targetBox (context, noTarget, ButtonLocation::Top),
      sourceBox (context, noSource, ButtonLocation::Top),
      removeButton (crossicon),
      polarity (std::make_unique<PolarityButton> (context, polarityId (slotId))),
      depth (std::make_unique<ControlKnob> (context, amountId (slotId), "Depth", false, nullptr, false))
{
    init (context);
}

ModTargetControl::~ModTargetControl() = default;

void ModTargetControl::init (ContextAdapter context)
{
    for (auto* box : { &sourceBox, &targetBox })
    {
        box->textScale = 0.6f;
        box->boxScale = 1.1f;
        box->fontScale = 0.9f;
    }

    auto* matrix = context.matrix;

    sourceBox.getOptions = [matrix] {
        return matrix != nullptr ? matrix->getNoteSources() : std::vector<juce::String>();
    };
    targetBox.getOptions = [matrix] {
        return matrix != nullptr ? matrix->getTargetIds() : std::vector<juce::String>();
    };

    // The menus run their actions after they close, by which time the row may be gone.
    const auto choose = [safeThis = juce::Component::SafePointer<ModTargetControl> (this)] (Connection ModTargetControl::*box) {
        return [safeThis, box] (juce::String name) {
            return std::function<void()> ([safeThis, box, name] {
                if (safeThis == nullptr)
                    return;

                ((*safeThis).*box).setSourceID (name);
                safeThis->attemptToConnect();
                safeThis->repaint();
            });
        };
    };

    sourceBox.makeAction = choose (&ModTargetControl::sourceBox);
    targetBox.makeAction = choose (&ModTargetControl::targetBox);

    removeButton.onClick = [this] { removePressed(); };

    // The knob writes its parameter itself; a route it would make here already exists while the
    // row is connected, and the matrix refuses a pair it holds.
    depth->onValueChange = [this] {
        if (connected && ctx.matrix != nullptr)
            ctx.matrix->setOrUpdateRouting (false, sourceName, targetName, -1);
    };

    addAndMakeVisible (*depth);
    addAndMakeVisible (sourceBox);
    addAndMakeVisible (targetBox);
    addAndMakeVisible (*polarity);
    addAndMakeVisible (removeButton);

    if (matrix != nullptr)
    {
        for (const auto& [id, active, source, target] : matrix->getRoutings())
            if (id == slot && active && source.isNotEmpty() && target.isNotEmpty())
                connectToSourceAndTarget (source, target);
    }
}

void ModTargetControl::attemptToConnect()
{
    const auto s = sourceBox.getSourceID();
    const auto t = targetBox.getSourceID();

    if (isPlaceholder (s) || isPlaceholder (t) || ctx.matrix == nullptr)
        return;

    if (connected)
    {
        if (s == sourceName && t == targetName)
            return;

        ctx.matrix->removeRouting (sourceName, targetName);
    }

    // The row shows the pair as connected only when the matrix reports it.
    ctx.matrix->setOrUpdateRouting (false, s, t, slot);
}

void ModTargetControl::connectToSourceAndTarget (juce::String source, juce::String target)
{
    sourceName = source;
    targetName = target;
    sourceBox.setSourceID (source);
    targetBox.setSourceID (target);
    connected = true;
}

void ModTargetControl::reset()
{
    // Called for reports and display resets too, among them the one before a state is applied:
    // writing the amount here would overwrite the slot amounts of the state being loaded.
    connected = false;
    sourceName = {};
    targetName = {};
    sourceBox.setSourceID (noSource);
    targetBox.setSourceID (noTarget);
    repaint();
}

void ModTargetControl::removePressed()
{
    if (connected && sourceName.isNotEmpty() && targetName.isNotEmpty() && ctx.matrix != nullptr)
        ctx.matrix->removeRouting (sourceName, targetName);

    // The user emptied the slot: its depth goes back to the middle, as one edit for the host.
    TargetView (ctx.matrix, amountId (slot)).writeEdit (0.5f);

    depth->updateParameter();
    reset();
}

void ModTargetControl::maybeRepaint()
{
    depth->maybeRepaint();
    polarity->maybeRepaint();
}

void ModTargetControl::resized()
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    const auto place = [] (juce::Component& c, float x, float y, float w, float h) {
        c.setBounds (juce::roundToInt (juce::jmax (0.0f, x)), juce::roundToInt (juce::jmax (0.0f, y)),
                     juce::roundToInt (juce::jmax (0.0f, w)), juce::roundToInt (juce::jmax (0.0f, h)));
    };

    const auto a = juce::jmax (0.0f, W - 6.0f);
    const auto b = 0.6f * a; // the left column
    const auto r = a - b; // what is left for the knob

    place (sourceBox, 0.12f * b + 2.0f, H / 3.0f + 2.0f, b - 4.0f, 0.3f * H - 4.0f);
    place (targetBox, 0.12f * b + 2.0f, 0.6f * H + 2.0f, b - 4.0f, 0.3f * H - 4.0f);
    place (*depth, (b + 3.0f + 0.05f * r) * 1.06f + 4.0f, 4.0f, r - 8.0f, H - 8.0f);
    place (removeButton, 4.0f, 0.05f * H, H / 5.0f, H / 5.0f);

    const auto u = 1.2f * (H / 5.0f + 3.6f);
    place (*polarity, 1.2f * u, 0.05f * H, b - u, H / 5.0f);
}
