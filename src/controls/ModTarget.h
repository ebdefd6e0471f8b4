#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A control the editor's update pass polls. The pass calls maybeRepaint on every control and
    module outline; each one decides for itself whether anything moved and repaints only then.
*/
class maybeUpdater
{
public:
    virtual ~maybeUpdater() = default;

    /** Repaints when something this control shows has changed; the default shows nothing that moves. */
    virtual void maybeRepaint() {}
};

/** Told about cable drags from a module's handle; the panel holder implements it. */
class DragListener
{
public:
    /** A cable from `from` is being dragged; both points are in `from`'s coordinates. */
    virtual void dragging (juce::Component* from, juce::Point<float> start, juce::Point<float> current) = 0;
    /** The cable of source `sourceId` was released; returns whether a route was made. */
    virtual bool endDragging (juce::String sourceId) = 0;

protected:
    // Listeners are never deleted through this interface.
    ~DragListener() = default;
};

/** The surface controls are placed on, able to draw what lies under one of them. A control that
    copies this under itself can be opaque: its repaints then leave the surface alone. */
class Backdrop
{
public:
    /** Draws, into `g` set up in the coordinates of `over`, what the surface shows under `over`. */
    virtual void paintBackdrop (juce::Graphics& g, const juce::Component& over) = 0;

    /** Changes whenever what the surface draws changes (a new size or theme). */
    virtual int backdropGeneration() const noexcept = 0;

protected:
    // Surfaces are never deleted through this interface.
    ~Backdrop() = default;
};

/** Where a selector box sits inside its control. */
enum class ButtonLocation
{
    Top = 0,
    Middle = 1,
    Bottom = 2
};

/** Makes a control a possible end of a modulation cable.

    The wiring state lives in the properties of one component (the control itself or an inner
    component), so the panel holder can find and mark any drop target without knowing its class:
    "param id" (the target the control edits; its presence makes it a drop target), "src id" (the
    source shown or routed), "modulation drag" (a cable hovers over it) and "replace" ("true" makes a
    drop replace every route onto the same target). Message thread only.
*/
class ModDragTarget
{
public:
    explicit ModDragTarget (juce::Component* owner) : component (owner) { jassert (owner != nullptr); }
    virtual ~ModDragTarget() = default;

    /** Sets "src id". */
    virtual void setSourceID (juce::String sourceId) { component->getProperties().set (srcIdProperty, sourceId); }
    /** "src id" as text; empty when absent. */
    virtual juce::String getSourceID() { return component->getProperties()[srcIdProperty].toString(); }

    /** Sets "param id", which makes the control a drop target for cables. */
    void setDragParamID (juce::String paramId) { component->getProperties().set (paramIdProperty, paramId); }
    /** Whether a cable hovers over the control ("modulation drag"; false when absent). */
    bool shouldDragPaint() const { return (bool) component->getProperties().getWithDefault (dragProperty, false); }
    /** An orange frame round the component's bounds while a cable hovers; nothing otherwise. */
    void dragPaint (juce::Graphics& g) const
    {
        if (! shouldDragPaint())
            return;

        g.setColour (juce::Colour (0xffffa500));
        g.drawRect (component->getLocalBounds().toFloat(), 1.0f);
    }

    // Property names shared with the panel holder; they must never change.
    static inline const juce::Identifier paramIdProperty { "param id" };
    static inline const juce::Identifier srcIdProperty { "src id" };
    static inline const juce::Identifier dragProperty { "modulation drag" };
    static inline const juce::Identifier replaceProperty { "replace" };

protected:
    /** The component whose properties hold the wiring state. */
    juce::Component* component;
};
