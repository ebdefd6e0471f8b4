/*
 * Runs LFO instances inside a Rig and checks the samples they give against periods worked out by
 * hand or against generateLFO called directly. The timing tests turn the wave into a square and
 * measure where it rises; the others compare sample values. Parameters go in through the rig
 * before a run, because an LFO takes unmodulated host values at block start. Position and swing
 * are set on the rig's clock, which synced cycles follow.
 */
#include <gtest/gtest.h>

#include "ModSourceRig.h"
#include "modulation/LFO.h"
#include "modulation/ShapeLFO.h"
#include "modulation/StepPhasor.h"

#include <cmath>

using sourcerig::Rig;

namespace
{
// With the square at duty 0.5 the wave rises once a cycle, where the drawn phase passes 0.5.
std::vector<int> risingEdges (const std::vector<float>& out)
{
    std::vector<int> at;

    // Starts at 1 because an edge needs a sample before it, so a wave that begins high reports
    // none at index 0.
    for (size_t i = 1; i < out.size(); ++i)
        if (out[i - 1] < 0.5f && out[i] >= 0.5f)
            at.push_back ((int) i);

    return at;
}

// Duty 0.5 puts the square's edge at 0.5 * 0.9 + 0.05 = 0.5 of the drawn cycle. Rate and sync are
// left to the caller.
void useSquare (Rig& rig, int n)
{
    const juce::String s (n);
    rig.set ("Lfo Shape " + s, 1.0f);
    rig.set ("Lfo Duty " + s, 0.5f);
    rig.set ("Lfo Slope " + s, 0.5f);
    rig.set ("Lfo Phase " + s, 0.0f);
}
} // namespace

TEST (LfoSource, FreePeriodRunsFromSixtyFourBeatsToASixteenth)
{
    struct Case
    {
        float rate, bpm, sampleRate;
        // Samples per beat times beats per cycle, which are 2^(6 - 10 * rate). At 120 bpm and
        // 44100 Hz a beat is 22050 samples, so rate 0.7 gives half of that, 11025.
        double periodSamples;
    };

    const Case cases[] = {
        { 1.0f, 120.0f, 44100.0f, 22050.0 / 16.0 },
        { 0.9f, 120.0f, 44100.0f, 22050.0 / 8.0 },
        { 0.7f, 120.0f, 44100.0f, 22050.0 / 2.0 },
        { 0.5f, 120.0f, 44100.0f, 22050.0 * 2.0 },
        { 0.0f, 120.0f, 44100.0f, 22050.0 * 64.0 },
        { 0.7f, 90.0f, 48000.0f, 32000.0 / 2.0 }
    };

    for (const auto& c : cases)
    {
        Rig rig;
        rig.setTempo (c.bpm, c.sampleRate);
        auto& lfo = rig.add<LFO> ("LFO 1", 1);
        useSquare (rig, 1);
        rig.set ("LFO Rate 1", c.rate);
        rig.set ("Lfo Sync 1", 0.0f);

        // Edges fall about 0.505 and 1.505 periods in, so 2.2 periods hold the two needed for one
        // distance. With fewer, the loop below would check nothing.
        const auto edges = risingEdges (rig.run (lfo, (int) (c.periodSamples * 2.2), 512));
        ASSERT_GE (edges.size(), 2u) << "rate " << c.rate;

        EXPECT_NEAR (1.0 / lfo.phaseIncrement, c.periodSamples, c.periodSamples * 1.0e-5) << "rate " << c.rate << " bpm " << c.bpm;

        // A float phase that adds increments far below its own precision runs a little fast or
        // slow; at 64 beats the cycle lands within a percent of its nominal length.
        for (size_t i = 1; i < edges.size(); ++i)
            EXPECT_NEAR (edges[i] - edges[i - 1], c.periodSamples, 1.0 + c.periodSamples * 0.01)
                << "rate " << c.rate << " bpm " << c.bpm;
    }
}

TEST (LfoSource, FreePhaseRunsOnAcrossBlocksAndRateChanges)
{
    Rig rig;
    auto& lfo = rig.add<LFO> ("LFO 1", 1);
    rig.set ("LFO Rate 1", 0.7f);

    auto out = rig.run (lfo, 3000, 100);
    rig.set ("LFO Rate 1", 0.3f);
    const auto after = rig.run (lfo, 100, 100);

    // The triangle moves by at most 2 / 11025 per sample at the faster rate.
    EXPECT_NEAR (after.front(), out.back(), 2.0f / 11025.0f + 1.0e-5f);
    // The 100 samples span 99 steps on the rising side, each 2 * 0.99 / period. Rate 0.3 gives 8
    // beats, 176400 samples, so the rise is about 0.0011.
    EXPECT_NEAR (after.back() - after.front(), 99.0f * 2.0f * 0.99f / (float) (22050.0 * std::pow (10.0, 0.3 * -3.0103002 + 1.80618)), 1.0e-5f);
}

