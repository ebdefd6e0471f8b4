#pragma once

#include "MatrixHost.h"

#include <juce_dsp/juce_dsp.h>

#include <random>
#include <vector>

inline juce::dsp::ProcessSpec stereoSpec (double sampleRate, int blockSize = 512)
{
    return { sampleRate, (juce::uint32) blockSize, 2 };
}

/** Seeded uniform noise in -amplitude..amplitude. */
inline std::vector<float> seededNoise (size_t length, unsigned seed, float amplitude = 0.5f)
{
    std::mt19937 engine (seed);
    std::uniform_real_distribution<float> uniform (-amplitude, amplitude);
    std::vector<float> v (length);

    for (auto& x : v)
        x = uniform (engine);

    return v;
}

/** Index of the first sample that is not exactly 0 (the length when there is none). */
inline int firstNonZero (const std::vector<float>& signal)
{
    return (int) (std::find_if (signal.begin(), signal.end(), [] (float x) { return x != 0.0f; }) - signal.begin());
}
