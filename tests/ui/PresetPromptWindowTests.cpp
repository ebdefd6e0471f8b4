// The preset dialog's prompts and notices with real windows on the display, under the window
// manager that tools/test.sh starts: where each box shows, which window is in front, where the
// keys go. Other test processes share the display, so the checks look only at this process's
// own windows.

#include "PresetDialogSupport.h"
#include "editor/ControlPanel.h"
#include "editor/PanelHolder.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
// Xlib names an event type KeyPress; the test means JUCE's.
#undef KeyPress

#include <thread>
#include <unistd.h>

namespace
{
/** The window-manager side of the display, asked over a connection of the test's own. */
class WindowManagerView
{
public:
    WindowManagerView() : display (XOpenDisplay (nullptr)) {}
    ~WindowManagerView()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    bool isOpen() const { return display != nullptr; }

    /** The managed windows, bottom first, as the window manager stacks them. */
    std::vector<::Window> stacking() const { return rootWindows ("_NET_CLIENT_LIST_STACKING"); }

    /** The window the window manager has made active, 0 for none. */
    ::Window active() const
    {
        const auto windows = rootWindows ("_NET_ACTIVE_WINDOW");
        return windows.empty() ? 0 : windows.front();
    }

    bool isThisProcesss (::Window w) const
    {
        const auto pid = cardinals (w, "_NET_WM_PID");
        return ! pid.empty() && (pid_t) pid.front() == ::getpid();
    }

private:
    std::vector<unsigned long> cardinals (::Window w, const char* name) const
    {
        std::vector<unsigned long> values;
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty (display, w, XInternAtom (display, name, False), 0, 4096, False, AnyPropertyType, &type,
                                &format, &count, &after, &data)
                == Success
            && data != nullptr)
        {
            if (format == 32)
                values.assign (reinterpret_cast<unsigned long*> (data), reinterpret_cast<unsigned long*> (data) + count);
            XFree (data);
        }
        return values;
    }

    std::vector<::Window> rootWindows (const char* name) const
    {
        const auto values = cardinals (DefaultRootWindow (display), name);
        return { values.begin(), values.end() };
    }

    ::Display* display;
};

::Window nativeWindowOf (juce::Component& c)
{
    return (::Window) (juce::pointer_sized_uint) c.getWindowHandle();
}

