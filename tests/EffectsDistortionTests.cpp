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
