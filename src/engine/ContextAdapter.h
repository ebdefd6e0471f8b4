#pragma once

#include <juce_core/juce_core.h>

#include <functional>

class ModMatrix;
class PartManager;

/** What makers, controls and the preset dialog are handed: the matrix, the registry and the two
    state callbacks (empty in the editor's own copy). A header of its own, so that a control that
    only passes it on does not read the registry.
*/
struct ContextAdapter
{
    ModMatrix* matrix = nullptr;
    PartManager* partManager = nullptr;
    std::function<void (juce::MemoryBlock&)> getState;
    std::function<void (const void*, int)> setState;
};
