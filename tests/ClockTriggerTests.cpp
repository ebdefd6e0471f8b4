#include <gtest/gtest.h>

#include "ClockTestRig.h"

#include <cmath>
#include <set>

using clockrig::afterDraws;
using clockrig::drop_cases;
using clockrig::Kept;
using clockrig::rateValue;
using clockrig::Rig;
using clockrig::rowValue;

namespace
{
struct Expected
{
    juce::int64 position;
    int step;
    int gate;
};

constexpr int quarter = 7;
constexpr int twelfth = 9;
constexpr int sixteenth = 10;
constexpr int sixtyFourth = 12;

void setClock (Rig& rig, int rateIndex, float swing, float length = 1.0f, float probability = 0.0f, int patternRow = 0)
{
    rig.set ("Clock Rate 1", rateValue (rateIndex));
    rig.set ("Clock Swing 1", swing);
    rig.set ("Clock Len 1", length);
    rig.set ("Clock Probability 1", probability);
    rig.set ("Clock Pattern 1", rowValue (patternRow, 21));
}
}

// The first trigger at position 0 is the restart; from then on a trigger at the start of step n
// carries the number n, odd-numbered steps follow even-numbered ones, and the grid is the same
// whatever the host's block size, including steps that begin on a block boundary.
TEST (ClockTrigger, TriggersLandOnTheSwungGridWhateverTheBlockSize)
{
    struct Case
    {
        const char* name;
        int rateIndex;
        float swing;
        juce::int64 span;
        std::vector<Expected> expected;
    };

    const Case cases[] = {
        { "1/4 swing 0.5", quarter, 0.5f, 130000, { { 0, 1, 11025 }, { 33075, 1, 11025 }, { 44100, 2, 33075 }, { 77175, 3, 11025 }, { 88200, 4, 33075 }, { 121275, 5, 11025 } } },
        { "1/4 straight", quarter, 0.0f, 70000, { { 0, 1, 22050 }, { 22050, 1, 22050 }, { 44100, 2, 22050 }, { 66150, 3, 22050 } } },
        { "1/16 straight, half-sample steps", sixteenth, 0.0f, 23000, { { 0, 1, 5512 }, { 5513, 1, 5512 }, { 11025, 2, 5512 }, { 16538, 3, 5512 }, { 22050, 4, 5512 } } },
        { "1/16 swing -0.3", sixteenth, -0.3f, 23000, { { 0, 1, 7166 }, { 3859, 1, 7166 }, { 11025, 2, 3858 }, { 14884, 3, 7166 }, { 22050, 4, 3858 } } }
    };

    for (const auto& c : cases)
    {
        for (int blockSize : { 1, 441, 512, 4096 })
        {
            Rig rig (44100.0, 4096);
            setClock (rig, c.rateIndex, c.swing);
            const auto triggers = rig.play (c.span, blockSize);

            ASSERT_EQ (triggers.size(), c.expected.size()) << c.name << ", blocks of " << blockSize;

            for (size_t i = 0; i < triggers.size(); ++i)
            {
                EXPECT_EQ (triggers[i].position, c.expected[i].position) << c.name << ", blocks of " << blockSize << ", trigger " << i;
                EXPECT_EQ (triggers[i].event.step, c.expected[i].step) << c.name << ", blocks of " << blockSize << ", trigger " << i;
                EXPECT_EQ (triggers[i].event.gateSamples, c.expected[i].gate) << c.name << ", blocks of " << blockSize << ", trigger " << i;
                EXPECT_EQ (triggers[i].event.flag, 0);
            }
        }
    }
}

