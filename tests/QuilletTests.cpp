/*
 * Checks a step sequencer built on a shift register of 1 to 64 bits: its rotation, random bit
 * inversion, flipped output, length changes, step timing and display cells. QuilletBench owns a
 * parameter rig, a tempo clock and the sequencer, and moves the clock on after rendering a block.
 * RegisterModel repeats the rotation on a plain list of bits and draws from an equally seeded
 * generator, so that register and output can be compared for exact equality. The two stay in line
 * only while they make the same draws in the same order.
 */
#include <gtest/gtest.h>

#include "MatrixHost.h"
#include "modulation/QuilletM.h"

#include <deque>
#include <memory>
#include <random>
#include <vector>

namespace
{
// The index configureParts gives "Quillet", counted from 0; the display cells are read back under
// the same number.
constexpr int quilletPartIndex = 4;

/** A Quillet sequencer on a grid of whole, power-of-two step lengths, so that phase sums are exact
    and every step starts at a known sample. With 1024 samples per beat, "Clock Rate 1" = 1 gives
    1/16 beat = 64 samples per step, 0.7 gives 1/8 = 512.
*/
struct QuilletBench
{
    explicit QuilletBench (int length, float change = 0.0f, bool flip = false, float rate = 1.0f)
    {
        // Parameters go in before the sequencer is built, so that whatever it reads while being
        // made already belongs to the case under test.
        rig.set (T1_SEQLEN, (float) length);
        rig.set (T1_CHANGE, change);
        rig.set (T1_FLIP, flip ? 1.0f : 0.0f);
        rig.set (CLOCK_RATE_1, rate);
        // The two clock fields are reciprocals and must change together; 1/1024 is a power of two
        // and so exact in float.
        clock.samplesPerBeat = 1024.0f;
        clock.beatsPerSample = 1.0f / 1024.0f;
        quillet = std::make_unique<QuilletM> ("Quillet", 1, &rig.matrix, quilletPartIndex);
        quillet->prepareToPlay (44100.0, 512);
    }

    void runBlock (int numSamples)
    {
        quillet->prepareBlock (clock, numSamples);
        for (int i = 0; i < numSamples; ++i)
            quillet->processSample();
        quillet->completeBlock();
        // Takes the start of the block just rendered, so it has to be stored before position moves
        // on.
        clock.previousPosition = clock.position;
        clock.position += numSamples;
    }

    /** One 64-sample block: exactly one step, fired at its first sample. */
    void step() { runBlock (64); }

    // Declared before the sequencer, which is given a pointer to rig.matrix: members are destroyed
    // in reverse order, so the matrix outlives it.
    MatrixHost rig;
    TempoClock clock;
    std::unique_ptr<QuilletM> quillet;
};

/** The register as a list of bits, rotated the way the sequencer is meant to rotate it: the top
    bit within the length comes back in at the bottom, inverted by the change draws. */
struct RegisterModel
{
    // The seed must equal the one given to the matrix's generator, and length must be at least 1,
    // since bit 0 is set here.
    RegisterModel (int length, float changeValue, std::uint32_t seed)
        : bits ((size_t) length, 0), change (changeValue), engine (seed)
    {
        bits[0] = 1;
    }

    void step()
    {
        auto feedback = bits.back();
        // The first draw is taken even when change is 0, the second only when the first lies below
        // change. The second inverts the bit when it is 0.5 or more, so a change of 1 inverts
        // about half the bits. One draw more or fewer would put the later steps out of line with
        // the sequencer.
        if (change > uniform (engine))
            feedback ^= (int) (uniform (engine) + 0.5f);

        // Bit i becomes bit i + 1. At length 1 the list is empty for a moment and the feedback bit
        // is then the whole register.
        bits.pop_back();
        bits.push_front (feedback);
    }

    std::uint64_t value() const
    {
        std::uint64_t v = 0;
        // Bit i weighs 2^i: a register of 1 reads 2 after one step at length 7 without change.
        for (size_t i = 0; i < bits.size(); ++i)
            v |= (std::uint64_t) bits[i] << i;
        return v;
    }

    std::deque<int> bits;
    float change;
    std::mt19937 engine;
    std::uniform_real_distribution<float> uniform { 0.0f, 1.0f };
};

double fullScale (int length)
{
    // Shifting a 64-bit value by 64 is undefined, so length 64 has its own branch. Length 7 gives
    // 127.
    return length == 64 ? 18446744073709551615.0 : (double) ((std::uint64_t (1) << length) - 1);
}
} // namespace

