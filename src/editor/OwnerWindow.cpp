#include "editor/OwnerWindow.h"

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

/** The 32-bit values of a window's property (windows, atoms, cardinals). */
std::vector<unsigned long> longsOf (const Xlib& x, ::Display* display, ::Window window, const char* name)
{
    std::vector<unsigned long> values;
    const auto property = x.internAtom (display, name, True);
    if (property == None)
        return values;

    ::Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (x.getWindowProperty (display, window, property, 0, 65536, False, AnyPropertyType, &type, &format, &count,
                             &after, &data)
            == Success
        && data != nullptr)
    {
        if (format == 32)
            values.assign (reinterpret_cast<unsigned long*> (data), reinterpret_cast<unsigned long*> (data) + count);
        x.free (data);
    }
    else if (data != nullptr)
    {
        x.free (data);
    }
    return values;
}

bool hasProperty (const Xlib& x, ::Display* display, ::Window window, const char* name)
{
    const auto property = x.internAtom (display, name, True);
    if (property == None)
        return false;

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

/** The client window at the top of `window`'s tree, the one a window manager minimises and
    restores: a host's editor window is a child of the host's window, and a window manager's frame
    may stand between that and the root. It is the first window upward that the window manager
    lists as its client or has marked (WM_STATE); the manager lists a window before it marks it.
    Without either, the window just inside the frame when a manager runs, else the last one below
    the root. */
::Window topLevelClientOf (const Xlib& x, ::Display* display, ::Window window)
{
    const auto root = DefaultRootWindow (display);
    const auto clients = longsOf (x, display, root, "_NET_CLIENT_LIST");
    const auto isClient = [&] (::Window w) {
        return std::find (clients.begin(), clients.end(), (unsigned long) w) != clients.end()
               || hasProperty (x, display, w, "WM_STATE");
    };

    std::vector<::Window> path { window };
    for (int depth = 0; depth < 64; ++depth)
    {
        if (isClient (path.back()))
            return path.back();

        ::Window treeRoot = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (x.queryTree (display, path.back(), &treeRoot, &parent, &children, &count) == 0)
            break;
        if (children != nullptr)
            x.free (children);
        if (parent == 0 || parent == treeRoot)
            break;
        path.push_back (parent);
    }

    const auto managerRuns = ! longsOf (x, display, root, "_NET_SUPPORTING_WM_CHECK").empty();
    return managerRuns && path.size() > 1 ? path[path.size() - 2] : path.back();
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