// Truncating every swung step to whole samples made 1/16 at 120 bpm run about 5 ms a minute
// ahead of the beat. An hour of transport must leave every step on the first sample at or after
// its exact place on the host's beat grid.
TEST (ClockTrigger, NoDriftAgainstTheBeatOverAnHour)
{
    struct Case
    {
        int rateIndex;
        double beatsPerStep;
        float bpm;
        float swing;
        int blockSize;
    };

    const Case cases[] = {
        { sixteenth, 0.25, 120.0f, 0.0f, 512 },
        { twelfth, 1.0 / 3.0, 128.0f, 0.0f, 441 },
        { sixteenth, 0.25, 120.0f, 0.3f, 4096 },
        { twelfth, 1.0 / 3.0, 128.0f, -0.5f, 512 }
    };

    for (const auto& c : cases)
    {
        Rig rig (44100.0, 4096);
        rig.setTempo (c.bpm, 44100.0f);
        setClock (rig, c.rateIndex, c.swing);

        const double exactStep = c.beatsPerStep * 60.0 / (double) c.bpm * 44100.0;
        const juce::int64 hour = 44100LL * 3600;
        float longStep = 0.0f;

        // The clock alone, driven the way the block road drives it: the whole matrix per sample
        // would make an hour of audio too slow for a unit test.
        auto& clock = *rig.clock;
        auto& tempo = rig.tempo;
        int fired = 0;
        int lastStep = 0;
        double worstLateness = 0.0;
        bool earlyStep = false;

        for (juce::int64 start = 0; start < hour; start += c.blockSize)
        {
            const int n = (int) std::min ((juce::int64) c.blockSize, hour - start);
            rig.locate (start);
            clock.prepareBlock (tempo, n);
            longStep = (float) exactStep * (1.0f + tempo.swing);

            for (int i = 0; i < n; ++i)
            {
                clock.processSample();

                if ((*rig.matrix.getTriggerBus().eventToWrite (i)).level <= 0.0f)
                    continue;

                ++fired;
                const int step = (*rig.matrix.getTriggerBus().eventToWrite (i)).step;

                if (start + i == 0)
                    continue;

                // A step begins after (step / 2) pairs, plus one long step when its number is odd.
                const double exact = (double) (step / 2) * 2.0 * exactStep + ((step & 1) != 0 ? (double) longStep : 0.0);
                const double lateness = (double) (start + i) - exact;
                earlyStep = earlyStep || lateness < 0.0;
                worstLateness = std::max (worstLateness, lateness);
                EXPECT_EQ (step, lastStep + 1);
                lastStep = step;
            }

            clock.completeBlock();
        }

        int expectedSteps = 0;

        while (std::ceil ((double) ((expectedSteps + 1) / 2) * 2.0 * exactStep + (((expectedSteps + 1) & 1) != 0 ? (double) longStep : 0.0)) < (double) hour)
            ++expectedSteps;

        EXPECT_FALSE (earlyStep) << "rate " << c.rateIndex << " swing " << c.swing;
        EXPECT_LT (worstLateness, 1.0) << "rate " << c.rateIndex << " swing " << c.swing;
        EXPECT_EQ (lastStep, expectedSteps) << "rate " << c.rateIndex << " swing " << c.swing;
        EXPECT_EQ (fired, expectedSteps + 1);
    }
}

// With swing the walk's first step is the long one. The restart trigger at position 0 must keep
// that step's increment: with the short step's increment a first block longer than the short
// step fired an extra step inside it.
TEST (ClockTrigger, RestartTriggerKeepsTheFirstStepsLength)
{
    struct Case
    {
        float swing;
        int firstBlock;
        std::vector<juce::int64> positions;
        float firstIncrement;
    };

    const Case cases[] = {
        { 0.5f, 16384, { 0 }, 1.0f / 33075.0f },
        { 0.5f, 44100, { 0, 33075 }, 1.0f / 33075.0f },
        { 0.25f, 30000, { 0, 27563 }, 1.0f / 27562.5f },
        { -0.5f, 16384, { 0, 11025 }, 1.0f / 11025.0f }
    };

    for (const auto& c : cases)
    {
        Rig rig (44100.0, 44100);
        setClock (rig, quarter, c.swing);
        const auto triggers = rig.play (c.firstBlock, c.firstBlock);

        ASSERT_EQ (triggers.size(), c.positions.size()) << "swing " << c.swing << ", first block " << c.firstBlock;

        for (size_t i = 0; i < triggers.size(); ++i)
        {
            EXPECT_EQ (triggers[i].position, c.positions[i]) << "swing " << c.swing;
            EXPECT_EQ (triggers[i].event.step, 1);
        }

        EXPECT_FLOAT_EQ (triggers[0].event.increment, c.firstIncrement) << "swing " << c.swing;
    }
}

