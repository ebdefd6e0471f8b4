/*
 * Drives the modulation matrix with fake sources whose outputs the tests choose, then compares
 * what lands in the targets with numbers worked out by hand. A source's output passes through a
 * slot's amount and polarity onto the target's starting value, while a back route adds the output
 * as it is. Tests that step by hand call beginBlock, then processSample for each sample, then
 * endBlock, because parameter values and the quantiser slot are taken at the block start. The
 * later tests cover the getters, removal of routes, prepare and release, the random generator and
 * the handover of saved state.
 */
#include "ModMatrixAccess.h"
#include "ModMatrixTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace matrixtest;

namespace
{
// Absolute margin for sums such as 0.3 + 0.5, which need not come out exactly in float. Checks
// that must hold exactly use EXPECT_EQ instead.
constexpr float tolerance = 1.0e-5f;

// Both values are normalised, and slot numbers in the parameter names count from 1. A write made
// while a block is running is not seen until the next beginBlock, so call this before it.
void setSlotControls (MatrixRig& rig, int slot, float amount, float polarity)
{
    rig.setNormalised ("Mod Slot Amount " + juce::String (slot), amount);
    rig.setNormalised ("Mod Slot Polarity " + juce::String (slot), polarity);
}

// Builds a fresh getter on each call and reads it once. The true flag matters for pseudo targets:
// it returns the stored value, where false returns it divided by 127.
float normalised (MatrixRig& rig, const juce::String& id)
{
    return ModMatrixTestAccess::normalisedGetter (rig.matrix, id, true)();
}
} // namespace

// With q = 2p - 1 and s = -1 for negative q, otherwise 1, the route writes base + a (s (o - 0.5) +
// q / 2), clamped to 0..1. For a 1, p 0.75, o 0.3 and base 0.5, q is 0.5 and the sum is 0.5 +
// (-0.2 + 0.25) = 0.55.
TEST (ModMatrixEvaluation, RouteFormulaAtThePolarityLandmarksAndClamping)
{
    struct Case
    {
        float amount, polarity, output, base, expected;
    };

    // The last row pins which side of the middle flips. At p 0.49, q is -0.02, so output 0 gives
    // 0.5 + (0.5 - 0.01) = 0.99; at exactly 0.5 the sign stays positive and the same inputs would
    // give 0.
    const Case cases[] = {
        { 1.0f, 1.0f, 0.3f, 0.5f, 0.8f }, // upward
        { 1.0f, 0.0f, 0.3f, 0.5f, 0.2f }, // downward
        { 1.0f, 0.5f, 0.3f, 0.5f, 0.3f }, // bipolar around the base
        { 1.0f, 0.75f, 0.3f, 0.5f, 0.55f }, // base + a (o - 0.25)
        { 1.0f, 0.25f, 0.3f, 0.5f, 0.45f }, // base + a (0.25 - o)
        { 0.5f, 0.5f, 1.0f, 0.9f, 1.0f }, // 1.15 clamped
        { 1.0f, 0.0f, 1.0f, 0.2f, 0.0f }, // -0.8 clamped
        { 0.5f, 1.0f, 0.6f, 0.1f, 0.4f },
        { 0.0f, 1.0f, 1.0f, 0.4f, 0.4f }, // no amount, no change
        { 1.0f, 0.49f, 0.0f, 0.5f, 0.99f } // just below the middle the sign flips
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "a " << c.amount << " p " << c.polarity << " o " << c.output << " base " << c.base);
        // A new rig for each case keeps routes and target values of the previous row out of this
        // one.
        MatrixRig rig;
        rig.matrix.routeModulation ("LFO 1", "Osc 1 Wave", 1);
        setSlotControls (rig, 1, c.amount, c.polarity);
        rig.setNormalised ("Osc 1 Wave", c.base);
        rig.source ("LFO 1").output = c.output;

        rig.runBlock (1);

        EXPECT_NEAR (rig.target ("Osc 1 Wave").value.load(), c.expected, tolerance);
        // The getter answers in parameter units, yet the same expected number serves, since
        // conversion leaves this parameter's 0..1 values unchanged.
        EXPECT_NEAR (rig.matrix.getModulatedParameterGetter ("Osc 1 Wave")(), c.expected, tolerance);
    }
}

