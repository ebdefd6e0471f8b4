/*
 * Turns mouse drags on a small lamp into cable reports for one optional listener, whose calls are
 * skipped while none is set.
 */
#include "controls/DragControl.h"

DragControl::DragControl (ContextAdapter contextToUse, juce::String name)
    : context (std::move (contextToUse)), sourceName (std::move (name))
{
    addAndMakeVisible (led);
    // A drag that starts on the lamp drives the handle.
    led.addMouseListener (this, true);
}

DragControl::~DragControl() { led.removeMouseListener (this); }

void DragControl::setListener (DragListener* newListener) { listener = newListener; }

void DragControl::mouseDrag (const juce::MouseEvent& e)
{
    if (listener != nullptr)
        listener->dragging (this, cableStart, e.getEventRelativeTo (this).position);
}

void DragControl::mouseUp (const juce::MouseEvent&)
{
    // A plain click also ends here, so endDragging can arrive with no dragging call before it.
    if (listener != nullptr)
        listener->endDragging (sourceName);
}

void DragControl::paint (juce::Graphics&) {}

void DragControl::resized()
{
    area = getLocalBounds().toFloat();
    const auto w = area.getWidth();
    // With w = 20 the lamp is 16 wide at x = -2, y = 6, and the cable starts at (14, 14.4), on its
    // right edge.
    const auto m = (int) (0.8f * w);
    // The lamp may stick out to the left of the handle.
    led.setBounds ((int) (0.7f * w - (float) m), (int) (0.4f * (float) m), m, m);
    cableStart = { 0.7f * w, 0.9f * (float) m };
}

void DragControl::maybeRepaint() { led.maybeRepaint(); }
