#include <gtest/gtest.h>

#include "engine/Filter.h"

#include <cstdint>
#include <cstring>
#include <random>

namespace
{
std::uint32_t bitsOf (float v)
{
    std::uint32_t b;
    std::memcpy (&b, &v, sizeof b);
    return b;
}

/** JUCE's ladder fed one sample per block, which is how the voice's single-sample step must
    behave: smoothers first, then the step on channel 0. */
float referenceStep (juce::dsp::LadderFilter<float>& ladder, float input)
{
    float sample = input;
    float* channels[] = { &sample };
    juce::dsp::AudioBlock<float> block (channels, 1, 1);
    ladder.process (juce::dsp::ProcessContextReplacing<float> (block));
    return sample;
}

enum class Schedule
{
    fixed, // one cutoff and resonance for the whole run
    everySample, // new seeded values every sample, so both smoothers restart every sample
    steps, // new values every 3000 samples: glides that run out and settle
    resets // steps, with a reset every 1000 samples and the mode changed half way
};
} // namespace

TEST (LadderTwin, MatchesJucesLadderFilterBitForBit)
{
    using Mode = juce::dsp::LadderFilterMode;
    const Mode modes[] = { Mode::LPF12, Mode::HPF12, Mode::BPF12, Mode::LPF24, Mode::HPF24, Mode::BPF24 };

    // Rate 0: never prepared, so both run at the constructors' 1000 Hz.
    const double rates[] = { 0.0, 22050.0, 48000.0, 96000.0 };
    const Schedule schedules[] = { Schedule::fixed, Schedule::everySample, Schedule::steps, Schedule::resets };

    for (const auto mode : modes)
    {
        for (const auto rate : rates)
        {
            for (const auto schedule : schedules)
            {
                SCOPED_TRACE (testing::Message() << "mode " << (int) mode << ", rate " << rate << ", schedule " << (int) schedule);

                Filter twin;
                juce::dsp::LadderFilter<float> reference;

                twin.setMode (mode);
                reference.setMode (mode);

                if (rate > 0.0)
                {
                    const juce::dsp::ProcessSpec spec { rate, 256, 1 };
                    twin.prepare (spec);
                    reference.prepare (spec);
                }

                const auto top = rate > 0.0 ? (float) rate * 0.45f : 450.0f;
                std::mt19937 engine (1234u + (unsigned) mode);
                std::uniform_real_distribution<float> cutoffs (20.0f, top);
                std::uniform_real_distribution<float> resonances (0.0f, 1.0f);
                // Loud enough that both tanh reads reach the table's clamp at +-5.
                std::uniform_real_distribution<float> inputs (-6.0f, 6.0f);

                auto setBoth = [&] (float cutoff, float resonance) {
                    twin.setCutoffFrequencyHz (cutoff);
                    reference.setCutoffFrequencyHz (cutoff);
                    twin.setResonance (resonance);
                    reference.setResonance (resonance);
                };

                setBoth (1000.0f, 0.7f);

                for (int n = 0; n < 12000; ++n)
                {
                    const auto changes = schedule == Schedule::everySample || (schedule != Schedule::fixed && n % 3000 == 0);

                    if (changes)
                        setBoth (cutoffs (engine), n % 9000 == 0 ? 1.0f : resonances (engine));

                    if (schedule == Schedule::resets && n % 1000 == 999)
                    {
                        twin.reset();
                        reference.reset();
                    }

                    if (schedule == Schedule::resets && n == 6000)
                    {
                        const auto other = mode == Mode::LPF24 ? Mode::BPF12 : Mode::LPF24;
                        twin.setMode (other);
                        reference.setMode (other);
                    }

                    const auto x = inputs (engine);
                    ASSERT_EQ (bitsOf (twin.processSample (x)), bitsOf (referenceStep (reference, x))) << "sample " << n;
                }
            }
        }
    }
}
