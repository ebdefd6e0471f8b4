#include "ControlRig.h"

#include "controls/ControlKnob.h"
#include "controls/ModTarget.h"
#include "controls/SequenceSlider.h"
#include "controls/Switches.h"
#include "editor/ModuleControls.h"
#include "editor/PanelHolder.h"

#include <map>
#include <set>

namespace
{
/** The host parameters each module's panel edits, for all twenty modules in registration order. */
struct ModuleParameters
{
    const char* module;
    std::vector<const juce::ParameterID*> parameters;
};

const std::vector<ModuleParameters> module_parameters {
    { "Oscillators", { &OSC1_WAVE, &OSC1_DETUNE, &OSC2_WAVE, &OSC2_PITCH, &OSC2_DETUNE, &OSC2_GAIN } },
    { "Amp Envelope", { &AMP_ENV_ATTACK, &AMP_ENV_DECAY, &AMP_ENV_SUSTAIN, &AMP_ENV_CURVE } },
    { "Filter", { &FILTER_DRIVE, &FILTER_CUTOFF, &FILTER_RES, &OUTPUT_GAIN } },
    { "Clock", { &CLOCK_RATE_1, &CLOCK_SWING_1, &CLOCK_LEN_1, &CLOCK_PROBABILITY_1, &CLOCK_PATTERN_1 } },
    { "Quillet", { &T1_CHANGE, &T1_SEQLEN, &T1_FLIP } },
    { "Quant", { &QUANT_FROM, &QUANT_RANGE, &ROOT_NOTE, &SCALE, &QUANT_USER_MODE } },
    { "Random 1", { &RANDOM1_RATE, &RANDOM1_SYNC, &RANDOM1_SPREAD, &RANDOM1_MEMORY, &RANDOM1_LENGTH, &RANDOM1_SMOOTH } },
    { "Random 2", { &RANDOM2_RATE, &RANDOM2_SYNC, &RANDOM2_SPREAD, &RANDOM2_MEMORY, &RANDOM2_LENGTH, &RANDOM2_SMOOTH } },
    { "LFO 1", { &LFO1_RATE, &LFO1_SYNC, &LFO1_SHAPE, &LFO1_DUTY, &LFO1_SLOPE, &LFO1_PHASE } },
    { "LFO 2", { &LFO2_RATE, &LFO2_SYNC, &LFO2_SHAPE, &LFO2_DUTY, &LFO2_SLOPE, &LFO2_PHASE } },
    { "Accent", { &ACCENT_AMOUNT, &ACCENT_PATTERN, &ACCENT_CHANCE, &ACCENT_GHOST_NOTES } },
    { "Sequencer",
      { &SEQ1_RATE, &SEQ1_SYNC, &SEQ1_STEPS, &SEQ1_PROBABILITY, &SEQ1_VALUE_ONE, &SEQ1_VALUE_TWO, &SEQ1_VALUE_THREE,
        &SEQ1_VALUE_FOUR, &SEQ1_VALUE_FIVE } },
    { "Envelope 1", { &ENV1_RATE, &ENV1_SYNC, &ENV1_PROBABILITY, &ENV1_ATTACK, &ENV1_DECAY, &ENV1_ENVELOPE_CURVE } },
    { "Envelope 2", { &ENV2_RATE, &ENV2_SYNC, &ENV2_PROBABILITY, &ENV2_ATTACK, &ENV2_DECAY, &ENV2_ENVELOPE_CURVE } },
    { "ModControls",
      { &MOD_SLOT_1_AMOUNT, &MOD_SLOT_2_AMOUNT, &MOD_SLOT_3_AMOUNT, &MOD_SLOT_4_AMOUNT, &MOD_SLOT_5_AMOUNT,
        &MOD_SLOT_6_AMOUNT, &MOD_SLOT_7_AMOUNT, &MOD_SLOT_8_AMOUNT, &MOD_SLOT_9_AMOUNT, &MOD_SLOT_1_POLARITY,
        &MOD_SLOT_2_POLARITY, &MOD_SLOT_3_POLARITY, &MOD_SLOT_4_POLARITY, &MOD_SLOT_5_POLARITY, &MOD_SLOT_6_POLARITY,
        &MOD_SLOT_7_POLARITY, &MOD_SLOT_8_POLARITY, &MOD_SLOT_9_POLARITY } },
    { "Distortion", { &DISTORTION_SHAPE } },
    { "Phaser", { &PHASER_CENTER, &PHASER_AMOUNT, &PHASER_FEEDBACK, &PHASER_MIX } },
    { "Delay",
      { &DELAY_TIME_MS, &DELAY_SYNC, &DELAY_FEEDBACK, &DELAY_TYPE, &DELAY_FILT_MORPH, &DELAY_FILT_CUTOFF, &DELAY_MIX } },
    { "Reverb", { &REVERB_SPACE, &REVERB_MIX } },
    { "Control", { &MASTER_GAIN } }
};

// The matrix has nine route slots; the host keeps three more amounts and polarities that no slot
// reads, so no panel shows them.
const std::vector<const juce::ParameterID*> parameters_without_control {
    &MOD_SLOT_10_AMOUNT, &MOD_SLOT_11_AMOUNT, &MOD_SLOT_12_AMOUNT,
    &MOD_SLOT_10_POLARITY, &MOD_SLOT_11_POLARITY, &MOD_SLOT_12_POLARITY
};

// The quantiser's mode button writes "User Mode" from its click handler and carries no parameter
// ID a holder could read; it may show up bound once or not at all.
const juce::String bound_without_id = QUANT_USER_MODE.getParamID();

/** The parameters a component edits, with those of its children: a drop target's "param id", or
    the ID of a control that is no drop target (a switch, a step slider). Controls that only read
    a parameter (the key board reads the root) bind nothing. */
void collectBindings (juce::Component& c, std::vector<juce::String>& ids)
{
    if (const auto* id = c.getProperties().getVarPointer (ModDragTarget::paramIdProperty))
        ids.push_back (id->toString());
    else if (const auto* toggle = dynamic_cast<Switch*> (&c))
        ids.push_back (toggle->paramId);
    else if (const auto* slider = dynamic_cast<SequenceSlider*> (&c))
        ids.push_back (slider->paramId);

    for (auto* child : c.getChildren())
        collectBindings (*child, ids);
}

/** Host parameter ID to the modules whose controls edit it, once per control. */
std::map<juce::String, std::vector<juce::String>> bindingsOf (PanelHolder& holder)
{
    std::map<juce::String, std::vector<juce::String>> bound;

    for (auto& control : holder.controls)
    {
        std::vector<juce::String> ids;
        collectBindings (*control.component, ids);

        for (const auto& id : ids)
            bound[id].push_back (control.partName);
    }

    return bound;
}

std::vector<juce::String> hostParameterIds (juce::AudioProcessor& processor)
{
    std::vector<juce::String> ids;

    for (auto* p : processor.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p))
            ids.push_back (withId->paramID);

