/*
 * Lays out the random, LFO and envelope panels and computes the wave that the LFO panel previews.
 * Each builder resolves a pair of parameters to the one for its instance through instanceId, adds
 * its knobs and its sync switch at fixed positions, and puts its graph in last. The random and
 * envelope graphs are fed from a named queue of the matrix's display, while the LFO graph calls an
 * LfoPreview instead. All three builders dereference ctx.matrix, so it must not be null.
 */
#include "editor/ModulationPanels.h"

#include "controls/ControlKnob.h"
#include "controls/IndicatorGraphQueue.h"
#include "controls/Switches.h"
#include "controls/WaveDisplay.h"
#include "editor/ValueTexts.h"
#include "modulation/ModMatrix.h"
#include "modulation/ShapeLFO.h"
#include "parameters/params.h"

namespace
{
using ValueText = std::function<juce::String (float)>;

// Every knob of these panels has the same size; only the rate knobs are linked to their sync switch.
void addKnob (PanelHolder& holder, const juce::String& module, const ContextAdapter& ctx, const juce::String& paramId,
              const juce::String& caption, ValueText text, bool linkedSwitch, GridPoint position)
{
    holder.addControl (module, std::make_unique<ControlKnob> (ctx, paramId, caption, false, std::move (text), linkedSwitch),
                       position, 1.1f, 1.2f);
}

// The caption is fixed because the panels here use a switch only for syncing the rate; another
// kind of switch would need a caption parameter.
void addSwitch (PanelHolder& holder, const juce::String& module, const ContextAdapter& ctx, const juce::String& paramId,
                GridPoint position)
{
    holder.addControl (module, std::make_unique<Switch> (ctx, paramId, "Sync"), position, 1.1f, 1.2f);
}
} // namespace

void createRandomControls (PanelHolder& holder, juce::String name, int number, ContextAdapter ctx, GridLayout,
                           int, int)
{
    // Each list passed to id names the parameter of instance 1 first and that of instance 2
    // second. Keep that order and keep both from the same family, or one panel would be bound to
    // the wrong control.
    const auto id = [number] (std::initializer_list<const juce::ParameterID*> family) {
        return instanceId (family, number);
    };

    // The knobs and the switch fill two columns, at x = 0.45 and 2.25, in three rows 0.9 apart:
    // -0.15, 0.75 and 1.65. The graph goes below them at 2.7.
    addKnob (holder, name, ctx, id ({ &RANDOM1_RATE, &RANDOM2_RATE }), "Rate", rateHelper, true, { 0.45f, -0.15f });
    addSwitch (holder, name, ctx, id ({ &RANDOM1_SYNC, &RANDOM2_SYNC }), { 2.25f, -0.15f });
    addKnob (holder, name, ctx, id ({ &RANDOM1_SPREAD, &RANDOM2_SPREAD }), "Spread", {}, false, { 0.45f, 0.75f });
    addKnob (holder, name, ctx, id ({ &RANDOM1_MEMORY, &RANDOM2_MEMORY }), "Memory", percentText, false,
             { 2.25f, 0.75f });
    addKnob (holder, name, ctx, id ({ &RANDOM1_LENGTH, &RANDOM2_LENGTH }), "Length", randomLenHelper, false,
             { 0.45f, 1.65f });
    addKnob (holder, name, ctx, id ({ &RANDOM1_SMOOTH, &RANDOM2_SMOOTH }), "Smooth", percentText, false,
             { 2.25f, 1.65f });

    // The source writes into the queue of the same name; whichever of the two asks first creates it.
    auto* queue = ctx.matrix->getDisplay().getInfoQueue ("Random" + juce::String (number));
    // The queue name has no space: instance 2 asks for "Random2". A different spelling would ask
    // for a different queue from the one the source writes to. The graph gets a plain pointer, so
    // the queue must outlive it.
    holder.addControl (name, std::make_unique<IndicatorGraphQueue> (ctx, queue), { 0.13f, 2.7f }, 3.0f, 0.8f);
}

// Fetches the four getters once and reads no values yet; the values are read whenever operator()
// or inputs() is called.
LfoPreview::LfoPreview (ModMatrix& matrix, int number)
    : shape (matrix.getModulatedParameterGetter (instanceId ({ &LFO1_SHAPE, &LFO2_SHAPE }, number))),
      duty (matrix.getModulatedParameterGetter (instanceId ({ &LFO1_DUTY, &LFO2_DUTY }, number))),
      slope (matrix.getModulatedParameterGetter (instanceId ({ &LFO1_SLOPE, &LFO2_SLOPE }, number))),
      phase (matrix.getModulatedParameterGetter (instanceId ({ &LFO1_PHASE, &LFO2_PHASE }, number)))
{
}

