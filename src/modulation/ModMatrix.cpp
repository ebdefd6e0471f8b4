#include "modulation/ModMatrix.h"

#include <algorithm>
#include <cstring>
#include <thread>

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
#endif

namespace
{
// v < 0 ? 0 : (v > 1 ? 1 : v). Modulated values cross the bounds often, so the two compares cost
// mispredicted branches; maxss and minss with these operand orders give the very same result, a
// NaN and -0 included (each returns its second operand when one is NaN or both are zeros). Only
// lane 0 counts: a broadcast loads v without a round trip through an integer register.
float clamp01 (float v) noexcept
{
   #if defined (__SSE2__) || defined (_M_X64)
    return _mm_cvtss_f32 (_mm_min_ss (_mm_set1_ps (1.0f), _mm_max_ss (_mm_setzero_ps(), _mm_set1_ps (v))));
   #else
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
   #endif
}

std::uint64_t keyOf (float amount, float polarity) noexcept
{
    std::uint32_t a, p;
    std::memcpy (&a, &amount, sizeof a);
    std::memcpy (&p, &polarity, sizeof p);
    return ((std::uint64_t) a << 32) | p;
}

// Names of the slot parameters are saved in states: they must never change.
const juce::String slotAmountPrefix ("Mod Slot Amount ");
const juce::String slotPolarityPrefix ("Mod Slot Polarity ");
const juce::String midiPitchId ("Midi Pitch");
} // namespace

//==============================================================================
void ModMatrix::RouteGuard::enter() noexcept
{
    while (! tryEnter())
        std::this_thread::yield();
}

ModMatrix::ModMatrix()
{
    for (int i = 0; i < numSlots; ++i)
        slots[(size_t) i].id = i + 1;
}

ModMatrix::~ModMatrix() = default;

//==============================================================================
bool ModMatrix::addSource (std::unique_ptr<ModulationSource> source)
{
    if (source == nullptr)
        return false;

    const auto name = source->getName();

    if (sources.find (name) != sources.end())
    {
        jassertfalse;
        return false;
    }

    sources.emplace (name, std::move (source));
    return true;
}

bool ModMatrix::addParameterTarget (juce::RangedAudioParameter* parameter, juce::String group)
{
    if (parameter == nullptr)
        return false;

    const auto id = parameter->getParameterID();

    if (targets.find (id) != targets.end())
    {
        jassertfalse;
        return false;
    }

    targets.emplace (id, std::make_unique<TargetParameterInfo> (parameter, std::move (group)));
    return true;
}

bool ModMatrix::addPseudoParameter (juce::String id, bool flag, juce::String label)
{
    if (targets.find (id) != targets.end())
    {
        jassertfalse;
        return false;
    }

    targets.emplace (id, std::make_unique<TargetParameterInfo> (std::move (label), ! flag));
    return true;
}

//==============================================================================
std::function<float()> ModMatrix::getModulatedParameterGetter (const juce::String& id)
{
    auto it = targets.find (id);

    if (it == targets.end())
    {
        reportUnknownId();
        return [] { return 0.0f; };
    }

    auto* holder = it->second.get();
    return [holder] { return holder->getInParameterUnits(); };
}

std::function<float()> ModMatrix::getModulatedNormalisedParameterGetter (const juce::String& id, bool raw)
{
    auto it = targets.find (id);

    if (it == targets.end())
    {
        reportUnknownId();
        return [] { return 0.0f; };
    }

    auto* holder = it->second.get();

    if (holder->parameter != nullptr || raw)
        return [holder] { return holder->getCurrentNormalised(); };

    return [holder] { return holder->getCurrentNormalised() / 127.0f; };
}

TargetReader ModMatrix::getTargetReader (const juce::String& id, bool normalised) const
{
    auto* holder = findTarget (id);

    if (holder == nullptr)
        reportUnknownId();

    return { holder != nullptr ? holder : &TargetReader::nothing(), normalised };
}

