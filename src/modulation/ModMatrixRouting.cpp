/*
 * Routes pair a source with a target, both looked up by name, and sit in numbered slots or, for
 * targets that isBackTarget picks out, in back slots. The public calls take routeGuard, hand the
 * work to a method ending in Locked, and tell the listeners once the guard is released, so a
 * listener can call back in. The audio side is held off by other means: a slot is made inactive,
 * waitForAudioReaders lets a read in progress end, and only then are its pointers and names
 * changed. Removal merely marks a slot, which keeps its names and its share of the target's
 * routeCount until emptySlot or fillSlot handles it.
 */
#include "modulation/ModMatrix.h"

#include "parameters/params.h"

#include <algorithm>
#include <thread>

// The route table: filling, replacing and emptying the numbered and back slots under the guard,
// and the copies of them that the interface and the state read.

namespace
{
// Route slots 1 to 9 read the first nine amount and polarity parameters.
juce::String slotAmountId (int slot)
{
    return instanceId ({ &MOD_SLOT_1_AMOUNT, &MOD_SLOT_2_AMOUNT, &MOD_SLOT_3_AMOUNT, &MOD_SLOT_4_AMOUNT, &MOD_SLOT_5_AMOUNT,
                         &MOD_SLOT_6_AMOUNT, &MOD_SLOT_7_AMOUNT, &MOD_SLOT_8_AMOUNT, &MOD_SLOT_9_AMOUNT },
                       slot);
}

// The list must keep the same order as the one in slotAmountId, or a slot would take its amount
// and its polarity from two different slots' parameters.
juce::String slotPolarityId (int slot)
{
    return instanceId ({ &MOD_SLOT_1_POLARITY, &MOD_SLOT_2_POLARITY, &MOD_SLOT_3_POLARITY, &MOD_SLOT_4_POLARITY,
                         &MOD_SLOT_5_POLARITY, &MOD_SLOT_6_POLARITY, &MOD_SLOT_7_POLARITY, &MOD_SLOT_8_POLARITY,
                         &MOD_SLOT_9_POLARITY },
                       slot);
}
} // namespace

//==============================================================================
void ModMatrix::RouteGuard::enter() noexcept
{
    // Waits without a time limit, giving up the time slice between tries, so whoever holds the
    // guard should keep it briefly.
    while (! tryEnter())
        std::this_thread::yield();
}

//==============================================================================
bool isBackTarget (const juce::String& target)
{
    // The match is on any part of the name and is case-sensitive, so a target with "midi" in lower
    // case counts as an ordinary one.
    return target.contains ("_bslt") || target.contains ("Midi") || target.contains ("Trigger");
}

std::pair<int, bool> ModMatrix::getModSlot (const juce::String& source, const juce::String& target, int slot)
{
    const ScopedGuard sg (routeGuard);
    return getModSlotLocked (source, target, slot);
}

// Returns an index into slots and whether the request is refused; the index is usable only when
// the second value is false. The caller must hold routeGuard until it has filled the slot, or
// another thread could be given the same one.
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

        // Whether the slot is active is not asked: a pair waiting for removal still counts as a
        // duplicate while its names stand.
        if (s.sourceName == source && s.targetName == target)
            return { i, true };
    }

    // -1 asks for the first inactive slot. With every slot active freeIndex is still -1, and the
    // request is refused.
    if (slot == -1)
        return { freeIndex, freeIndex < 0 };

    // Slot numbers start at 1, so slot 3 gives index 2, while 0 falls through to the refusal
    // below. An occupied slot is handed out as well, and fillSlot then replaces its route.
    if (slot >= 1 && slot <= numSlots)
        return { slot - 1, false };

    return { -1, true };
}

// With update set, the new source takes the place of the target's other sources and the slot
// argument is ignored. Without it, the route is added beside those already there.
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

            // Going inactive at once lets the search below reuse this slot. If slot 1 is busy and
            // slot 2 is released here, the new route lands in slot 2 and fillSlot withdraws the
            // removal mark; had slot 1 been free, it would go there and slot 2 would stay marked.
            s.active.store (false);
            s.pendingRemoval.store (true);
            slotsChanged();
        }

        report = routeModulationLocked (source, target, -1);
    }

    if (report.made)
        listeners.updateListeners (source, target, ModSourceEvent::connected, report.slot);
}