TEST (ModMatrixEvaluation, RoutesOnOneTargetChainInSlotOrderEachClampedAndRestartEverySampleFromTheBlocksValue)
{
    MatrixRig rig;
    // Slot 5 is routed before slot 2 on purpose. Run in the order of the calls, the result would
    // be 0.9 - 0.5 + 0.3 = 0.7 instead of 0.5.
    rig.matrix.routeModulation ("LFO 2", "Osc 1 Wave", 5);
    rig.matrix.routeModulation ("LFO 1", "Osc 1 Wave", 2);
    setSlotControls (rig, 2, 1.0f, 1.0f);
    setSlotControls (rig, 5, 1.0f, 0.0f);
    rig.setNormalised ("Osc 1 Wave", 0.9f);
    rig.source ("LFO 1").output = 0.3f;
    rig.source ("LFO 2").output = 0.5f;

    // Slot 2 starts from the parameter and clamps 1.2 to 1; slot 5 starts from that (0.7 if the
    // first step were not clamped), and the next sample starts again from the parameter.
    rig.matrix.beginBlock (rig.clock, 4);
    // Repeating the sample catches a chain that carries on from its own result: starting from 0.5,
    // the second sample would give 0.5 + 0.3 - 0.5 = 0.3.
    for (int i = 0; i < 3; ++i)
    {
        ModMatrixTestAccess::processSample (rig.matrix);
        EXPECT_NEAR (rig.target ("Osc 1 Wave").value.load(), 0.5f, tolerance);
    }

    // A host write lands at the next block start.
    rig.setNormalised ("Osc 1 Wave", 0.2f);
    // Fourth and last sample of the block, still computed from the 0.9 taken at its start.
    ModMatrixTestAccess::processSample (rig.matrix);
    EXPECT_NEAR (rig.target ("Osc 1 Wave").value.load(), 0.5f, tolerance);
    rig.matrix.endBlock();

    rig.matrix.beginBlock (rig.clock, 1);
    ModMatrixTestAccess::processSample (rig.matrix);
    // Now the base is 0.2: slot 2 raises it to 0.5 and slot 5 takes 0.5 away.
    EXPECT_NEAR (rig.target ("Osc 1 Wave").value.load(), 0.0f, tolerance);
    rig.matrix.endBlock();
}

TEST (ModMatrixEvaluation, SourceSharedBySlotsRunsOncePerSampleAndFeedsThemAll)
{
    // With false the rig starts without its usual back routes, so the one added below is the only
    // writer of Amp Env Level.
    MatrixRig rig (false);
    auto& lfo = rig.source ("LFO 1");
    // The output follows the source's own run count, so a second run within one sample would show
    // in the values as well as in the counter.
    lfo.onSample = [] (FakeSource& s) { s.output = 0.01f * (float) s.processed; };

    rig.matrix.routeModulation ("LFO 1", "Osc 1 Wave", 1);
    rig.matrix.routeModulation ("LFO 1", "Delay Mix", 3);
    rig.matrix.routeBackModulation ("LFO 1", "Amp Env Level");
    setSlotControls (rig, 1, 1.0f, 1.0f);
    setSlotControls (rig, 3, 1.0f, 1.0f);

    rig.matrix.beginBlock (rig.clock, 8);
    for (int i = 1; i <= 8; ++i)
    {
        ModMatrixTestAccess::processSample (rig.matrix);
        EXPECT_EQ (lfo.processed, i);

        const float expected = 0.01f * (float) i;
        EXPECT_NEAR (rig.target ("Osc 1 Wave").value.load(), expected, tolerance);
        EXPECT_NEAR (rig.target ("Delay Mix").value.load(), expected, tolerance);
        // The back route starts this target from 0 at every sample. If it added to the last value,
        // the second sample would hold 0.01 + 0.02 = 0.03 instead of 0.02.
        EXPECT_NEAR (rig.target ("Amp Env Level").value.load(), expected, tolerance);
    }
    rig.matrix.endBlock();

    // Preparing and completing go by source, not by slot: three slots share this one, yet each
    // call comes once per block.
    EXPECT_EQ (lfo.prepared, 1);
    EXPECT_EQ (lfo.completed, 1);
}

