#include "controls/MatrixView.h"

#include <algorithm>

namespace MatrixView
{
TargetParameterInfo* findTarget (const ContextAdapter& ctx, const juce::String& id)
{
    if (ctx.matrix == nullptr)
        return nullptr;

    const auto found = ctx.matrix->targets.find (id);
    return found != ctx.matrix->targets.end() ? found->second.get() : nullptr;
}

bool holdsSource (const ContextAdapter& ctx, const juce::String& name)
{
    return ctx.matrix != nullptr && ctx.matrix->sources.find (name) != ctx.matrix->sources.end();
}

std::vector<juce::String> targetIds (const ContextAdapter& ctx)
{
    std::vector<juce::String> ids;

    if (ctx.matrix == nullptr)
        return ids;

    ids.reserve (ctx.matrix->targets.size());

    for (const auto& entry : ctx.matrix->targets)
        ids.push_back (entry.first);

    std::sort (ids.begin(), ids.end());
    return ids;
}

float shownValue (const TargetParameterInfo& target)
{
    if (target.parameter != nullptr)
        return target.parameter->getValue();

    return target.value.load (std::memory_order_relaxed);
}

float modulatedValue (const TargetParameterInfo& target)
{
    if (target.parameter != nullptr)
        return target.value.load (std::memory_order_relaxed);

    // A pseudo target's reading is a note number (the value times 127, whole): back to 0..1 so
    // the arc shares the scale of the value the knob shows for it.
    return target.getInParameterUnits() / 127.0f;
}

bool isModulated (const TargetParameterInfo& target)
{
    return target.routeCount.load (std::memory_order_relaxed) >= 1;
}

bool isBeingWritten (const TargetParameterInfo& target)
{
    return target.writing.load();
}
} // namespace MatrixView