void ModMatrix::reportUnknownId() const noexcept
{
    // The engine asks only for IDs of params.h: an unknown one is a fault of the code, which a
    // debug build stops at and a test sees in the count.
    jassertfalse;
    unknownIdRequests.fetch_add (1, std::memory_order_relaxed);
}

TargetParameterInfo* ModMatrix::findTarget (const juce::String& id) const
{
    auto it = targets.find (id);
    return it == targets.end() ? nullptr : it->second.get();
}

//==============================================================================
bool ModMatrix::isBackTarget (const juce::String& target)
{
    return target.contains ("_bslt") || target.contains ("Midi") || target.contains ("Trigger");
}

std::pair<int, bool> ModMatrix::getModSlot (const juce::String& source, const juce::String& target, int slot)
{
    const ScopedGuard sg (routeGuard);
    return getModSlotLocked (source, target, slot);
}

std::pair<int, bool> ModMatrix::getModSlotLocked (const juce::String& source, const juce::String& target, int slot) const
{
    int freeIndex = -1;

    for (int i = 0; i < numSlots; ++i)
    {
        if (! slots[(size_t) i].active.load())
        {
            freeIndex = i;
            break;
        }
    }

    for (int i = 0; i < numSlots; ++i)
    {
        const auto& s = slots[(size_t) i];

        if (s.sourceName == source && s.targetName == target)
            return { i, true };
    }

    if (slot == -1)
        return { freeIndex, freeIndex < 0 };

    if (slot >= 1 && slot <= numSlots)
        return { slot - 1, false };

    return { -1, true };
}

void ModMatrix::setOrUpdateRouting (bool update, const juce::String& source, const juce::String& target, int slot)
{
    if (isBackTarget (target))
    {
        routeBackModulation (source, target);
        return;
    }

    if (! update)
    {
        routeModulation (source, target, slot);
        return;
    }

    Report report;
    {
        const ScopedGuard sg (routeGuard);

        for (auto& s : slots)
        {
            if (! s.active.load() || s.targetName != target)
                continue;

            // The pair asked for is already routed and staying: marking it would drop the route
            // at the next block while the new request is refused as a duplicate.
            if (s.sourceName == source && ! s.pendingRemoval.load())
                continue;

            s.active.store (false);
            s.pendingRemoval.store (true);
            slotsChanged();
        }

        report = routeModulationLocked (source, target, -1);
    }

    if (report.made)
        updateListeners (source, target, ModSourceEvent::connected, report.slot);
}

void ModMatrix::routeModulation (const juce::String& source, const juce::String& target, int slot)
{
    Report report;
    {
        const ScopedGuard sg (routeGuard);
        report = routeModulationLocked (source, target, slot);
    }

    if (report.made)
        updateListeners (source, target, ModSourceEvent::connected, report.slot);
}

ModMatrix::Report ModMatrix::routeModulationLocked (const juce::String& source, const juce::String& target, int slot)
{
    auto sourceIt = sources.find (source);
    auto targetIt = targets.find (target);

    if (sourceIt == sources.end() || targetIt == targets.end())
        return {};

    const auto [index, refused] = getModSlotLocked (source, target, slot);

    if (refused)
        return {};

    auto& s = slots[(size_t) index];
    fillSlot (s, sourceIt->first, sourceIt->second.get(), targetIt->first, targetIt->second.get(), true);
    return { true, s.id };
}

void ModMatrix::routeBackModulation (const juce::String& source, const juce::String& target)
{
    Report report;
    {
        const ScopedGuard sg (routeGuard);
        report = routeBackModulationLocked (source, target);
    }

    if (report.made)
        updateListeners (source, target, ModSourceEvent::connected, -1);
}

