#include "presets/FolderListing.h"

#include "engine/Utf8.h"

#if ! JUCE_WINDOWS
#include <dirent.h>
#include <sys/stat.h>
#endif

#include <cstring>

namespace
{
/** The name as text: its bytes when they are UTF-8, else each byte that does not fit replaced by
    U+FFFD, so the name can still be shown. */
juce::String readableName (const char* bytes, bool& isUtf8)
{
    const auto length = std::strlen (bytes);
    isUtf8 = isValidUtf8 (bytes, length);
    if (isUtf8)
        return juce::String::fromUTF8 (bytes, (int) length);

    juce::String shown;
    for (size_t i = 0; i < length;)
    {
        const auto lead = static_cast<unsigned char> (bytes[i]);
        const size_t size = lead < 0x80 ? 1 : lead < 0xe0 ? 2
                                          : lead < 0xf0   ? 3
                                                          : 4;
        if (size <= length - i && isValidUtf8 (bytes + i, size))
        {
            shown += juce::String::fromUTF8 (bytes + i, (int) size);
            i += size;
        }
        else
        {
            shown += juce::String::charToString (0xfffd);
            ++i;
        }
    }
    return shown;
}
} // namespace

FolderListing listFolder (const juce::File& folder)
{
    FolderListing listing;

#if JUCE_WINDOWS
    // Windows keeps no name made of dots alone, so JUCE's iterator misses nothing there.
    if (! folder.isDirectory())
        return listing;
    listing.listed = true;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        listing.entries.push_back ({ entry.getFile().getFileName(), entry.getFile(), entry.isDirectory() });
#else
    const auto path = folder.getFullPathName();
    auto* directory = ::opendir (path.toRawUTF8());
    if (directory == nullptr)
        return listing;
    listing.listed = true;

    while (const auto* entry = ::readdir (directory))
    {
        const char* bytes = entry->d_name;
        if (std::strcmp (bytes, ".") == 0 || std::strcmp (bytes, "..") == 0)
            continue;

        bool isUtf8 = false;
        FolderEntry found { readableName (bytes, isUtf8), {}, false };

        // The folder's path and a name without separators: built as text rather than through
        // getChildFile, which would read a name that starts with "~" as the home folder.
        const auto full = path.toStdString() + "/" + bytes;
        struct stat info
        {};
        found.isFolder = ::stat (full.c_str(), &info) == 0 && S_ISDIR (info.st_mode);
        if (isUtf8)
            found.file = juce::File (path + "/" + found.name);

        listing.entries.push_back (std::move (found));
    }

    ::closedir (directory);
#endif

    return listing;
}
