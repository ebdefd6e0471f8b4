#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/** The top-level window that a component is shown in: the standalone application's window, or
    the host's window that holds the editor. */
struct OwnerWindow
{
    /** Its native handle, for juce::Component::addToDesktop. */
    void* handle = nullptr;
    /** The component's bounds within it, and its own size (at 0, 0). */
    juce::Rectangle<int> componentArea, area;
};

/** The top-level window `component` is shown in, found through the window system; nothing when
    the component is not on screen, without an X server, or on other systems.

    A window put on the desktop inside it (addToDesktop with its handle) belongs to it the way the
    window system knows best: it stays above it, and goes and comes back with it when it is
    minimised and restored, in a host too, while JUCE never sees it minimised (a modal window that
    JUCE sees minimised is dismissed). Message thread only.
*/
std::optional<OwnerWindow> findOwnerWindow (juce::Component& component);
