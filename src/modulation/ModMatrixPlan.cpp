#include "modulation/ModMatrix.h"

#include <algorithm>
#include <cstring>
#include <limits>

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
    copyingLanes = false;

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
        step.holdsBetweenRuns = step.target != nullptr && ! step.addsToValue && writers (step.target) == 1;
    }

    for (int i = 0; i < numRouteSteps; ++i)
    {
        auto& step = routeSteps[(size_t) i];
        step.holdsBetweenRuns = step.startsFromParameter && ! step.scaleMoves && writers (step.target) == 1;
    }

    if (quantiserStep.source != nullptr)
        quantiserStep.holdsBetweenRuns = writers (quantiserStep.target) == 1;

    takeBlockValues();
}

void ModMatrix::takeBlockValues() noexcept
{
    // A host parameter's value lands at block start, so a base or a scale read from it holds for
    // the block.
    for (int i = 0; i < numBackSteps; ++i)
    {
        auto& step = backSteps[(size_t) i];

        if (auto* target = step.target)
            step.base = target->parameter != nullptr ? target->getParameterValue() : 0.0f;
    }

    for (int i = 0; i < numRouteSteps; ++i)
    {
        auto& step = routeSteps[(size_t) i];

        if (step.startsFromParameter)
            step.base = step.target->getParameterValue();

        if (! step.scaleMoves)
            step.scale = RouteScale::of (step.amount.live(), step.polarity.live());
    }

    buildOps();
}

void ModMatrix::buildOps() noexcept
{
    // The ops start without a write: the value a write left out would repeat may have been
    // changed between blocks by other hands, and a base or scale that moved writes anew anyway.
    std::array<const ModulationSource*, numSlots + numBackSlots + 1> indexed {};
    size_t numIndexed = 0;

    const auto indexOf = [&] (const ModulationSource* source) {
        for (size_t i = 0; i < numIndexed; ++i)
            if (indexed[i] == source)
                return (std::uint8_t) i;

        indexed[numIndexed] = source;
        return (std::uint8_t) numIndexed++;
    };

    numOps = 0;

    const auto add = [&] (ModulationSource* source, bool runsSource, Op::Kind kind, TargetParameterInfo* target) -> Op& {
        auto& op = ops[(size_t) numOps++];
        op = {};
        op.source = source;
        op.runsSource = runsSource;
        op.sourceIndex = indexOf (source);
        op.kind = kind;
        op.target = target;
        return op;
    };

    for (int i = 0; i < numBackSteps; ++i)
    {
        const auto& step = backSteps[(size_t) i];

        if (step.target == nullptr)
        {
            add (step.source, step.runsSource, Op::Kind::runOnly, nullptr).ofBackStep = true;
            continue;
        }

        auto& op = add (step.source, step.runsSource, step.addsToValue ? Op::Kind::backAdding : Op::Kind::back, step.target);
        op.ofBackStep = true;
        op.slot = step.slot;
        op.base = step.base;
        op.holdsBetweenRuns = step.holdsBetweenRuns;

        // Every write of a step from a fixed base keeps that base in the slot; the first sample
        // of the block writes.
        if (! step.addsToValue)
            step.slot->base = step.base;
    }

    for (int i = 0; i < numRouteSteps; ++i)
    {
        const auto& step = routeSteps[(size_t) i];

        if (step.generatesTriggers)
        {
            add (step.source, step.runsSource, step.startsFromParameter ? Op::Kind::triggerBase : Op::Kind::runOnly,
                 step.startsFromParameter ? step.target : nullptr)
                .base = step.base;
            continue;
        }

        const bool fixed = step.startsFromParameter && ! step.scaleMoves;
        auto& op = add (step.source, step.runsSource, fixed ? Op::Kind::route : Op::Kind::routeChained, step.target);
        op.route = &step;
        op.scale = step.scale;
        op.base = step.base;
        op.holdsBetweenRuns = step.holdsBetweenRuns;
    }

    if (quantiserStep.source != nullptr)
        add (quantiserStep.source, quantiserStep.runsSource, Op::Kind::quantiser, quantiserStep.target).holdsBetweenRuns =
            quantiserStep.holdsBetweenRuns;

    // After each sample a target's lane takes its value, which is what its last writer wrote.
    std::array<const TargetParameterInfo*, numSlots + numBackSlots + 1> written {};
    size_t numWritten = 0;
    auto* scratch = scratchLane.empty() ? nullptr : scratchLane.data();

    for (int i = numOps; --i >= 0;)
    {
        auto& op = ops[(size_t) i];
        op.lane = scratch;

        if (op.target == nullptr || std::find (written.begin(), written.begin() + (std::ptrdiff_t) numWritten, op.target) != written.begin() + (std::ptrdiff_t) numWritten)
            continue;

        written[numWritten++] = op.target;

        if (op.target->lane != nullptr)
            op.lane = op.target->lane;
    }

    numUnwrittenLaneTargets = 0;

    for (int i = 0; i < numLaneTargets; ++i)
        if (std::find (written.begin(), written.begin() + (std::ptrdiff_t) numWritten, laneTargets[(size_t) i])
            == written.begin() + (std::ptrdiff_t) numWritten)
            unwrittenLaneTargets[(size_t) numUnwrittenLaneTargets++] = laneTargets[(size_t) i];
}

