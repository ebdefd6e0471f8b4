#pragma once

#include "ControlRig.h"

#include "controls/ControlKnob.h"
#include "controls/ModTargetControl.h"
#include "controls/QuantControls.h"
#include "controls/QuilletViz.h"
#include "controls/Switches.h"
#include "editor/PanelHolder.h"

#include <functional>
#include <vector>

/** The real processor with a whole panel holder on it, laid out at the editor's size. */
struct PanelRig : ControlRig
{
    /** Runs on the processor before the holder is built (routes that exist when an editor opens). */
    using Setup = std::function<void (ControlRig&)>;

    explicit PanelRig (Setup setup = {}) : holder ((setup ? setup (*this) : void(), ctx)) { holder.setSize (1344, 913); }

    /** The controls of one module, in the order its maker added them. */
    std::vector<juce::Component*> controlsOf (const juce::String& module) const
    {
        std::vector<juce::Component*> found;

        for (const auto& control : holder.controls)
            if (control.partName == module)
                found.push_back (control.component.get());

        return found;
    }

    /** The first control of a module with that type. */
    template <typename Control>
    Control* first (const juce::String& module, int skip = 0)
    {
        for (auto* c : controlsOf (module))
            if (auto* typed = dynamic_cast<Control*> (c))
                if (skip-- == 0)
                    return typed;

        return nullptr;
    }

    /** The control a module's maker added at that position, when it has that type. */
    template <typename Control>
    Control* nth (const juce::String& module, size_t index) const
    {
        const auto controls = controlsOf (module);
        return index < controls.size() ? dynamic_cast<Control*> (controls[index]) : nullptr;
    }

    void setNormalised (const juce::String& id, float v) { parameter (id).setValueNotifyingHost (v); }

    int partIndex (const juce::String& module) const
    {
        return fixture.processor.partManager.indexByName.at (module);
    }

    /** A module's knob by its caption. */
    ControlKnob* knob (const juce::String& module, const juce::String& caption)
    {
        for (auto* c : controlsOf (module))
            if (auto* k = dynamic_cast<ControlKnob*> (c); k != nullptr && k->name == caption)
                return k;

        return nullptr;
    }

    /** One update pass of the editor. */
    void pass() { holder.maybeRepaint(); }

    /** One audio block of the real processor, then one update pass. */
    void blockAndPass (int samples = 512)
    {
        fixture.run (samples);
        pass();
    }

    PanelHolder holder;
};

/** What a control is, in words, for the tables: "knob Rate", "switch Flip", "slot row 3"... */
inline juce::String describe (juce::Component* c)
{
    if (auto* k = dynamic_cast<ControlKnob*> (c))
        return "knob " + k->name;
    if (auto* s = dynamic_cast<Switch*> (c))
        return "switch " + s->label;
    if (dynamic_cast<QuilletViz*> (c) != nullptr)
        return "register display";
    if (dynamic_cast<NoteTarget*> (c) != nullptr)
        return "note selector";
    if (dynamic_cast<QuantKey*> (c) != nullptr)
        return "key board";
    if (dynamic_cast<ScaleLabel*> (c) != nullptr)
        return "scale label";
    if (auto* b = dynamic_cast<TxtButton*> (c))
        return "button " + b->onText;
    if (auto* row = dynamic_cast<ModTargetControl*> (c))
        return "slot row " + juce::String (row->slot);
    return "unknown";
}

inline bool lampLit (const LED& lamp)
{
    return lamp.state == LED::State::on || lamp.state == LED::State::turningOn;
}