ModMatrix::Report ModMatrix::routeBackModulationLocked (const juce::String& source, const juce::String& target)
{
    auto sourceIt = sources.find (source);
    auto targetIt = targets.find (target);

    if (sourceIt == sources.end() || targetIt == targets.end())
        return {};

    const auto count = backSlotCount.load();
    ModSlot* chosen = nullptr;

    for (size_t i = 0; i < count; ++i)
    {
        auto& s = backSlots[i];

        if (s.active.load() && s.source != nullptr && ! s.source->isQuantiser() && s.targetName == target)
        {
            chosen = &s;
            break;
        }
    }

    if (chosen == nullptr)
    {
        // Emptied back slots keep their place; new ones only ever go after the last in use.
        if (count >= (size_t) numBackSlots)
            return {};

        chosen = &backSlots[count];
        chosen->id = (int) count + 1;
        fillSlot (*chosen, sourceIt->first, sourceIt->second.get(), targetIt->first, targetIt->second.get(), false);
        backSlotCount.store (count + 1);
        slotsChanged();
    }
    else
    {
        fillSlot (*chosen, sourceIt->first, sourceIt->second.get(), targetIt->first, targetIt->second.get(), false);
    }

    return { true, -1 };
}

void ModMatrix::fillSlot (ModSlot& slot, const juce::String& sourceKey, ModulationSource* source,
                          const juce::String& targetKey, TargetParameterInfo* target, bool withGetters)
{
    slot.pendingRemoval.store (false);
    slot.active.store (false);
    slotsChanged();
    waitForAudioReaders();

    if (slot.target != nullptr)
        slot.target->routeCount.fetch_sub (1);

    // The names share the map keys' text, so emptying the slot on the audio thread later never
    // frees a string there.
    slot.sourceName = sourceKey;
    slot.source = source;
    slot.sourceIsQuantiser = source->isQuantiser();
    slot.sourceGeneratesTriggers = source->generatesTriggers();
    slot.targetName = targetKey;
    slot.target = target;

    if (withGetters)
    {
        slot.amount = getModulatedParameterGetter (slotAmountPrefix + juce::String (slot.id));
        slot.polarity = getModulatedParameterGetter (slotPolarityPrefix + juce::String (slot.id));
        slot.amountTarget = findTarget (slotAmountPrefix + juce::String (slot.id));
        slot.polarityTarget = findTarget (slotPolarityPrefix + juce::String (slot.id));
    }
    else
    {
        slot.amount = nullptr;
        slot.polarity = nullptr;
        slot.amountTarget = nullptr;
        slot.polarityTarget = nullptr;
    }

    target->routeCount.fetch_add (1);
    slot.active.store (true, std::memory_order_release);
    slotsChanged();
}

void ModMatrix::emptySlot (ModSlot& slot, bool waitForReaders)
{
    slot.active.store (false);
    slot.pendingRemoval.store (false);

    if (waitForReaders)
        waitForAudioReaders();

    slot.sourceName = juce::String();
    slot.targetName = juce::String();
    slot.source = nullptr;
    slot.sourceIsQuantiser = false;
    slot.sourceGeneratesTriggers = false;

    if (slot.target != nullptr)
        slot.target->routeCount.fetch_sub (1);

    slot.target = nullptr;
    // The getters hold one pointer each and live inside std::function's own storage: clearing
    // them frees nothing.
    slot.amount = nullptr;
    slot.polarity = nullptr;
    slot.amountTarget = nullptr;
    slot.polarityTarget = nullptr;
    slotsChanged();
}

void ModMatrix::waitForAudioReaders() const noexcept
{
    const auto seq = readSequence.load (std::memory_order_seq_cst);

    if ((seq & 1u) == 0)
        return;

    while (readSequence.load (std::memory_order_acquire) == seq)
        std::this_thread::yield();
}

