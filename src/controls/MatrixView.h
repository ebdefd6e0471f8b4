#pragma once

#include "engine/PartManager.h"
#include "modulation/ModMatrix.h"

#include <vector>

/*  The names the controls read from the matrix beyond its routing operations (a target's own
    values are read through TargetView), gathered in one place so that no control reaches into the
    matrix's containers itself. Message thread; both maps are fixed once the processor is built.
*/
namespace MatrixView
{
/** Whether the matrix holds a source of that exact name. */
bool holdsSource (const ContextAdapter& ctx, const juce::String& name);

/** The IDs of every target the matrix holds, sorted by juce::String order. */
std::vector<juce::String> targetIds (const ContextAdapter& ctx);
} // namespace MatrixView
