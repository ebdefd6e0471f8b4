// Renders one patch for a fixed number of blocks, for instruction counts under callgrind:
//
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*renderMeasured*' \
//       build/bench/vellumbra_profile heavy 48000 256 2000
//
// The count divided by blocks x block size is the cost of one sample. Unlike the timed
// benchmarks it does not depend on what else the machine is doing.
//
// Patches: "default" (a note held), "heavy" (bench/EnginePatches.h), "idle" (the heavy patch
// after its note was released and every tail has died away), "floor" (bench/EngineFloor.h), and
// "floor-voice", "floor-distortion", "floor-phaser", "floor-delay" or "floor-reverb": one of the
// floor's units alone, on the input the chain before it gives, recorded beforehand.

#include "../EngineFloor.h"
#include "../EnginePatches.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
// Kept out of line so that callgrind can count exactly the measured blocks.
__attribute__ ((noinline)) void renderMeasured (EnginePatches::Renderer& renderer, int numBlocks)
{
    for (int i = 0; i < numBlocks; ++i)
        renderer.render();
}

__attribute__ ((noinline)) void renderMeasuredFloor (EngineFloor& floor, int numSamples, float& left, float& right)
{
    for (int i = 0; i < numSamples; ++i)
        floor.renderSample (left, right);
}

// The floor's warm-up runs here, under a name the toggle does not match, so that the count is of
// the measured samples only; noipa keeps the compiler from folding the twin functions into one.
__attribute__ ((noipa)) void warmUpFloor (EngineFloor& floor, int numSamples, float& left, float& right)
{
    for (int i = 0; i < numSamples; ++i)
        floor.renderSample (left, right);
}

// The input of one unit of the floor, sample by sample: what the chain before it gives.
__attribute__ ((noipa)) void collectUnitInput (EngineFloor::Unit unit, double sampleRate, int blockSize, std::vector<float>& left,
                                               std::vector<float>& right)
{
    EngineFloor chain;
    chain.prepare (sampleRate, blockSize);

    for (size_t i = 0; i < left.size(); ++i)
    {
        float l = 0.0f, r = 0.0f;

        for (int u = 0; u < (int) unit; ++u)
            chain.renderUnit ((EngineFloor::Unit) u, l, r);

        left[i] = l;
        right[i] = r;
    }
}

// One unit alone on its recorded input; the unit is a template argument so that each loop holds
// that unit's step inline, as the chain does.
template <EngineFloor::Unit unit>
void runUnit (EngineFloor& floor, const float* left, const float* right, int begin, int end, float& sum)
{
    for (int i = begin; i < end; ++i)
    {
        auto l = left[i], r = right[i];
        floor.renderUnit (unit, l, r);
        sum += l + r;
    }
}

// Whichever unit is asked for, its loop with its step inline.
inline void runAnyUnit (EngineFloor::Unit unit, EngineFloor& floor, const float* left, const float* right, int begin, int end,
                        float& sum)
{
    switch (unit)
    {
        case EngineFloor::Unit::voice: runUnit<EngineFloor::Unit::voice> (floor, left, right, begin, end, sum); break;
        case EngineFloor::Unit::distortion: runUnit<EngineFloor::Unit::distortion> (floor, left, right, begin, end, sum); break;
        case EngineFloor::Unit::phaser: runUnit<EngineFloor::Unit::phaser> (floor, left, right, begin, end, sum); break;
        case EngineFloor::Unit::delay: runUnit<EngineFloor::Unit::delay> (floor, left, right, begin, end, sum); break;
        case EngineFloor::Unit::reverb: runUnit<EngineFloor::Unit::reverb> (floor, left, right, begin, end, sum); break;
    }
}

// Two functions of their own, so that the toggle counts the measured samples and not the warm-up.
__attribute__ ((noipa)) void warmUpUnit (EngineFloor::Unit unit, EngineFloor& floor, const float* left, const float* right,
                                         int begin, int end, float& sum)
{
    runAnyUnit (unit, floor, left, right, begin, end, sum);
}

__attribute__ ((noipa)) void renderMeasuredUnit (EngineFloor::Unit unit, EngineFloor& floor, const float* left,
                                                 const float* right, int begin, int end, float& sum)
{
    runAnyUnit (unit, floor, left, right, begin, end, sum);
}

int usage()
{
    std::fprintf (stderr, "usage: vellumbra_profile default|heavy|idle|floor|floor-UNIT sampleRate blockSize blocks\n"
                          "  UNIT: voice, distortion, phaser, delay or reverb\n");
    return 2;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 5)
        return usage();

    const juce::String patch (argv[1]);
    const auto sampleRate = std::atof (argv[2]);
    const auto blockSize = std::atoi (argv[3]);
    const auto numBlocks = std::atoi (argv[4]);

    if (sampleRate <= 0.0 || blockSize <= 0 || numBlocks <= 0)
        return usage();

    juce::ScopedJuceInitialiser_GUI juceRuntime;

    if (patch == "floor")
    {
        juce::ScopedNoDenormals noDenormals;
        EngineFloor floor;
        floor.prepare (sampleRate, blockSize);
        float left = 0.0f, right = 0.0f;
        warmUpFloor (floor, (int) sampleRate, left, right);
        renderMeasuredFloor (floor, numBlocks * blockSize, left, right);
        std::printf ("%g %g\n", (double) left, (double) right);
        return 0;
    }

    if (patch.startsWith ("floor-"))
    {
        const juce::StringArray units { "voice", "distortion", "phaser", "delay", "reverb" };
        const auto index = units.indexOf (patch.fromFirstOccurrenceOf ("floor-", false, false));

        if (index < 0)
            return usage();

        const auto unit = (EngineFloor::Unit) index;
        const auto warmUp = (int) sampleRate;
        const auto total = warmUp + numBlocks * blockSize;
        std::vector<float> left ((size_t) total), right ((size_t) total);
        juce::ScopedNoDenormals noDenormals;
        collectUnitInput (unit, sampleRate, blockSize, left, right);

        EngineFloor floor;
        floor.prepare (sampleRate, blockSize);
        float sum = 0.0f;
        warmUpUnit (unit, floor, left.data(), right.data(), 0, warmUp, sum);
        renderMeasuredUnit (unit, floor, left.data(), right.data(), warmUp, total, sum);
        std::printf ("%g\n", (double) sum);
        return 0;
    }

    if (patch != "default" && patch != "heavy" && patch != "idle")
        return usage();

    EnginePatches::Renderer renderer (sampleRate, blockSize, patch != "default");
    const auto blocksPerSecond = (int) (sampleRate / blockSize) + 1;

    // Past the envelopes' first attack and the delay's first ramp.
    for (int i = 0; i < blocksPerSecond; ++i)
        renderer.render();

    if (patch == "idle")
    {
        renderer.midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);

        // The longest tail is the delay line's: 8 seconds of line behind a fading echo.
        for (int i = 0; i < 60 * blocksPerSecond; ++i)
            renderer.render();
    }

    renderMeasured (renderer, numBlocks);

    float peak = 0.0f;
    for (int ch = 0; ch < renderer.buffer.getNumChannels(); ++ch)
        peak = std::max (peak, renderer.buffer.getMagnitude (ch, 0, renderer.buffer.getNumSamples()));

    std::printf ("peak of the last block %g\n", (double) peak);
    return 0;
}
