#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <dlfcn.h>

namespace xerrors
{
using Handler = int (*) (void*, void*);

/** Xlib's XSetErrorHandler, found in the copy of Xlib that JUCE has loaded (none before it has). */
inline Handler setErrorHandler (Handler handler)
{
    (void) juce::Desktop::getInstance().getDisplays(); // opens the display, loading Xlib
    for (const auto* library : { "libX11.so.6", "libX11.so" })
        if (auto* handle = ::dlopen (library, RTLD_NOW | RTLD_NOLOAD))
            if (auto set = reinterpret_cast<Handler (*) (Handler)> (::dlsym (handle, "XSetErrorHandler")))
                return set (handler);
    return nullptr;
}
} // namespace xerrors

/** A host installs an X error handler before it shows a plug-in's window; JUCE does so only in a
    JUCE application. Outside one, Xlib's default handler ends the whole process on the first X
    error, such as a focus change that asks about a window the host has just destroyed, and the
    audio thread is then cut down in the middle of a block. The test processes stand in for a
    host and a JUCE application, so they take X errors the way both do: ignored. Call it once the
    JUCE runtime exists. */
inline void ignoreXErrors()
{
    static const bool installed = xerrors::setErrorHandler ([] (void*, void*) { return 0; }) != nullptr;
    juce::ignoreUnused (installed);
}

/** Counts the X errors the whole process receives while it lives (every display connection, the
    ones a loaded plug-in opens included), by error code; then the handler before it is back. Xlib
    reports an error when it reads the answer to the request that failed, so a request without an
    answer is counted only once its connection next reads. One counter at a time. */
class XErrorCounter
{
public:
    /** The X protocol's error code for a window that does not exist. */
    static constexpr int badWindow = 3;

    XErrorCounter()
    {
        for (auto& c : counts())
            c = 0;
        previous = xerrors::setErrorHandler ([] (void*, void* event) {
            // XErrorEvent: type, display, resource id, serial, then the error code.
            struct Head
            {
                int type;
                void* display;
                unsigned long resourceId, serial;
                unsigned char errorCode, requestCode, minorCode;
            };
            ++counts()[static_cast<const Head*> (event)->errorCode];
            return 0;
        });
    }

    ~XErrorCounter() { xerrors::setErrorHandler (previous); }

    int count (int errorCode) const { return counts()[(size_t) errorCode].load(); }

    int total() const
    {
        int sum = 0;
        for (auto& c : counts())
            sum += c.load();
        return sum;
    }

private:
    static std::array<std::atomic<int>, 256>& counts()
    {
        static std::array<std::atomic<int>, 256> perCode {};
        return perCode;
    }

    xerrors::Handler previous = nullptr;

    JUCE_DECLARE_NON_COPYABLE (XErrorCounter)
};
