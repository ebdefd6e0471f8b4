// The audio thread with the editor open: the editor's panel holder and a routing listener
// registered with the matrix, cables dropped and removed on the message thread, the holder's pass draining what
// the matrix reported, and now and then a restored state. Every block that applies no restored
// state must stay free of allocations, locks and waits (AudioThreadWatch.h counts them).

#include "../../bench/EnginePatches.h"
#include "../AudioChecks.h"
#include "../AudioThreadWatch.h"
#include "../WaitFor.h"
#include "UiTestSupport.h"
#include "controls/PartInterface.h"
#include "editor/PluginEditor.h"
#include "modulation/ModMatrix.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
/** What the slot panel's updater will be: a routing listener registered while it lives and
    drained on every pass of the holder that owns it. */
struct SlotListenerStandIn : UpdateAdapter, RoutingListener
{
    explicit SlotListenerStandIn (ModMatrix& m) : matrix (m), id (m.getListeners().addRoutingListener (this)) {}
    ~SlotListenerStandIn() override { matrix.getListeners().removeRoutingListener (id); }

    void update() override { drainEvents(); }
    void resetUI() override { ++resets; }
    void applyRouteConnected (int, juce::String, juce::String) override { ++connected; }
    void applyRouteDisconnected (int, juce::String, juce::String) override { ++disconnected; }

    ModMatrix& matrix;
    const int id;
    int resets = 0, connected = 0, disconnected = 0;
};

/** A control that takes cables for one target, as a knob does. */
std::unique_ptr<juce::Component> cableTarget (const juce::String& parameterId, bool replaces)
{
    auto target = std::make_unique<juce::Component>();
    target->getProperties().set ("param id", parameterId);
    target->getProperties().set ("replace", replaces ? "true" : "false");
    return target;
}

/** A cable dragged from a module's handle and released over a control, through the holder. */
void dropCable (PanelHolder& holder, const juce::String& source, const juce::Component& target)
{
    auto& handle = holder.shapes.at (source)->handle;
    const auto end = handle.getLocalPoint (&holder, target.getBounds().getCentre().toFloat());
    holder.dragging (&handle, handle.cableStart, end);
    holder.endDragging (source);
}

/** Stops the audio thread between two blocks while the message thread does something that must
    not land in the middle of one. */
struct BlockGate
{
    /** Audio thread, between blocks. */
    void passIfOpen()
    {
        if (! closeRequested.load())
            return;

        held.store (true);
        EXPECT_TRUE (waitFor (
            "the message thread to let the audio thread go on", [this] { return ! closeRequested.load(); },
            yieldStep));
        held.store (false);
    }

    /** Message thread: runs fn while the audio thread waits between blocks. */
    template <typename Function>
    void whileHeld (Function&& fn)
    {
        closeRequested.store (true);
        const auto waiting = waitFor (
            "the audio thread to wait between two blocks", [this] { return held.load(); },
            yieldStep);
        EXPECT_TRUE (waiting);
        if (waiting)
            fn();
        closeRequested.store (false);
    }

    std::atomic<bool> closeRequested { false }, held { false };
};
} // namespace

TEST (EditorRealTime, BlocksStayQuietWhileTheEditorRewiresTheMatrix)
{
    EnginePatches::Renderer renderer (48000.0, 64, true);
    auto& processor = renderer.processor;
    auto& matrix = processor.matrix;
    PartInterface::of (processor.partManager);

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    VellumbraAudioProcessorEditor editor (processor);
    auto& holder = editor.holder;

    auto* slots = new SlotListenerStandIn (matrix);
    holder.updaters.emplace_back (slots);

    const std::pair<const char*, bool> targets[] = { { "Filter Cutoff", false }, { "Delay Time", true }, { "Osc 1 Wave", false }, { "Reverb Space", true } };
    const char* const parts[] = { "Filter", "Delay", "Oscillators", "Reverb" };
    std::vector<juce::Component*> dropZones;

    for (size_t i = 0; i < std::size (targets); ++i)
    {
        auto target = cableTarget (targets[i].first, targets[i].second);
        dropZones.push_back (target.get());
        holder.addControl (parts[i], std::move (target), GridPoint { 0.0f, 0.0f }, 1.0f, 1.0f);
    }

    holder.resized();

    for (auto* zone : dropZones)
        ASSERT_FALSE (zone->getBounds().isEmpty());

    // The audio thread renders until the message thread is done, and for a while longer. A
    // pending state is only ever published while it waits between blocks, so the block that
    // applies it is exactly the one that starts with a state pending.
    BlockGate gate;
    std::atomic<bool> rewiring { true };
    Tally quiet, restoring;
    int quietBlocks = 0;
    std::atomic<int> restoringBlocks { 0 };
    bool finite = true;

    std::thread audioThread ([&] {
        while (rewiring.load() || quietBlocks < 2000)
        {
            gate.passIfOpen();
            const bool applies = matrix.getStateMailbox().hasPending();
            const auto t = whileOnAudioThread ([&] { renderer.render(); });

            if (applies)
            {
                restoring = restoring + t;
                ++restoringBlocks;
            }
            else
            {
                quiet = quiet + t;
                ++quietBlocks;
            }

            finite = finite && allFinite (renderer.buffer);
        }
    });

    const char* const sources[] = { "LFO 1", "Random 2", "Envelope 1", "Quillet", "Sequencer", "LFO 2", "Random 1" };
    int restores = 0;
    juce::String lastSlotSource, lastSlotTarget;

    // Groups of four steps, each group on one control.
    for (int round = 0; round < 600; ++round)
    {
        const auto group = (size_t) round / 4;
        const auto zone = group % dropZones.size();
        const juce::String source (sources[group % std::size (sources)]);
        const juce::String other (sources[(group + 3) % std::size (sources)]);
        const juce::String target (targets[zone].first);

        switch (round % 4)
        {
            case 0: // a cable dropped on a control; half of the controls replace what they had
                dropCable (holder, source, *dropZones[zone]);
                break;
            case 1:
                dropCable (holder, other, *dropZones[zone]);
                break;
            case 2: // the route a slot row made before taken away, left for the audio thread to empty
                if (lastSlotSource.isNotEmpty())
                    matrix.removeRouting (lastSlotSource, lastSlotTarget);
                break;
            default: // a slot row filling a slot
                matrix.setOrUpdateRouting (false, source, target, 1 + (int) group % ModMatrix::numSlots);
                lastSlotSource = source;
                lastSlotTarget = target;
                break;
        }

        holder.maybeRepaint();

        if (round % 60 == 59)
        {
            const auto before = restoringBlocks.load();
            gate.whileHeld ([&] { processor.setStateInformation (saved.getData(), (int) saved.getSize()); });
            ++restores;

            // The pass after the block that took the state over sees the reset.
            EXPECT_TRUE (waitFor (
                "the block that takes the restored state over", [&] { return restoringBlocks.load() != before; },
                yieldStep));

            holder.maybeRepaint();
        }

        if (round % 75 == 0)
            paintToImage (holder);

        std::this_thread::yield();
    }

    rewiring = false;
    audioThread.join();
    holder.maybeRepaint();

    expectQuiet (quiet, "blocks with the editor registered");
    EXPECT_TRUE (finite);

    // The watch is live in this process: the blocks that took a restored state over did allocate.
    EXPECT_EQ (restoringBlocks.load(), restores);
    EXPECT_GT (restoring.allocations, 0);

    // The listeners were fed: every restore asked for a reset, and drops and removals arrived.
    EXPECT_EQ (slots->resets, restores);
    EXPECT_GT (slots->connected, 0);
    EXPECT_GT (slots->disconnected, 0);
}
