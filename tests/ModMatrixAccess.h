#pragma once

#include "modulation/ModMatrix.h"

#include <functional>
#include <utility>

/** What the tests look at behind the matrix's operations: the slots, the back slots, the
    registry maps, the quantiser's slot and the route guard, and what the block road never asks
    for: one sample at a time, the slot a route would take, a target's route count, the readers
    of unknown IDs and a normalised reading of a pseudo target scaled from its note. */
struct ModMatrixTestAccess
{
    static auto& slots (ModMatrix& m) { return m.slots; }
    static auto& backSlots (ModMatrix& m) { return m.backSlots; }
    static auto& backSlotCount (ModMatrix& m) { return m.backSlotCount; }
    static auto& sources (ModMatrix& m) { return m.sources; }
    static auto& targets (ModMatrix& m) { return m.targets; }
    static auto* currentQuantiserSlot (ModMatrix& m) { return m.currentQuantiserSlot; }
    static void holdGuard (ModMatrix& m) { m.routeGuard.enter(); }
    static void releaseGuard (ModMatrix& m) { m.routeGuard.exit(); }

    /** One sample of evaluation, as processSamples (1). */
    static void processSample (ModMatrix& m) { m.processSample(); }

    static std::pair<int, bool> getModSlot (ModMatrix& m, const juce::String& source, const juce::String& target, int slot)
    {
        return m.getModSlot (source, target, slot);
    }

    /** How many route and back slots hold the target; 0 for an unknown ID. */
    static int routeCount (const ModMatrix& m, const juce::String& id)
    {
        const auto* holder = m.getTarget (id);
        return holder != nullptr ? holder->routeCount.load() : 0;
    }

    /** How many readers were asked for an ID that no target holds. */
    static int unknownIdRequests (const ModMatrix& m) { return m.unknownIdRequests.load(); }

    static double sampleRate (const ModMatrix& m) { return m.sampleRate; }
    static int blockSize (const ModMatrix& m) { return m.blockSize; }

    /** A live normalised reading of `id`; with `raw` false a pseudo target's stored value is
        divided by 127. */
    static std::function<float()> normalisedGetter (const ModMatrix& m, const juce::String& id, bool raw)
    {
        const auto* holder = m.findTarget (id);

        if (holder == nullptr)
        {
            m.reportUnknownId();
            return [] { return 0.0f; };
        }

        if (holder->parameter != nullptr || raw)
            return [holder] { return holder->getCurrentNormalised(); };

        return [holder] { return holder->getCurrentNormalised() / 127.0f; };
    }
};