TEST (ModMatrixEvaluation, SlotAmountModulatedByAnotherSlotSeesThisOrThePreviousSample)
{
    MatrixRig rig (false);
    auto& lfo1 = rig.source ("LFO 1");
    lfo1.onSample = [] (FakeSource& s) { s.output = 0.1f * (float) s.processed; };
    rig.source ("LFO 2").output = 1.0f;

    // Slot 2 writes the amount of slot 7 (read later in the same sample); slot 8 writes the
    // amount of slot 1 (read earlier, so one sample late).
    rig.matrix.routeModulation ("LFO 1", "Mod Slot Amount 7", 2);
    rig.matrix.routeModulation ("LFO 2", "Osc 1 Wave", 7);
    rig.matrix.routeModulation ("LFO 1", "Mod Slot Amount 1", 8);
    rig.matrix.routeModulation ("LFO 2", "Osc 2 Gain", 1);

    // Polarity 1 reduces the formula to base + amount * output. With LFO 2 fixed at 1, each audio
    // target then shows directly the amount its slot used.
    for (int slot : { 1, 2, 7, 8 })
        rig.setNormalised ("Mod Slot Polarity " + juce::String (slot), 1.0f);
    rig.setNormalised ("Mod Slot Amount 2", 1.0f);
    rig.setNormalised ("Mod Slot Amount 8", 1.0f);
    // Both driven amounts rest at 0, so whatever slots 7 and 1 pass on comes from modulation
    // alone.
    rig.setNormalised ("Mod Slot Amount 7", 0.0f);
    rig.setNormalised ("Mod Slot Amount 1", 0.0f);

    rig.matrix.beginBlock (rig.clock, 5);
    for (int k = 1; k <= 5; ++k)
    {
        ModMatrixTestAccess::processSample (rig.matrix);
        EXPECT_NEAR (rig.target ("Osc 1 Wave").value.load(), 0.1f * (float) k, tolerance) << k;
        // At k = 3 slot 7 already uses 0.3, while slot 1 ran before slot 8 and still uses 0.2. At
        // k = 1 nothing has been written yet, so slot 1 uses the parameter's 0.
        EXPECT_NEAR (rig.target ("Osc 2 Gain").value.load(), 0.1f * (float) (k - 1), tolerance) << k;
    }
    rig.matrix.endBlock();
}

TEST (ModMatrixEvaluation, PseudoTargetInARouteSlotStartsFromWhatItsBackRouteWrote)
{
    MatrixRig rig;
    rig.source ("Accent").output = 0.4f;
    rig.source ("LFO 1").output = 0.3f;
    // The rig already has a back route from Accent to this target. The back pass runs first and
    // leaves 0.4, from which slot 1 reaches 0.7.
    rig.matrix.setOrUpdateRouting (false, "LFO 1", "Accent Mod", 1);
    setSlotControls (rig, 1, 1.0f, 1.0f);

    rig.matrix.beginBlock (rig.clock, 3);
    for (int i = 0; i < 3; ++i)
    {
        ModMatrixTestAccess::processSample (rig.matrix);
        // The value stays at 0.7 because the back route begins again from 0 each sample; otherwise
        // the second sample would climb to the upper bound.
        EXPECT_NEAR (rig.target ("Accent Mod").value.load(), 0.7f, tolerance);
    }
    rig.matrix.endBlock();
}