// Every call runs all four getters again, so drawing 100 points costs 400 getter calls.
// generateLFO takes the phase position first and then shape, duty, slope and phase; all are
// floats, so a swapped pair would still compile.
float LfoPreview::operator() (float x) const
{
    const float s = shape();
    const float d = duty();
    const float sl = slope();
    const float p = phase();
    return generateLFO (x, s, d, sl, p);
}

// Must list every value that operator() passes to generateLFO besides x. If the wave gained
// another parameter that was missing here, a change to it alone would go unnoticed by the
// display's comparison and the old curve would stay.
std::array<float, 4> LfoPreview::inputs() const
{
    return { shape(), duty(), slope(), phase() };
}

void createLfoControls (PanelHolder& holder, juce::String name, int number, ContextAdapter ctx, GridLayout, int, int)
{
    const auto id = [number] (std::initializer_list<const juce::ParameterID*> family) {
        return instanceId (family, number);
    };

    // Uses the same two columns and three rows as the random panel, so a change of spacing there
    // has to be repeated here to keep the panels alike.
    addKnob (holder, name, ctx, id ({ &LFO1_RATE, &LFO2_RATE }), "Rate", rateHelper, true, { 0.45f, -0.15f });
    addSwitch (holder, name, ctx, id ({ &LFO1_SYNC, &LFO2_SYNC }), { 2.25f, -0.15f });
    addKnob (holder, name, ctx, id ({ &LFO1_SHAPE, &LFO2_SHAPE }), "Shape", {}, false, { 0.45f, 0.75f });
    addKnob (holder, name, ctx, id ({ &LFO1_DUTY, &LFO2_DUTY }), "Duty", {}, false, { 2.25f, 0.75f });
    addKnob (holder, name, ctx, id ({ &LFO1_SLOPE, &LFO2_SLOPE }), "Slope", {}, false, { 0.45f, 1.65f });
    addKnob (holder, name, ctx, id ({ &LFO1_PHASE, &LFO2_PHASE }), "Phase", {}, false, { 2.25f, 1.65f });

    const LfoPreview preview (*ctx.matrix, number);
    auto display = std::make_unique<WaveDisplay> (ctx, preview);
    // Captures preview by value because the local is gone once this function returns, while the
    // display goes on calling the lambda. It is set before the display is moved into the holder,
    // which leaves the local pointer empty.
    display->inputs = [preview] { return preview.inputs(); };
    holder.addControl (name, std::move (display), { 0.13f, 2.7f }, 3.0f, 0.8f);
}

void createEnvelopeControls (PanelHolder& holder, juce::String name, int number, ContextAdapter ctx, GridLayout,
                             int, int)
{
    const auto id = [number] (std::initializer_list<const juce::ParameterID*> family) {
        return instanceId (family, number);
    };

    // Six controls in a single row at x = 0.2 + 1.6 k, from 0.2 for k = 0 to 8.2 for k = 5. The
    // graph follows at 10.0, beside them rather than below.
    addKnob (holder, name, ctx, id ({ &ENV1_RATE, &ENV2_RATE }), "Rate", rateHelper, true, { 0.2f, -0.12f });
    addSwitch (holder, name, ctx, id ({ &ENV1_SYNC, &ENV2_SYNC }), { 1.8f, -0.12f });
    addKnob (holder, name, ctx, id ({ &ENV1_PROBABILITY, &ENV2_PROBABILITY }), "Chance", percentText, false,
             { 3.4f, -0.12f });
    addKnob (holder, name, ctx, id ({ &ENV1_ATTACK, &ENV2_ATTACK }), "Attack", {}, false, { 5.0f, -0.12f });
    addKnob (holder, name, ctx, id ({ &ENV1_DECAY, &ENV2_DECAY }), "Decay", {}, false, { 6.6f, -0.12f });
    addKnob (holder, name, ctx, id ({ &ENV1_ENVELOPE_CURVE, &ENV2_ENVELOPE_CURVE }), "Curve", {}, false,
             { 8.2f, -0.12f });

    auto* queue = ctx.matrix->getDisplay().getInfoQueue ("Envelope" + juce::String (number));
    holder.addControl (name, std::make_unique<IndicatorGraphQueue> (ctx, queue), { 10.0f, -0.05f }, 2.0f, 1.0f);
}
