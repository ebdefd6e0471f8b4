// The amplitude envelope and the accent rest between the clock's triggers: idle, holding the
// sustain, or with no accent decaying, they have the matrix skip them until the clock's next step
// or the end of the gate. Skipped that way they must give what they give when the matrix runs them
// in every sample: the same outputs and states, and the same draws from the shared generator.

#include <gtest/gtest.h>

#include "ClockTestRig.h"

#include <cstring>
#include <vector>

using clockrig::rateValue;
using clockrig::Rig;

namespace
{
std::uint32_t bitsOf (float v)
{
    std::uint32_t bits;
    std::memcpy (&bits, &v, sizeof bits);
    return bits;
}

struct Setting
{
    const char* id;
    float value;
};

struct Run
{
    std::vector<std::uint32_t> envelope, accent;
    std::vector<int> states;
    std::vector<float> nextDraws;
};

Run render (const std::vector<Setting>& settings, bool skipping)
{
    Rig rig (48000.0, 700);

    for (const auto& s : settings)
        rig.set (s.id, s.value);

    Run run;

    // Blocks of every length, a jump back into a step, and a stretch with the gate closed in
    // which a held note runs out and the readers rest until the gate opens again.
    const int lengths[] = { 700, 1, 699, 64, 333, 512, 7, 700, 2, 256, 511, 700, 700, 3, 97, 700 };
    rig.locate (0);

    for (int round = 0; round < 6; ++round)
    {
        rig.gate = round != 2 && round != 3;

        if (round == 4)
            rig.locate (rig.tempo.position - 5000);

        for (const auto n : lengths)
        {
            rig.runBlock (n, [&] (int) {
                run.envelope.push_back (bitsOf (rig.envelope->output));
                run.accent.push_back (bitsOf (rig.accent->output));
                run.states.push_back (rig.envelope->state);

                // Undone, the rest runs them again at the next sample.
                if (! skipping)
                {
                    rig.envelope->nextWorkSample = 0;
                    rig.accent->nextWorkSample = 0;
                }
            });

            rig.locate (rig.tempo.position + n);
        }
    }

    for (int i = 0; i < 4; ++i)
        run.nextDraws.push_back (rig.matrix.getRandom().next());

    return run;
}
} // namespace

TEST (TriggerReaderRest, SkippedAtRestTheReadersGiveWhatEverySampleGives)
{
    struct Case
    {
        const char* name;
        std::vector<Setting> settings;
    };

    const Case cases[] = {
        { "short notes that release and idle", { { "Clock Rate 1", rateValue (10) }, { "Clock Len 1", 0.4f }, { "Amp Env Attack", 0.05f }, { "Amp Env Decay", 0.1f }, { "Amp Env Sustain", 0.6f } } },
        { "held sustain up to the gate's end, swung", { { "Clock Rate 1", rateValue (9) }, { "Clock Swing 1", 0.5f }, { "Clock Len 1", 0.9f }, { "Amp Env Attack", 0.02f }, { "Amp Env Decay", 0.05f }, { "Amp Env Sustain", 0.3f }, { "Amp Env Curve", 0.8f } } },
        { "full-length notes, accents decaying", { { "Clock Rate 1", rateValue (11) }, { "Clock Len 1", 1.0f }, { "Accent Amount", 0.8f }, { "Accent Ghost Notes", 0.7f }, { "Accent Pattern", 0.4f } } },
        { "dropped steps and accents", { { "Clock Rate 1", rateValue (10) }, { "Clock Probability 1", 0.4f }, { "Clock Len 1", 0.5f }, { "Accent Amount", 1.0f }, { "Accent Chance", -0.6f }, { "Amp Env Sustain", 0.0f } } }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto reference = render (c.settings, false);
        const auto run = render (c.settings, true);

        ASSERT_EQ (run.envelope.size(), reference.envelope.size());

        for (size_t i = 0; i < reference.envelope.size(); ++i)
        {
            ASSERT_EQ (run.envelope[i], reference.envelope[i]) << "sample " << i;
            ASSERT_EQ (run.accent[i], reference.accent[i]) << "sample " << i;
            ASSERT_EQ (run.states[i], reference.states[i]) << "sample " << i;
        }

        EXPECT_EQ (run.nextDraws, reference.nextDraws);

        // The case rests and moves: the envelope is at rest in some samples and not in others.
        int resting = 0, moving = 0;

        for (size_t i = 1; i < reference.envelope.size(); ++i)
            (reference.envelope[i] == reference.envelope[i - 1] ? resting : moving) += 1;

        EXPECT_GT (resting, 1000);
        EXPECT_GT (moving, 1000);
    }
}