TEST (ModMatrixEvaluation, TriggerSourcesRunButWriteNothingAndLeaveNoStaleTarget)
{
    {
        MatrixRig rig;
        rig.source ("Clock").output = 0.5f;
        rig.runBlock (16);
        EXPECT_EQ (rig.source ("Clock").processed, 16);
        // Compared exactly: the clock ran 16 times with output 0.5, and none of it may reach the
        // target.
        EXPECT_EQ (rig.target ("Triggers").value.load(), 0.0f);
        EXPECT_EQ (rig.matrix.getModulatedParameterGetter ("Triggers")(), 0.0f);
    }

    // A clock in a route slot (only a saved state can put it there) must leave its target
    // following the parameter, not frozen at a value written before.
    struct Case
    {
        const char* what;
        // Pairs of source and slot number, routed in the order listed.
        std::vector<std::pair<const char*, int>> routes;
        float parameter, expected;
    };

    // The clock's 0.9 must add nothing, so only LFO 1 moves the result: 0.3 + 0.2 = 0.5 whether
    // its slot stands before or after the clock's.
    const Case cases[] = {
        { "clock alone", { { "Clock", 1 } }, 0.3f, 0.3f },
        { "clock then a route", { { "Clock", 1 }, { "LFO 1", 2 } }, 0.3f, 0.5f },
        { "a route then clock", { { "LFO 1", 1 }, { "Clock", 2 } }, 0.3f, 0.5f }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        MatrixRig rig;
        rig.source ("Clock").output = 0.9f;
        rig.source ("LFO 1").output = 0.2f;

        for (auto& [source, slot] : c.routes)
        {
            rig.matrix.routeModulation (source, "Osc 1 Wave", slot);
            setSlotControls (rig, slot, 1.0f, 1.0f);
        }

        // Plants an old value that differs from each expected result, so a target left frozen is
        // noticed.
        rig.target ("Osc 1 Wave").value = 0.9f;
        rig.setNormalised ("Osc 1 Wave", c.parameter);
        rig.runBlock (2);

        EXPECT_NEAR (normalised (rig, "Osc 1 Wave"), c.expected, tolerance);

        rig.setNormalised ("Osc 1 Wave", 0.6f);
        rig.runBlock (1);
        // The parameter rose from 0.3 to 0.6, so each result must rise by the same 0.3: to 0.6 for
        // the clock alone, to 0.8 with LFO 1.
        EXPECT_NEAR (normalised (rig, "Osc 1 Wave"), c.expected + 0.3f, tolerance);
        // Two samples and then one. The clock also sits in one of the rig's back slots, yet it
        // still runs once per sample.
        EXPECT_EQ (rig.source ("Clock").processed, 3);
    }
}

TEST (ModMatrixEvaluation, QuantiserRunsLastAndWritesItsOutputUnclamped)
{
    MatrixRig rig;
    std::vector<float> seen;
    auto pitch = ModMatrixTestAccess::normalisedGetter (rig.matrix, "Midi Pitch", true);

    rig.source ("Quillet").output = 0.25f;
    // This hook runs inside processSample, so the getter shows what the quantiser finds as its
    // input once the note source has written.
    rig.source ("Quant").onSample = [&] (FakeSource& q) {
        seen.push_back (pitch());
        q.output = 1.2f;
    };

    rig.matrix.beginBlock (rig.clock, 3);
    // The quantiser holds the first back slot although it runs after the others: the block start
    // singles it out and keeps a pointer to its slot.
    EXPECT_EQ (ModMatrixTestAccess::currentQuantiserSlot (rig.matrix), &ModMatrixTestAccess::backSlots (rig.matrix)[0]);

    ModMatrixTestAccess::processSample (rig.matrix);
    EXPECT_NEAR (rig.target ("Midi Pitch").value.load(), 1.2f, tolerance);
    ModMatrixTestAccess::processSample (rig.matrix);
    rig.matrix.endBlock();

    // First the note source's 0.25 on 0; then 1.2 + 0.25 clamped by the back pass.
    EXPECT_EQ (seen, (std::vector<float> { 0.25f, 1.0f }));
    EXPECT_EQ (rig.source ("Quant").processed, 2);
}

