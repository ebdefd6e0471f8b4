#pragma once

#include "PanelRig.h"
#include "controls/ControlKnob.h"
#include "controls/SequenceSlider.h"
#include "controls/Switches.h"
#include "editor/PanelHolder.h"

#include <vector>

/** The parameter a control is bound to, or an empty string for a picture. */
inline juce::String boundParameter (juce::Component* c)
{
    if (auto* knob = dynamic_cast<BaseKnob*> (c))
        return knob->paramId;
    if (auto* toggle = dynamic_cast<Switch*> (c))
        return toggle->paramId;
    if (auto* step = dynamic_cast<SequenceSlider*> (c))
        return step->paramId;
    return {};
}

/** What a control says about itself: a knob's caption name or a switch's label. */
inline juce::String controlName (juce::Component* c)
{
    if (auto* knob = dynamic_cast<BaseKnob*> (c))
        return knob->name;
    if (auto* toggle = dynamic_cast<Switch*> (c))
        return toggle->label;
    return {};
}

/** How many controls of the whole holder are bound to the parameter. */
inline int controlsBoundTo (const PanelHolder& holder, const juce::String& id)
{
    int n = 0;
    for (const auto& control : holder.controls)
        n += boundParameter (control.component.get()) == id ? 1 : 0;
    return n;
}

/** Presses a knob as the user's drag would begin, paints it once so that it reads its sync
    switch, and returns the caption it would show. */
inline juce::String captionWhileTurned (BaseKnob& knob)
{
    knob.maybeRepaint();
    const auto centre = knob.getLocalBounds().getCentre().toFloat();
    knob.mouseDown (mouseEvent (knob, centre, juce::ModifierKeys::leftButtonModifier, centre));
    paintImage (knob);
    const auto caption = knob.getCaption();
    knob.mouseUp (mouseEvent (knob, centre, juce::ModifierKeys(), centre));
    return caption;
}

/** Compares a module's controls, in the order its maker added them, with the rows of a table that
    belong to that module: box, bound parameter, caption or label, shown on the holder. `more`
    checks whatever else a table says of one control (its kind, say). */
template <typename Row, size_t N, typename More>
void expectControlsAsTabled (const PanelRig& panels, const juce::String& module, const Row (&table)[N], More&& more)
{
    const auto controls = panels.controlsOf (module);
    std::vector<const Row*> expected;

    for (const auto& row : table)
        if (module == row.module)
            expected.push_back (&row);

    ASSERT_EQ (controls.size(), expected.size()) << module;

    for (size_t i = 0; i < controls.size(); ++i)
    {
        const auto& row = *expected[i];
        SCOPED_TRACE (juce::String (row.module) + " control " + juce::String ((int) i));
        EXPECT_EQ (controls[i]->getBounds(), row.box);
        EXPECT_EQ (boundParameter (controls[i]), juce::String (row.parameter));
        EXPECT_EQ (controlName (controls[i]), juce::String (row.name));
        EXPECT_TRUE (controls[i]->isVisible());
        EXPECT_EQ (controls[i]->getParentComponent(), &panels.holder);
        more (controls[i], row);
    }
}
