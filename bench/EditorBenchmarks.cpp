// Cost of the editor on the message thread, with every module's panel built at the editor's
// opening size and the heavy patch playing a held note: one update pass of the panel holder (it
// runs every 5 ms, after about one block of new audio) and one whole repaint into an image.

#include "../tests/ScratchFolder.h"
#include "EnginePatches.h"
#include "controls/PartInterface.h"
#include "editor/PanelHolder.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
/** The heavy patch with a note held for a second, and the holder built on its processor. */
struct EditorRig
{
    EditorRig() : renderer (48000.0, 256, true)
    {
        PartInterface::of (renderer.processor.partManager);
        holder = std::make_unique<PanelHolder> (ContextAdapter { &renderer.processor.matrix,
                                                                 &renderer.processor.partManager, {}, {} });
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
