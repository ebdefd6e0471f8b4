#pragma once

// A stand-in for the processor around the modulation sources: the real parameter tree, a
// matrix with a target per parameter and the four pseudo targets, a seeded shared generator
// and a tempo clock. Sources are driven block by block the way the block road drives them.

#include "MatrixHost.h"

#include <memory>
#include <vector>

namespace sourcerig
{

struct Rig : MatrixHost
{
    explicit Rig (std::uint32_t seed = 1)
    {
        matrix.getRandom().seed (seed);
    }

    /** Sets the tempo the way the block road does. */
    void setTempo (float bpm, float sampleRate = 44100.0f)
    {
        clock.bpm = bpm;
        clock.sampleRate = sampleRate;
        clock.samplesPerBeat = (60.0f / bpm) * sampleRate;
        clock.beatsPerSample = 1.0f / clock.samplesPerBeat;
    }

    template <typename Source>
    Source& add (const juce::String& name, int number, int infoIndex = -1)
    {
        auto source = std::make_unique<Source> (name, number, &matrix, infoIndex);
        auto& ref = *source;
        matrix.addSource (std::move (source));
        ref.prepareToPlay (44100.0, 512);
        return ref;
    }

    /** One block: prepare, numSamples samples, complete; the position moves on by the block.
        The outputs are appended to `out`. */
    void runBlock (ModulationSource& source, int numSamples, std::vector<float>& out)
    {
        source.prepareBlock (clock, numSamples);

        for (int i = 0; i < numSamples; ++i)
        {
            source.processSample();
            out.push_back (source.output);
        }

        source.completeBlock();
        clock.previousPosition = clock.position;
        clock.position += numSamples;
    }

    /** Runs `total` samples in blocks of `blockSize` and returns every output. */
    std::vector<float> run (ModulationSource& source, int total, int blockSize = 64)
    {
        std::vector<float> out;
        out.reserve ((size_t) total);

        while (total > 0)
        {
            const int n = std::min (total, blockSize);
            runBlock (source, n, out);
            total -= n;
        }

        return out;
    }

    TempoClock clock;
};

/** Index of every sample whose output differs from the one before it. */
inline std::vector<int> changes (const std::vector<float>& out)
{
    std::vector<int> at;

    for (size_t i = 1; i < out.size(); ++i)
        if (out[i] != out[i - 1])
            at.push_back ((int) i);

    return at;
}

} // namespace sourcerig
