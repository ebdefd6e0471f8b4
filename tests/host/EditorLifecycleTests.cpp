// The editor of the built plug-in as a host shows it: opened in a window, resized, closed, again
// and again, while another thread keeps rendering blocks. This binary's own JUCE objects (the
// host's window and the wrapper around the plug-in's view) are counted by JUCE's leak detector
// (see tests/CMakeLists.txt). The plug-in carries its own copy of JUCE, whose detector says
// nothing in a release build; what its editor leaves behind is measured instead as heap still in
// use after each close.

#include <gtest/gtest.h>

#include "HostedSynth.h"
#include "../WaitFor.h"
#include "../XErrors.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <malloc.h>
#include <thread>
#include <vector>

namespace juce
{
// JUCE's own step of its message loop: delivers one waiting message, or returns false when none waits.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
#if defined(__SANITIZE_ADDRESS__)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

/** Bytes the process holds on its heap, the plug-in's allocations included. Under
    AddressSanitizer the heap is the sanitizer's, which glibc's figures do not see. */
long heapInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return (long) __sanitizer_get_current_allocated_bytes();
#else
    const auto info = mallinfo2();
    return (long) (info.uordblks + info.hblkhd);
#endif
}

/** Lets the message loop run for a number of passes, delivering whatever waits: the windows'
    events, the plug-in's own messages and timers. */
void pumpMessages (int passes)
{
    for (int i = 0; i < passes; ++i)
    {
        // Bounded: timers that post again while they are delivered never end the pass.
        for (int m = 0; m < 10000 && juce::dispatchNextMessageOnSystemQueue (true); ++m)
        {
        }

        std::this_thread::yield();
    }
}

/** The window a host gives a plug-in's editor: a native title bar, and it owns the editor. */
struct HostWindow : juce::DocumentWindow
{
    explicit HostWindow (juce::AudioProcessorEditor* editor)
        : DocumentWindow ("Vellumbra", juce::Colours::black, 0, true)
    {
        setUsingNativeTitleBar (true);
        setContentOwned (editor, true);
        setVisible (true);
    }

    void closeButtonPressed() override {}
};

/** The hosted plug-in rendering blocks on a thread of its own, a note held, until it is stopped. */
struct AudioLoop
{
    explicit AudioLoop (juce::AudioPluginInstance& p) : plugin (p)
    {
        thread = std::thread ([this] {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;

            while (! stop.load())
            {
                if (pauseRequested.load())
                {
                    paused = true;
                    EXPECT_TRUE (waitFor (
                        "the message thread to let the audio loop go on",
                        [this] { return ! pauseRequested.load(); }, yieldStep));
                    paused = false;
                }

                midi.clear();

                if (blocks.load() == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 0);

                buffer.clear();
                plugin.processBlock (buffer, midi);

                for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                    for (int i = 0; i < buffer.getNumSamples(); ++i)
                        if (! std::isfinite (buffer.getSample (ch, i)))
                            finite = false;

                ++blocks;
            }
        });
    }

    ~AudioLoop()
    {
        stop = true;
        thread.join();
    }

    /** Message thread: keeps the loop running until the audio thread has rendered n more blocks. */
    void waitForBlocks (int n)
    {
        const auto target = blocks.load() + n;

        EXPECT_TRUE (waitFor (
            std::to_string (n) + " more blocks from the audio loop",
            [&] { return blocks.load() >= target; }, [] { pumpMessages (1); }));
    }

    /** Message thread: the heap in use once the audio thread waits between two blocks and the
        messages waiting have been delivered, so that no block's or message's scratch is counted. */
    long quietHeap()
    {
        pauseRequested = true;
        EXPECT_TRUE (waitFor (
            "the audio loop to wait between two blocks", [this] { return paused.load(); }, yieldStep));

        pumpMessages (4);
        const auto bytes = heapInUse();
        pauseRequested = false;
        return bytes;
    }

    juce::AudioPluginInstance& plugin;
    std::atomic<bool> stop { false }, pauseRequested { false }, paused { false };
    std::atomic<bool> finite { true };
    std::atomic<int> blocks { 0 };
    std::thread thread;
};

/** The X windows two levels below a host window: the host's embedding window holds the plug-in's
    own window. */
std::vector<::Window> embeddedPluginWindows (::Display* display, ::Window top)
{
    const auto childrenOf = [display] (::Window w) {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        std::vector<::Window> result;
        if (XQueryTree (display, w, &root, &parent, &children, &count) != 0 && children != nullptr)
        {
            result.assign (children, children + count);
            XFree (children);
        }
        return result;
    };

    std::vector<::Window> found;
    for (auto child : childrenOf (top))
        for (auto grandchild : childrenOf (child))
            found.push_back (grandchild);
    return found;
}

/** Opens the plug-in's editor in a host window, then closes it the way many hosts do: the host
    destroys its own window (and the plug-in's window inside it) first, and only then tells the
    plug-in that its view is gone. Returns the X errors of that closing, BadWindow and others. */