void ModMatrix::removeRouting (const juce::String& source, const juce::String& target)
{
    int reportedSlot = 0;
    bool found = false;
    {
        const ScopedGuard sg (routeGuard);

        for (auto& s : slots)
        {
            if (s.sourceName == source && s.targetName == target)
            {
                s.pendingRemoval.store (true);
                reportedSlot = s.id;
                found = true;
                break;
            }
        }

        if (! found)
        {
            const auto count = backSlotCount.load();

            for (size_t i = 0; i < count; ++i)
            {
                auto& s = backSlots[i];

                if (s.sourceName == source && s.targetName == target)
                {
                    s.pendingRemoval.store (true);
                    reportedSlot = -1;
                    found = true;
                    break;
                }
            }
        }
    }

    if (found)
        updateListeners (source, target, ModSourceEvent::disconnected, reportedSlot);
}

bool ModMatrix::isActive (const juce::String& source)
{
    const ScopedGuard sg (routeGuard);
    return isActiveLocked (source);
}

bool ModMatrix::isActiveLocked (const juce::String& source) const
{
    for (const auto& s : slots)
        if (s.active.load() && s.sourceName == source)
            return true;

    const auto count = backSlotCount.load();

    for (size_t i = 0; i < count; ++i)
        if (backSlots[i].sourceName == source)
            return true;

    return false;
}

std::vector<ModMatrix::Routing> ModMatrix::getRoutings()
{
    std::vector<Routing> result;
    result.reserve ((size_t) numSlots);

    const ScopedGuard sg (routeGuard);

    for (const auto& s : slots)
        result.emplace_back (s.id, s.active.load(), s.sourceName, s.targetName);

    return result;
}

std::vector<ModMatrix::Routing> ModMatrix::getBackRoutings()
{
    std::vector<Routing> result;
    result.reserve ((size_t) numBackSlots);

    const ScopedGuard sg (routeGuard);

    for (int i = 0; i < numBackSlots; ++i)
    {
        const auto& s = backSlots[(size_t) i];
        result.emplace_back (i, s.active.load(), s.sourceName, s.targetName);
    }

    return result;
}

std::vector<juce::String> ModMatrix::getNoteSources() const
{
    std::vector<juce::String> names;

    for (const auto& [name, source] : sources)
        if (source->isNoteSource())
            names.push_back (name);

    std::sort (names.begin(), names.end());
    return names;
}

juce::String ModMatrix::getMidiNoteModulator()
{
    const ScopedGuard sg (routeGuard);
    const auto count = backSlotCount.load();

    for (size_t i = 0; i < count; ++i)
    {
        const auto& s = backSlots[i];

        if (s.active.load() && s.source != nullptr && ! s.source->isQuantiser() && s.targetName == midiPitchId)
            return s.sourceName;
    }

    return {};
}

void ModMatrix::clearRoutes()
{
    {
        const ScopedGuard sg (routeGuard);

        for (auto& s : slots)
            emptySlot (s, true);

        for (auto& s : backSlots)
            emptySlot (s, true);

        backSlotCount.store (0);
        slotsChanged();
    }

    display.partListeners.call ([] (PartListener& l) { l.resetPending.store (true); });
}

void ModMatrix::updateListeners (const juce::String& source, const juce::String& target, ModSourceEvent event, int slot)
{
    const bool connected = event == ModSourceEvent::connected;

    display.partListeners.call ([&] (PartListener& l)
    {
        if (connected)
            l.partConnected (source);
        else
            l.partDisconnected (source);
    });

    display.routingListeners.call ([&] (RoutingListener& l) { l.routeChanged (slot, source, target, connected); });
}

//==============================================================================
void ModMatrix::prepareToPlay (double newSampleRate, int newBlockSize)
{
    sampleRate = newSampleRate;
    blockSize = newBlockSize;

    triggerBus.prepare (newBlockSize);

    for (auto& [name, source] : sources)
        source->prepareToPlay (newSampleRate, newBlockSize);

    for (auto& [id, target] : targets)
        target->blockSize = newBlockSize;
}

