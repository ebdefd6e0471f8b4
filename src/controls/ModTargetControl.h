#pragma once

#include "controls/Buttons.h"
#include "controls/Connection.h"
#include "controls/ControlKnob.h"
#include "controls/ModTarget.h"
#include "controls/PolarityButton.h"
#include "engine/ContextAdapter.h"

#include <memory>

/** One row of the modulation-slot panel, for route slot `slot` (1 to 9): a source and a target
    selector, the slot's "Depth" knob and polarity control, and a remove button.

    Choosing a source and a target routes the pair into this row's slot; choosing another name in
    a connected row moves the route. The row never decides on its own what it shows as routed: the
    panel calls connectToSourceAndTarget or reset when the matrix reports the slot. Only the remove
    button, a user's action, writes the slot's amount back to its middle. Message thread only.
*/
class ModTargetControl : public juce::Component, public maybeUpdater
{
public:
    ModTargetControl (ContextAdapter ctx, int slot);
    ~ModTargetControl() override;

    /** Wires the selectors, the remove button and the knob, and shows the slot's route if the
        matrix already holds one. Called by the constructor. */
    void init (ContextAdapter ctx);

    /** Routes the names the two selectors show into this slot once both are real choices,
        releasing the pair the row showed before. */
    void attemptToConnect();

    /** Shows a route the matrix reported in this slot. */
    void connectToSourceAndTarget (juce::String source, juce::String target);

    /** Shows the row empty. Writes nothing: after a state load the slot's amount is the state's. */
    void reset();

    /** Runs the knob's and the polarity control's passes. */
    void maybeRepaint() override;

    void resized() override;

    ContextAdapter ctx;
    juce::String sourceName, targetName;
    bool connected = false;
    int slot = 0;
    Connection targetBox;
    Connection sourceBox;
    SymbolButton removeButton;
    std::unique_ptr<PolarityButton> polarity;
    std::unique_ptr<ControlKnob> depth;

    static inline const juce::String noSource { "<source>" };
    static inline const juce::String noTarget { "<target>" };

private:
    void removePressed();

    JUCE_DECLARE_NON_COPYABLE (ModTargetControl)
};
