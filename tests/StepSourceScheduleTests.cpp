// The sources whose output moves only at their steps (the clock, the Quillet sequencer, the step
// sequencer, the random sources without a glide) run their phase ahead at block start, and the
// matrix runs them only on their step samples. Run that way, or called at every sample, they must
// give what they give one sample at a time (the way they run when prepared for no samples, or
// past the end of the block they were prepared for): the same outputs, triggers, draws from the
// shared generator, display values and phase state into the next block.

#include <gtest/gtest.h>

#include "ModSourceRig.h"
#include "ModMatrixAccess.h"
#include "modulation/ClockTrigger.h"
#include "modulation/QuilletM.h"
#include "modulation/RandomSource.h"
#include "modulation/Sequence.h"

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

using sourcerig::Rig;

namespace
{
std::uint32_t bitsOf (float v)
{
    std::uint32_t bits;
    std::memcpy (&bits, &v, sizeof bits);
    return bits;
}

/** What a run shows: per sample the output and the trigger level; afterwards the display values
    and the next draws of the shared generator. */
struct Run
{
    std::vector<std::uint32_t> outputs;
    std::vector<float> triggers;
    std::vector<int> display;
    std::vector<float> nextDraws;
};

struct Case
{
    const char* name;
    std::function<ModulationSource&(Rig&)> make;
    const char* target; // a route slot's target, or "Triggers" for the clock's back route
    const char* displayQueue; // "" when the source has none
};

enum class Drive
{
    sampleBySample, // prepared for 0 samples: every sample works its phase out itself
    everySample, // prepared for the block, called at every sample
    throughMatrix // prepared for the block, run by the matrix on its step samples only
};

Run render (const Case& c, Drive drive)
{
    Rig rig (11);
    rig.setTempo (240.0f, 48000.0f);
    auto& source = c.make (rig);

    if (juce::String (c.target) == "Triggers")
        rig.matrix.routeBackModulation (source.getName(), c.target);
    else
        rig.matrix.routeModulation (source.getName(), c.target, 1);

    rig.matrix.prepareToPlay (48000.0, 1500);

    // Stretches of blocks from a transport position. Blocks of every length, so steps land on
    // block starts, inside blocks and on the last sample of a block; some start on the grids
    // (1500 samples: the Quillet's step at 240 beats per minute; 750: the sequencer's and the
    // clock's, swung into 1050 + 450); twice a stretch ends just before a clock step and the
    // next jumps into the following one, where the clock announces the step it lands in.
    struct Stretch
    {
        juce::int64 position;
        std::vector<int> lengths;
    };

    const Stretch stretches[] = {
        { 6000, { 1500, 750, 750, 1500, 1, 1499, 37, 500, 2, 3, 256, 511, 64, 333, 512, 7, 100, 512, 512, 9, 1, 1, 256 } },
        { 0, { 500, 549 } },
        { 1051, { 512, 100, 333, 450, 1 } },
        { 0, { 1050 } },
        { 1100, { 200 } },
        { 9000, { 512, 512, 512, 512, 512, 512, 3, 512 } },
        { 700, { 17, 512, 256, 1500, 1500 } }
    };

    Run run;

    for (int round = 0; round < 3; ++round)
    {
        for (const auto& stretch : stretches)
        {
            rig.clock.previousPosition = rig.clock.position;
            rig.clock.position = stretch.position;

            for (const auto n : stretch.lengths)
            {
                if (drive == Drive::throughMatrix)
                {
                    rig.matrix.beginBlock (rig.clock, n);

                    for (int i = 0; i < n; ++i)
                    {
                        ModMatrixTestAccess::processSample (rig.matrix);
                        run.outputs.push_back (bitsOf (source.output));
                        run.triggers.push_back (rig.matrix.getTriggerBus().eventToWrite (i)->level);
                    }

                    rig.matrix.endBlock();
                }
                else
                {
                    source.prepareBlock (rig.clock, drive == Drive::everySample ? n : 0);

                    for (int i = 0; i < n; ++i)
                    {
                        source.processSample();
                        run.outputs.push_back (bitsOf (source.output));
                        run.triggers.push_back (rig.matrix.getTriggerBus().eventToWrite (i)->level);
                    }

                    source.completeBlock();
                }

                rig.clock.previousPosition = rig.clock.position;
                rig.clock.position += n;
            }
        }
    }

    if (juce::String (c.displayQueue).isNotEmpty())
    {
        auto* queue = rig.matrix.getDisplay().getInfoQueue (c.displayQueue);
        std::vector<int> values (2048);
        values.resize ((size_t) queue->read (values.data(), (int) values.size()));
        run.display = values;
    }

    for (int i = 0; i < 4; ++i)
        run.nextDraws.push_back (rig.matrix.getRandom().next());

    return run;
}
} // namespace

