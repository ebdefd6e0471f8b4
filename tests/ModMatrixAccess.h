#pragma once

#include "modulation/ModMatrix.h"

/** What the matrix's own tests look at behind its operations: the slots, the back slots, the
    registry maps, the quantiser's slot and the route guard. */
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
};
