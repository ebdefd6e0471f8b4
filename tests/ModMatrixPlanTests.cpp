#include "ModMatrixAccess.h"
#include "ModMatrixTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

using namespace matrixtest;

// The per-sample evaluation runs a plan compiled from the slots, keeps each route's amount and
// polarity as ready factors and clamps without branches. These tests hold it to the plain
// formula, bit for bit, and to the slots as they stand at every sample.

namespace
{
std::uint32_t bitsOf (float v)
{
    std::uint32_t bits;
    std::memcpy (&bits, &v, sizeof bits);
    return bits;
}

float plainClamp (float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

/** One route slot's write, as the formula reads: a and p in parameter units. */
float plainRoute (float a, float p, float o, float base)
{
    const float q = 2.0f * p - 1.0f;
    const float s = q < 0.0f ? -1.0f : 1.0f;
    return plainClamp (a * (s * (o - 0.5f) + 0.5f * q) + base);
}

float units (ModMatrix& m, const juce::String& id)
{
    return m.getModulatedParameterGetter (id)();
}

float hostNormalised (MatrixRig& rig, const juce::String& id)
{
    return rig.processor.parameters.getParameter (id)->getValue();
}

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// Outputs past both bounds, on them, at the centre, signed zeros, a NaN and infinities.
const float outputs[] = { 0.0f, -0.0f, 0.5f, 1.0f, 0.3f, 0.731f, -0.25f, 1.75f, 1.0e-30f, nan, inf, -inf };
const float amounts[] = { 0.0f, 0.37f, 1.0f };
const float polarities[] = { 0.0f, 0.25f, 0.49f, 0.5f, 0.51f, 1.0f };
const float bases[] = { 0.0f, 0.5f, 0.93f, 1.0f };
} // namespace

TEST (ModMatrixPlan, RouteWritesMatchThePlainFormulaBitForBitAsTheHostMovesTheSlotControls)
{
    // One rig for every case: each block follows new host values of the amount, the polarity
    // and the target (a host write lands at the next block start), so a scale kept from the
    // block before would show as a wrong write.
    MatrixRig rig (false);
    rig.matrix.routeModulation ("LFO 1", "Osc 1 Wave", 3);
    auto& lfo = rig.source ("LFO 1");
    int checked = 0;

    for (float amount : amounts)
        for (float polarity : polarities)
            for (float base : bases)
                for (float output : outputs)
                {
                    rig.setNormalised ("Mod Slot Amount 3", amount);
                    rig.setNormalised ("Mod Slot Polarity 3", polarity);
                    rig.setNormalised ("Osc 1 Wave", base);
                    lfo.output = output;

                    rig.matrix.beginBlock (rig.clock, 1);
                    ModMatrixTestAccess::processSample (rig.matrix);
                    rig.matrix.endBlock();

                    const float expected = plainRoute (units (rig.matrix, "Mod Slot Amount 3"),
                                                       units (rig.matrix, "Mod Slot Polarity 3"),
                                                       output, hostNormalised (rig, "Osc 1 Wave"));
                    ASSERT_EQ (bitsOf (rig.target ("Osc 1 Wave").value.load()), bitsOf (expected))
                        << "a " << amount << " p " << polarity << " base " << base << " o " << output;
                    ++checked;
                }

    EXPECT_EQ (checked, 3 * 6 * 4 * 12);
}

TEST (ModMatrixPlan, ModulatedSlotControlsAndChainedRoutesMatchThePlainFormulaBitForBit)
{
    // Slot 1 drives slot 4's amount and slot 2 its polarity, so slot 4 reads both from their
    // holders; slot 6 chains onto slot 4's target from the value slot 4 wrote.
    MatrixRig rig (false);
    rig.matrix.routeModulation ("LFO 1", "Mod Slot Amount 4", 1);
    rig.matrix.routeModulation ("LFO 2", "Mod Slot Polarity 4", 2);
    rig.matrix.routeModulation ("Random 1", "Osc 2 Gain", 4);
    rig.matrix.routeModulation ("Random 2", "Osc 2 Gain", 6);

    for (int slot : { 1, 2 })
    {
        rig.setNormalised ("Mod Slot Amount " + juce::String (slot), 1.0f);
        rig.setNormalised ("Mod Slot Polarity " + juce::String (slot), 1.0f);
    }

    rig.setNormalised ("Mod Slot Amount 6", 0.61f);
    rig.setNormalised ("Mod Slot Polarity 6", 0.2f);
    rig.setNormalised ("Osc 2 Gain", 0.4f);

    std::mt19937 rng (99);
    std::uniform_real_distribution<float> draw (-0.2f, 1.2f);

    rig.matrix.beginBlock (rig.clock, 400);

    for (int i = 0; i < 400; ++i)
    {
        for (auto* name : { "LFO 1", "LFO 2", "Random 1", "Random 2" })
            rig.source (name).output = draw (rng);

        ModMatrixTestAccess::processSample (rig.matrix);

        // Slots 1 and 2 run first and start from the host's 0.5 on each control.
        const float a4 = plainRoute (1.0f, 1.0f, rig.source ("LFO 1").output, hostNormalised (rig, "Mod Slot Amount 4"));
        const float p4 = plainRoute (1.0f, 1.0f, rig.source ("LFO 2").output, hostNormalised (rig, "Mod Slot Polarity 4"));
        auto* amount4 = rig.processor.parameters.getParameter ("Mod Slot Amount 4");
        auto* polarity4 = rig.processor.parameters.getParameter ("Mod Slot Polarity 4");
        const float afterSlot4 = plainRoute (amount4->convertFrom0to1 (a4), polarity4->convertFrom0to1 (p4),
                                             rig.source ("Random 1").output, hostNormalised (rig, "Osc 2 Gain"));
        const float afterSlot6 = plainRoute (units (rig.matrix, "Mod Slot Amount 6"), units (rig.matrix, "Mod Slot Polarity 6"),
                                             rig.source ("Random 2").output, afterSlot4);

        ASSERT_EQ (bitsOf (rig.target ("Mod Slot Amount 4").value.load()), bitsOf (a4)) << i;
        ASSERT_EQ (bitsOf (rig.target ("Osc 2 Gain").value.load()), bitsOf (afterSlot6)) << i;
    }

    rig.matrix.endBlock();
}

TEST (ModMatrixPlan, BackRouteWritesMatchThePlainSumBitForBit)
{
    // A pseudo target that starts from 0, one that keeps its value, and a host target (only a
    // saved state puts one in a back slot).
    MatrixRig rig (false);
    rig.matrix.routeBackModulation ("LFO 1", "Accent Mod");
    rig.matrix.routeBackModulation ("LFO 2", "Midi Pitch");
    rig.matrix.routeBackModulation ("Random 1", "Delay Mix");
    rig.setNormalised ("Delay Mix", 0.37f);

    rig.matrix.beginBlock (rig.clock, 1);

    for (float output : outputs)
    {
        for (auto* name : { "LFO 1", "LFO 2", "Random 1" })
            rig.source (name).output = output;

        const float pitchBefore = rig.target ("Midi Pitch").value.load();
        ModMatrixTestAccess::processSample (rig.matrix);

        EXPECT_EQ (bitsOf (rig.target ("Accent Mod").value.load()), bitsOf (plainClamp (0.0f + output))) << output;
        EXPECT_EQ (bitsOf (rig.target ("Midi Pitch").value.load()), bitsOf (plainClamp (pitchBefore + output))) << output;
        EXPECT_EQ (bitsOf (rig.target ("Delay Mix").value.load()),
                   bitsOf (plainClamp (hostNormalised (rig, "Delay Mix") + output)))
            << output;
        EXPECT_EQ (bitsOf (ModMatrixTestAccess::backSlots (rig.matrix)[2].base), bitsOf (hostNormalised (rig, "Delay Mix")));
    }

    rig.matrix.endBlock();
}

TEST (ModMatrixPlan, RoutingBetweenSamplesOfABlockTakesEffectAtTheNextSample)
{
    MatrixRig rig (false);
    auto& lfo1 = rig.source ("LFO 1");
    auto& lfo2 = rig.source ("LFO 2");
    lfo1.output = 0.25f;
    lfo2.output = 0.75f;

    for (int slot = 1; slot <= 9; ++slot)
    {
        rig.setNormalised ("Mod Slot Amount " + juce::String (slot), 1.0f);
        rig.setNormalised ("Mod Slot Polarity " + juce::String (slot), 1.0f);
    }

    rig.matrix.routeModulation ("LFO 1", "Osc 1 Wave", 1);
    rig.matrix.beginBlock (rig.clock, 6);

    ModMatrixTestAccess::processSample (rig.matrix);
    EXPECT_EQ (lfo1.processed, 1);
    EXPECT_EQ (lfo2.processed, 0);

    // A new route: evaluated from the next sample, starting from its parameter.
    rig.target ("Delay Mix").value = 0.9f;
    rig.matrix.routeModulation ("LFO 2", "Delay Mix", 5);
    ModMatrixTestAccess::processSample (rig.matrix);
    EXPECT_EQ (lfo2.processed, 1);
    EXPECT_FLOAT_EQ (rig.target ("Delay Mix").value.load(), 0.75f);

    // Replacing the routes on a target switches the old slot off at once: its source stops.
    rig.matrix.setOrUpdateRouting (true, "Random 1", "Osc 1 Wave", -1);
    ModMatrixTestAccess::processSample (rig.matrix);
    EXPECT_EQ (lfo1.processed, 2);
    EXPECT_EQ (rig.source ("Random 1").processed, 1);

    // A slot filled again in place runs its new source from the next sample on.
    rig.matrix.setOrUpdateRouting (false, "LFO 1", "Delay Mix", 5);
    ModMatrixTestAccess::processSample (rig.matrix);
    EXPECT_EQ (lfo1.processed, 3);
    EXPECT_EQ (lfo2.processed, 2);
    EXPECT_FLOAT_EQ (rig.target ("Delay Mix").value.load(), 0.25f);

    // A route marked for removal keeps running until the next block start.
    rig.matrix.removeRouting ("LFO 1", "Delay Mix");
    ModMatrixTestAccess::processSample (rig.matrix);
    ModMatrixTestAccess::processSample (rig.matrix);
    EXPECT_EQ (lfo1.processed, 5);
    rig.matrix.endBlock();

    rig.runBlock (2);
    EXPECT_EQ (lfo1.processed, 5);
    EXPECT_EQ (rig.source ("Random 1").processed, 6);
}

TEST (ModMatrixPlan, EverySourceRunsOncePerSampleWhereverItsSlotsStand)
{
    // The quantiser's source also in a route slot, a source in two back slots and two route
    // slots, and a trigger source in both passes: each runs once per sample, also after the
    // plan is compiled again in the middle of a block.
    MatrixRig rig;
    rig.matrix.routeBackModulation ("Quillet", "Clock Rate 1");
    rig.matrix.routeModulation ("Quant", "Osc 1 Wave", 2);
    rig.matrix.routeModulation ("Quillet", "Delay Mix", 3);
    rig.matrix.routeModulation ("Quillet", "Osc 2 Gain", 7);
    rig.matrix.routeModulation ("Clock", "Synth Gain", 9);

    rig.matrix.beginBlock (rig.clock, 4);
    ModMatrixTestAccess::processSample (rig.matrix);
    rig.matrix.routeModulation ("Accent", "Filter Cutoff", 1);
    ModMatrixTestAccess::processSample (rig.matrix);
    ModMatrixTestAccess::processSample (rig.matrix);
    rig.matrix.endBlock();

    for (auto* name : { "Quant", "Quillet", "Clock", "Amp Envelope" })
        EXPECT_EQ (rig.source (name).processed, 3) << name;

    EXPECT_EQ (rig.source ("Accent").processed, 3);

    // The slots' marks tell what the last sample did.
    for (size_t i = 0; i < ModMatrix::numSlots; ++i)
    {
        const bool filled = ModMatrixTestAccess::slots (rig.matrix)[i].active.load();
        EXPECT_EQ (ModMatrixTestAccess::slots (rig.matrix)[i].processed.load(), filled) << i;
        EXPECT_FALSE (ModMatrixTestAccess::slots (rig.matrix)[i].baseTaken.load()) << i;
    }

    // Back places: 0 quantiser (run last), 1 clock (triggers take no base), then accent, amp
    // envelope and Quillet twice.
    const bool processed[] = { true, true, true, true, true, true, false, false, false };
    const bool baseTaken[] = { false, false, true, true, true, true, false, false, false };

    for (size_t i = 0; i < ModMatrix::numBackSlots; ++i)
    {
        EXPECT_EQ (ModMatrixTestAccess::backSlots (rig.matrix)[i].processed.load(), processed[i]) << i;
        EXPECT_EQ (ModMatrixTestAccess::backSlots (rig.matrix)[i].baseTaken.load(), baseTaken[i]) << i;
    }
}

TEST (ModMatrixPlan, RouteChangesMadeDuringABlockHoldAtEveryLaterBlock)
{
    // The plan outlives its block while the slots stay as they are. Each change below lands in
    // the middle of a block, so that block compiles the plan again at its next sample; every
    // later block must still run the changed slots, not a plan kept from before.
    MatrixRig rig (false);
    auto& lfo1 = rig.source ("LFO 1");
    auto& lfo2 = rig.source ("LFO 2");
    auto& quant = rig.source ("Quant");
    lfo1.output = 0.25f;
    lfo2.output = 0.75f;
    quant.output = 0.6f;
    rig.setNormalised ("Mod Slot Amount 2", 1.0f);
    rig.setNormalised ("Mod Slot Polarity 2", 1.0f);

    rig.runBlock (4);

    const auto runBlockChangingAt = [&rig] (int numSamples, int at, const std::function<void()>& change) {
        rig.matrix.beginBlock (rig.clock, numSamples);

        for (int i = 0; i < numSamples; ++i)
        {
            if (i == at)
                change();

            ModMatrixTestAccess::processSample (rig.matrix);
        }

        rig.matrix.endBlock();
    };

    // The block's quantiser slot is chosen at its start, so a quantiser routed mid-block first
    // runs in the next block.
    const auto quantBefore = quant.processed;
    runBlockChangingAt (4, 2, [&] { rig.matrix.routeBackModulation ("Quant", "Midi Pitch"); });
    EXPECT_EQ (quant.processed, quantBefore);

    for (int block = 0; block < 3; ++block)
    {
        rig.target ("Midi Pitch").value = 0.0f;
        rig.runBlock (4);
        EXPECT_EQ (quant.processed, quantBefore + 4 * (block + 1)) << block;
        EXPECT_FLOAT_EQ (rig.target ("Midi Pitch").value.load(), 0.6f) << block;
    }

    runBlockChangingAt (4, 1, [&] { rig.matrix.routeModulation ("LFO 1", "Delay Mix", 2); });

    for (int block = 0; block < 3; ++block)
    {
        rig.runBlock (4);
        EXPECT_FLOAT_EQ (rig.target ("Delay Mix").value.load(), 0.25f) << block;
    }

    runBlockChangingAt (4, 3, [&] { rig.matrix.routeModulation ("LFO 2", "Delay Mix", 2); });
    const auto lfo1Before = lfo1.processed;

    for (int block = 0; block < 3; ++block)
    {
        rig.runBlock (4);
        EXPECT_FLOAT_EQ (rig.target ("Delay Mix").value.load(), 0.75f) << block;
    }

    EXPECT_EQ (lfo1.processed, lfo1Before);

    // Marked mid-block, emptied at the next block start: no later block writes the target.
    runBlockChangingAt (4, 2, [&] { rig.matrix.removeRouting ("LFO 2", "Delay Mix"); });
    const auto lfo2Before = lfo2.processed;

    for (int block = 0; block < 3; ++block)
    {
        rig.target ("Delay Mix").value = 0.125f;
        rig.runBlock (4);
        EXPECT_FLOAT_EQ (rig.target ("Delay Mix").value.load(), 0.125f) << block;
    }

    EXPECT_EQ (lfo2.processed, lfo2Before);
}

TEST (ModMatrixPlan, LanesOfAWholeBlockMatchTheValuesSampleBySample)
{
    // A block run whole leaves out the steps whose source waits and whose value stands, and fills
    // their lanes at once. Its lanes must hold what a run one sample at a time leaves after each
    // sample: with sources that step now and then, one that moves every sample, two routes on one
    // target, a back route adding to its target's value, and (in the second case) a route made
    // in the middle of the block.
    constexpr int blockSize = 24;
    const char* targets[] = { "Osc 1 Wave", "Delay Mix", "Filter Cutoff", "Osc 2 Gain", "Midi Pitch", "Accent Mod" };

    struct Run
    {
        MatrixRig rig;
        int routeAt;

        explicit Run (int routeMadeAt) : routeAt (routeMadeAt)
        {
            rig.matrix.prepareToPlay (48000.0, blockSize);
            rig.matrix.routeModulation ("Random 1", "Osc 1 Wave", 1);
            rig.matrix.routeModulation ("LFO 1", "Delay Mix", 2);
            rig.matrix.routeModulation ("Random 2", "Filter Cutoff", 3);
            rig.matrix.routeModulation ("LFO 1", "Filter Cutoff", 4);

            // Steps every few samples, each source at its own pace; the LFO moves every sample.
            const auto stepping = [] (int every, float size) {
                return [every, size] (FakeSource& s) {
                    s.output = std::fmod (s.output + size, 1.0f);
                    s.nextWorkSample = s.sampleInBlock + every;
                };
            };

            rig.source ("Random 1").onSample = stepping (5, 0.37f);
            rig.source ("Random 2").onSample = stepping (7, 0.21f);
            rig.source ("Quillet").onSample = stepping (6, 0.05f);
            rig.source ("Accent").onSample = stepping (9, 0.3f);
            rig.source ("LFO 1").onSample = [] (FakeSource& s) { s.output = std::fmod (s.output + 0.093f, 1.0f); };
            rig.source ("Quant").output = 0.4f;
        }

        void startBlock()
        {
            for (auto* name : { "Random 1", "Random 2", "Quillet", "Accent" })
                rig.source (name).nextWorkSample = 0;

            rig.matrix.beginBlock (rig.clock, blockSize);
        }

        void changeRoutesAt (int sample)
        {
            if (sample == routeAt)
                rig.matrix.routeModulation ("LFO 1", "Osc 2 Gain", 5);
        }
    };

    for (const int routeAt : { -1, 11 })
    {
        SCOPED_TRACE (routeAt);
        Run whole (routeAt), bySample (routeAt);

        for (int block = 0; block < 3; ++block)
        {
            std::vector<std::vector<std::uint32_t>> expected (std::size (targets));
            bySample.startBlock();

            for (int i = 0; i < blockSize; ++i)
            {
                bySample.changeRoutesAt (block == 1 ? i : -1);
                ModMatrixTestAccess::processSample (bySample.rig.matrix);

                for (size_t t = 0; t < std::size (targets); ++t)
                    expected[t].push_back (bitsOf (bySample.rig.target (juce::ParameterID { targets[t], 1 }).value.load()));
            }

            bySample.rig.matrix.endBlock();

            // The whole block in two calls, split where the route is made.
            whole.startBlock();
            const int split = block == 1 && routeAt >= 0 ? routeAt : blockSize / 2;
            whole.rig.matrix.processSamples (split);
            whole.changeRoutesAt (block == 1 ? split : -1);
            whole.rig.matrix.processSamples (blockSize - split);

            for (size_t t = 0; t < std::size (targets); ++t)
            {
                const auto& target = whole.rig.target (juce::ParameterID { targets[t], 1 });

                if (target.lane == nullptr)
                    continue;

                for (int i = 0; i < blockSize; ++i)
                    EXPECT_EQ (bitsOf (target.lane[i]), expected[t][(size_t) i]) << targets[t] << " block " << block << " sample " << i;
            }

            whole.rig.matrix.endBlock();
        }
    }
}
