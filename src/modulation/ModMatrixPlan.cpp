#include "modulation/ModMatrix.h"

#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

// The audio thread's side of the matrix: which sources run in a block, the plan compiled from the
// active slots, and the per-sample evaluation.

namespace
{
// v < 0 ? 0 : (v > 1 ? 1 : v). Modulated values cross the bounds often, so the two compares cost
// mispredicted branches; maxss and minss with these operand orders give the very same result, a
// NaN and -0 included (each returns its second operand when one is NaN or both are zeros). Only
// lane 0 counts: a broadcast loads v without a round trip through an integer register.
float clamp01 (float v) noexcept
{
#if defined(__SSE2__) || defined(_M_X64)
    return _mm_cvtss_f32 (_mm_min_ss (_mm_set1_ps (1.0f), _mm_max_ss (_mm_setzero_ps(), _mm_set1_ps (v))));
#else
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
#endif
}
} // namespace

//==============================================================================
bool ModMatrix::isActiveInBlock (const ModulationSource* source) const noexcept
{
    for (const auto& s : slots)
        if (s.active.load (std::memory_order_acquire) && s.source == source)
            return true;

    const auto count = backSlotCount.load (std::memory_order_acquire);

    for (size_t i = 0; i < count; ++i)
        if (backSlots[i].active.load (std::memory_order_acquire) && backSlots[i].source == source)
            return true;

    return false;
}

void ModMatrix::collectActiveSources() noexcept
{
    // Taken before the slots are read, as for the plan: a change that lands meanwhile makes the
    // next call collect again.
    const auto generation = slotGeneration.load (std::memory_order_acquire);

    if (generation == activeSourcesGeneration)
        return;

    activeSourcesGeneration = generation;
    numActiveSources = 0;

    // In the map's order, which is the order the sources have always been prepared and completed
    // in. Only a slot rewritten while this runs could name more sources than there are slots;
    // the generation it bumps has this collected again at the next call.
    for (auto& [name, source] : sources)
        if (numActiveSources < (int) activeSources.size() && isActiveInBlock (source.get()))
            activeSources[(size_t) numActiveSources++] = source.get();
}

void ModMatrix::beginBlock (TempoClock& clock, int numSamples)
{
    beginReading();

    // The audio thread never waits for the guard: when a routing call holds it, the marked
    // slots stay (and keep running) until a later block start.
    if (routeGuard.tryEnter())
    {
        const auto count = backSlotCount.load();

        for (size_t i = 0; i < count; ++i)
            if (backSlots[i].pendingRemoval.load())
                emptySlot (backSlots[i], false);

        for (auto& s : slots)
            if (s.pendingRemoval.load())
                emptySlot (s, false);

        routeGuard.exit();
    }

    openedCount = 0;

    const auto count = backSlotCount.load (std::memory_order_acquire);

    for (size_t i = 0; i < count; ++i)
    {
        auto& s = backSlots[i];

        if (s.active.load (std::memory_order_acquire) && s.target != nullptr)
        {
            s.target->startWriting();
            openedWindows[(size_t) openedCount++] = s.target;
        }
    }

    for (auto& s : slots)
    {
        if (s.active.load (std::memory_order_acquire) && s.target != nullptr)
        {
            s.target->startWriting();
            openedWindows[(size_t) openedCount++] = s.target;
        }
    }

    collectActiveSources();

    for (int i = 0; i < numActiveSources; ++i)
        activeSources[(size_t) i]->prepareBlock (clock, numSamples);

    currentQuantiserSlot = nullptr;

    for (size_t i = 0; i < count; ++i)
    {
        auto& s = backSlots[i];

        if (s.active.load (std::memory_order_acquire) && s.source != nullptr && s.source->isQuantiser())
        {
            currentQuantiserSlot = &s;
            break;
        }
    }

    assignLanes();

    // The plan stands for the slots as they were when it was compiled: while no routing call has
    // changed one since and the quantiser's slot is the same, only the values of the block are
    // taken again.
    if (slotGeneration.load (std::memory_order_acquire) != planGeneration || currentQuantiserSlot != planQuantiserSlot)
        compilePlan();
    else
        takeBlockValues();

    endReading();
}

void ModMatrix::assignLanes() noexcept
{
    for (int i = 0; i < numLaneTargets; ++i)
        laneTargets[(size_t) i]->lane = nullptr;

    numLaneTargets = 0;
    sampleInBlock = 0;

    const auto laneLength = blockSize;

    if (laneLength <= 0 || lanePool.size() < (size_t) (numSlots + numBackSlots) * (size_t) laneLength)
        return;

    // The windows opened above are exactly the targets of the slots in use.
    for (int i = 0; i < openedCount; ++i)
    {
        auto* target = openedWindows[(size_t) i];

        if (target->lane != nullptr)
            continue;

        target->lane = lanePool.data() + (size_t) numLaneTargets * (size_t) laneLength;
        target->laneLength = laneLength;
        laneTargets[(size_t) numLaneTargets++] = target;
    }
}

