#include "editor/WindowOwner.h"

#if JUCE_LINUX || JUCE_BSD
#include <X11/Xlib.h>

#include <cstdlib>
#include <type_traits>

namespace
{
/** The few Xlib calls needed, taken from the system's library at run time as JUCE itself does,
    so that neither the plug-in nor the application links against it. */
struct Xlib
{
    decltype (&::XOpenDisplay) openDisplay = nullptr;
    decltype (&::XCloseDisplay) closeDisplay = nullptr;
    decltype (&::XQueryTree) queryTree = nullptr;
    decltype (&::XInternAtom) internAtom = nullptr;
    decltype (&::XGetWindowProperty) getWindowProperty = nullptr;
    decltype (&::XGetWindowAttributes) getWindowAttributes = nullptr;
    decltype (&::XTranslateCoordinates) translateCoordinates = nullptr;
    decltype (&::XFree) free = nullptr;

    bool loaded = false;

    static Xlib& get()
    {
        static Xlib instance;
        return instance;
    }

private:
    Xlib()
    {
        if (! library.open ("libX11.so.6"))
            return;

        const auto find = [this] (auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype (function)>> (library.getFunction (name));
            return function != nullptr;
        };
        loaded = find (openDisplay, "XOpenDisplay") && find (closeDisplay, "XCloseDisplay")
                 && find (queryTree, "XQueryTree") && find (internAtom, "XInternAtom")
                 && find (getWindowProperty, "XGetWindowProperty")
                 && find (getWindowAttributes, "XGetWindowAttributes")
                 && find (translateCoordinates, "XTranslateCoordinates") && find (free, "XFree");
    }

    juce::DynamicLibrary library;
};

bool hasProperty (const Xlib& x, ::Display* display, ::Window window, ::Atom property)
{
    ::Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const auto status = x.getWindowProperty (display, window, property, 0, 1, False, AnyPropertyType, &type, &format,
                                             &count, &after, &data);
    if (data != nullptr)
        x.free (data);
    return status == Success && type != None;
}

/** The client window at the top of `window`'s tree: the first one upward that the window manager
    manages (it carries WM_STATE), else the last one below the root. A host's editor window is a
    child of the host's window, and a window manager's frame may stand between that and the root. */
::Window topLevelClientOf (const Xlib& x, ::Display* display, ::Window window)
{
    const auto wmState = x.internAtom (display, "WM_STATE", True);
    auto below = window;

    for (int depth = 0; depth < 64; ++depth)
    {
        if (wmState != None && hasProperty (x, display, below, wmState))
            return below;

        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (x.queryTree (display, below, &root, &parent, &children, &count) == 0)
            return below;
        if (children != nullptr)
            x.free (children);
        if (parent == 0 || parent == root)
            return below;
        below = parent;
    }

    return below;
}
} // namespace

std::optional<OwnerWindow> findOwnerWindow (juce::Component& component)
{
    auto* peer = component.getPeer();
    if (peer == nullptr || ! component.isShowing())
        return std::nullopt;

    auto& x = Xlib::get();
    if (! x.loaded)
        return std::nullopt;

    // A connection of its own, only to ask. JUCE takes ":0" when no display is named, and so does
    // this.
    auto* display = x.openDisplay (std::getenv ("DISPLAY") != nullptr ? nullptr : ":0");
    if (display == nullptr)
        return std::nullopt;

    const auto peerWindow = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    const auto top = topLevelClientOf (x, display, peerWindow);

    std::optional<OwnerWindow> found;
    XWindowAttributes attributes {};
    int peerX = 0, peerY = 0;
    ::Window child = 0;
    if (x.getWindowAttributes (display, top, &attributes) != 0
        && x.translateCoordinates (display, peerWindow, top, 0, 0, &peerX, &peerY, &child) != 0)
    {
        // The component's place in its peer is in logical pixels, the window system's in
        // physical ones.
        const auto scale = peer->getPlatformScaleFactor();
        const auto inPeer = peer->getComponent().getLocalArea (&component, component.getLocalBounds());
        found = OwnerWindow { (void*) (juce::pointer_sized_uint) top,
                              inPeer.translated (juce::roundToInt (peerX / scale), juce::roundToInt (peerY / scale)),
                              { juce::roundToInt (attributes.width / scale), juce::roundToInt (attributes.height / scale) } };
    }

    x.closeDisplay (display);
    return found;
}

#else

std::optional<OwnerWindow> findOwnerWindow (juce::Component&)
{
    return std::nullopt;
}

#endif