TEST (ClockTrigger, ProbabilityDropsStepsAndDrawsOnlyWhenItMust)
{
    for (const auto& c : drop_cases)
    {
        Rig rig;
        setClock (rig, sixtyFourth, 0.0f, 1.0f, c.value);

        // Past the restart trigger, then steps 1..200, which begin every 1378.125 samples.
        rig.play (512, 512);
        const auto engineAtStart = rig.matrix.getRandom().engine();
        const auto triggers = rig.play (1378 * 200, 512);

        std::set<int> kept;

        for (const auto& t : triggers)
            kept.insert (t.event.step);

        int keptOdd = 0;
        int keptEven = 0;

        for (int step = 1; step <= 200; ++step)
            if (kept.count (step) != 0)
                ((step & 1) != 0 ? keptOdd : keptEven)++;

        EXPECT_EQ (kept.size(), (size_t) (keptOdd + keptEven)) << "only steps 1..200 begin in the span";

        switch (c.kept)
        {
            case Kept::all: EXPECT_EQ (keptOdd + keptEven, 200); break;
            case Kept::none: EXPECT_EQ (keptOdd + keptEven, 0); break;
            case Kept::evenOnly:
                EXPECT_EQ (keptOdd, 0);
                EXPECT_EQ (keptEven, 100);
                break;
            case Kept::aboutHalf:
                EXPECT_GT (keptOdd + keptEven, 60);
                EXPECT_LT (keptOdd + keptEven, 140);
                break;
        }

        EXPECT_TRUE (afterDraws (engineAtStart, c, 100, 100) == rig.matrix.getRandom().engine()) << "draws with probability " << c.value;
    }
}

// The pattern knob picks a row of the clock's table, and the clock fires on that row's hits of the
// step numbers it gives its triggers (the rule itself is tested with the tables).
TEST (ClockTrigger, EuclideanPatternsChooseTheSteps)
{
    struct Case
    {
        float patternValue;
        size_t row;
    };

    const Case cases[] = { { 0.0f, 0 }, { rowValue (1, 21), 1 }, { 0.5f, 10 }, { 1.0f, 20 } };

    for (const auto& c : cases)
    {
        Rig rig;
        setClock (rig, sixtyFourth, 0.0f);
        rig.set ("Clock Pattern 1", c.patternValue);

        rig.play (512, 512);
        const auto triggers = rig.play (1378 * 48, 512);
        std::set<int> fired;

        for (const auto& t : triggers)
            fired.insert (t.event.step);

        for (int step = 1; step <= 47; ++step)
            EXPECT_EQ (fired.count (step) != 0, patterns[c.row].isHit (step)) << "pattern " << c.patternValue << ", step " << step;
    }
}

TEST (ClockTrigger, GateSpansTheSwungStepTimesTheLength)
{
    struct Case
    {
        int rateIndex;
        float swing;
        float length;
        int oddGate; // step numbers 1, 3, 5 ...
        int evenGate; // step numbers 2, 4, 6 ...
        float oddIncrement;
        float evenIncrement;
    };

    const Case cases[] = {
        { quarter, 0.5f, 1.0f, 11025, 33075, 1.0f / 11025.0f, 1.0f / 33075.0f },
        { quarter, -0.5f, 1.0f, 33075, 11025, 1.0f / 33075.0f, 1.0f / 11025.0f },
        { quarter, 0.0f, 0.5f, 11025, 11025, 1.0f / 22050.0f, 1.0f / 22050.0f },
        { sixteenth, 0.5f, 1.0f, 2756, 8268, 1.0f / 2756.25f, 1.0f / 8268.75f },
        { sixteenth, 0.0f, 0.0f, 0, 0, 1.0f / 5512.5f, 1.0f / 5512.5f }
    };

    for (const auto& c : cases)
    {
        Rig rig;
        setClock (rig, c.rateIndex, c.swing, c.length);
        const auto triggers = rig.play (100000, 512);
        ASSERT_GE (triggers.size(), 4u);

        for (size_t i = 1; i < triggers.size(); ++i)
        {
            const auto& e = triggers[i].event;
            const bool odd = (e.step & 1) != 0;
            EXPECT_EQ (e.gateSamples, odd ? c.oddGate : c.evenGate) << "rate " << c.rateIndex << " swing " << c.swing << " step " << e.step;
            EXPECT_FLOAT_EQ (e.increment, odd ? c.oddIncrement : c.evenIncrement) << "step " << e.step;
            EXPECT_FLOAT_EQ (e.length, c.length);
        }
    }
}

TEST (ClockTrigger, PublishesItsSwingIntoTheTempoClock)
{
    Rig rig;
    setClock (rig, quarter, -0.4f);
    rig.play (512, 512);
    EXPECT_NEAR (rig.tempo.swing, -0.4f, 1.0e-6f);
}

TEST (ClockTrigger, ClosedGateHidesTheEventsItWrites)
{
    Rig rig;
    setClock (rig, quarter, 0.0f);
    rig.gate = false;

    float written = 0.0f;
    float seen = 0.0f;

    rig.runBlock (512, [&] (int i) {
        written += (*rig.matrix.getTriggerBus().eventToWrite (i)).level;
        seen += rig.matrix.getTriggerBus().triggerAt (i).level;
    });

    EXPECT_EQ (written, 1.0f);
    EXPECT_EQ (seen, 0.0f);
}