TEST (QuilletSequencer, RegisterFollowsRotationAndChangeDrawsForEveryLengthAndFlip)
{
    struct Case
    {
        int length;
        bool flip;
        float change;
        std::uint32_t seed;
    };
    const Case cases[] = {
        { 1, false, 0.5f, 11 }, { 1, true, 0.9f, 12 }, { 3, true, 0.3f, 13 }, { 7, false, 0.1f, 14 }, { 7, true, 1.0f, 15 }, { 16, false, 0.7f, 16 }, { 33, true, 0.5f, 17 }, { 64, false, 0.5f, 18 }, { 64, true, 0.25f, 19 }, { 5, false, 0.0f, 20 }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("length " + std::to_string (c.length) + (c.flip ? " flipped" : "") + " change " + std::to_string (c.change));

        QuilletBench bench (c.length, c.change, c.flip);
        // Seeded after construction, so that model and sequencer meet the first step with their
        // generators in the same state.
        bench.rig.matrix.getRandom().seed (c.seed);
        RegisterModel model (c.length, c.change, c.seed);
        const auto mask = model.bits.size() == 64 ? ~std::uint64_t (0) : (std::uint64_t (1) << c.length) - 1;

        for (int n = 1; n <= 200; ++n)
        {
            bench.step();
            model.step();

            // Flip inverts the bits within the length for the output alone, and the register is
            // compared unflipped. At length 7, register 2 is put out as 125 / 127.
            const auto shown = c.flip ? (~model.value() & mask) : model.value();
            ASSERT_EQ (bench.quillet->getRegister(), model.value()) << "step " << n;
            ASSERT_EQ (bench.quillet->output, (float) ((double) shown / fullScale (c.length))) << "step " << n;
        }
    }
}

TEST (QuilletSequencer, DefaultLengthWithoutChangeWalksOneBitRoundTheLoop)
{
    // Begins with 2 because the register holds 1 before the first step; the seventh step brings
    // the bit back to 1.
    const int registers[] = { 2, 4, 8, 16, 32, 64, 1, 2, 4 };

    for (const bool flip : { false, true })
    {
        SCOPED_TRACE (flip ? "flip on" : "flip off");
        QuilletBench bench (7, 0.0f, flip);
        // Until a step has run the output is 0 with either flip setting, although the register
        // already holds 1.
        EXPECT_EQ (bench.quillet->output, 0.0f);

        for (const auto reg : registers)
        {
            bench.step();
            const auto expected = flip ? (127.0 - reg) / 127.0 : reg / 127.0;
            EXPECT_EQ (bench.quillet->output, (float) expected);
        }
    }
}

TEST (QuilletSequencer, TopBitReentersAtBitZeroAtEveryLength)
{
    for (const int length : { 1, 2, 7, 33, 63, 64 })
    {
        SCOPED_TRACE ("length " + std::to_string (length));
        QuilletBench bench (length);

        for (int n = 1; n < length; ++n)
            bench.step();

        const auto top = std::uint64_t (1) << (length - 1);
        EXPECT_EQ (bench.quillet->getRegister(), top);
        // At length 1 no step has run yet: the register is 1, but the output has not been worked
        // out from it.
        if (length > 1)
        {
            EXPECT_EQ (bench.quillet->output, (float) ((double) top / fullScale (length)));
        }

        bench.step();
        EXPECT_EQ (bench.quillet->getRegister(), 1u);
        EXPECT_EQ (bench.quillet->output, (float) (1.0 / fullScale (length)));
    }
}

TEST (QuilletSequencer, LengthChangeTakesEffectAtTheNextStep)
{
    struct Case
    {
        int from;
        int stepsBefore;
        int to;
        // One register per step after the change. The step that takes over the new length already
        // uses it to pick the top bit: going from length 1 to 2 with register 1 gives 2, where
        // feeding back the old top bit would give 3.
        std::vector<std::uint64_t> registersAfter;
    };
    const Case cases[] = {
        { 8, 2, 4, { 8, 1, 2, 4 } }, // bit 3 becomes the top and comes round
        { 8, 6, 4, { 0, 0, 0 } }, // the set bit lies above the new length and is dropped
        { 3, 2, 6, { 8, 16, 32, 1 } }, // the bit moves on into the added positions
        { 64, 5, 1, { 0, 0 } },
        { 5, 4, 64, { 32, 64, 128 } },
        { 1, 3, 2, { 2, 1, 2 } } // the added position starts at 0
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.from) + " -> " + std::to_string (c.to));
        QuilletBench bench (c.from);

        for (int n = 0; n < c.stepsBefore; ++n)
            bench.step();

        bench.rig.set (T1_SEQLEN, (float) c.to);
        EXPECT_EQ (bench.quillet->getSequenceLength(), (unsigned long long) c.from) << "changes only when a step comes";

        for (const auto expected : c.registersAfter)
        {
            bench.step();
            EXPECT_EQ (bench.quillet->getRegister(), expected);
            EXPECT_EQ (bench.quillet->output, (float) ((double) expected / fullScale (c.to)));
        }
    }
}