TEST (StepSourceSchedule, RunOnlyOnTheirStepsTheSourcesGiveWhatEverySampleGives)
{
    const Case cases[] = {
        { "clock with swing, every step a hit", [] (Rig& rig) -> ModulationSource& {
             rig.set (CLOCK_RATE_1, 1.0f);
             rig.set (CLOCK_SWING_1, 0.4f);
             return rig.add<ClockTrigger> ("Clock", 1);
         },
          "Triggers", "" },
        { "clock with probability, swing and a pattern", [] (Rig& rig) -> ModulationSource& {
             rig.set (CLOCK_RATE_1, 1.0f);
             rig.set (CLOCK_SWING_1, 0.4f);
             rig.set (CLOCK_PROBABILITY_1, 0.3f);
             rig.set (CLOCK_PATTERN_1, 0.6f);
             return rig.add<ClockTrigger> ("Clock", 1);
         },
          "Triggers", "" },
        { "Quillet", [] (Rig& rig) -> ModulationSource& {
             rig.set (CLOCK_RATE_1, 0.95f);
             rig.set (T1_CHANGE, 0.5f);
             return rig.add<QuilletM> ("Quillet", 1);
         },
          "Osc 1 Wave", "" },
        { "sequencer, free", [] (Rig& rig) -> ModulationSource& {
             rig.set (SEQ1_RATE, 1.0f);
             rig.set (SEQ1_PROBABILITY, 0.6f);
             return rig.add<Sequence> ("Sequencer", 1, 7);
         },
          "Osc 1 Wave", "" },
        { "sequencer, synced", [] (Rig& rig) -> ModulationSource& {
             rig.set (SEQ1_RATE, 1.0f);
             rig.set (SEQ1_SYNC, 1.0f);
             return rig.add<Sequence> ("Sequencer", 1, 7);
         },
          "Osc 1 Wave", "" },
        { "random, free, remembering", [] (Rig& rig) -> ModulationSource& {
             rig.set (RANDOM1_RATE, 0.9f);
             rig.set (RANDOM1_MEMORY, 0.5f);
             rig.set (RANDOM1_LENGTH, 4.0f);
             return rig.add<RandomSource> ("Random 1", 1, 3);
         },
          "Osc 1 Wave", "Random1" },
        { "random, synced, gliding", [] (Rig& rig) -> ModulationSource& {
             rig.set (RANDOM2_RATE, 0.8f);
             rig.set (RANDOM2_SYNC, 1.0f);
             rig.set (RANDOM2_SMOOTH, 0.3f);
             return rig.add<RandomSource> ("Random 2", 2, 4);
         },
          "Osc 1 Wave", "Random2" }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto reference = render (c, Drive::sampleBySample);

        for (const auto drive : { Drive::everySample, Drive::throughMatrix })
        {
            SCOPED_TRACE (drive == Drive::everySample ? "called at every sample" : "run by the matrix");
            const auto run = render (c, drive);
            ASSERT_EQ (run.outputs.size(), reference.outputs.size());

            for (size_t i = 0; i < reference.outputs.size(); ++i)
            {
                ASSERT_EQ (run.outputs[i], reference.outputs[i]) << "sample " << i;
                ASSERT_EQ (run.triggers[i], reference.triggers[i]) << "sample " << i;
            }

            EXPECT_EQ (run.display, reference.display);
            EXPECT_EQ (run.nextDraws, reference.nextDraws);
        }

        // The case moves: steps change the output or fire triggers.
        int moves = 0;

        for (size_t i = 1; i < reference.outputs.size(); ++i)
            moves += (reference.outputs[i] != reference.outputs[i - 1] ? 1 : 0) + (reference.triggers[i] > 0.0f ? 1 : 0);

        EXPECT_GT (moves, 20);
    }
}