std::pair<int, int> xErrorsOfClosingAfterTheHostsWindowWent (const char* bundle)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle);
    if (found.isEmpty())
        return { -1, -1 };

    juce::String error;
    auto plugin = format.createInstanceFromDescription (*found[0], 48000.0, 256, error);
    if (plugin == nullptr || ! plugin->hasEditor())
        return { -1, -1 };
    plugin->prepareToPlay (48000.0, 256);

    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return { -1, -1 };

    auto window = std::make_unique<HostWindow> (plugin->createEditorIfNeeded());
    const auto top = (::Window) (juce::pointer_sized_uint) window->getWindowHandle();

    // The plug-in makes its window when the host attaches the view; its first paints follow.
    std::vector<::Window> pluginWindows;
    EXPECT_TRUE (waitFor (
        "the plug-in's window inside the host's window",
        [&] {
            pluginWindows = embeddedPluginWindows (display, top);
            return ! pluginWindows.empty();
        },
        [] {
            pumpMessages (1);
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }));
    pumpMessages (50);

    std::pair<int, int> errors { -1, -1 };
    if (! pluginWindows.empty())
    {
        XErrorCounter counter;
        for (auto w : pluginWindows)
            XDestroyWindow (display, w);
        XSync (display, False);

        window.reset();
        pumpMessages (20);
        errors = { counter.count (XErrorCounter::badWindow), counter.total() - counter.count (XErrorCounter::badWindow) };
    }

    window.reset();
    XCloseDisplay (display);
    plugin->releaseResources();
    return errors;
}
} // namespace

TEST (HostedEditor, OpensResizesAndClosesTwentyTimesWhileAudioRuns)
{
    auto plugin = loadBuiltPlugin (48000.0, 256);
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->hasEditor());
    plugin->prepareToPlay (48000.0, 256);

    // Sizes a host asks for; the plug-in keeps its own proportions.
    const juce::Point<int> sizes[] = { { 1000, 680 }, { 1500, 1019 }, { 700, 700 }, { 1344, 913 } };
    constexpr double aspect = 1.4717477560043335;
    constexpr int cycles = 20;

    std::vector<long> heapOpen, heapClosed;

    {
        AudioLoop audio (*plugin);

        for (int cycle = 0; cycle < cycles; ++cycle)
        {
            auto* editor = plugin->createEditorIfNeeded();
            ASSERT_NE (editor, nullptr) << "cycle " << cycle;

            auto window = std::make_unique<HostWindow> (editor);
            audio.waitForBlocks (8);
            EXPECT_GT (editor->getWidth(), 10) << "cycle " << cycle;
            EXPECT_GT (editor->getHeight(), 10) << "cycle " << cycle;

            for (const auto& size : sizes)
            {
                editor->setSize (size.x, size.y);
                audio.waitForBlocks (2);

                const auto ratio = (double) editor->getWidth() / (double) editor->getHeight();
                EXPECT_NEAR (ratio, aspect, 0.02) << "cycle " << cycle << ", asked " << size.x << " x " << size.y
                                                  << ", got " << editor->getWidth() << " x " << editor->getHeight();
            }

            heapOpen.push_back (audio.quietHeap());

            window.reset();
            audio.waitForBlocks (4);
            EXPECT_EQ (plugin->getActiveEditor(), nullptr) << "cycle " << cycle;

            heapClosed.push_back (audio.quietHeap());
        }

        EXPECT_TRUE (audio.finite.load());
        EXPECT_GT (audio.blocks.load(), cycles * 8);
    }

    plugin->releaseResources();

    // What one open editor holds, the middle of the twenty figures.
    std::vector<long> held;
    for (int i = 0; i < cycles; ++i)
        held.push_back (heapOpen[(size_t) i] - heapClosed[(size_t) i]);
    std::nth_element (held.begin(), held.begin() + cycles / 2, held.end());
    const auto editorBytes = held[(size_t) cycles / 2];
    ASSERT_GT (editorBytes, 0);

    // The first closes fill the caches of both copies of JUCE (fonts, glyphs, images); after that
    // the heap after a close wavers, by up to about an editor's worth, as caches fill and empty.
    // The least of the last seven closes against the least of the seven before: an editor left
    // behind at each close would add seven editors' worth.
    const auto least = [&] (int from, int to) { return *std::min_element (heapClosed.begin() + from, heapClosed.begin() + to); };
    const auto growth = least (cycles - 7, cycles) - least (cycles - 14, cycles - 7);
    EXPECT_LT (growth, 3 * editorBytes) << "an open editor holds " << editorBytes << " bytes";
}

TEST (HostedEditor, ClosingAfterTheHostDestroyedItsWindowAsksTheWindowSystemNoMoreThanAMinimalEditor)
{
    // Each control that still asked whether it is showing would ask the X server about the
    // destroyed window and fail: one BadWindow per control, some three hundred.
    const auto minimal = xErrorsOfClosingAfterTheHostsWindowWent (MINIMAL_EDITOR_VST3_PATH);
    const auto ours = xErrorsOfClosingAfterTheHostsWindowWent (VELLUMBRA_VST3_PATH);

    // JUCE's own window handling fails a few requests on the destroyed window too: the measure
    // sees them, so it would see the controls' as well.
    ASSERT_GT (minimal.first, 0);
    ASSERT_GE (ours.first, 0);
    RecordProperty ("BadWindowMinimal", minimal.first);
    RecordProperty ("BadWindowVellumbra", ours.first);
    RecordProperty ("OtherErrorsMinimal", minimal.second);
    RecordProperty ("OtherErrorsVellumbra", ours.second);
    EXPECT_LE (ours.first, minimal.first) << "BadWindow errors; other errors: " << ours.second << " against "
                                          << minimal.second;
}