TEST (LfoSource, SyncedCyclesFollowTheSwungGrid)
{
    struct Case
    {
        float rate, swing;
        double stepSamples;
    };

    // Rate 0.7 picks 1/8 (half a beat), 0.6 picks 1/4 (one beat).
    const Case cases[] = {
        { 0.7f, 0.0f, 11025.0 },
        { 0.6f, 0.0f, 22050.0 },
        { 0.7f, 0.5f, 11025.0 },
        { 0.6f, -0.3f, 22050.0 }
    };

    for (const auto& c : cases)
    {
        Rig rig;
        auto& lfo = rig.add<LFO> ("LFO 1", 1);
        useSquare (rig, 1);
        rig.set ("LFO Rate 1", c.rate);
        rig.set ("Lfo Sync 1", 1.0f);
        rig.clock.swing = c.swing;

        // Six steps are three long-short pairs, so the swing cancels out and the run ends on a
        // step boundary.
        const auto edges = risingEdges (rig.run (lfo, (int) (c.stepSamples * 6.0), 32));
        ASSERT_EQ (edges.size(), 6u) << "rate " << c.rate << " swing " << c.swing;

        // Even-numbered steps last s (1 + swing), odd ones s (1 - swing); each edge lies where
        // the drawn phase reaches 0.5 within its step.
        double stepStart = 0.0;

        for (size_t k = 0; k < edges.size(); ++k)
        {
            const double length = c.stepSamples * ((k % 2) == 0 ? 1.0 + c.swing : 1.0 - c.swing);
            // A step's first sample is the first whole one at or after its start. With swing 0.5
            // at rate 0.7, step 1 starts at 16537.5 and lasts 5512.5, so its edge is due near
            // 16538 + 2784 = 19322.
            EXPECT_NEAR (edges[k], std::ceil (stepStart) + 0.5 / 0.99 * length, 2.0)
                << "step " << k << " rate " << c.rate << " swing " << c.swing;
            stepStart += length;
        }
    }
}

TEST (LfoSource, SwitchingSyncOnJumpsThePhaseToTheGrid)
{
    Rig rig;
    auto& lfo = rig.add<LFO> ("LFO 1", 1);
    rig.set ("LFO Rate 1", 0.7f);
    rig.set ("Lfo Sync 1", 0.0f);
    rig.run (lfo, 1000, 100);

    // Three whole eighths plus a quarter of the next. The triangle is near 0.495 there, but near
    // 0.18 had the phase run on freely from 1000 samples.
    rig.clock.position = 3 * 11025 + 2756;
    rig.set ("Lfo Sync 1", 1.0f);
    const auto out = rig.run (lfo, 1, 1);

    EXPECT_NEAR (out.front(), generateLFO (2756.0f / 11025.0f, 0.0f, 0.5f, 0.5f, 0.0f), 1.0e-4f);
}

TEST (LfoSource, ModulatedWaveControlsAreReadEverySampleAndHostWritesAtBlockStart)
{
    Rig rig;
    auto& lfo = rig.add<LFO> ("LFO 1", 1);
    rig.set ("LFO Rate 1", 0.7f);
    rig.set ("Lfo Sync 1", 1.0f);
    rig.clock.position = 2756;

    struct Change
    {
        const char* id;
        float value;
    };

    // Held by a slot, the four wave controls follow the value the matrix writes in every sample.
    const Change changes[] = { { "Lfo Shape 1", 1.0f }, { "Lfo Duty 1", 0.1f }, { "Lfo Slope 1", 1.0f }, { "Lfo Phase 1", 0.5f } };
    const auto holder = [&rig] (const char* id) -> TargetParameterInfo& { return *ModMatrixTestAccess::targets (rig.matrix).at (id); };
    const auto units = [&rig] (const char* id) { return rig.matrix.getModulatedParameterGetter (id)(); };

    for (const auto& c : changes)
    {
        // Seeded with the host's value, so that taking the target over changes nothing until the
        // loop below writes to it.
        holder (c.id).value = rig.processor.parameters.getParameter (c.id)->getValue();
        holder (c.id).routeCount = 1;
    }

    lfo.prepareBlock (rig.clock, 6);
    // Read after prepareBlock, then advanced alongside the LFO: the output belongs to the phase
    // before the step.
    float p = lfo.phase;

    for (const auto& c : changes)
    {
        holder (c.id).value = c.value;
        lfo.processSample();
        EXPECT_EQ (lfo.output, generateLFO (p, units ("Lfo Shape 1"), units ("Lfo Duty 1"), units ("Lfo Slope 1"), units ("Lfo Phase 1"))) << c.id;
        p = StepPhasor::advance (p, lfo.phaseIncrement);
    }

    // Without a slot the host's value is taken at block start and holds for the block.
    holder ("Lfo Shape 1").routeCount = 0;
    rig.set ("Lfo Shape 1", 1.0f);
    lfo.prepareBlock (rig.clock, 2);
    p = lfo.phase;
    // Written after prepareBlock, so it must not show: the expected shape is still 1.
    rig.set ("Lfo Shape 1", 0.0f);
    lfo.processSample();
    EXPECT_EQ (lfo.output, generateLFO (p, 1.0f, units ("Lfo Duty 1"), units ("Lfo Slope 1"), units ("Lfo Phase 1")));
}

TEST (LfoSource, SecondInstanceReadsItsOwnParameters)
{
    Rig rig;
    auto& lfo = rig.add<LFO> ("LFO 2", 2);

    rig.set ("LFO Rate 1", 1.0f);
    rig.set ("Lfo Sync 1", 0.0f);
    rig.set ("Lfo Shape 1", 0.0f);
    rig.set ("Lfo Phase 1", 0.0f);

    rig.set ("LFO Rate 2", 0.7f);
    rig.set ("Lfo Sync 2", 1.0f);
    rig.set ("Lfo Shape 2", 1.0f);
    rig.set ("Lfo Duty 2", 0.3f);
    rig.set ("Lfo Slope 2", 0.2f);
    rig.set ("Lfo Phase 2", 0.25f);

    const auto out = rig.run (lfo, 11025, 64);

    // The square's edge is at 0.3 * 0.9 + 0.05 = 0.32. With the 0.25 offset the samples lie near
    // 0.25, 0.34, 0.70 and, wrapped, 0.06: low, high, high, low.
    for (int i : { 0, 1000, 5000, 9000 })
        EXPECT_NEAR (out[(size_t) i], generateLFO ((float) i / 11025.0f, 1.0f, 0.3f, 0.2f, 0.25f), 1.0e-3f) << i;
}
