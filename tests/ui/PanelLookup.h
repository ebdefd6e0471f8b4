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