/** Runs the message loop until `done` holds, for at most a few thousand passes. */
bool runUntil (const std::function<bool()>& done)
{
    for (int pass = 0; pass < 4000; ++pass)
    {
        if (done())
            return true;
        deliverPendingMessages();
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return done();
}

/** The editor's window, as the standalone application shows it. */
struct EditorWindow : juce::DocumentWindow
{
    explicit EditorWindow (juce::Component& content) : DocumentWindow ("Vellumbra", juce::Colours::black, 0, true)
    {
        setUsingNativeTitleBar (true);
        setContentNonOwned (&content, true);
        centreWithSize (getWidth(), getHeight());
        setVisible (true);
    }

    void closeButtonPressed() override {}
};

class PresetPromptWindowTest : public ScratchHomeTest
{
protected:
    void SetUp() override
    {
        ScratchHomeTest::SetUp();
        ignoreXErrors();
        ASSERT_TRUE (view.isOpen());
        rig = std::make_unique<ControlRig>();
        holder = std::make_unique<PanelHolder> (rig->ctx);
        holder->setSize (960, 652);
        editorWindow = std::make_unique<EditorWindow> (*holder);
        ASSERT_TRUE (runUntil ([this] { return managed (*editorWindow); }));
    }

    void TearDown() override
    {
        closeAllModalWindows();
        editorWindow.reset();
        holder.reset();
        rig.reset();
        ScratchHomeTest::TearDown();
    }

    bool managed (juce::Component& window) const
    {
        const auto list = view.stacking();
        return std::find (list.begin(), list.end(), nativeWindowOf (window)) != list.end();
    }

    /** Opens the preset dialog as the Presets button does and waits until it is on screen. */
    PresetLoaderDialog& openDialog()
    {
        dialog = openPresetDialog (*holder, rig->ctx);
        jassert (dialog != nullptr);
        presetWindow = dialog->findParentComponentOfClass<juce::DialogWindow>();
        EXPECT_TRUE (runUntil ([this] { return presetWindow != nullptr && managed (*presetWindow); }));

        // A player's next click lands on a window that has the focus by then. On a busy machine the
        // window manager can take a while to hand it over, and a box opened before that would only
        // get it through the click.
        EXPECT_TRUE (runUntil ([this] { return presetWindow->getPeer() != nullptr && presetWindow->getPeer()->isFocused(); }));
        return *dialog;
    }

    /** The box the dialog shows now, if exactly one. */
    juce::AlertWindow* openBox() const
    {
        juce::AlertWindow* found = nullptr;
        int count = 0;
        for (auto* child : dialog->getChildren())
            if (auto* box = dynamic_cast<juce::AlertWindow*> (child); box != nullptr && box->isVisible())
            {
                found = box;
                ++count;
            }
        return count == 1 ? found : nullptr;
    }

    static juce::String textOf (juce::AlertWindow& box)
    {
        juce::String text;
        for (auto* child : box.getChildren())
            if (auto* block = dynamic_cast<juce::TextEditor*> (child); block != nullptr && block->isReadOnly())
                text << block->getText();
        return text;
    }

    /** Waits for the next box (a new one after `previous`): titled `title`, showing `text`, with
        or without a name field. Then checks that it is in front of the dialog it belongs to,
        centred on it, the only one, and holds the keys; that the dialog's window is stacked above
        the editor's; and that no window of this process but the dialog's is active. */
    void expectInFront (const juce::String& title, const juce::String& text, bool withNameField = false)
    {
        SCOPED_TRACE (title + ": " + text);
        const auto isTheBox = [&] {
            auto* box = openBox();
            return box != nullptr && box != previous.getComponent() && box->getName() == title
                   && textOf (*box) == text && (box->getTextEditor (AlertPrompts::nameFieldId) != nullptr) == withNameField;
        };
        ASSERT_TRUE (runUntil (isTheBox)) << (openBox() != nullptr ? openBox()->getName() + ": " + textOf (*openBox()) : "no box");
        auto& box = *openBox();
        previous = &box;

        EXPECT_EQ (box.getParentComponent(), dialog);
        EXPECT_FALSE (box.isOnDesktop());
        EXPECT_TRUE (box.isCurrentlyModal());
        EXPECT_TRUE (dialog->getLocalBounds().contains (box.getBounds())) << box.getBounds().toString();
        EXPECT_LE (box.getBounds().getCentre().getDistanceFrom (dialog->getLocalBounds().getCentre()), 1);
        EXPECT_TRUE (box.isShowing());

        // No window of its own: the window manager has nothing to place behind another.
        int windows = 0;
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            windows += juce::Desktop::getInstance().getComponent (i)->isVisible() ? 1 : 0;
        EXPECT_EQ (windows, 2);

        // The keys go into the box as soon as the dialog's window has them. Other test processes
        // share the display and may take the keyboard for a moment, so it is asked for back.
        const auto keysInBox = [&] {
            auto* focused = juce::Component::getCurrentlyFocusedComponent();
            if (! presetWindow->getPeer()->isFocused())
                presetWindow->toFront (true);
            return presetWindow->getPeer()->isFocused() && (focused == &box || box.isParentOf (focused));
        };
        EXPECT_TRUE (runUntil (keysInBox));

        const auto stack = view.stacking();
        const auto position = [&] (juce::Component& w) { return std::find (stack.begin(), stack.end(), nativeWindowOf (w)) - stack.begin(); };
        EXPECT_GT (position (*presetWindow), position (*editorWindow));
        // The window manager announces the active window after the focus has moved: wait for it.
        const auto dialogIsActive = [&] {
            const auto active = view.active();
            return active == 0 || ! view.isThisProcesss (active) || active == nativeWindowOf (*presetWindow);
        };
        EXPECT_TRUE (runUntil (dialogIsActive)) << "active window " << (juce::int64) view.active();
    }

    /** Types as the keyboard does: into the dialog window's peer, which hands the keys to the
        focused component. */
    void type (const juce::String& text)
    {
        auto* peer = presetWindow->getPeer();
        ASSERT_NE (peer, nullptr);
        for (auto c : text)
            peer->handleKeyPress ((int) c, c);
    }

    void press (int keyCode)
    {
        auto* peer = presetWindow->getPeer();
        ASSERT_NE (peer, nullptr);
        peer->handleKeyPress (keyCode, 0);
    }

    /** The name prompt is in front, holding the keys in its field with `name` in it, selected. */
    void expectPrompt (const juce::String& name)
    {
        expectInFront ("Save Preset", {}, true);
        auto* box = openBox();
        ASSERT_NE (box, nullptr);
        auto* field = box->getTextEditor (AlertPrompts::nameFieldId);
        ASSERT_NE (field, nullptr);
        EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), field);
        EXPECT_EQ (field->getText(), name);
        EXPECT_EQ (field->getHighlightedRegion(), juce::Range<int> (0, name.length()));
    }

    bool dialogOpen() const { return presetWindow != nullptr && presetWindow->isCurrentlyModal (false); }

    static juce::File userFile (const juce::String& name)
    {
        return presetFolder().getChildFile ("User").getChildFile (name + ".vlpre");
    }

    WindowManagerView view;
    std::unique_ptr<ControlRig> rig;
    std::unique_ptr<PanelHolder> holder;
    std::unique_ptr<EditorWindow> editorWindow;
    juce::Component::SafePointer<PresetLoaderDialog> dialog;
    juce::Component::SafePointer<juce::DialogWindow> presetWindow;
    juce::Component::SafePointer<juce::AlertWindow> previous;
};

