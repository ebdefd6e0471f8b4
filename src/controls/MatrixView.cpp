/*
 * Answers name queries on a context's matrix; a context without one counts as holding no names.
 */
#include "controls/MatrixView.h"

#include <algorithm>

namespace MatrixView
{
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

    // Sorting makes the result independent of the order in which the container is walked.
    std::sort (ids.begin(), ids.end());
    return ids;
}

} // namespace MatrixView
