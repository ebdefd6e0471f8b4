#pragma once

#include "engine/PartManager.h"

/** The part index of a module, at which its source publishes its display cells; -1 when the
    registry does not know the name (the cells then read as 0). */
inline int partIndexOf (const ContextAdapter& ctx, const juce::String& name)
{
    if (ctx.partManager == nullptr)
        return -1;

    const auto& indices = ctx.partManager->indexByName;
    const auto found = indices.find (name);
    return found != indices.end() ? found->second : -1;
}
