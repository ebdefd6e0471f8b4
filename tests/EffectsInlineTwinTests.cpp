#include <gtest/gtest.h>

#include "EffectsTestRig.h"
#include "engine/RingDelay.h"
#include "engine/TptFilter.h"

TEST (EffectsInlineTwins, TptFilterMatchesJucesStateVariableFilterExactly)
{
    using Type = juce::dsp::StateVariableTPTFilterType;

    for (const auto type : { Type::lowpass, Type::bandpass, Type::highpass })
    {
        for (const auto rate : { 22050.0, 44100.0, 96000.0 })
        {
            for (const auto cutoff : { 5.0f, 6500.0f, 10000.0f })
            {
                SCOPED_TRACE (juce::String ((int) type) + ", " + juce::String (cutoff) + " Hz at " + juce::String (rate));
                TptFilter filter;
                juce::dsp::StateVariableTPTFilter<float> reference;

                filter.prepare (stereoSpec (rate));
                reference.prepare (stereoSpec (rate));
                filter.setType (type);
                reference.setType (type);
                filter.setCutoffFrequency (cutoff);
                reference.setCutoffFrequency (cutoff);
                filter.setResonance (1.0f / std::sqrt (2.0f));
                reference.setResonance (1.0f / std::sqrt (2.0f));

                const auto left = seededNoise (3000, 73, 1.0f);
                const auto right = seededNoise (3000, 79, 1.0f);

                for (size_t i = 0; i < left.size(); ++i)
                {
                    ASSERT_EQ (filter.processSample (0, left[i]), reference.processSample (0, left[i]));
                    ASSERT_EQ (filter.processSample (1, right[i]), reference.processSample (1, right[i]));
                }
            }
        }
    }
}

TEST (EffectsInlineTwins, RingDelayMatchesJucesLinearDelayLineExactly)
{
    // Seeded delays over the whole range, fractional and whole, including 0 and the maximum and
    // values beyond it, read on both channels with separate delays as the delay unit reads them.
    for (const auto maximum : { 0, 3, 37, 1000 })
    {
        SCOPED_TRACE (maximum);
        RingDelay line;
        line.prepare (maximum);

        juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> reference;
        reference.setMaximumDelayInSamples (maximum);
        reference.prepare (stereoSpec (44100.0));
        ASSERT_EQ (line.getMaximumDelayInSamples(), reference.getMaximumDelayInSamples());

        const auto top = (float) reference.getMaximumDelayInSamples();
        std::mt19937 engine (83);
        std::uniform_real_distribution<float> delays (0.0f, top);
        std::uniform_real_distribution<float> samples (-1.0f, 1.0f);

        for (int i = 0; i < 20000; ++i)
        {
            float d[2];

            for (auto& v : d)
            {
                switch (i % 7)
                {
                    case 0: v = 0.0f; break;
                    case 1: v = top; break;
                    case 2: v = std::floor (delays (engine)); break;
                    default: v = delays (engine); break;
                }
            }

            for (int ch = 0; ch < 2; ++ch)
            {
                line.setDelay (d[ch]);
                reference.setDelay (d[ch]);
                ASSERT_EQ (line.popSample (ch), reference.popSample (ch)) << "sample " << i;
            }

            for (int ch = 0; ch < 2; ++ch)
            {
                const auto v = samples (engine);
                line.pushSample (ch, v);
                reference.pushSample (ch, v);
            }
        }
    }
}