void ModMatrix::compilePlan() noexcept
{
    // Taken before the slots are read: a change that lands while they are read is seen again at
    // the next sample.
    planGeneration = slotGeneration.load (std::memory_order_acquire);

    // Each slot's flag is read once: a filler may switch a slot off at any moment, and two reads
    // could disagree. A slot seen active has whole fields, old or new (see waitForAudioReaders).
    std::array<bool, numSlots> live {};
    std::array<bool, numBackSlots> liveBack {};
    const auto count = juce::jmin ((size_t) numBackSlots, backSlotCount.load (std::memory_order_acquire));

    for (size_t i = 0; i < numSlots; ++i)
        live[i] = slots[i].active.load (std::memory_order_acquire);

    for (size_t i = 0; i < count; ++i)
        liveBack[i] = backSlots[i].active.load (std::memory_order_acquire);

    // The once-per-sample rule: the first step of a sample that uses a source runs it; the order
    // of the steps is the order of evaluation, so this is known when the plan is made.
    std::array<const ModulationSource*, numSlots + numBackSlots> ran {};
    size_t numRan = 0;

    const auto claim = [&] (const ModulationSource* source) {
        for (size_t i = 0; i < numRan; ++i)
            if (ran[i] == source)
                return false;

        ran[numRan++] = source;
        return true;
    };

    // The slots' processed and baseTaken flags stand for what every sample of this plan does.
    numBackSteps = 0;

    for (size_t i = 0; i < numBackSlots; ++i)
    {
        auto& s = backSlots[i];
        const bool evaluated = liveBack[i] && ! s.sourceIsQuantiser;

        s.processed.store (evaluated, std::memory_order_relaxed);
        s.baseTaken.store (evaluated && ! s.sourceGeneratesTriggers, std::memory_order_relaxed);

        if (! evaluated)
            continue;

        const bool runs = claim (s.source);

        if (s.sourceGeneratesTriggers && ! runs)
            continue;

        auto& step = backSteps[(size_t) numBackSteps++];
        step = {};
        step.slot = &s;
        step.source = s.source;
        step.target = s.sourceGeneratesTriggers ? nullptr : s.target;
        step.runsSource = runs;

        if (auto* target = step.target)
            step.addsToValue = target->parameter == nullptr && target->keepsValue;
    }

    for (size_t i = 0; i < numSlots; ++i)
        if (live[i])
            slots[i].target->needsBaseRefresh = true;

    numRouteSteps = 0;

    for (size_t i = 0; i < numSlots; ++i)
    {
        auto& s = slots[i];

        s.processed.store (live[i], std::memory_order_relaxed);
        s.baseTaken.store (false, std::memory_order_relaxed);

        if (! live[i])
            continue;

        auto& step = routeSteps[(size_t) numRouteSteps++];
        step = {};
        step.source = s.source;
        step.target = s.target;
        // A back slot has neither; a route slot without its holders (a matrix built without the
        // slot parameters) reads 0, as the empty reader does.
        if (s.amountTarget != nullptr)
            step.amount = TargetReader (*s.amountTarget, false);

        if (s.polarityTarget != nullptr)
            step.polarity = TargetReader (*s.polarityTarget, false);
        step.runsSource = claim (s.source);
        step.generatesTriggers = s.sourceGeneratesTriggers;
        step.startsFromParameter = s.target->needsBaseRefresh && s.target->parameter != nullptr;
        s.target->needsBaseRefresh = false;

        // While no slot writes either holder, the scale depends on the host's values alone,
        // which land at block start.
        step.scaleMoves = (s.amountTarget != nullptr && s.amountTarget->routeCount.load (std::memory_order_relaxed) > 0)
                          || (s.polarityTarget != nullptr && s.polarityTarget->routeCount.load (std::memory_order_relaxed) > 0);
    }

    quantiserStep = {};
    planQuantiserSlot = currentQuantiserSlot;

    if (auto* qs = currentQuantiserSlot; qs != nullptr && qs->active.load (std::memory_order_acquire))
    {
        qs->processed.store (true, std::memory_order_relaxed);
        quantiserStep = { qs->source, qs->target, claim (qs->source) };
    }

    // A step may leave out a write that repeats its last one only while it is the one step that
    // writes its target and nothing but its source's output can change what it writes.
    const auto writers = [this] (const TargetParameterInfo* target) {
        int steps = quantiserStep.target == target ? 1 : 0;

        for (int i = 0; i < numBackSteps; ++i)
            steps += backSteps[(size_t) i].target == target ? 1 : 0;

        for (int i = 0; i < numRouteSteps; ++i)
            steps += routeSteps[(size_t) i].target == target
                             && (! routeSteps[(size_t) i].generatesTriggers || routeSteps[(size_t) i].startsFromParameter)
                         ? 1
                         : 0;

        return steps;
    };

    for (int i = 0; i < numBackSteps; ++i)
    {
        auto& step = backSteps[(size_t) i];
        step.memo = {};
        step.memo.usable = step.target != nullptr && ! step.addsToValue && writers (step.target) == 1;
    }

    for (int i = 0; i < numRouteSteps; ++i)
    {
        auto& step = routeSteps[(size_t) i];
        step.memo = {};
        step.memo.usable = ! step.generatesTriggers && step.startsFromParameter && ! step.scaleMoves && writers (step.target) == 1;
    }

    takeBlockValues();
}

