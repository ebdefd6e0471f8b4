// Cost of the engine, as seconds of audio rendered per second of CPU ("realtime" counter):
// the default patch with a note held, the heavy patch at the rates and block sizes hosts use,
// the floor of bare DSP primitives it is judged against ("floorRatio" = heavy / floor), the heavy
// patch idle once its note is released and its tails have died ("ofPlaying" = idle / playing),
// and the block that applies a restored state.

#include "EngineFloor.h"
#include "EnginePatches.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <ctime>
#include <map>

namespace
{
double threadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

/** CPU seconds the floor needs per sample at a rate: the fastest of several timed runs, taken
    once per rate and process so every heavy-patch case divides by the same figure. */
double floorSecondsPerSample (double sampleRate)
{
    static std::map<double, double> measured;

    if (auto it = measured.find (sampleRate); it != measured.end())
        return it->second;

    EngineFloor floor;
    floor.prepare (sampleRate, 256);
    constexpr int samplesPerRun = 1 << 16;
    float left = 0.0f, right = 0.0f;

    for (int i = 0; i < samplesPerRun; ++i)
        floor.renderSample (left, right);

    double best = 1.0e9;

    for (int run = 0; run < 15; ++run)
    {
        const auto start = threadSeconds();

        for (int i = 0; i < samplesPerRun; ++i)
        {
            floor.renderSample (left, right);
            benchmark::DoNotOptimize (left);
            benchmark::DoNotOptimize (right);
        }

        best = std::min (best, (threadSeconds() - start) / samplesPerRun);
    }

    return measured[sampleRate] = best;
}

/** CPU seconds per sample a renderer takes from where it stands: the fastest of several timed
    runs of a second each. */
double fastestSecondsPerSample (EnginePatches::Renderer& renderer, double sampleRate, int blockSize)
{
    const auto blocksPerRun = (int) (sampleRate / blockSize);
    double best = 1.0e9;

    for (int run = 0; run < 15; ++run)
    {
        const auto start = threadSeconds();

        for (int i = 0; i < blocksPerRun; ++i)
            renderer.render();

        best = std::min (best, (threadSeconds() - start) / (blocksPerRun * blockSize));
    }

    return best;
}

void setRealTimeCounter (benchmark::State& state, double samples, double sampleRate)
{
    state.counters["realtime"] = benchmark::Counter (samples / sampleRate, benchmark::Counter::kIsRate);
}

//==============================================================================
void EngineFloorSample (benchmark::State& state)
{
    const auto sampleRate = (double) state.range (0);
    EngineFloor floor;
    floor.prepare (sampleRate, 256);
    float left = 0.0f, right = 0.0f;
    juce::ScopedNoDenormals noDenormals;

    for (auto _ : state)
    {
        for (int i = 0; i < 256; ++i)
        {
            floor.renderSample (left, right);
            benchmark::DoNotOptimize (left);
            benchmark::DoNotOptimize (right);
        }
    }

    setRealTimeCounter (state, 256.0 * (double) state.iterations(), sampleRate);
}

void renderBlocks (benchmark::State& state, bool heavy)
{
    const auto sampleRate = (double) state.range (0);
    const auto blockSize = (int) state.range (1);
    EnginePatches::Renderer renderer (sampleRate, blockSize, heavy);

    // Past the envelopes' first attack and the delay's first ramp.
    for (int i = 0; i < (int) sampleRate / blockSize; ++i)
        renderer.render();

    for (auto _ : state)
    {
        renderer.render();
        benchmark::ClobberMemory();
    }

    const auto samples = (double) blockSize * (double) state.iterations();
    setRealTimeCounter (state, samples, sampleRate);

    if (heavy)
        state.counters["floorRatio"] = benchmark::Counter (samples * floorSecondsPerSample (sampleRate),
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void DefaultPatch (benchmark::State& state) { renderBlocks (state, false); }
void HeavyPatch (benchmark::State& state) { renderBlocks (state, true); }

/** The heavy patch after its note is released, once every tail has died away: the voice and
    the sources run on, the effects have nothing left to do. */
void IdlePatch (benchmark::State& state)
{
    const auto sampleRate = (double) state.range (0);
    const auto blockSize = (int) state.range (1);
    EnginePatches::Renderer renderer (sampleRate, blockSize, true);
    const auto blocksPerSecond = (int) sampleRate / blockSize;

    for (int i = 0; i < blocksPerSecond; ++i)
        renderer.render();

    // The cost of playing, from the same renderer in the same process, timed the same way.
    const auto playing = fastestSecondsPerSample (renderer, sampleRate, blockSize);

    // The longest tail is the delay line's: 8 seconds of line behind the last echo.
    renderer.midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);

    for (int i = 0; i < 60 * blocksPerSecond; ++i)
        renderer.render();

    const auto idle = fastestSecondsPerSample (renderer, sampleRate, blockSize);

    for (auto _ : state)
    {
        renderer.render();
        benchmark::ClobberMemory();
    }

    setRealTimeCounter (state, (double) blockSize * (double) state.iterations(), sampleRate);
    state.counters["ofPlaying"] = idle / playing;
}

/** setStateInformation of the heavy patch's saved state, then the block that applies it. */
void RestoreState (benchmark::State& state)
{
    const auto sampleRate = (double) state.range (0);
    const auto blockSize = (int) state.range (1);
    EnginePatches::Renderer renderer (sampleRate, blockSize, true);
    renderer.render();

    juce::MemoryBlock saved;
    renderer.processor.getStateInformation (saved);

    for (auto _ : state)
    {
        renderer.processor.setStateInformation (saved.getData(), (int) saved.getSize());
        renderer.render();
        benchmark::ClobberMemory();
    }

    setRealTimeCounter (state, (double) blockSize * (double) state.iterations(), sampleRate);
}
} // namespace

BENCHMARK (EngineFloorSample)->Arg (44100)->Arg (48000);
BENCHMARK (DefaultPatch)->ArgsProduct ({ { 48000 }, { 32, 256, 1024 } });
BENCHMARK (HeavyPatch)->ArgsProduct ({ { 44100, 48000 }, { 32, 256, 1024 } });
BENCHMARK (IdlePatch)->ArgsProduct ({ { 48000 }, { 32, 256, 1024 } });
BENCHMARK (RestoreState)->Args ({ 48000, 256 });

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
