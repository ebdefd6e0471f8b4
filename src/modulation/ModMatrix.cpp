/*
 * Fills two maps, sources by name and targets by ID, and hands out raw pointers and readers into
 * them. These stay valid as the maps grow, because each entry is its own heap object and nothing
 * here removes or replaces one. Preparing sizes the lane memory and passes the block size on to
 * sources and targets; releasing resets the rate, the block size and the target values but keeps
 * the registrations. The stored block size also marks whether the matrix is prepared, for
 * addSource here and for the handing out of lanes at block start.
 */
#include "modulation/ModMatrix.h"

#include <algorithm>

// The registry of sources and targets, its readers and the lifecycle. Routing lives in
// ModMatrixRouting.cpp, the audio thread's plan in ModMatrixPlan.cpp.

//==============================================================================
ModMatrix::ModMatrix()
{
    // Ids count from 1, so index 0 gets id 1 and index 8 gets id 9; back slots keep the default 0.
    for (int i = 0; i < numSlots; ++i)
        slots[(size_t) i].id = i + 1;
}

ModMatrix::~ModMatrix() = default;

bool ModMatrix::addSource (std::unique_ptr<ModulationSource> source)
{
    if (source == nullptr)
        return false;

    // Copied out first, because the emplace below needs the name as key while the pointer is moved
    // away.
    const auto name = source->getName();

    if (sources.find (name) != sources.end())
    {
        jassertfalse;
        return false;
    }

    // The block size is 0 before preparation and after a release; a source added then is reached
    // by the next prepareToPlay through the map.
    if (blockSize > 0)
        source->prepareToPlay (sampleRate, blockSize);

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

    // With flag false, a back route adds to the stored value: 0.3 held and an output of 0.2 give
    // 0.5. With flag true it starts from 0 and gives 0.2.
    targets.emplace (id, std::make_unique<TargetParameterInfo> (std::move (label), ! flag));
    return true;
}

//==============================================================================
TargetReader ModMatrix::getModulatedParameterGetter (const juce::String& id, bool normalised) const
{
    auto* holder = findTarget (id);

    if (holder == nullptr)
        reportUnknownId();

    return { holder != nullptr ? *holder : TargetReader::nothing(), normalised };
}

void ModMatrix::reportUnknownId() const noexcept
{
    // The engine asks only for IDs of params.h: an unknown one is a fault of the code, which a
    // debug build stops at and a test sees in the count.
    jassertfalse;
    unknownIdRequests.fetch_add (1, std::memory_order_relaxed);
}

// Uses find, not operator[], so asking for an unknown ID never inserts an empty entry.
TargetParameterInfo* ModMatrix::findTarget (const juce::String& id) const
{
    auto it = targets.find (id);
    return it == targets.end() ? nullptr : it->second.get();
}

//==============================================================================
void ModMatrix::prepareToPlay (double newSampleRate, int newBlockSize)
{
    sampleRate = newSampleRate;
    blockSize = newBlockSize;

    triggerBus.prepare (newBlockSize);

    // Lanes point into lanePool, which the assign below may reallocate, so they are withdrawn
    // first.
    for (int i = 0; i < numLaneTargets; ++i)
        laneTargets[(size_t) i]->lane = nullptr;

    numLaneTargets = 0;
    // One lane per slot is enough, as a slot has one target: a block of 512 gives 18 * 512 = 9216
    // floats. The jmax keeps a negative size from wrapping to a huge size_t.
    lanePool.assign ((size_t) (numSlots + numBackSlots) * (size_t) juce::jmax (0, newBlockSize), 0.0f);
    scratchLane.assign ((size_t) juce::jmax (0, newBlockSize), 0.0f);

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

    for (int i = 0; i < numLaneTargets; ++i)
        laneTargets[(size_t) i]->lane = nullptr;

    numLaneTargets = 0;
}

//==============================================================================
bool ModMatrix::triggerSourceRouted() const noexcept
{
    for (const auto& slot : slots)
        if (slot.active.load (std::memory_order_acquire) && slot.source != nullptr && slot.source->generatesTriggers())
            return true;

    // Capped at the array's length, so the loop cannot index past the ninth back slot.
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

    // The map's iteration order is unspecified, so sorting is what makes the list repeatable.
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