void ModMatrix::releaseResources()
{
    sampleRate = 0.0;
    blockSize = 0;

    triggerBus.clearLevels();

    for (auto& [name, source] : sources)
        source->releaseResources();

    for (auto& [id, target] : targets)
        target->value.store (0.0f);
}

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

    for (auto& [name, source] : sources)
        if (isActiveInBlock (source.get()))
            source->prepareBlock (clock, numSamples);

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

    compilePlan();
    endReading();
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

    const auto claim = [&] (const ModulationSource* source)
    {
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

        backSteps[(size_t) numBackSteps++] = { &s, s.source, s.sourceGeneratesTriggers ? nullptr : s.target, runs };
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
        step.source = s.source;
        step.target = s.target;
        step.amount = s.amountTarget;
        step.polarity = s.polarityTarget;
        step.runsSource = claim (s.source);
        step.generatesTriggers = s.sourceGeneratesTriggers;
        step.refreshesBase = s.target->needsBaseRefresh && s.target->parameter != nullptr;
        s.target->needsBaseRefresh = false;

        step.amountParameter = step.polarityParameter = nullptr;

        if (step.amount != nullptr && step.polarity != nullptr
            && step.amount->getFloatParameter() != nullptr && step.polarity->getFloatParameter() != nullptr)
        {
            step.amountParameter = step.amount->getFloatParameter();
            step.polarityParameter = step.polarity->getFloatParameter();

            const auto rawAmount = step.amountParameter->get();
            const auto rawPolarity = step.polarityParameter->get();
            step.scaleKey = keyOf (rawAmount, rawPolarity);
            step.scale = RouteScale::of (step.amount->unitsOfStoredValue (rawAmount),
                                         step.polarity->unitsOfStoredValue (rawPolarity));
        }
    }

    quantiserStep = {};

    if (auto* qs = currentQuantiserSlot; qs != nullptr && qs->active.load (std::memory_order_acquire))
    {
        qs->processed.store (true, std::memory_order_relaxed);
        quantiserStep = { qs->source, qs->target, claim (qs->source) };
    }
}

void ModMatrix::processSample()
{
    if (slotGeneration.load (std::memory_order_acquire) != planGeneration)
    {
        beginReading();
        compilePlan();
        endReading();
    }

    for (int i = 0; i < numBackSteps; ++i)
    {
        const auto& step = backSteps[(size_t) i];

        if (step.runsSource)
            step.source->processSample();

        auto* target = step.target;

        if (target == nullptr)
            continue;

        float base = 0.0f;

        if (target->parameter != nullptr)
            base = target->getParameterValue();
        else if (target->keepsValue)
            base = target->value.load (std::memory_order_relaxed);

        step.slot->base = base;
        target->value.store (clamp01 (base + step.source->output), std::memory_order_relaxed);
    }

    for (int i = 0; i < numRouteSteps; ++i)
    {
        auto& step = routeSteps[(size_t) i];
        auto* target = step.target;

        if (step.runsSource)
            step.source->processSample();

        // A trigger source adds nothing, but its target must not stay frozen at whatever value
        // it last held: the getters read the stored value while a slot holds the target.
        if (step.generatesTriggers)
        {
            if (step.refreshesBase)
                target->value.store (target->getParameterValue(), std::memory_order_relaxed);

            continue;
        }

        // The slot's own getters, read inline: the same values without two indirect calls.
        RouteScale scale;

        if (step.amountParameter != nullptr
            && step.amount->routeCount.load (std::memory_order_relaxed) < 1
            && step.polarity->routeCount.load (std::memory_order_relaxed) < 1)
        {
            // One read of each stored value serves both the key and the scale worked out from it.
            const auto rawAmount = step.amountParameter->get();
            const auto rawPolarity = step.polarityParameter->get();
            const auto key = keyOf (rawAmount, rawPolarity);

            if (key != step.scaleKey)
            {
                step.scaleKey = key;
                step.scale = RouteScale::of (step.amount->unitsOfStoredValue (rawAmount),
                                             step.polarity->unitsOfStoredValue (rawPolarity));
            }

            scale = step.scale;
        }
        else
        {
            scale = RouteScale::of (readInUnits (step.amount), readInUnits (step.polarity));
        }

        const float o = step.source->output;

        // The first step on a host target starts from the parameter; the slot holds the target,
        // so the base read below is that same value.
        float base;

        if (step.refreshesBase)
        {
            base = target->getParameterValue();
            target->value.store (base, std::memory_order_relaxed);
        }
        else
        {
            base = (target->routeCount.load (std::memory_order_relaxed) < 1 && target->parameter != nullptr)
                       ? target->getParameterValue()
                       : target->value.load (std::memory_order_relaxed);
        }

        target->value.store (clamp01 (scale.amount * (scale.sign * (o - 0.5f) + scale.halfOffset) + base),
                             std::memory_order_relaxed);
    }

    if (quantiserStep.source != nullptr)
    {
        if (quantiserStep.runsSource)
            quantiserStep.source->processSample();

        quantiserStep.target->value.store (quantiserStep.source->output, std::memory_order_relaxed);
    }
}

