#include "files/OutsideFile.h"

#include "engine/StateChunk.h"
#include "engine/Utf8.h"
#include "files/WholeFile.h"

#if JUCE_WINDOWS
#include <cstdio>
#else
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace OutsideFile
{
#if JUCE_WINDOWS
Read readRegular (const juce::File& file, size_t limit, juce::MemoryBlock& content)
{
    content.reset();
    if (file.isDirectory())
        return Read::folder;
    if (! file.existsAsFile())
        return Read::missing;
    if (file.getSize() > (juce::int64) limit)
        return Read::tooLarge;

    juce::FileInputStream in (file);
    if (in.failedToOpen())
        return Read::failed;

    const auto read = in.readIntoMemoryBlock (content, (juce::pointer_sized_int) (limit + 1));
    if (read > limit)
    {
        content.reset();
        return Read::tooLarge;
    }
    return in.getStatus().wasOk() ? Read::ok : Read::failed;
}
#else
namespace
{
    Read typeOf (const struct stat& info)
    {
        if (S_ISDIR (info.st_mode))
            return Read::folder;
        if (! S_ISREG (info.st_mode))
            return Read::notRegular;
        return Read::ok;
    }

    class ScopedDescriptor
    {
    public:
        explicit ScopedDescriptor (int fd) : descriptor (fd) {}
        ~ScopedDescriptor()
        {
            if (descriptor >= 0)
                ::close (descriptor);
        }
        int get() const { return descriptor; }

    private:
        int descriptor;
        JUCE_DECLARE_NON_COPYABLE (ScopedDescriptor)
    };
}

Read readRegular (const juce::File& file, size_t limit, juce::MemoryBlock& content)
{
    content.reset();
    const auto* path = file.getFullPathName().toRawUTF8();

    struct stat info
    {};
    if (::stat (path, &info) != 0)
    {
        const auto error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return Read::missing;
        return error == ELOOP ? Read::notRegular : Read::failed;
    }
    if (const auto type = typeOf (info); type != Read::ok)
        return type;
    if ((juce::uint64) info.st_size > (juce::uint64) limit)
        return Read::tooLarge;

    // Without O_NONBLOCK, a path swapped for a named pipe after the look above would still hold
    // the open until a writer came; with it the open returns, and the second look refuses it.
    const ScopedDescriptor fd (::open (path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0)
        return Read::failed;
    if (::fstat (fd.get(), &info) != 0)
        return Read::failed;
    if (const auto type = typeOf (info); type != Read::ok)
        return type;

    // One byte more than the limit tells a file that grew past it from one that ends there.
    content.setSize (juce::jmin ((size_t) info.st_size, limit) + 1);
    size_t total = 0;
    for (;;)
    {
        if (total == content.getSize())
        {
            if (total > limit)
                break;
            content.setSize (juce::jmin (limit + 1, total * 2));
        }

        const auto got = ::read (fd.get(), static_cast<char*> (content.getData()) + total, content.getSize() - total);
        if (got == 0)
            break;
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            content.reset();
            return Read::failed;
        }
        total += (size_t) got;
    }

    if (total > limit)
    {
        content.reset();
        return Read::tooLarge;
    }
    content.setSize (total);
    return Read::ok;
}
#endif

//==============================================================================
bool isPlainSettingsText (const char* text, size_t length)
{
    size_t first = 0;
    while (first < length && juce::CharacterFunctions::isWhitespace ((juce::juce_wchar) (unsigned char) text[first]))
        ++first;

    return (first == length || text[first] == '<') && isValidUtf8 (text, length)
           && StateChunk::isPlainXml (text, length);
}

bool isWholeSettingsText (const char* text, size_t length)
{
    if (! isPlainSettingsText (text, length))
        return false;

    // JUCE reads a file that ends half-way as no settings at all, and the next save would write
    // the defaults over what was left of the user's.
    const auto string = juce::String::fromUTF8 (text, (int) length);
    if (string.trim().isEmpty())
        return true;
    juce::XmlDocument document (string);
    const auto root = document.getDocumentElement();
    return root != nullptr && document.getLastParseError().isEmpty() && root->hasTagName ("PROPERTIES");
}

namespace
{
    // JUCE's temporary file for a save of "Name.ext" is "Name_temp<hex>.ext", with "_2" or "2"
    // added when that name is taken.
    bool isLeftOverSave (const juce::File& candidate, const juce::File& settings)
    {
        const auto stem = settings.getFileNameWithoutExtension() + "_temp";
        const auto name = candidate.getFileNameWithoutExtension();
        return candidate.getFileExtension() == settings.getFileExtension() && name.startsWith (stem)
               && name.length() > stem.length() && name.substring (stem.length()).containsOnly ("0123456789abcdef_");
    }

    bool moveEntry (const juce::File& from, const juce::File& to)
    {
#if JUCE_WINDOWS
        return from.moveFileTo (to);
#else
        // rename moves a link itself, even one that leads nowhere; File::moveFileTo refuses those.
        return std::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
#endif
    }

    bool entryExists (const juce::File& file)
    {
#if JUCE_WINDOWS
        return file.exists();
#else
        struct stat info
        {};
        return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0;
#endif
    }
}

juce::File setAsideUnreadableSettings (const juce::File& settings, bool& stillThere)
{
    stillThere = false;
    const auto folder = settings.getParentDirectory();

    // A save in progress in a second instance could lose its temporary file here; its rename then
    // fails, the settings stay as they were, and that instance saves again at its next change or
    // at its end. A killed run's files, on the other hand, would stay for ever.
    if (folder.isDirectory())
        for (const auto& entry : folder.findChildFiles (juce::File::findFiles, false,
                                                        settings.getFileNameWithoutExtension() + "_temp*",
                                                        juce::File::FollowSymlinks::no))
            if (isLeftOverSave (entry, settings))
                (void) entry.deleteFile();

    if (folder.isDirectory())
        (void) WholeFile::removeLeftOvers (folder);

    juce::MemoryBlock content;
    const auto read = readRegular (settings, maxSettingsBytes, content);
    if (read == Read::missing)
        return {};
    if (read == Read::ok && isWholeSettingsText (static_cast<const char*> (content.getData()), content.getSize()))
        return {};

    for (int attempt = 1; attempt <= 100; ++attempt)
    {
        const auto aside = settings.getSiblingFile (settings.getFileName() + ".unreadable"
                                                    + (attempt > 1 ? "-" + juce::String (attempt) : juce::String()));
        if (entryExists (aside))
            continue;
        if (moveEntry (settings, aside))
            return aside;
        break;
    }

    stillThere = true;
    return {};
}

juce::String prepareSettingsFile (juce::PropertiesFile::Options& options)
{
    const auto settings = options.getDefaultFile();
    bool stillThere = false;
    const auto aside = setAsideUnreadableSettings (settings, stillThere);

    if (aside != juce::File())
        return "Vellumbra could not read its settings and started with default settings. The file was kept as "
               + aside.getFullPathName() + ".";

    if (! stillThere)
        return {};

    // Pointed inside the file, JUCE finds nothing to load; without saving it writes nothing
    // there either.
    options.folderName = settings.getFullPathName();
    options.doNotSave = true;
    return "Vellumbra could not read its settings file " + settings.getFullPathName()
           + " nor move it aside: it runs with default settings and does not save them.";
}
}
