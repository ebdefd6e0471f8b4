// Cost of the editor on the message thread, with every module's panel built at the editor's
// opening size and the heavy patch playing a held note: one update pass of the panel holder (it
// runs every 5 ms, after about one block of new audio), one whole repaint into an image, and one
// second of the editor's life: 200 passes and the frames that paint what they asked for.

#include "../tests/ScratchFolder.h"
#include "../tests/ui/WindowStandIn.h"
#include "EnginePatches.h"
#include "controls/PartInterface.h"
#include "editor/PanelHolder.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
/** The heavy patch with a note held for a second (or the default patch without a note), and the
    holder built on its processor. */
struct EditorRig
{
    explicit EditorRig (bool playing = true) : renderer (48000.0, 256, playing)
    {
        if (! playing)
            renderer.midi.clear();

        PartInterface::of (renderer.processor.partManager);
        holder = std::make_unique<PanelHolder> (ContextAdapter { &renderer.processor.matrix,
                                                                 &renderer.processor.partManager,
                                                                 {},
                                                                 {} });
        holder->setSize (1344, 913);

        for (int i = 0; i < 48000 / 256; ++i)
        {
            renderer.render();

            if (i % 4 == 0)
                holder->maybeRepaint();
        }
    }

    // Settings files land in a home folder of this run's own.
    scratch::ScopedHome home { "bench-home" };
    EnginePatches::Renderer renderer;
    std::unique_ptr<PanelHolder> holder;
};

/** One pass after each new block of audio; only the pass is timed. */
void EditorUpdatePass (benchmark::State& state)
{
    EditorRig rig;

    for (auto _ : state)
    {
        rig.renderer.render();

        const auto start = std::chrono::steady_clock::now();
        rig.holder->maybeRepaint();
        const auto stop = std::chrono::steady_clock::now();

        state.SetIterationTime (std::chrono::duration<double> (stop - start).count());
    }
}

/** One second of the editor: 200 passes, each after the audio of its 5 ms, and a frame after
    every second pass (the 100 frames a second a Linux window paints at most without a refresh
    rate of its display). Only the passes and the frames are timed, not the audio. Argument 1:
    the heavy patch playing; 0: the default patch without a note, its blocks still running. */
void EditorSecondOfPasses (benchmark::State& state)
{
    EditorRig rig (state.range (0) != 0);
    auto& window = *new WindowStandIn (*rig.holder);
    window.frame();
    int samplesOwed = 0;

    for (auto _ : state)
    {
        double seconds = 0.0;

        for (int pass = 0; pass < 200; ++pass)
        {
            for (samplesOwed += 240; samplesOwed >= 256; samplesOwed -= 256)
                rig.renderer.render();

            const auto start = std::chrono::steady_clock::now();
            rig.holder->maybeRepaint();

            if (pass % 2 == 1)
                window.frame();

            seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        }

        window.asked.clear();

        state.SetIterationTime (seconds);
    }
}

/** The holder and every control on it painted into a 1344 x 913 image. */
void EditorFullRepaint (benchmark::State& state)
{
    EditorRig rig;
    juce::Image image (juce::Image::ARGB, rig.holder->getWidth(), rig.holder->getHeight(), true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        rig.holder->paintEntireComponent (g, true);
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK (EditorUpdatePass)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (EditorFullRepaint)->Unit (benchmark::kMillisecond);
BENCHMARK (EditorSecondOfPasses)->Arg (0)->Arg (1)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (5);