void ModMatrix::endBlock()
{
    beginReading();

    for (auto& [name, source] : sources)
        if (isActiveInBlock (source.get()))
            source->completeBlock();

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

//==============================================================================
int ModMatrix::addPartListener (PartListener* listener) { return display.partListeners.add (listener); }
void ModMatrix::removePartListener (int id) { display.partListeners.remove (id); }
int ModMatrix::addRoutingListener (RoutingListener* listener) { return display.routingListeners.add (listener); }
void ModMatrix::removeRoutingListener (int id) { display.routingListeners.remove (id); }
InfoQueue* ModMatrix::getInfoQueue (const juce::String& name) { return display.getInfoQueue (name); }

void ModMatrix::seedRandom (std::uint32_t seed)
{
    random.seed (seed);
}

bool ModMatrix::triggerSourceRouted() const noexcept
{
    for (const auto& slot : slots)
        if (slot.active.load (std::memory_order_acquire) && slot.source != nullptr && slot.source->generatesTriggers())
            return true;

    const auto count = juce::jmin ((size_t) numBackSlots, backSlotCount.load (std::memory_order_acquire));

    for (size_t i = 0; i < count; ++i)
    {
        const auto& slot = backSlots[i];

        if (slot.active.load (std::memory_order_acquire) && slot.source != nullptr && slot.source->generatesTriggers())
            return true;
    }

    return false;
}

//==============================================================================
const TargetParameterInfo* ModMatrix::getTarget (const juce::String& id) const
{
    return findTarget (id);
}

juce::RangedAudioParameter* ModMatrix::getHostParameter (const juce::String& id) const
{
    const auto* holder = findTarget (id);
    return holder != nullptr ? holder->parameter : nullptr;
}

float ModMatrix::getModulatedValue (const juce::String& id) const
{
    const auto* holder = findTarget (id);
    return holder != nullptr ? holder->value.load (std::memory_order_relaxed) : 0.0f;
}

int ModMatrix::getRouteCount (const juce::String& id) const
{
    const auto* holder = findTarget (id);
    return holder != nullptr ? holder->routeCount.load (std::memory_order_relaxed) : 0;
}

ModulationSource* ModMatrix::getSource (const juce::String& name) const
{
    const auto found = sources.find (name);
    return found != sources.end() ? found->second.get() : nullptr;
}

std::vector<juce::String> ModMatrix::getSourceNames() const
{
    std::vector<juce::String> names;
    names.reserve (sources.size());

    for (const auto& entry : sources)
        names.push_back (entry.first);

    std::sort (names.begin(), names.end());
    return names;
}

std::vector<juce::String> ModMatrix::getTargetIds() const
{
    std::vector<juce::String> ids;
    ids.reserve (targets.size());

    for (const auto& entry : targets)
        ids.push_back (entry.first);

    std::sort (ids.begin(), ids.end());
    return ids;
}

int ModMatrix::getInfoValue (int index) const noexcept
{
    return display.getInfoValue (index);
}

int ModMatrix::getInfoExtra (int index) const noexcept
{
    return display.getInfoExtra (index);
}
