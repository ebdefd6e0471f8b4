#include "ModMatrixAccess.h"
#include "ModMatrixTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <random>
#include <thread>

using namespace matrixtest;

namespace
{
const char* const sourceNames[] = { "LFO 1", "LFO 2", "Random 1", "Random 2", "Sequencer", "Envelope 1", "Quillet", "Clock" };
const char* const targetNames[] = { "Osc 1 Wave", "Osc 2 Gain", "Filter Cutoff", "Delay Mix", "Synth Gain",
                                    "Mod Slot Amount 3", "Accent Mod", "Midi Pitch", "Triggers" };

template <typename Array>
const char* pick (std::mt19937& rng, const Array& names)
{
    return names[std::uniform_int_distribution<size_t> (0, std::size (names) - 1) (rng)];
}

/** Every target's route count must equal the number of slots that hold it. */
void expectCountsMatchSlots (ModMatrix& m)
{
    std::map<TargetParameterInfo*, int> held;

    for (auto& s : ModMatrixTestAccess::slots (m))
        if (s.target != nullptr)
            ++held[s.target];

    for (size_t i = 0; i < ModMatrixTestAccess::backSlotCount (m).load(); ++i)
        if (ModMatrixTestAccess::backSlots (m)[i].target != nullptr)
            ++held[ModMatrixTestAccess::backSlots (m)[i].target];

    for (auto& [id, t] : ModMatrixTestAccess::targets (m))
        EXPECT_EQ (t->routeCount.load(), held[t.get()]) << id;

    for (auto& s : ModMatrixTestAccess::slots (m))
    {
        if (s.active.load())
        {
            EXPECT_NE (s.source, nullptr);
            EXPECT_NE (s.target, nullptr);
            EXPECT_NE (s.amountTarget, nullptr);
        }
    }
}
} // namespace

// One thread routes, removes and replaces routes while another runs blocks, applies restored
// states the way the block road does, and a third opens and closes listeners. Meant to run clean
// under ThreadSanitizer.
TEST (MatrixConcurrency, RoutingWhileBlocksRun)
{
    MatrixRig rig;
    rig.matrix.prepareToPlay (48000.0, 32);

    for (auto* name : sourceNames)
        rig.source (name).output = 0.25f;

    std::atomic<bool> done { false };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&] {
        std::mt19937 rng (7);
        auto pitch = rig.matrix.getModulatedParameterGetter ("Midi Pitch");
        float sink = 0.0f;

        while (! done.load() || blocks.load() < 50)
        {
            // Now and then a restored state: everything is emptied and a few routes come back,
            // with their events, from the audio thread.
            if (std::uniform_int_distribution<int> (0, 40) (rng) == 0)
            {
                rig.matrix.clearRoutes();
                rig.matrix.routeBackModulation ("Quant", "Midi Pitch");
                rig.matrix.routeBackModulation ("Clock", "Triggers");
                rig.matrix.setOrUpdateRouting (false, pick (rng, sourceNames), pick (rng, targetNames),
                                               std::uniform_int_distribution<int> (1, 9) (rng));
            }

            rig.matrix.getTriggerBus().setGateOpen (true);
            rig.matrix.beginBlock (rig.clock, 32);
            for (int i = 0; i < 32; ++i)
            {
                ModMatrixTestAccess::processSample (rig.matrix);
                sink += pitch();
            }
            rig.matrix.endBlock();
            blocks.fetch_add (1);
        }

        EXPECT_TRUE (std::isfinite (sink));
    });

    std::thread editor ([&] {
        std::mt19937 rng (11);

        while (! done.load())
        {
            RecordingPartListener parts;
            RecordingRoutingListener routes;
            const int partId = rig.matrix.getListeners().addPartListener (&parts);
            const int routeId = rig.matrix.getListeners().addRoutingListener (&routes);

            for (int i = 0; i < 20; ++i)
            {
                parts.drainEvents();
                routes.drainEvents();
                parts.resetPending.exchange (false);
                std::this_thread::yield();
            }

            rig.matrix.getListeners().removePartListener (partId);
            rig.matrix.getListeners().removeRoutingListener (routeId);
        }
    });

    std::mt19937 rng (2024);
    auto lampValue = rig.matrix.getModulatedParameterGetter ("Filter Cutoff");

    for (int op = 0; op < 30000; ++op)
    {
        const auto* source = pick (rng, sourceNames);
        const auto* target = pick (rng, targetNames);
        const int slot = std::uniform_int_distribution<int> (-1, 9) (rng);

        switch (std::uniform_int_distribution<int> (0, 7) (rng))
        {
            case 0: rig.matrix.routeModulation (source, target, slot); break;
            case 1: rig.matrix.setOrUpdateRouting (false, source, target, slot); break;
            case 2: rig.matrix.setOrUpdateRouting (true, source, target, -1); break;
            case 3: rig.matrix.removeRouting (source, target); break;
            case 4: rig.matrix.routeBackModulation (source, target); break;
            case 5:
            {
                // A slot row: release the pair it showed, route the new one into its slot.
                const auto routings = rig.matrix.getRoutings();
                const auto& [id, active, from, to] = routings[(size_t) std::uniform_int_distribution<int> (0, 8) (rng)];
                if (active)
                {
                    rig.matrix.removeRouting (from, to);
                    rig.matrix.setOrUpdateRouting (false, source, target, id);
                }
                break;
            }
            case 6:
                for (auto* name : sourceNames)
                    rig.matrix.isActive (name);
                rig.matrix.getMidiNoteModulator();
                rig.matrix.getBackRoutings();
                break;
            default:
                if (! rig.target ("Filter Cutoff").writing.load())
                    lampValue();
                break;
        }

        if (op % 64 == 0)
            std::this_thread::yield();
    }

    done = true;
    audio.join();
    editor.join();

    // Quiet again: one block start empties whatever is still marked.
    rig.runBlock (1);
    expectCountsMatchSlots (rig.matrix);

    for (auto& s : ModMatrixTestAccess::slots (rig.matrix))
        EXPECT_FALSE (s.pendingRemoval.load());

    EXPECT_GE (blocks.load(), 50);
}

// The block road tries the guard at every block start; a routing call that holds it only delays
// the emptying of marked slots, and nothing is lost once the guard is free.
TEST (MatrixConcurrency, MarkedSlotsAreEmptiedOnceTheGuardIsFree)
{
    MatrixRig rig;
    rig.matrix.prepareToPlay (48000.0, 16);

    std::atomic<bool> done { false };
    std::thread audio ([&] {
        while (! done.load())
            rig.runBlock (16);
    });

    for (int round = 0; round < 300; ++round)
    {
        rig.matrix.routeModulation ("LFO 1", "Delay Mix", 1 + round % 9);
        rig.matrix.removeRouting ("LFO 1", "Delay Mix");

        // The pair counts as held until a block start empties it, so this loop ends only
        // when the audio thread has got the guard at some block start.
        while (ModMatrixTestAccess::getModSlot (rig.matrix, "LFO 1", "Delay Mix", -1).second)
            std::this_thread::yield();
    }

    done = true;
    audio.join();

    EXPECT_EQ (rig.target ("Delay Mix").routeCount.load(), 0);
    expectCountsMatchSlots (rig.matrix);
}
