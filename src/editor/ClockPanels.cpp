/*
 * Builds the knobs, switch and lamp display of two panels and keeps the lamps in step with a
 * register word. Both createControls functions hand each control to the PanelHolder, the knobs by
 * way of addKnob. The Quillet panel also makes an updater that points at the display and gives it
 * to the holder's list. Its update() then reads the word from the matrix and sets the lamps bit by
 * bit.
 */
#include "editor/ClockPanels.h"

#include "controls/ControlKnob.h"
#include "controls/QuilletViz.h"
#include "controls/Switches.h"
#include "editor/PartIndex.h"
#include "editor/ValueTexts.h"
#include "modulation/ModMatrix.h"
#include "parameters/params.h"

namespace
{
using ValueText = juce::String (*) (float);

// Holds bare pointers to the parameter ID and caption, so both must outlive the spec; addKnob
// turns the ID into that of the wanted instance.
struct KnobSpec
{
    // The family of one instance: the clock and the Quillet sequencer exist once.
    const juce::ParameterID* firstInstance;
    const char* caption;
    ValueText valueText;
    bool twoLines;
    GridPoint position;
};

void addKnob (PanelHolder& holder, const juce::String& name, int number, const ContextAdapter& ctx,
              const KnobSpec& spec)
{
    holder.addControl (name,
                       std::make_unique<ControlKnob> (ctx, instanceId ({ spec.firstInstance }, number), spec.caption,
                                                      spec.twoLines, spec.valueText, false),
                       spec.position, 1.1f, 1.2f);
}
} // namespace

void ClockPanel::createControls (PanelHolder& holder, juce::String name, int number, ContextAdapter ctx,
                                 GridLayout, int, int)
{
    // Evenly spread over the eight cells: x = 0.2 + 1.75 k.
    const KnobSpec knobs[] = {
        { &CLOCK_RATE_1, "Rate", rateHelper, false, { 0.2f, -0.15f } },
        { &CLOCK_SWING_1, "Swing", swingHelper, false, { 1.95f, -0.15f } },
        { &CLOCK_LEN_1, "Len", percentText, false, { 3.7f, -0.15f } },
        { &CLOCK_PROBABILITY_1, "Skip Chance", clockProbHelper, true, { 5.45f, -0.15f } },
        { &CLOCK_PATTERN_1, "Pattern", euclidPatternHelper, false, { 7.2f, -0.15f } }
    };

    for (const auto& knob : knobs)
        addKnob (holder, name, number, ctx, knob);
}

void QuilletPanel::createControls (PanelHolder& holder, juce::String name, int number, ContextAdapter ctx,
                                   GridLayout, int, int)
{
    auto updater = std::make_unique<QuilletUpdater> (&holder, partIndexOf (ctx, name), ctx);

    addKnob (holder, name, number, ctx, { &T1_CHANGE, "Change", percentText, false, { 0.2f, -0.15f } });
    addKnob (holder, name, number, ctx,
             { &T1_SEQLEN, "Seq Length", sequenceLengthHelper, true, { 2.05f, -0.15f } });

    const auto flipId = instanceId ({ &T1_FLIP }, number);
    // The same ID serves the switch and its cable target, so a click and a cable act on one
    // parameter.
    auto flip = std::make_unique<Switch> (ctx, flipId, "Flip");
    // The one switch of the editor that takes cables: flipping the register is worth modulating.
    flip->setDragParamID (flipId);
    holder.addControl (name, std::move (flip), { 3.7f, -0.15f }, 1.1f, 1.2f);

    auto display = std::make_unique<QuilletViz> (ctx);
    // The pointer has to be taken before the move below, which leaves `display` null.
    updater->display = display.get();
    holder.addControl (name, std::move (display), { 5.5f, -0.17f }, 1.89f, 1.26f);

    holder.updaters.push_back (std::move (updater));
}

QuilletUpdater::QuilletUpdater (PanelHolder* panelHolder, int index, ContextAdapter context)
    : holder (panelHolder), partIndex (index), ctx (std::move (context))
{
}

void QuilletUpdater::update()
{
    if (display == nullptr)
        return;

    // Without a matrix, or with index -1, the word is 0 and every lamp goes out.
    const int word = partIndex == -1 || ctx.matrix == nullptr ? 0 : ctx.matrix->getDisplay().getInfoExtra (partIndex);

    for (int i = 0; i < QuilletViz::numLamps; ++i)
    {
        // Unsigned, so that a negative word shifts in zeros. A word of 5 (binary 101) has bits 0
        // and 2 set, which lights lamps 0 and 2.
        if (((unsigned) word >> i) & 1u)
            display->leds[(size_t) i]->turnOn();
        else
            display->leds[(size_t) i]->turnOff();
    }
}
