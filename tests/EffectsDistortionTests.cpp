#include <gtest/gtest.h>

#include "EffectsTestRig.h"
#include "engine/Wavefolder.h"

namespace
{
// Zeros keep every state of the distortion at exactly 0 while its ramps reach their targets.
void settle (Wavefolder& distortion, int samples)
{
    distortion.beginBlock();

    for (int i = 0; i < samples; ++i)
    {
        float left = 0.0f, right = 0.0f;
        distortion.processSample (left, right);
    }
}
} // namespace

TEST (EffectsDistortion, FoldCeilingIsTakenAfreshAtEveryPreparation)
{
    MatrixHost rig;
    Wavefolder distortion (rig.matrix);

    // Each preparation follows the one before it in the same object.
    const struct
    {
        double rate;
        float ceiling;
    } preparations[] = { { 22050.0, 11025.0f }, { 44100.0, 15000.0f }, { 16000.0, 8000.0f }, { 48000.0, 15000.0f }, { 96000.0, 15000.0f }, { 24000.0, 12000.0f } };

    for (const auto& p : preparations)
    {
        distortion.prepare (stereoSpec (p.rate));
        EXPECT_EQ (distortion.getMaxFoldFrequency(), p.ceiling) << "at " << p.rate;
    }
}

TEST (EffectsDistortion, ShapeCornersGiveTheirFoldSaturationAndGain)
{
    // The distortion's formula written out with std::tanh, with the targets each corner of
    // "Shape" must reach; the unit's table tanh differs from std::tanh far below the tolerance.
    const struct
    {
        double earlierRate; // 0: no earlier preparation
        double rate;
        float shape, fold, wet, saturation, inputGain;
    } cases[] = {
        { 0.0, 44100.0, 0.0f, 200.0f, 0.0f, 0.7f, 1.0f },
        { 0.0, 44100.0, 0.2f, 200.0f, 0.5f, 0.7f, 1.0f },
        { 0.0, 44100.0, 0.4f, 200.0f, 1.0f, 0.7f, 1.0f },
        { 0.0, 44100.0, 0.7f, 1732.0508f, 1.0f, 0.7f, 1.0f },
        { 0.0, 44100.0, 0.85f, 5097.1327f, 1.0f, 0.85f, 1.7f },
        { 0.0, 44100.0, 1.0f, 15000.0f, 1.0f, 1.0f, 3.8f },
        { 0.0, 22050.0, 1.0f, 11025.0f, 1.0f, 1.0f, 3.8f },
        { 22050.0, 44100.0, 1.0f, 15000.0f, 1.0f, 1.0f, 3.8f },
        { 0.0, 96000.0, 1.0f, 15000.0f, 1.0f, 1.0f, 3.8f }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("shape ") + juce::String (c.shape) + " at " + juce::String (c.rate)
                      + " after " + juce::String (c.earlierRate));
        MatrixHost rig;
        rig.set (DISTORTION_SHAPE, c.shape);
        Wavefolder distortion (rig.matrix);

        if (c.earlierRate > 0.0)
            distortion.prepare (stereoSpec (c.earlierRate));

        distortion.prepare (stereoSpec (c.rate));
        settle (distortion, 400);

        juce::dsp::StateVariableTPTFilter<float> dc;
        dc.prepare (stereoSpec (c.rate));
        dc.setType (juce::dsp::StateVariableTPTFilterType::highpass);
        dc.setCutoffFrequency (5.0f);

        const auto input = seededNoise (4000, 7, 0.8f);
        float last = 0.0f;
        float worst = 0.0f;

        for (auto in : input)
        {
            const auto x = in * c.inputGain;
            const auto y = c.saturation * std::tanh (x) + (1.0f - c.saturation) * x + 0.9f * std::tanh (last)
                           - 0.4f * std::sin (juce::MathConstants<float>::twoPi * c.fold * x / (float) c.rate);
            last = y;
            const auto expected = dc.processSample (0, y / 1.9f) * c.wet + x * (1.0f - c.wet);

            float left = in, right = in;
            distortion.processSample (left, right);
            ASSERT_EQ (left, right);
            worst = std::max (worst, std::abs (left - expected));
        }

        EXPECT_LT (worst, 2.0e-4f);
    }
}

TEST (EffectsDistortion, ShapeZeroPassesTheInputUnchanged)
{
    MatrixHost rig;
    Wavefolder distortion (rig.matrix);
    distortion.prepare (stereoSpec (48000.0));
    settle (distortion, 300);

    for (auto in : seededNoise (2000, 3, 1.0f))
    {
        float left = in, right = -in;
        distortion.processSample (left, right);
        ASSERT_EQ (left, in);
        ASSERT_EQ (right, in);
    }
}

TEST (EffectsDistortion, ShapeIsReadEverySixteenSamplesAndAtBlockStart)
{
    const struct
    {
        bool blockStartAfterChange;
        int unchangedSamples;
    } cases[] = { { false, 8 }, { true, 0 } };

    for (const auto& c : cases)
    {
        // Modulated, as a slot would: a host write would only land at the next block start.
        MatrixHost rig;
        rig.target (DISTORTION_SHAPE).routeCount = 1;
        Wavefolder distortion (rig.matrix);
        distortion.prepare (stereoSpec (44100.0));
        settle (distortion, 1000); // 1000 = 62 x 16 + 8: the next read is 8 samples away

        rig.target (DISTORTION_SHAPE).value = 1.0f;

        if (c.blockStartAfterChange)
            distortion.beginBlock();

        int firstChanged = -1;

        for (int i = 0; i < 32 && firstChanged < 0; ++i)
        {
            float left = 0.25f, right = 0.25f;
            distortion.processSample (left, right);

            if (left != 0.25f)
                firstChanged = i;
        }

        EXPECT_EQ (firstChanged, c.unchangedSamples) << "block start " << c.blockStartAfterChange;
    }
}