TEST (ModMatrixEvaluation, PitchChainSettlesOnTheQuantisedNote)
{
    // A chromatic quantiser over From 36, Range 24, mapping as the quantiser does: the input note
    // is read through the getter, and the mapping only moves when the input note changes.
    struct Chromatic
    {
        // Input notes are never negative, so -1 makes the first sample always map.
        float lastInput = -1.0f;
        float lastNote = 0.0f;
    };

    struct Case
    {
        float noteOutput;
        // One expected note per sample; the length also sets the block size.
        std::vector<int> notes;
    };

    const Case cases[] = {
        { 0.0f, { 36, 42, 43, 44, 44, 44 } },
        { 0.25f, { 41, 49, 51, 51, 51 } },
        { 0.5f, { 47, 56, 58, 58, 58 } },
        { 1.0f, { 60, 60, 60 } }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.noteOutput);
        MatrixRig rig;
        Chromatic state;
        // Both getters read the same target at different moments: this one inside the quantiser,
        // before it writes, and voiceNote after the sample, when the quantised note is in place.
        auto input = rig.matrix.getModulatedParameterGetter ("Midi Pitch");
        auto voiceNote = rig.matrix.getModulatedParameterGetter ("Midi Pitch");

        rig.source ("Quillet").output = c.noteOutput;
        rig.source ("Quant").onSample = [&] (FakeSource& q) {
            const float from = 36.0f, span = 24.0f;
            const float k = input();
            if (std::abs (k - state.lastInput) > 0.0001f)
            {
                state.lastInput = k;
                // With note output 0, the first input 0 maps to 36. That is fed back as the next
                // input: 24 * 36 / 127 + 36 = 42.8, cut to 42, then 43, then 44, which maps to
                // itself and ends the chain.
                state.lastNote = std::trunc (((span + from) - from) * k / 127.0f + from);
            }
            // Dividing by 127 returns the note to the target's normalised scale; the getter
            // multiplies it back and drops the fraction.
            q.output = (float) (int) state.lastNote / 127.0f;
        };

        std::vector<int> notes;
        rig.matrix.beginBlock (rig.clock, (int) c.notes.size());
        for (size_t i = 0; i < c.notes.size(); ++i)
        {
            ModMatrixTestAccess::processSample (rig.matrix);
            notes.push_back ((int) voiceNote());
        }
        rig.matrix.endBlock();

        EXPECT_EQ (notes, c.notes);
    }

    // Without a quantiser the note source's output piles up until the pitch reaches 1.
    MatrixRig rig;
    // Removes the rig's own routes, the quantiser's among them, before the note source is put back
    // alone.
    rig.matrix.clearRoutes();
    rig.matrix.routeBackModulation ("Quillet", "Midi Pitch");
    rig.source ("Quillet").output = 0.25f;
    auto voiceNote = rig.matrix.getModulatedParameterGetter ("Midi Pitch");

    std::vector<int> notes;
    rig.matrix.beginBlock (rig.clock, 5);
    for (int i = 0; i < 5; ++i)
    {
        ModMatrixTestAccess::processSample (rig.matrix);
        // Midi Pitch keeps its value from sample to sample: 0.25, 0.5 and 0.75 read as notes 31,
        // 63 and 95 after truncation, then 1 gives 127, and the clamp holds the fifth sample
        // there.
        notes.push_back ((int) voiceNote());
    }
    rig.matrix.endBlock();

    EXPECT_EQ (notes, (std::vector<int> { 31, 63, 95, 127, 127 }));
}