void ModMatrix::routeModulation (const juce::String& source, const juce::String& target, int slot)
{
    Report report;
    {
        const ScopedGuard sg (routeGuard);
        report = routeModulationLocked (source, target, slot);
    }

    if (report.made)
        listeners.updateListeners (source, target, ModSourceEvent::connected, report.slot);
}

ModMatrix::Report ModMatrix::routeModulationLocked (const juce::String& source, const juce::String& target, int slot)
{
    auto sourceIt = sources.find (source);
    auto targetIt = targets.find (target);

    // Both names must be registered; otherwise the empty report keeps the caller from notifying
    // anyone.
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
        listeners.updateListeners (source, target, ModSourceEvent::connected, -1);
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

        // A target's active route from a source that is not a quantiser is replaced in place.
        // Quantiser routes are passed over, so they keep their slot.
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
        // The count goes up only after the slot is filled, so a walk bounded by it does not reach
        // a half-written entry. With a count of 3, index 3 is filled, gets id 4, and the count
        // becomes 4.
        backSlotCount.store (count + 1);
        slotsChanged();
    }
    else
    {
        fillSlot (*chosen, sourceIt->first, sourceIt->second.get(), targetIt->first, targetIt->second.get(), false);
    }

    return { true, -1 };
}

// The caller holds routeGuard, passes a non-null source and target, and has already set slot.id,
// which picks the amount and polarity parameters. Back slots pass false for withAmount and get
// neither.
void ModMatrix::fillSlot (ModSlot& slot, const juce::String& sourceKey, ModulationSource* source,
                          const juce::String& targetKey, TargetParameterInfo* target, bool withAmount)
{
    slot.pendingRemoval.store (false);
    slot.active.store (false);
    slotsChanged();
    waitForAudioReaders();

    // The slot may still count towards the target of its previous route. Refilling it with the
    // same target takes the count from 1 to 0 and, further down, back to 1.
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

    if (withAmount)
    {
        const auto amountId = slotAmountId (slot.id);
        const auto polarityId = slotPolarityId (slot.id);
        slot.amountTarget = findTarget (amountId);
        slot.polarityTarget = findTarget (polarityId);
    }
    else
    {
        slot.amountTarget = nullptr;
        slot.polarityTarget = nullptr;
    }

    target->routeCount.fetch_add (1);
    // Set last and with release order, so a thread that sees the slot active through an acquiring
    // load also sees the fields written above.
    slot.active.store (true, std::memory_order_release);
    slotsChanged();
}

// Pass true only from a thread that is not itself inside an audio read, since it would otherwise
// wait for its own sequence number to move. The slot keeps its id.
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
    slot.amountTarget = nullptr;
    slot.polarityTarget = nullptr;
    slotsChanged();
}

// An odd sequence number means a read is under way. Any change ends the wait: from 7, both 8 and 9
// will do, because a read begun later already finds the slot inactive. That holds only if the
// caller cleared active beforehand.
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
                // Only the mark is set; names, pointers and routeCount stay as they are, so the
                // route is still listed by getRoutings for now.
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
                    // Back routes are reported as -1, the same number their connection was
                    // announced with.
                    reportedSlot = -1;
                    found = true;
                    break;
                }
            }
        }
    }

    if (found)
        listeners.updateListeners (source, target, ModSourceEvent::disconnected, reportedSlot);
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
    // Reserving before the guard is taken keeps this allocation out of the time it is held.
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
        // Entries carry the index from 0, not the slot's id, and unused places are listed too, so
        // the result has numBackSlots entries.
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

    // Sorting makes the order independent of how the map stores its keys.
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

        // The same test as in routeBackModulationLocked, so this names the source that a new route
        // to the pitch target would replace. An empty string means there is none.
        if (s.active.load() && s.source != nullptr && ! s.source->isQuantiser() && s.targetName == MIDI_PITCH.getParamID())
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

        // Back slots are handed out from the first place again, which is sound only because all of
        // them were emptied above, including those past the old count.
        backSlotCount.store (0);
        slotsChanged();
    }

    // Listeners get one reset for the whole table instead of a disconnection for each route.
    listeners.raiseReset();
}
