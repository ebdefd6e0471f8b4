#pragma once

#include "controls/LED.h"
#include "controls/TargetView.h"
#include "engine/ContextAdapter.h"

/** One step of the step sequencer: a vertical slider with a lamp under it.

    The slider shows the parameter without ever writing it back: only the user's own drags and
    clicks write, each inside one change gesture, so opening the editor, loading a preset or
    playing automation never sends the host an edit. The sequencer's updater lights the lamp of
    the current step. Message thread only.
*/
class SequenceSlider : public juce::Component, public maybeUpdater
{
public:
    SequenceSlider (ContextAdapter context, const juce::String& paramId);
    ~SequenceSlider() override;

    /** Shows the parameter's value (unless the user is dragging; the slider repaints itself when
        the value moves) and passes the lamp its turn. */
    void maybeRepaint() override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    ContextAdapter context;
    juce::String paramId;
    juce::Slider slider;
    LED led { juce::Colour (0xffff0000) };

private:
    TargetView target;
    bool userDragging = false;
};
