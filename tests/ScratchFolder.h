#pragma once

#include <juce_core/juce_core.h>

#include <cerrno>
#include <optional>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace scratch
{
/** A new, empty folder under the system temp folder, named after what it is for, the process
    and a random suffix. It is made by one mkdir, which fails when the name exists, so two
    test processes (or two tests in one) can never end up sharing it. An empty File when it
    could not be made; the caller asserts on that. */
inline juce::File makeFolder (const juce::String& purpose)
{
    std::random_device device;
    const auto suffix = juce::String::toHexString ((juce::int64) (((juce::uint64) device() << 32) | device()));
    const auto name = "vellumbra-" + purpose.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-")
                      + "-" + juce::String ((int) ::getpid()) + "-" + suffix;
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);

    if (::mkdir (folder.getFullPathName().toRawUTF8(), 0700) != 0)
        return {};

    return folder;
}

/** Points HOME at a folder of this process's own until it is destroyed, so that settings files
    written under the home folder are never shared with another test process or a real home. */
class ScopedHome
{
public:
    explicit ScopedHome (const juce::String& purpose) : folder (makeFolder (purpose))
    {
        if (const char* old = std::getenv ("HOME"))
            previous = old;

        if (folder != juce::File())
            ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedHome()
    {
        if (previous.has_value())
            ::setenv ("HOME", previous->c_str(), 1);
        else
            ::unsetenv ("HOME");

        if (folder != juce::File())
            folder.deleteRecursively();
    }

    bool isValid() const { return folder != juce::File(); }
    const juce::File& getFolder() const { return folder; }

private:
    juce::File folder;
    std::optional<std::string> previous;

    JUCE_DECLARE_NON_COPYABLE (ScopedHome)
};
}