TEST (ModMatrixEvaluation, GettersReadModulatedValueOnlyWhileRouted)
{
    MatrixRig rig;
    auto* cutoff = rig.processor.parameters.getParameter ("Filter Cutoff");
    rig.setNormalised ("Filter Cutoff", 0.5f);
    // Read back rather than assumed to be 0.5, since the parameter may snap a written value to its
    // range.
    const float parameterValue = cutoff->getValue();

    // Both getters are made before any route exists. The same objects must switch to the modulated
    // value later, so callers can keep them across routing changes.
    auto units = rig.matrix.getModulatedParameterGetter ("Filter Cutoff");
    auto norm = ModMatrixTestAccess::normalisedGetter (rig.matrix, "Filter Cutoff", false);

    rig.target ("Filter Cutoff").value = 0.25f;
    EXPECT_FLOAT_EQ (norm(), parameterValue);
    EXPECT_FLOAT_EQ (units(), cutoff->convertFrom0to1 (parameterValue));

    // The switch comes with the routing call itself; no block runs before the next reads.
    rig.matrix.routeModulation ("LFO 1", "Filter Cutoff", -1);
    EXPECT_FLOAT_EQ (norm(), 0.25f);
    EXPECT_FLOAT_EQ (units(), cutoff->convertFrom0to1 (0.25f));
    // Bounds in real units catch a value left unconverted: a plain 0.25 would fail here.
    EXPECT_GT (units(), 20.0f);
    EXPECT_LT (units(), 8000.0f);

    struct Case
    {
        float value;
        // Three readings of one stored value: truncated to a whole note, as stored, and divided by
        // 127.
        float note, raw, scaled;
    };

    // 0.5 * 127 is 63.5 and must read 63, not 64, while 60 / 127 must come back as exactly 60
    // without losing a note to rounding.
    const Case pseudoCases[] = {
        { 60.0f / 127.0f, 60.0f, 60.0f / 127.0f, 60.0f / 127.0f / 127.0f },
        { 0.5f, 63.0f, 0.5f, 0.5f / 127.0f },
        { 1.0f, 127.0f, 1.0f, 1.0f / 127.0f },
        { 0.0f, 0.0f, 0.0f, 0.0f }
    };

    // "Accent Mod" has no route slot here: a pseudo target always reads its own value.
    rig.matrix.clearRoutes();

    for (const auto& c : pseudoCases)
    {
        rig.target ("Accent Mod").value = c.value;
        EXPECT_EQ (rig.matrix.getModulatedParameterGetter ("Accent Mod")(), c.note) << c.value;
        EXPECT_EQ (ModMatrixTestAccess::normalisedGetter (rig.matrix, "Accent Mod", true)(), c.raw) << c.value;
        EXPECT_EQ (ModMatrixTestAccess::normalisedGetter (rig.matrix, "Accent Mod", false)(), c.scaled) << c.value;
    }
}

TEST (ModMatrixEvaluation, BlockOpensWindowsPreparesUsedSourcesAndClosesEveryWindowItOpened)
{
    MatrixRig rig;
    rig.matrix.routeModulation ("LFO 1", "Osc 1 Wave", 4);
    rig.matrix.routeModulation ("LFO 2", "Filter Cutoff", 5);

    rig.matrix.beginBlock (rig.clock, 8);
    // A target's writing flag is up from beginBlock to endBlock when a slot writes it. Midi Pitch
    // is among them through the rig's back routes.
    EXPECT_TRUE (rig.target ("Osc 1 Wave").writing.load());
    EXPECT_TRUE (rig.target ("Filter Cutoff").writing.load());
    EXPECT_TRUE (rig.target ("Midi Pitch").writing.load());
    EXPECT_FALSE (rig.target ("Delay Mix").writing.load());

    // Retargeted and replaced in the middle of the block: the windows opened for the old
    // targets still close at block end.
    rig.matrix.removeRouting ("LFO 1", "Osc 1 Wave");
    rig.matrix.setOrUpdateRouting (false, "LFO 1", "Delay Mix", 4);
    // Takes Delay Mix over from the slot just refilled, so Random 1 joins a block that was
    // prepared without it.
    rig.matrix.setOrUpdateRouting (true, "Random 1", "Delay Mix", -1);
    ModMatrixTestAccess::processSample (rig.matrix);
    rig.matrix.endBlock();

    for (auto* id : { "Osc 1 Wave", "Filter Cutoff", "Midi Pitch", "Delay Mix", "Amp Env Level" })
        EXPECT_FALSE (rig.target (id).writing.load()) << id;

    EXPECT_EQ (rig.source ("LFO 2").prepared, 1);
    EXPECT_EQ (rig.source ("LFO 2").completed, 1);
    // Preparation follows the slots at block start, completion those at block end. A source routed
    // mid-block therefore gets its completion call without a preparation call before it.
    EXPECT_EQ (rig.source ("Random 1").prepared, 0);
    EXPECT_EQ (rig.source ("Random 1").completed, 1);

    const auto& unused = rig.source ("Envelope 1");
    EXPECT_EQ (unused.prepared + unused.processed + unused.completed, 0);
}