void ModMatrix::followSlotChanges() noexcept
{
    // The lanes the ops have left so far hold their targets' values up to here; from now on
    // every lane is copied after each sample, whatever the new ops write.
    catchUpWaitingLanes (sampleInBlock);

    if (! copyingLanes)
    {
        fillUnwrittenLanes (0);
        copyingLanes = true;
    }

    beginReading();
    compilePlan();
    endReading();
}

void ModMatrix::fillUnwrittenLanes (int from) noexcept
{
    const auto end = juce::jmin (sampleInBlock, blockSize);

    for (int i = 0; i < numUnwrittenLaneTargets; ++i)
    {
        auto* target = unwrittenLaneTargets[(size_t) i];
        std::fill (target->lane + from, target->lane + juce::jmax (from, end), target->value.load (std::memory_order_relaxed));
    }
}

void ModMatrix::catchUpWaitingLanes (int end) noexcept
{
    const auto laneEnd = juce::jmin (end, blockSize);

    for (int i = 0; i < numOps; ++i)
    {
        auto& op = ops[(size_t) i];

        if (op.waiting && op.laneFrom < laneEnd)
            std::fill (op.lane + op.laneFrom, op.lane + laneEnd, op.written);

        op.laneFrom = juce::jmax (op.laneFrom, end);
    }
}

template <ModMatrix::Op::Kind kind>
forcedinline float ModMatrix::valueOf (Op& op, float o) noexcept
{
    auto* target = op.target;

    if constexpr (kind == Op::Kind::back)
    {
        return clamp01 (op.base + o);
    }
    else if constexpr (kind == Op::Kind::backAdding)
    {
        const float base = target->value.load (std::memory_order_relaxed);
        op.slot->base = base;
        return clamp01 (base + o);
    }
    else if constexpr (kind == Op::Kind::route)
    {
        return clamp01 (op.scale.amount * (op.scale.sign * (o - 0.5f) + op.scale.halfOffset) + op.base);
    }
    else if constexpr (kind == Op::Kind::routeChained)
    {
        const auto& step = *op.route;
        const auto scale = step.scaleMoves ? RouteScale::of (step.amount.live(), step.polarity.live()) : step.scale;

        // The first step on a host target starts from the parameter; every later one from what
        // the steps before it wrote in this sample.
        float base;

        if (step.startsFromParameter)
            base = step.base;
        else if (target->routeCount.load (std::memory_order_relaxed) < 1 && target->parameter != nullptr)
            base = target->getParameterValue();
        else
            base = target->value.load (std::memory_order_relaxed);

        return clamp01 (scale.amount * (scale.sign * (o - 0.5f) + scale.halfOffset) + base);
    }
    else if constexpr (kind == Op::Kind::triggerBase)
    {
        // A trigger source adds nothing, but its target must not stay frozen at whatever value
        // it last held: the readers read the stored value while a slot holds the target.
        return op.base;
    }
    else
    {
        return o;
    }
}

template <bool withLanes, ModMatrix::Section section, bool picked>
forcedinline void ModMatrix::evaluateOp (Op& op, int s) noexcept
{
    auto& source = *op.source;
    bool ran;

    // A source that the plan runs in this sample runs only where it has work (see
    // ModulationSource::nextWorkSample).
    if (op.runsSource)
    {
        ran = source.nextWorkSample <= s;

        if (ran)
        {
            source.sampleInBlock = s;
            source.processSample();
        }

        sourceRan[op.sourceIndex] = ran;
    }
    else
    {
        ran = sourceRan[op.sourceIndex];
    }

    const auto kind = op.kind;

    if (kind == Op::Kind::runOnly)
        return;

    const float o = source.output;
    std::uint32_t bits;
    std::memcpy (&bits, &o, sizeof bits);

    // After a full sample, every op that can hold its value holds it. The back steps' sources
    // (the envelopes, the accent) mostly give the same output again while they run; the routes'
    // seldom do, and there comparing would cost more than it saves.
    if ((picked ? op.holdsBetweenRuns : op.holding) && (! ran || (section == Section::back && bits == op.writtenFrom)))
    {
        if constexpr (withLanes)
            op.lane[s] = op.written;

        return;
    }

    float v;

    if (section == Section::back && kind == Op::Kind::back)
        v = valueOf<Op::Kind::back> (op, o);
    else if (section == Section::back && kind == Op::Kind::backAdding)
        v = valueOf<Op::Kind::backAdding> (op, o);
    else if (section == Section::routes && kind == Op::Kind::route)
        v = valueOf<Op::Kind::route> (op, o);
    else if (section == Section::quantiser)
        v = valueOf<Op::Kind::quantiser> (op, o);
    else
    {
        switch (kind)
        {
            case Op::Kind::back: v = valueOf<Op::Kind::back> (op, o); break;
            case Op::Kind::backAdding: v = valueOf<Op::Kind::backAdding> (op, o); break;
            case Op::Kind::route: v = valueOf<Op::Kind::route> (op, o); break;
            case Op::Kind::routeChained: v = valueOf<Op::Kind::routeChained> (op, o); break;
            case Op::Kind::triggerBase: v = valueOf<Op::Kind::triggerBase> (op, o); break;
            case Op::Kind::quantiser:
            case Op::Kind::runOnly:
            default: v = valueOf<Op::Kind::quantiser> (op, o); break;
        }
    }

    if constexpr (! picked)
        op.holding = op.holdsBetweenRuns;

    op.target->value.store (v, std::memory_order_relaxed);
    op.written = v;
    op.writtenFrom = bits;

    if constexpr (withLanes)
        op.lane[s] = v;
}