// The restart fires at the first sample when the transport starts or jumps back to the start,
// and reset() does the same at the next block, but only close after a step start.
TEST (ClockTrigger, RestartsFireAStepAtTheFirstSample)
{
    struct Case
    {
        const char* name;
        juce::int64 jumpTo;
        bool viaReset;
        bool fires;
        int step;
    };

    const Case cases[] = {
        { "back to 0", 0, false, true, 1 },
        { "back into the first block", 300, false, true, 1 },
        { "back, but past the first block", 2000, false, false, 0 },
        { "reset just after a step start", 22050 * 3 + 1000, true, true, 4 },
        { "reset in the middle of a step", 22050 * 3 + 11025, true, false, 0 },
        { "jump back, not to the start", 22050 * 3 + 1000, false, false, 0 }
    };

    for (const auto& c : cases)
    {
        Rig rig;
        setClock (rig, quarter, 0.0f);
        // Stop part-way into a step, so that no wrap is pending when the transport jumps.
        rig.play (22050 * 5 + 5000, 512);

        if (c.viaReset)
            rig.clock->reset();

        rig.locate (c.jumpTo);
        const auto triggers = rig.play (512, 512);

        ASSERT_EQ (triggers.size(), c.fires ? 1u : 0u) << c.name;

        if (c.fires)
        {
            EXPECT_EQ (triggers[0].position, c.jumpTo) << c.name;
            EXPECT_EQ (triggers[0].event.step, c.step) << c.name;
        }
    }
}

TEST (ClockTrigger, BlocksLongerThanPreparedWriteNothingPastTheBuffer)
{
    Rig rig (44100.0, 512);
    setClock (rig, sixtyFourth, 0.0f);
    const TriggerEvent* const buffer = rig.matrix.getTriggerBus().eventToWrite (0);

    // Step 1 starts at 1378, beyond the 512 prepared samples of this 2000-sample block.
    std::vector<int> seenAt;
    rig.runBlock (2000, [&] (int i) {
        if (rig.matrix.getTriggerBus().triggerAt (i).level > 0.0f)
            seenAt.push_back (i);
    });

    EXPECT_EQ (seenAt, std::vector<int> { 0 });
    EXPECT_EQ (rig.matrix.getTriggerBus().eventToWrite (0), buffer);

    rig.locate (2000);
    const auto triggers = rig.play (1378 * 2, 512);
    ASSERT_EQ (triggers.size(), 2u);
    EXPECT_EQ (triggers[0].event.step, 2);
}

// A clock that stops running leaves no events behind for its readers to fire again at every
// block: neither when its route is removed nor when another source takes over its back route
// part-way through a block.
TEST (ClockTrigger, ReadersSeeNoTriggersOnceTheClockStops)
{
    for (bool midBlockTakeOver : { false, true })
    {
        Rig rig;
        setClock (rig, sixtyFourth, 0.0f);
        rig.set ("Accent Amount", 1.0f);
        rig.play (5500, 512);

        if (midBlockTakeOver)
        {
            // Step 4 fires at 5513, sample 13 of this block; the take-over comes after it.
            rig.runBlock (512, [&] (int i) {
                if (i == 100)
                    rig.matrix.routeBackModulation ("Silent", "Triggers");
            });
            rig.locate (rig.tempo.position + 512);
        }
        else
        {
            rig.matrix.removeRouting ("Clock", "Triggers");
        }

        int envelopeStarts = 0;
        float latestAccent = 1.0f;

        for (int block = 0; block < 200; ++block)
        {
            rig.runBlock (512, [&] (int) {
                if (rig.envelope->samplesSinceTrigger == 1)
                    ++envelopeStarts;
            });
            rig.locate (rig.tempo.position + 512);
            latestAccent = rig.accent->output;
        }

        EXPECT_EQ (envelopeStarts, 0) << (midBlockTakeOver ? "taken over" : "removed");
        EXPECT_EQ (latestAccent, 0.0f);
        EXPECT_EQ (rig.envelope->state, AmpEnvelope::idle);

        for (size_t i = 0; i < rig.matrix.getTriggerBus().size(); ++i)
            ASSERT_EQ ((*rig.matrix.getTriggerBus().eventToWrite (i)).level, 0.0f) << "event " << i;
    }
}
