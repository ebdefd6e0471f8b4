#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>

/** A host installs an X error handler before it shows a plug-in's window; JUCE does so only in a
    JUCE application. Outside one, Xlib's default handler ends the whole process on the first X
    error, such as a focus change that asks about a window the host has just destroyed, and the
    audio thread is then cut down in the middle of a block. The test processes stand in for a
    host and a JUCE application, so they take X errors the way both do: ignored. Call it once the
    JUCE runtime exists. */
inline void ignoreXErrors()
{
    static const bool installed = [] {
        (void) juce::Desktop::getInstance().getDisplays(); // opens the display, loading Xlib
        for (const auto* library : { "libX11.so.6", "libX11.so" })
            if (auto* handle = ::dlopen (library, RTLD_NOW | RTLD_NOLOAD))
            {
                using Handler = int (*) (void*, void*);
                using SetHandler = Handler (*) (Handler);
                if (auto set = reinterpret_cast<SetHandler> (::dlsym (handle, "XSetErrorHandler")))
                {
                    set ([] (void*, void*) { return 0; });
                    return true;
                }
            }
        return false;
    }();
    juce::ignoreUnused (installed);
}
