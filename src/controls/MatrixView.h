#pragma once

#include "engine/PartManager.h"
#include "modulation/ModMatrix.h"

#include <vector>

/*  The few reads of the matrix that the controls make beyond its routing operations, gathered in
    one place so that no control reaches into the matrix's containers itself. All run on the
    message thread; what they read (the source and target maps) is fixed once the processor is
    built, and the holders' values are atomics written by the audio thread.
*/
namespace MatrixView
{
/** The holder of a target (host parameter or pseudo target); none for an unknown ID. */
TargetParameterInfo* findTarget (const ContextAdapter& ctx, const juce::String& id);

/** Whether the matrix holds a source of that exact name. */
bool holdsSource (const ContextAdapter& ctx, const juce::String& name);

/** The IDs of every target the matrix holds, sorted by juce::String order. */
std::vector<juce::String> targetIds (const ContextAdapter& ctx);

/** What a control shows as a target's own value: the host parameter's normalised value, or the
    modulated value of a target without host parameter. */
float shownValue (const TargetParameterInfo& target);

/** The modulated value normalised 0..1 as a control draws it; for a pseudo target the note its
    getter reads, divided by 127. */
float modulatedValue (const TargetParameterInfo& target);

/** At least one slot, route or back, holds the target. */
bool isModulated (const TargetParameterInfo& target);

/** The audio thread is inside the target's write window: its modulated value is in flux. */
bool isBeingWritten (const TargetParameterInfo& target);
} // namespace MatrixView