TEST (ModMatrixEvaluation, MarkedSlotWaitsForABlockStartThatGetsTheGuard)
{
    MatrixRig rig;
    rig.matrix.routeModulation ("LFO 1", "Osc 1 Wave", 2);
    // Only marks the slot. It keeps running, and its target stays counted as routed, until a block
    // start can empty it.
    rig.matrix.removeRouting ("LFO 1", "Osc 1 Wave");

    // A routing call in progress holds the guard: the block start neither waits nor empties.
    ModMatrixTestAccess::holdGuard (rig.matrix);
    rig.runBlock (3);
    ModMatrixTestAccess::releaseGuard (rig.matrix);

    EXPECT_EQ (rig.describeSlots(), (std::vector<juce::String> { "2:LFO 1>Osc 1 Wave (marked)" }));
    EXPECT_EQ (rig.source ("LFO 1").processed, 3);
    EXPECT_EQ (rig.target ("Osc 1 Wave").routeCount.load(), 1);

    // With the guard free, the slot is emptied before the first sample, so the source's count
    // stays at 3.
    rig.runBlock (3);
    EXPECT_TRUE (rig.describeSlots().empty());
    EXPECT_EQ (rig.source ("LFO 1").processed, 3);
    EXPECT_EQ (rig.target ("Osc 1 Wave").routeCount.load(), 0);
}

TEST (ModMatrixEvaluation, PrepareSizesTheTriggerBufferAndReleaseClearsValues)
{
    MatrixRig rig;
    EXPECT_EQ (rig.matrix.getTriggerBus().size(), 0u);
    EXPECT_EQ (rig.matrix.getTriggerBus().emptyTrigger().level, 0.0f);
    EXPECT_EQ (rig.matrix.getTriggerBus().emptyTrigger().flag, 1);

    rig.matrix.prepareToPlay (48000.0, 64);
    (*rig.matrix.getTriggerBus().eventToWrite (10)).level = 1.0f;
    // Preparing again with a larger size must also wipe the level written at sample 10.
    rig.matrix.prepareToPlay (48000.0, 256);

    // Stops the test on a wrong size, because the loop goes on to index all 256 events.
    ASSERT_EQ (rig.matrix.getTriggerBus().size(), 256u);
    for (size_t i = 0; i < 256; ++i)
        ASSERT_EQ ((*rig.matrix.getTriggerBus().eventToWrite (i)).level, 0.0f) << i;

    EXPECT_EQ (rig.source ("LFO 1").sampleRate, 48000.0);
    EXPECT_EQ (rig.target ("Midi Pitch").blockSize, 256);
    EXPECT_EQ (rig.target ("Osc 1 Wave").blockSize, 256);

    // The gate decides which event a reader sees; a sample past the prepared size sees none.
    (*rig.matrix.getTriggerBus().eventToWrite (3)).level = 1.0f;
    rig.matrix.getTriggerBus().setGateOpen (false);
    // Comparing addresses proves the reader gets the shared empty event itself, not merely one
    // with equal contents.
    EXPECT_EQ (&rig.matrix.getTriggerBus().triggerAt (3), &rig.matrix.getTriggerBus().emptyTrigger());
    rig.matrix.getTriggerBus().setGateOpen (true);
    EXPECT_EQ (rig.matrix.getTriggerBus().triggerAt (3).level, 1.0f);
    // 256 is the first index past the end; the gate is open here, so only the range check can give
    // the empty event.
    EXPECT_EQ (&rig.matrix.getTriggerBus().triggerAt (256), &rig.matrix.getTriggerBus().emptyTrigger());

    rig.source ("Amp Envelope").output = 0.5f;
    rig.runBlock (4);
    // The target must hold something first, or finding zeros after the release would prove
    // nothing.
    ASSERT_GT (rig.target ("Amp Env Level").value.load(), 0.0f);

    rig.matrix.releaseResources();
    EXPECT_EQ (ModMatrixTestAccess::sampleRate (rig.matrix), 0.0);
    EXPECT_EQ (ModMatrixTestAccess::blockSize (rig.matrix), 0);
    // Release keeps the buffer's length and clears its contents, while sample rate and block size
    // go back to 0.
    EXPECT_EQ (rig.matrix.getTriggerBus().size(), 256u);
    EXPECT_EQ ((*rig.matrix.getTriggerBus().eventToWrite (3)).level, 0.0f);

    for (auto& [id, t] : ModMatrixTestAccess::targets (rig.matrix))
        EXPECT_EQ (t->value.load(), 0.0f) << id;
}

