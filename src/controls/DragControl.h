#pragma once

#include "controls/LED.h"
#include "engine/ContextAdapter.h"

/** The cable handle at the corner of a modulation module.

    Its only visible part is the activity lamp; dragging from it (or from the lamp) reports the
    cable to the DragListener, which draws it, highlights the control under the pointer and makes
    the route on release. Without a listener the handle ignores the mouse. Message thread only.
*/
class DragControl : public juce::Component, public maybeUpdater
{
public:
    DragControl (ContextAdapter context, juce::String sourceName);
    ~DragControl() override;

    /** Stores the listener that receives this handle's cable drags (none to stop reporting). */
    void setListener (DragListener* newListener);

    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void maybeRepaint() override;

    ContextAdapter context;
    /** The module and source name the cable carries. */
    juce::String sourceName;
    /** The local bounds at the last layout. */
    juce::Rectangle<float> area;
    /** Lit while the module's source is active. */
    LED led { juce::Colour (0xff90ee90) };
    /** Where cables leave the handle: the middle of the lamp's right edge. */
    juce::Point<float> cableStart;
    DragListener* listener = nullptr;
};