template <bool withLanes>
void ModMatrix::runFullSample (int s) noexcept
{
    // Also past the lanes' end: the ops picked anew start their lanes here.
    catchUpWaitingLanes (s);

    for (int i = 0; i < numOps; ++i)
        evaluateOp<withLanes, Section::any, false> (ops[(size_t) i], s);

    // An op whose source has no work before a later sample and whose value stands does nothing
    // until then: the samples up to the first such work run only the others. A source that
    // works in every sample keeps its ops in; one that stops working is still asked each sample.
    numPickedOps = 0;
    nextFullSample = std::numeric_limits<int>::max();

    for (int i = 0; i < numOps; ++i)
    {
        auto& op = ops[(size_t) i];
        const auto next = op.source->nextWorkSample;
        const bool sourceWaits = next > s;

        if (sourceWaits)
            nextFullSample = juce::jmin (nextFullSample, next);

        op.waiting = sourceWaits && (op.kind == Op::Kind::runOnly || op.holding);
        op.laneFrom = s + 1;

        if (! op.waiting)
            pickedOps[(size_t) numPickedOps++] = &op;
        else if (op.runsSource)
            sourceRan[op.sourceIndex] = false;
    }

    pickedBackEnd = 0;

    while (pickedBackEnd < numPickedOps && pickedOps[(size_t) pickedBackEnd]->ofBackStep)
        ++pickedBackEnd;

    pickedRoutesEnd = numPickedOps;

    if (pickedRoutesEnd > pickedBackEnd && pickedOps[(size_t) pickedRoutesEnd - 1]->kind == Op::Kind::quantiser)
        --pickedRoutesEnd;
}

template <bool withLanes>
forcedinline void ModMatrix::runPickedSample (int s) noexcept
{
    for (int i = 0; i < pickedBackEnd; ++i)
        evaluateOp<withLanes, Section::back, true> (*pickedOps[(size_t) i], s);

    for (int i = pickedBackEnd; i < pickedRoutesEnd; ++i)
        evaluateOp<withLanes, Section::routes, true> (*pickedOps[(size_t) i], s);

    for (int i = pickedRoutesEnd; i < numPickedOps; ++i)
        evaluateOp<withLanes, Section::quantiser, true> (*pickedOps[(size_t) i], s);
}

template <bool withLanes>
void ModMatrix::runSamples (int end) noexcept
{
    while (sampleInBlock < end)
    {
        const auto s = sampleInBlock;

        if (planOutdated())
        {
            followSlotChanges();
            nextFullSample = s;
        }

        if (s >= nextFullSample)
            runFullSample<withLanes> (s);
        else
            runPickedSample<withLanes> (s);

        if constexpr (withLanes)
            if (copyingLanes)
                for (int i = 0; i < numLaneTargets; ++i)
                    laneTargets[(size_t) i]->lane[s] = laneTargets[(size_t) i]->value.load (std::memory_order_relaxed);

        ++sampleInBlock;
    }
}

void ModMatrix::processSample()
{
    // One sample on its own: the caller may have changed a source's output since the last one,
    // so every op writes.
    for (int i = 0; i < numOps; ++i)
        ops[(size_t) i].holding = false;

    processSamples (1);
}

void ModMatrix::processSamples (int numSamples)
{
    const auto from = sampleInBlock;
    const auto end = from + juce::jmax (0, numSamples);
    const auto laneEnd = juce::jlimit (from, end, blockSize);

    // Each call starts with a full sample: whatever ran between calls is seen.
    nextFullSample = from;

    runSamples<true> (laneEnd);
    runSamples<false> (end);

    catchUpWaitingLanes (end);

    if (! copyingLanes)
        fillUnwrittenLanes (from);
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