    return ids;
}

bool hasPanel (const juce::String& module)
{
    for (const auto& [name, maker] : moduleControlMakers())
        if (name == module && maker != nullptr)
            return true;

    return false;
}

struct BindingRig
{
    BindingRig() { holder.setSize (1344, 913); }

    ControlRig rig;
    PanelHolder holder { rig.ctx };
};

//==============================================================================
TEST (PanelBinding, TheModuleTableCoversEveryHostParameterOnce)
{
    // The table above is the reference for the other tests: it must name the registry's modules
    // and account for each of the processor's parameters exactly once.
    ControlRig rig;
    const auto& order = rig.fixture.processor.partManager.order;
    ASSERT_EQ (order.size(), module_parameters.size());

    std::map<juce::String, int> listed;

    for (size_t i = 0; i < module_parameters.size(); ++i)
    {
        EXPECT_EQ (order[i], module_parameters[i].module);

        for (const auto* id : module_parameters[i].parameters)
            ++listed[id->getParamID()];
    }

    for (const auto* id : parameters_without_control)
        ++listed[id->getParamID()];

    const auto ids = hostParameterIds (rig.fixture.processor);
    EXPECT_EQ (ids.size(), 115u);
    EXPECT_EQ (listed.size(), ids.size());

    for (const auto& id : ids)
        EXPECT_EQ (listed[id], 1) << id;
}

TEST (PanelBinding, NoParameterIsBoundByTwoControls)
{
    BindingRig r;
    const auto hostIds = hostParameterIds (r.rig.fixture.processor);
    const std::set<juce::String> host (hostIds.begin(), hostIds.end());

    for (const auto& [id, modules] : bindingsOf (r.holder))
        if (host.count (id) > 0)
            EXPECT_EQ (modules.size(), 1u) << id << " is bound " << modules.size() << " times";

    for (const auto* id : parameters_without_control)
        EXPECT_EQ (bindingsOf (r.holder).count (id->getParamID()), 0u) << id->getParamID();
}

TEST (PanelBinding, EveryParameterOfAPanelIsBoundOnceOnItsOwnModule)
{
    BindingRig r;
    const auto bound = bindingsOf (r.holder);
    int panels = 0;

    for (const auto& [module, parameters] : module_parameters)
    {
        if (! hasPanel (module))
            continue;

        ++panels;
        SCOPED_TRACE (module);

        for (const auto* parameter : parameters)
        {
            const auto id = parameter->getParamID();
            const auto found = bound.find (id);
            const auto count = found == bound.end() ? 0 : found->second.size();

            if (id == bound_without_id && count == 0)
                continue;

            ASSERT_EQ (count, 1u) << id;
            EXPECT_EQ (found->second.front(), module) << id;
        }
    }

    EXPECT_GT (panels, 0);
}

TEST (PanelBinding, AllHostParametersAreBoundOnceWhenEveryModuleHasAPanel)
{
    // Meaningful only once every module's panel is registered; until then the test above checks
    // the panels that exist.
    if (moduleControlMakers().size() < 20)
        GTEST_SKIP() << moduleControlMakers().size() << " of 20 modules have panels";

    BindingRig r;
    const auto bound = bindingsOf (r.holder);
    int boundOnce = 0;

    for (const auto& id : hostParameterIds (r.rig.fixture.processor))
    {
        const auto found = bound.find (id);
        const auto count = found == bound.end() ? 0 : found->second.size();
        const bool withoutControl = std::any_of (parameters_without_control.begin(), parameters_without_control.end(),
                                                 [&id] (const auto* p) { return p->getParamID() == id; });

        if (withoutControl)
            EXPECT_EQ (count, 0u) << id;
        else if (id == bound_without_id)
            EXPECT_LE (count, 1u) << id;
        else
            EXPECT_EQ (count, 1u) << id;

        boundOnce += count == 1 ? 1 : 0;
    }

    EXPECT_GE (boundOnce, 108);
}
} // namespace
