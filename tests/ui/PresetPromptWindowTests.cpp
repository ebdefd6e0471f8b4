// The preset dialog's prompts and notices with real windows on the display, under the window
// manager that tools/test.sh starts: where each box shows, which window is in front, where the
// keys go. Other test processes share the display, so the checks look only at this process's
// own windows.

#include "PresetDialogSupport.h"
#include "WaitFor.h"
#include "editor/ControlPanel.h"
#include "editor/PanelHolder.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// Xlib names an event type KeyPress; the test means JUCE's.
#undef KeyPress

#include <sstream>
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

    /** The window `w` lies in, 0 when that cannot be told. */
    ::Window parentOf (::Window w) const
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, w, &root, &parent, &children, &count) == 0)
            return 0;
        if (children != nullptr)
            XFree (children);
        return parent;
    }

    /** The topmost window inside `w`, 0 for none. */
    ::Window topChildOf (::Window w) const
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, w, &root, &parent, &children, &count) == 0 || children == nullptr)
            return 0;
        const auto top = count > 0 ? children[count - 1] : 0;
        XFree (children);
        return top;
    }

    /** The window that has the keyboard. */
    ::Window focus() const
    {
        ::Window w = 0;
        int revert = 0;
        XGetInputFocus (display, &w, &revert);
        return w;
    }

    /** Whether `w` is on screen: mapped, and every window above it too (a minimised window's
        frame is not). */
    bool isViewable (::Window w) const
    {
        XWindowAttributes attributes {};
        return XGetWindowAttributes (display, w, &attributes) != 0 && attributes.map_state == IsViewable;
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

/** Runs the message loop until `done` holds; fails after the deadline, naming `what`. */
::testing::AssertionResult runUntil (const std::string& what, const std::function<bool()>& done)
{
    return waitFor (what, done, [] {
        deliverPendingMessages();
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    });
}

/** The editor's window, as the standalone application shows it. */
struct EditorWindow : juce::DocumentWindow
{
    explicit EditorWindow (juce::Component& content) : DocumentWindow ("Vellumbra", juce::Colours::black, 0, false)
    {
        // Sized before it reaches the desktop: a window made at JUCE's first size and resized at
        // once may be moved back to that first size by the window manager's late answer.
        setUsingNativeTitleBar (true);
        setContentNonOwned (&content, true);
        centreWithSize (getWidth(), getHeight());
        addToDesktop();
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
        ASSERT_TRUE (runUntil ("the window manager to take the editor's window on", [this] { return managed (*editorWindow); }));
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
        EXPECT_TRUE (runUntil ("the Preset Manager on screen", [this] { return presetWindow != nullptr && onScreenInside (*presetWindow, *editorWindow); }))
            << placeOf (presetWindow, *editorWindow);

        // A player's next click lands on a window that has the focus by then. On a busy machine the
        // window manager can take a while to hand it over, and a box opened before that would only
        // get it through the click.
        EXPECT_TRUE (runUntil ("the keyboard focus in the Preset Manager", [this] {
            if (presetWindow->getPeer() == nullptr)
                return false;
            // Other windows of the display may have taken it meanwhile: asked for back.
            if (! presetWindow->getPeer()->isFocused())
                presetWindow->toFront (true);
            return presetWindow->getPeer()->isFocused();
        }));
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
        ASSERT_TRUE (runUntil ("the box \"" + (title + ": " + text).toStdString() + "\"", isTheBox)) << (openBox() != nullptr ? openBox()->getName() + ": " + textOf (*openBox()) : "no box");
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
        EXPECT_TRUE (runUntil ("the keys in the box", keysInBox));

        // The dialog's window lies inside the editor's, in front of everything else in it, and
        // the window system gives it the keys.
        EXPECT_TRUE (onScreenInside (*presetWindow, *editorWindow)) << placeOf (presetWindow, *editorWindow);
        EXPECT_EQ (view.focus(), nativeWindowOf (*presetWindow));
    }

    /** Whether `window` is on screen as part of `top` (the window it belongs to): a window inside
        it, the topmost one there. */
    bool onScreenInside (juce::Component& window, juce::Component& top) const
    {
        const auto w = nativeWindowOf (window);
        return window.isShowing() && view.isViewable (w) && view.parentOf (w) == nativeWindowOf (top)
               && view.topChildOf (nativeWindowOf (top)) == w;
    }

    /** What onScreenInside found, for a failure's message. */
    std::string placeOf (juce::Component* window, juce::Component& top) const
    {
        if (window == nullptr)
            return "no window";
        const auto w = nativeWindowOf (*window);
        std::ostringstream out;
        out << "showing " << window->isShowing() << ", viewable " << view.isViewable (w) << ", window " << w
            << " in " << view.parentOf (w) << " (top " << nativeWindowOf (top) << ", its topmost "
            << view.topChildOf (nativeWindowOf (top)) << ")";
        return out.str();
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
    EXPECT_TRUE (runUntil ("the Preset Manager to close", [this] { return ! dialogOpen(); }));
    EXPECT_TRUE (userFile ("Fine").existsAsFile());
    EXPECT_FALSE (userFile ("a:b").exists());
}

TEST_F (PresetPromptWindowTest, ThePresetManagerBelongsToTheEditorsWindowAndGoesAndComesBackWithIt)
{
    // In a host the editor is a window inside the host's: the Preset Manager belongs to the
    // host's window, the one the window manager minimises and restores.
    struct HostWindow : juce::DocumentWindow
    {
        HostWindow() : DocumentWindow ("Host", juce::Colours::darkgrey, 0, false)
        {
            // Sized before it reaches the desktop, as the editor's window is.
            setUsingNativeTitleBar (true);
            centreWithSize (1000, 700);
            addToDesktop();
            setVisible (true);
        }
        void closeButtonPressed() override {}
    } hostWindow;
    ASSERT_TRUE (runUntil ("the window manager to take the host's window on", [&] { return managed (hostWindow); }));
    PanelHolder hostedHolder (rig->ctx);
    hostedHolder.setBounds (20, 20, 960, 652);
    hostedHolder.addToDesktop (0, hostWindow.getWindowHandle());
    hostedHolder.setVisible (true);
    ASSERT_TRUE (runUntil ("the hosted editor on screen", [&] { return hostedHolder.isShowing() && view.isViewable (nativeWindowOf (hostedHolder)); }));

    struct Case
    {
        const char* what;
        PanelHolder* surface;
        juce::DocumentWindow* top;
    };
    const Case cases[] = { { "standalone", holder.get(), editorWindow.get() },
                           { "in a host", &hostedHolder, &hostWindow } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A window the window manager has just taken on may still report a passing size of its
        // own for a moment; the Preset Manager is placed from the size the window settles at.
        ASSERT_TRUE (runUntil ("the window to hold the editor at its size",
                               [&] { return c.top->getLocalBounds().contains (c.surface->getBounds()); }))
            << c.top->getLocalBounds().toString();
        dialog = openPresetDialog (*c.surface, rig->ctx);
        ASSERT_NE (dialog, nullptr);
        presetWindow = dialog->findParentComponentOfClass<juce::DialogWindow>();
        ASSERT_NE (presetWindow, nullptr);
        ASSERT_TRUE (runUntil ("the Preset Manager inside its window, in front", [&] { return onScreenInside (*presetWindow, *c.top); }))
            << placeOf (presetWindow, *c.top);
        // Wholly inside it: a window inside another has its place relative to it.
        EXPECT_TRUE (c.top->getLocalBounds().contains (presetWindow->getBounds()))
            << presetWindow->getBounds().toString() << " in " << c.top->getLocalBounds().toString();

        // The name prompt open, as a player leaves it when minimising the instrument.
        dialog->saveButton.triggerClick();
        ASSERT_TRUE (runUntil ("the name prompt", [this] { return openBox() != nullptr && openBox()->isShowing(); }));
        juce::Component::SafePointer<juce::AlertWindow> prompt (openBox());

        for (int round = 0; round < 2; ++round)
        {
            c.top->setMinimised (true);
            int passes = 0;
            EXPECT_TRUE (runUntil ("the Preset Manager to go with the minimised window", [&] {
                // A loaded window manager now and then drops a request that reaches it while it
                // still settles the window after the last restore: the request is made again, as
                // a player would click again.
                if (++passes % 500 == 0)
                    if (auto* peer = c.top->getPeer())
                        peer->setMinimised (true);
                return presetWindow != nullptr && ! view.isViewable (nativeWindowOf (*presetWindow));
            }));
            c.top->setMinimised (false);
            EXPECT_TRUE (runUntil ("the Preset Manager back in front in the restored window", [&] {
                return presetWindow != nullptr && view.isViewable (nativeWindowOf (*c.top)) && onScreenInside (*presetWindow, *c.top);
            }));

            // The dialog and its prompt are still there, modal, and take the keys again.
            ASSERT_TRUE (dialogOpen());
            EXPECT_EQ (openBox(), prompt.getComponent());
            EXPECT_TRUE (prompt != nullptr && prompt->isCurrentlyModal());
            EXPECT_TRUE (runUntil ("the keys back in the Preset Manager", [&] {
                if (! presetWindow->getPeer()->isFocused())
                    presetWindow->toFront (true);
                return view.focus() == nativeWindowOf (*presetWindow);
            }));
        }

        closeAllModalWindows();
        EXPECT_TRUE (runUntil ("the Preset Manager to close", [this] { return presetWindow == nullptr || ! dialogOpen(); }));
    }

    hostedHolder.removeFromDesktop();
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
        EXPECT_TRUE (runUntil ("the Preset Manager to close", [this] { return ! dialogOpen(); }));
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
        EXPECT_TRUE (runUntil ("the Preset Manager to close", [this] { return ! dialogOpen(); }));
        EXPECT_NE (userFile ("Keep").loadFileAsString(), "old");
    }
    {
        SCOPED_TRACE ("a damaged file: the notice, then the dialog closes");
        openDialog();
        select ("User", "Broken");
        dialog->loadButton.triggerClick();
        expectInFront ("Error", "The preset file is damaged: it holds no valid state.");
        press (juce::KeyPress::returnKey);
        EXPECT_TRUE (runUntil ("the Preset Manager to close", [this] { return ! dialogOpen(); }));
    }
    {
        SCOPED_TRACE ("delete: a factory preset refused at once, a user preset asked first; the dialog stays");
        openDialog();
        select ("Bass", "Shuffle");
        dialog->deleteButton.triggerClick();
        expectInFront ("Delete Preset", "Factory presets cannot be deleted.");
        press (juce::KeyPress::escapeKey);
        EXPECT_TRUE (runUntil ("the notice to close", [this] { return openBox() == nullptr; }));

        select ("User", "Keep");
        dialog->deleteButton.triggerClick();
        expectInFront ("Delete Preset", "Are you sure you want to delete preset 'Keep'?");
        press (juce::KeyPress::returnKey);
        EXPECT_TRUE (runUntil ("the preset file to be deleted", [this] { return ! userFile ("Keep").exists(); }));
        EXPECT_TRUE (dialogOpen());
    }
}
} // namespace