TEST (ModMatrixEvaluation, SeededGeneratorRepeatsItsDraws)
{
    ModMatrix a, b;
    a.getRandom().seed (1234);
    b.getRandom().seed (1234);

    // The standard leaves the distribution's exact results to each library, so the expected draws
    // come from the same library at run time instead of a fixed table.
    std::mt19937 reference (1234);
    std::uniform_real_distribution<float> dist (0.0f, 1.0f);

    for (int i = 0; i < 100; ++i)
    {
        // One draw from each generator per turn; an extra draw anywhere would put the three
        // sequences out of step.
        const float u = a.getRandom().next();
        EXPECT_EQ (u, b.getRandom().next());
        EXPECT_EQ (u, dist (reference));
        EXPECT_GE (u, 0.0f);
        EXPECT_LT (u, 1.0f);
    }

    // Two unseeded matrices draw from the random device.
    ModMatrix c, d;
    // Compares whole 32-bit engine words, which are far less likely to coincide by chance than a
    // few coarse values.
    EXPECT_NE (c.getRandom().engine()(), d.getRandom().engine()());
}

TEST (ModMatrixEvaluation, PendingStateHandsOverOnlyTheLatestBytes)
{
    ModMatrix m;
    EXPECT_EQ (m.getStateMailbox().take(), nullptr);

    const char first[] = "first";
    const char second[] = "second!";
    // sizeof counts the closing zero, so the blocks are 6 and 8 bytes long; the differing lengths
    // show which one was handed over.
    m.getStateMailbox().publish (first, (int) sizeof (first));
    m.getStateMailbox().publish (second, (int) sizeof (second));

    auto taken = m.getStateMailbox().take();
    ASSERT_NE (taken, nullptr);
    EXPECT_EQ (taken->getSize(), sizeof (second));
    EXPECT_EQ (std::memcmp (taken->getData(), second, sizeof (second)), 0);
    // Taking empties the mailbox, so the same state cannot be applied twice.
    EXPECT_EQ (m.getStateMailbox().take(), nullptr);

    // Publishing zero bytes still counts as a delivery: the reader gets an empty block, distinct
    // from the null that means nothing is waiting.
    m.getStateMailbox().publish (nullptr, 0);
    taken = m.getStateMailbox().take();
    ASSERT_NE (taken, nullptr);
    EXPECT_EQ (taken->getSize(), 0u);
}
