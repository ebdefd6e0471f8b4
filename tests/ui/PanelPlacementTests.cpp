#include "PanelRig.h"

#include <map>
#include <set>

namespace
{
struct PlacedControl
{
    const char* module;
    const char* control;
    juce::Rectangle<int> box;
};

// Worked out by hand from each control's panel position and size at 1344 x 913 (cells of
// 51.435 x 112.716): left = 0.85 cw x + 0.3 cw + column cw, top = 0.75 ch y + 0.25 ch + row ch,
// width = 1.1 cw w, height = 0.65 ch h, each to the nearest pixel. Every module's controls, in
// the order its panel adds them.
const PlacedControl placed_controls[] = {
    // Clock, column 0, row 1.
    { "Clock", "knob Rate", { 24, 128, 62, 88 } },
    { "Clock", "knob Swing", { 101, 128, 62, 88 } },
    { "Clock", "knob Len", { 177, 128, 62, 88 } },
    { "Clock", "knob Skip Chance", { 254, 128, 62, 88 } },
    { "Clock", "knob Pattern", { 330, 128, 62, 88 } },
    // Quillet, column 8, row 1.
    { "Quillet", "knob Change", { 436, 128, 62, 88 } },
    { "Quillet", "knob Seq Length", { 517, 128, 62, 88 } },
    { "Quillet", "switch Flip", { 589, 128, 62, 88 } },
    { "Quillet", "register display", { 667, 127, 107, 92 } },
    // Quant, column 16, row 1.
    { "Quant", "note selector", { 900, 109, 164, 88 } },
    { "Quant", "knob From", { 850, 176, 62, 88 } },
    { "Quant", "knob Range", { 916, 176, 62, 88 } },
    { "Quant", "knob Root", { 983, 176, 62, 88 } },
    { "Quant", "knob Scale", { 1050, 176, 62, 88 } },
    { "Quant", "key board", { 862, 268, 238, 125 } },
    { "Quant", "scale label", { 843, 403, 147, 33 } },
    { "Quant", "button Preset Scales", { 1000, 407, 102, 88 } },
    // ModControls, column 22, row 0: rows 0.99 panel units apart from -0.1.
    { "ModControls", "slot row 1", { 1151, 20, 170, 88 } },
    { "ModControls", "slot row 2", { 1151, 103, 170, 88 } },
    { "ModControls", "slot row 3", { 1151, 187, 170, 88 } },
    { "ModControls", "slot row 4", { 1151, 271, 170, 88 } },
    { "ModControls", "slot row 5", { 1151, 354, 170, 88 } },
    { "ModControls", "slot row 6", { 1151, 438, 170, 88 } },
    { "ModControls", "slot row 7", { 1151, 522, 170, 88 } },
    { "ModControls", "slot row 8", { 1151, 606, 170, 88 } },
    { "ModControls", "slot row 9", { 1151, 689, 170, 88 } }
};

//==============================================================================
TEST (PanelPlacement, EveryControlInItsBoxAtTheEditorSize)
{
    PanelRig rig;
    std::map<juce::String, size_t> next;

    for (const auto& expected : placed_controls)
    {
        const auto controls = rig.controlsOf (expected.module);
        const auto index = next[expected.module]++;
        ASSERT_LT (index, controls.size()) << expected.module << " lacks " << expected.control;

        EXPECT_EQ (describe (controls[index]), juce::String (expected.control)) << expected.module << " #" << index;
        EXPECT_EQ (controls[index]->getBounds(), expected.box) << expected.module << " " << expected.control;
        EXPECT_TRUE (controls[index]->isVisible()) << expected.control;
    }

    for (const auto& [module, count] : next)
        EXPECT_EQ (rig.controlsOf (module).size(), count) << module << " has controls the table does not list";
}

//==============================================================================
/** The parameter IDs a control edits, as far as its type tells. */
std::vector<juce::String> boundIds (juce::Component* c)
{
    if (auto* k = dynamic_cast<ControlKnob*> (c))
        return { k->paramId };
    if (auto* s = dynamic_cast<Switch*> (c))
        return { s->paramId };
    if (auto* row = dynamic_cast<ModTargetControl*> (c))
        return { row->depth->paramId, row->polarity->paramId };
    return {};
}

TEST (PanelPlacement, EachParameterOfTheseModulesHasExactlyOneControl)
{
    PanelRig rig;
    const std::vector<juce::String> modules { "Clock", "Quillet", "Quant", "ModControls" };

    const std::vector<juce::String> ids {
        CLOCK_RATE_1.getParamID(), CLOCK_SWING_1.getParamID(), CLOCK_LEN_1.getParamID(),
        CLOCK_PROBABILITY_1.getParamID(), CLOCK_PATTERN_1.getParamID(),
        T1_CHANGE.getParamID(), T1_SEQLEN.getParamID(), T1_FLIP.getParamID(),
        QUANT_FROM.getParamID(), QUANT_RANGE.getParamID(), ROOT_NOTE.getParamID(), SCALE.getParamID(),
        QUANT_USER_MODE.getParamID()
    };
    std::vector<juce::String> all (ids);
    for (int slot = 1; slot <= 9; ++slot)
        for (const auto* prefix : { "Mod Slot Amount ", "Mod Slot Polarity " })
            all.push_back (prefix + juce::String (slot));

    std::map<juce::String, int> owners;

    for (auto& control : rig.holder.controls)
        for (const auto& id : boundIds (control.component.get()))
            ++owners[id];

    // A text button edits through its click handler: click each of these modules' buttons and
    // see which parameters move (a second click puts them back).
    for (auto& control : rig.holder.controls)
    {
        auto* button = dynamic_cast<TxtButton*> (control.component.get());
        if (button == nullptr || std::find (modules.begin(), modules.end(), control.partName) == modules.end())
            continue;

        std::map<juce::String, float> before;
        for (const auto& id : all)
            before[id] = rig.parameter (id).getValue();

        button->mouseDown (mouseAt (*button, button->box.getCentre()));

        for (const auto& id : all)
            if (rig.parameter (id).getValue() != before[id])
                ++owners[id];

        button->mouseDown (mouseAt (*button, button->box.getCentre()));
        for (const auto& id : all)
            EXPECT_EQ (rig.parameter (id).getValue(), before[id]) << id << " not restored by the second click";
    }

    for (const auto& id : all)
        EXPECT_EQ (owners[id], 1) << id;
}
} // namespace
