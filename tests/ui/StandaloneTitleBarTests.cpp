// The standalone window's own minimise and close buttons, clicked through the window system's
// road into JUCE while a dialog is modal.

#include "PresetTestSupport.h"
#include "UiTestSupport.h"
#include "WaitFor.h"
#include "editor/ControlPanel.h"
#include "editor/PluginEditor.h"
#include "engine/PluginProcessor.h"
#include "standalone/StandaloneWindow.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace
{
/** The application's window, counting what its title-bar buttons ask for instead of doing it:
    a test process must neither quit nor wait on a window manager. */
struct CountingWindow : VellumbraStandaloneWindow
{
    CountingWindow()
        : VellumbraStandaloneWindow ("Vellumbra", juce::Colours::black, new juce::PropertySet(), true, {}, nullptr, {}, false)
    {
    }

    void minimiseButtonPressed() override { ++minimised; }
    void closeButtonPressed() override { ++closed; }

    int minimised = 0, closed = 0;
};

void messageLoopStep()
{
    deliverPendingMessages();
    std::this_thread::sleep_for (std::chrono::milliseconds (2));
}

/** Puts the pointer over the middle of `target`, then presses and releases the left button there,
    through the window's peer. */
void click (juce::ComponentPeer& peer, juce::Component& target)
{
    juce::Desktop::setMousePosition (target.getScreenBounds().getCentre());
    const auto at = peer.getComponent().getLocalArea (&target, target.getLocalBounds()).getCentre().toFloat();
    static auto time = juce::Time::currentTimeMillis();
    for (const int buttons : { (int) juce::ModifierKeys::leftButtonModifier, 0 })
    {
        peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys (buttons),
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                               time += 500);
        deliverPendingMessages();
    }
}

class StandaloneTitleBarTest : public ScratchHomeTest
{
};
} // namespace

TEST_F (StandaloneTitleBarTest, MinimiseAndCloseAnswerAClickWhateverDialogIsOpen)
{
    CountingWindow window;
    window.setVisible (true);
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);

    // A window manager places and sizes a new window after it shows: the buttons are where the
    // clicks go only once the window has stopped moving.
    auto settled = window.getScreenBounds();
    ASSERT_TRUE (waitFor (
        "the window to settle",
        [&] {
            const auto before = window.getScreenBounds();
            for (int i = 0; i < 25; ++i)
                messageLoopStep();
            const auto now = window.getScreenBounds();
            const auto still = window.isShowing() && now == before && now == settled;
            settled = now;
            return still;
        },
        messageLoopStep));
    auto* editor = dynamic_cast<VellumbraAudioProcessorEditor*> (window.getAudioProcessor()->getActiveEditor());
    ASSERT_NE (editor, nullptr);

    struct Modal
    {
        const char* what;
        std::function<void()> open;
    };
    juce::DialogWindow other ("Other", juce::Colours::grey, true, true);
    const Modal modals[] = {
        { "nothing", [] {} },
        { "the Preset Manager",
          [&] { ASSERT_NE (openPresetDialog (editor->holder, editor->holder.context), nullptr); } },
        { "a message box",
          [] { juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Error", "Text"); } },
        { "a dialog window of its own",
          [&] {
              other.setSize (300, 200);
              other.setVisible (true);
              other.enterModalState (true);
          } },
    };

    for (const auto& modal : modals)
    {
        SCOPED_TRACE (modal.what);
        modal.open();
        if (juce::String (modal.what) != "nothing")
            ASSERT_NE (juce::Component::getCurrentlyModalComponent(), nullptr);

        for (auto* button : { window.getMinimiseButton(), window.getCloseButton() })
        {
            const auto minimised = window.minimised, closed = window.closed;
            const auto isMinimise = button == window.getMinimiseButton();
            const auto answered = [&] { return isMinimise ? window.minimised > minimised : window.closed > closed; };

            // On a loaded machine the pointer event of the warp can land between the injected
            // press and release and take the press away; a click lost that way is clicked again,
            // a few times at most. A road that never answers still fails below.
            for (int attempt = 0; attempt < 3 && ! answered(); ++attempt)
            {
                click (*peer, *button);
                for (int pass = 0; pass < 500 && ! answered(); ++pass)
                    messageLoopStep();
            }

            EXPECT_TRUE (waitFor ("the click's answer", answered, messageLoopStep));

            // Once, not again by JUCE's own road and this one.
            for (int i = 0; i < 20; ++i)
                messageLoopStep();
            EXPECT_EQ (window.minimised, minimised + (isMinimise ? 1 : 0));
            EXPECT_EQ (window.closed, closed + (isMinimise ? 0 : 1));
        }

        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        other.setVisible (false);
        deliverPendingMessages();
    }
}