TEST (QuilletSequencer, StepsLandOnTheFirstSampleOfEachUnswungGridStep)
{
    // 512-sample steps; swing is set on the tempo clock and must not move them.
    for (const int blockSize : { 1, 37, 300, 512, 1000 })
    {
        SCOPED_TRACE ("block " + std::to_string (blockSize));
        // At length 64 without change the single set bit moves with each step, so a changed
        // register marks a step.
        QuilletBench bench (64, 0.0f, false, 0.7f);
        bench.clock.swing = 0.5f;

        std::vector<juce::int64> stepSamples;
        auto last = bench.quillet->getRegister();

        while (bench.clock.position < 5 * 512)
        {
            bench.quillet->prepareBlock (bench.clock, blockSize);
            for (int i = 0; i < blockSize; ++i)
            {
                bench.quillet->processSample();
                if (bench.quillet->getRegister() != last)
                    stepSamples.push_back (bench.clock.position + i);
                last = bench.quillet->getRegister();
            }
            bench.clock.position += blockSize;
        }

        const std::vector<juce::int64> expected { 0, 512, 1024, 1536, 2048 };
        // Blocks may run past sample 2560 and catch a sixth step, as those of 1000 do by ending at
        // 3000, so the first five are compared.
        ASSERT_GE (stepSamples.size(), expected.size());
        stepSamples.resize (expected.size());
        EXPECT_EQ (stepSamples, expected);
    }
}

TEST (QuilletSequencer, TransportJumpFiresAStepOnlyWhenThePhaseDropsByMoreThanFourFifths)
{
    // 512-sample steps, 64-sample blocks. The phase before the jump is (from mod 512) / 512.
    struct Case
    {
        juce::int64 from;
        juce::int64 to;
        bool fires;
    };
    // The cases bracket the limit: a drop of 0.875 fires, one of 0.75 does not.
    const Case cases[] = {
        { 480, 32, true }, // 0.9375 -> 0.0625
        { 960, 0, true }, // 0.875 -> 0
        { 448, 64, false }, // 0.875 -> 0.125: a drop of exactly 0.75
        { 1280, 0, false }, // 0.5 -> 0: lands on a step start without a large enough drop
        { 256, 1984, false } // forward jump: the phase rises
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.from) + " -> " + std::to_string (c.to));
        QuilletBench bench (64, 0.0f, false, 0.7f);

        // The last block is cut to stop exactly at from: 480 is seven blocks of 64 and one of 32.
        while (bench.clock.position < c.from)
            bench.runBlock ((int) std::min<juce::int64> (64, c.from - bench.clock.position));

        const auto before = bench.quillet->getRegister();
        bench.clock.position = c.to;
        bench.quillet->prepareBlock (bench.clock, 64);
        // One sample is enough: a changed register must then come from the jump, not from a step
        // later in the block.
        bench.quillet->processSample();

        EXPECT_EQ (bench.quillet->getRegister() != before, c.fires);
    }
}

TEST (QuilletSequencer, DisplayCellsCarryTheOutputAndTheUnflippedLowRegisterBits)
{
    struct Case
    {
        int length;
        bool flip;
        int steps;
        // The output times 10000, cut and not rounded: 125 / 127 gives 9842.52 and is shown as
        // 9842.
        int value;
        int extra;
    };
    const Case cases[] = {
        { 7, false, 1, 157, 2 }, // 2 / 127
        { 7, true, 1, 9842, 2 }, // 125 / 127; the register itself is shown unflipped
        { 20, false, 17, 1250, 0 }, // 2^17 / (2^20 - 1): bit 17 lies above the low 16 bits
        { 20, false, 15, 312, 32768 }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("length " + std::to_string (c.length) + " after " + std::to_string (c.steps));
        QuilletBench bench (c.length, 0.0f, c.flip);
        EXPECT_EQ (bench.rig.matrix.getDisplay().getInfoExtra (quilletPartIndex), 1) << "published at construction";

        for (int n = 0; n < c.steps; ++n)
            bench.step();

        EXPECT_EQ (bench.rig.matrix.getDisplay().getInfoValue (quilletPartIndex), c.value);
        EXPECT_EQ (bench.rig.matrix.getDisplay().getInfoExtra (quilletPartIndex), c.extra);
    }
}