void ModMatrix::takeBlockValues() noexcept
{
    // A host parameter's value lands at block start, so a base or a scale read from it holds for
    // the block. The memos start again: the value a write left out would repeat may have been
    // changed between blocks by other hands, and a base or scale that moved writes anew anyway.
    for (int i = 0; i < numBackSteps; ++i)
    {
        auto& step = backSteps[(size_t) i];
        step.memo.forget();

        if (auto* target = step.target)
            step.base = target->parameter != nullptr ? target->getParameterValue() : 0.0f;
    }

    for (int i = 0; i < numRouteSteps; ++i)
    {
        auto& step = routeSteps[(size_t) i];
        step.memo.forget();

        if (step.startsFromParameter)
            step.base = step.target->getParameterValue();

        if (! step.scaleMoves)
            step.scale = RouteScale::of (step.amount.live(), step.polarity.live());
    }
}

namespace
{
// A source that the plan runs in this sample runs only where it has work (see
// ModulationSource::nextWorkSample).
forcedinline void runSource (ModulationSource& source, int sampleInBlock) noexcept
{
    if (source.nextWorkSample <= sampleInBlock)
    {
        source.sampleInBlock = sampleInBlock;
        source.processSample();
    }
}
} // namespace

forcedinline void ModMatrix::evaluateSample() noexcept
{
    if (slotGeneration.load (std::memory_order_acquire) != planGeneration)
    {
        beginReading();
        compilePlan();
        endReading();
    }

    for (int i = 0; i < numBackSteps; ++i)
    {
        auto& step = backSteps[(size_t) i];

        if (step.runsSource)
            runSource (*step.source, sampleInBlock);

        auto* target = step.target;

        if (target == nullptr || step.memo.repeats (step.source->output))
            continue;

        const float base = step.addsToValue ? target->value.load (std::memory_order_relaxed) : step.base;
        step.slot->base = base;
        target->value.store (clamp01 (base + step.source->output), std::memory_order_relaxed);
    }

    for (int i = 0; i < numRouteSteps; ++i)
    {
        auto& step = routeSteps[(size_t) i];
        auto* target = step.target;

        if (step.runsSource)
            runSource (*step.source, sampleInBlock);

        // A trigger source adds nothing, but its target must not stay frozen at whatever value
        // it last held: the readers read the stored value while a slot holds the target.
        if (step.generatesTriggers)
        {
            if (step.startsFromParameter)
                target->value.store (step.base, std::memory_order_relaxed);

            continue;
        }

        const float o = step.source->output;

        if (step.memo.repeats (o))
            continue;

        const auto scale = step.scaleMoves ? RouteScale::of (step.amount.live(), step.polarity.live())
                                           : step.scale;

        // The first step on a host target starts from the parameter; every later one from what
        // the steps before it wrote in this sample.
        float base;

        if (step.startsFromParameter)
            base = step.base;
        else if (target->routeCount.load (std::memory_order_relaxed) < 1 && target->parameter != nullptr)
            base = target->getParameterValue();
        else
            base = target->value.load (std::memory_order_relaxed);

        target->value.store (clamp01 (scale.amount * (scale.sign * (o - 0.5f) + scale.halfOffset) + base),
                             std::memory_order_relaxed);
    }

    if (quantiserStep.source != nullptr)
    {
        if (quantiserStep.runsSource)
            runSource (*quantiserStep.source, sampleInBlock);

        quantiserStep.target->value.store (quantiserStep.source->output, std::memory_order_relaxed);
    }

    if (sampleInBlock < blockSize)
        for (int i = 0; i < numLaneTargets; ++i)
            laneTargets[(size_t) i]->lane[sampleInBlock] = laneTargets[(size_t) i]->value.load (std::memory_order_relaxed);

    ++sampleInBlock;
}

void ModMatrix::processSample()
{
    evaluateSample();
}

void ModMatrix::processSamples (int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
        evaluateSample();
}

void ModMatrix::endBlock()
{
    beginReading();

    collectActiveSources();

    for (int i = 0; i < numActiveSources; ++i)
        activeSources[(size_t) i]->completeBlock();

    const auto count = backSlotCount.load (std::memory_order_acquire);

    for (size_t i = 0; i < count; ++i)
    {
        auto& s = backSlots[i];

        if (s.active.load (std::memory_order_acquire) && s.target != nullptr)
            s.target->endWriting();
    }

    for (auto& s : slots)
        if (s.active.load (std::memory_order_acquire) && s.target != nullptr)
            s.target->endWriting();

    // A slot switched off or refilled during the block no longer names the target whose window
    // it opened; without this that window would stay open for good.
    for (int i = 0; i < openedCount; ++i)
        openedWindows[(size_t) i]->endWriting();

    openedCount = 0;

    endReading();
}