TEST_F (PresetPromptWindowTest, ARefusedNameIsExplainedInFrontAndThePromptReturnsOnlyOnceTheNoticeIsRead)
{
    openDialog().saveButton.triggerClick();
    expectPrompt ({});

    type ("a:b");
    press (juce::KeyPress::returnKey);
    expectInFront ("Save Preset", PresetLibrary::checkPresetName ("a:b"));

    // The notice is read first; then the prompt is back with the refused name selected.
    press (juce::KeyPress::returnKey);
    expectPrompt ("a:b");

    type ("Fine");
    press (juce::KeyPress::returnKey);
    EXPECT_TRUE (runUntil ([this] { return ! dialogOpen(); }));
    EXPECT_TRUE (userFile ("Fine").existsAsFile());
    EXPECT_FALSE (userFile ("a:b").exists());
}

TEST_F (PresetPromptWindowTest, EveryOtherQuestionAndNoticeShowsInFrontOfTheDialogItBelongsTo)
{
    ASSERT_TRUE (userFile ("Keep").getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (userFile ("Keep").replaceWithText ("old"));
    ASSERT_TRUE (userFile ("Broken").replaceWithText ("no state at all"));

    const auto select = [this] (const juce::String& group, const juce::String& preset) {
        dialog->selectGroup (dialog->library.indexOfGroup (group));
        for (size_t i = 0; i < dialog->library.shownPresets.size(); ++i)
            if (dialog->library.shownPresets[i].name == preset)
                dialog->selectPreset ((int) i);
    };

    {
        SCOPED_TRACE ("an empty name: the notice, then the dialog closes");
        openDialog().saveButton.triggerClick();
        expectPrompt ({});
        press (juce::KeyPress::returnKey);
        expectInFront ("Error", "Please enter a preset name.");
        EXPECT_TRUE (dialogOpen());
        press (juce::KeyPress::returnKey);
        EXPECT_TRUE (runUntil ([this] { return ! dialogOpen(); }));
    }
    {
        SCOPED_TRACE ("an existing name: the question; No brings the prompt back, Yes overwrites");
        openDialog().saveButton.triggerClick();
        expectPrompt ({});
        type ("Keep");
        press (juce::KeyPress::returnKey);
        expectInFront ("Preset Exists", "Preset 'Keep' already exists. Overwrite?");
        press (juce::KeyPress::escapeKey);
        expectPrompt ("Keep");
        press (juce::KeyPress::returnKey);
        expectInFront ("Preset Exists", "Preset 'Keep' already exists. Overwrite?");
        press (juce::KeyPress::returnKey);
        EXPECT_TRUE (runUntil ([this] { return ! dialogOpen(); }));
        EXPECT_NE (userFile ("Keep").loadFileAsString(), "old");
    }
    {
        SCOPED_TRACE ("a damaged file: the notice, then the dialog closes");
        openDialog();
        select ("User", "Broken");
        dialog->loadButton.triggerClick();
        expectInFront ("Error", "The preset file is damaged: it holds no valid state.");
        press (juce::KeyPress::returnKey);
        EXPECT_TRUE (runUntil ([this] { return ! dialogOpen(); }));
    }
    {
        SCOPED_TRACE ("delete: the question, then for a factory preset the notice; the dialog stays");
        openDialog();
        select ("Bass", "Shuffle");
        dialog->deleteButton.triggerClick();
        expectInFront ("Delete Preset", "Are you sure you want to delete preset 'Shuffle'?");
        press (juce::KeyPress::returnKey);
        expectInFront ("Delete Preset", "Factory presets cannot be deleted.");
        press (juce::KeyPress::escapeKey);
        EXPECT_TRUE (runUntil ([this] { return openBox() == nullptr; }));

        select ("User", "Keep");
        dialog->deleteButton.triggerClick();
        expectInFront ("Delete Preset", "Are you sure you want to delete preset 'Keep'?");
        press (juce::KeyPress::returnKey);
        EXPECT_TRUE (runUntil ([this] { return ! userFile ("Keep").exists(); }));
        EXPECT_TRUE (dialogOpen());
    }
}
} // namespace
