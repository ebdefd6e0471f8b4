/*
 * Replaces a file's content by writing a sibling under a random temporary name and, once the bytes
 * are complete, renaming it over the target, so a failed write leaves the old content in place.
 * The names share one fixed shape, by which removeLeftOvers recognises what an interrupted write
 * left in a folder. On POSIX systems the two also meet through a file lock: the writer holds it
 * while it fills its file, and the cleaner skips a file it cannot lock. The fault variables at the
 * top are shared state that write consults, so that tests can make it fail at a chosen point.
 */
#include "files/WholeFile.h"

#include <cstring>

#if ! JUCE_WINDOWS
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace WholeFile
{
namespace
{
    // Never change: a start or a scan removes files of exactly this shape, and nothing else.
    constexpr const char* temporaryPrefix = ".vlmb-";
    constexpr int temporaryRandomChars = 6;
    constexpr const char* temporaryAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";

    // A test's fault: none while faultError is 0.
    int faultError = 0;
    // True makes write give up before it creates a temporary file; false lets the fault strike
    // while the bytes are written.
    bool faultAtCreate = false;
    // How many bytes a write may put down before the fault strikes; -1 means no limit.
    juce::int64 roomForTests = -1;

    juce::String randomTemporaryName()
    {
        auto& random = juce::Random::getSystemRandom();
        juce::String name (temporaryPrefix);
        const auto alphabetSize = (int) std::strlen (temporaryAlphabet);
        for (int i = 0; i < temporaryRandomChars; ++i)
            name += juce::String::charToString ((juce::juce_wchar) temporaryAlphabet[random.nextInt (alphabetSize)]);
        return name;
    }
}

// The length test is needed beside containsOnly, which accepts an empty rest: the bare prefix
// would pass otherwise. ".vlmb-a1b2c3" (6 + 6 characters) matches; ".vlmb-A1b2c3" does not, as
// capitals are outside the alphabet.
bool isTemporaryName (const juce::String& fileName)
{
    const juce::String prefix (temporaryPrefix);
    return fileName.length() == prefix.length() + temporaryRandomChars && fileName.startsWith (prefix)
           && fileName.substring (prefix.length()).containsOnly (temporaryAlphabet);
}

ScopedFaultForTests::ScopedFaultForTests (At at, int error, size_t room)
{
    faultError = error;
    faultAtCreate = at == At::create;
    roomForTests = faultAtCreate ? -1 : (juce::int64) room;
}

ScopedFaultForTests::~ScopedFaultForTests()
{
    // Back to no fault at all, not to an earlier one, so these objects must not be nested.
    faultError = 0;
    faultAtCreate = false;
    roomForTests = -1;
}

#if JUCE_WINDOWS
juce::Result write (const juce::File& target, const void* data, size_t size)
{
    if (target.isDirectory())
        return juce::Result::fail ("a folder stands in its place");
    if (target.existsAsFile() && ! target.hasWriteAccess())
        return juce::Result::fail ("the file is read-only");

    if (faultAtCreate)
        return juce::Result::fail ("the file could not be written");
    const auto temporary = target.getSiblingFile (randomTemporaryName());
    // The stream lives in a block of its own so that it is closed before the size is checked and
    // the file is moved; Windows does not readily move a file that is still open.
    bool written = false;
    {
        juce::FileOutputStream out (temporary);
        // With 100 bytes to write and room for 40, 40 go out and room == size then fails the
        // write, leaving a short temporary file as a full disk would.
        const auto room = roomForTests < 0 ? size : (size_t) juce::jmin ((juce::int64) size, roomForTests);
        written = out.openedOk() && out.write (data, room) && room == size;
        out.flush();
        written = written && out.getStatus().wasOk();
    }

    if (! written || temporary.getSize() != (juce::int64) size || ! temporary.replaceFileIn (target))
    {
        (void) temporary.deleteFile();
        return juce::Result::fail ("the file could not be written");
    }
    return juce::Result::ok();
}

int removeLeftOvers (const juce::File& folder)
{
    int removed = 0;
    // The wildcard is just a first sieve: ".vlmb-notes.txt" passes it and is kept by
    // isTemporaryName.
    for (const auto& entry : folder.findChildFiles (juce::File::findFiles, false, juce::String (temporaryPrefix) + "*",
                                                    juce::File::FollowSymlinks::no))
        if (isTemporaryName (entry.getFileName()) && entry.deleteFile())
            ++removed;
    return removed;
}
#else
namespace
{
    // The texts are fragments without capital or full stop, because SettingsWriter sets them
    // inside a sentence of its own.
    juce::String reasonFor (int error, const char* doing)
    {
        switch (error)
        {
            case ENOSPC:
            case EDQUOT: return "the disk is full";
            case EROFS: return "the disk is read-only";
            case EACCES:
            case EPERM: return "the folder may not be written to";
            case ENOENT:
            case ENOTDIR: return "the folder does not exist";
            case EIO: return "the disk reported an error";
            default: return juce::String (doing) + " failed (" + juce::String::fromUTF8 (std::strerror (error)) + ")";
        }
    }

    bool isReadOnlyMode (const struct stat& info, const char* path)
    {
        // The superuser may write anything; the bits still say what the owner meant.
        return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access (path, W_OK) != 0;
    }

    // A settings file kept as a link (into a folder of dotfiles, say) stays a link: what it
    // leads to is replaced, not the link.
    juce::String resolvedPath (const juce::File& target)
    {
        const auto path = target.getFullPathName();
        struct stat info
        {};
        if (::lstat (path.toRawUTF8(), &info) != 0 || ! S_ISLNK (info.st_mode))
            return path;

        char resolved[PATH_MAX];
        if (::realpath (path.toRawUTF8(), resolved) == nullptr)
            return path;
        return juce::String::fromUTF8 (resolved);
    }

    bool writeAll (int fd, const char* bytes, size_t size, int& error)
    {
        size_t total = 0;
        while (total < size)
        {
            auto chunk = size - total;
            // With size 100 and room 40, the first pass cuts the chunk to 40; the second finds 0
            // left and fails with the test's error.
            if (roomForTests >= 0 && (juce::int64) (total + chunk) > roomForTests)
            {
                chunk = (size_t) juce::jmax ((juce::int64) 0, roomForTests - (juce::int64) total);
                if (chunk == 0)
                {
                    error = faultError;
                    return false;
                }
            }

            const auto got = ::write (fd, bytes + total, chunk);
            if (got < 0)
            {
                // An interrupted call wrote nothing, so the same range is tried again with total
                // unchanged.
                if (errno == EINTR)
                    continue;
                error = errno;
                return false;
            }
            total += (size_t) got;
        }
        return true;
    }

    void syncFolder (const juce::String& folder)
    {
        const auto fd = ::open (folder.toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return;
        // The rename has happened by now and cannot be taken back; a folder that cannot be synced
        // (some file systems refuse) leaves its ordering to the system, as every other program's.
        (void) ::fsync (fd);
        ::close (fd);
    }
}

juce::Result write (const juce::File& target, const void* data, size_t size)
{
    const auto path = resolvedPath (target);
    // Taken from the resolved path, so that the temporary file lies beside the real target: rename
    // cannot cross file systems.
    const auto folder = juce::File (path).getParentDirectory().getFullPathName();

    struct stat existing
    {};
    const bool exists = ::stat (path.toRawUTF8(), &existing) == 0;
    if (exists && S_ISDIR (existing.st_mode))
        return juce::Result::fail ("a folder stands in its place");
    if (exists && ! S_ISREG (existing.st_mode))
        return juce::Result::fail ("something that is not a file stands in its place");
    // This must be asked outright: rename needs write permission on the folder, not on the file it
    // replaces, and would overwrite a read-only file.
    if (exists && isReadOnlyMode (existing, path.toRawUTF8()))
        return juce::Result::fail ("the file is read-only");

    juce::String temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt)
    {
        temporary = folder + "/" + randomTemporaryName();
        if (faultAtCreate)
            return juce::Result::fail (reasonFor (faultError, "creating the file"));
        // O_EXCL fails with EEXIST when the name is taken, which is the one error that leads to
        // another name.
        fd = ::open (temporary.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return juce::Result::fail (reasonFor (errno, "creating the file"));
    }
    if (fd < 0)
        return juce::Result::fail ("no free temporary name in the folder");

    // Held until the close: removeLeftOvers in another process leaves a locked file alone.
    (void) ::flock (fd, LOCK_EX | LOCK_NB);

    int error = 0;
    bool ok = true;
    // A file the user made private stays private.
    if (exists && ::fchmod (fd, existing.st_mode & 07777) != 0)
        ok = false, error = errno;
    ok = ok && writeAll (fd, static_cast<const char*> (data), size, error);
    // The data must reach the disk before the rename, or a power cut could leave the target's name
    // on a file with missing content.
    if (ok && ::fsync (fd) != 0)
        ok = false, error = errno;
    // Closes even after a failure, but keeps the first error as the one reported.
    if (::close (fd) != 0 && ok)
        ok = false, error = errno;
    if (ok && ::rename (temporary.toRawUTF8(), path.toRawUTF8()) != 0)
        ok = false, error = errno;

    if (! ok)
    {
        ::unlink (temporary.toRawUTF8());
        return juce::Result::fail (reasonFor (error, "writing"));
    }

    syncFolder (folder);
    return juce::Result::ok();
}

int removeLeftOvers (const juce::File& folder)
{
    int removed = 0;
    for (const auto& entry : folder.findChildFiles (juce::File::findFiles, false, juce::String (temporaryPrefix) + "*",
                                                    juce::File::FollowSymlinks::no))
    {
        if (! isTemporaryName (entry.getFileName()))
            continue;

        const auto* path = entry.getFullPathName().toRawUTF8();
        // O_NOFOLLOW refuses a link, and O_NONBLOCK keeps a named pipe from holding up the open.
        // Reading access is enough to take the lock.
        const auto fd = ::open (path, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;

        // A save in progress holds its lock; a killed one's lock went with its process. The name
        // must still be this file: a finished save may have renamed it away in the meantime.
        struct stat opened
        {
        }, named {};
        if (::flock (fd, LOCK_EX | LOCK_NB) == 0 && ::fstat (fd, &opened) == 0 && S_ISREG (opened.st_mode)
            && ::lstat (path, &named) == 0 && named.st_ino == opened.st_ino && named.st_dev == opened.st_dev
            && ::unlink (path) == 0)
            ++removed;
        ::close (fd);
    }
    return removed;
}
#endif

// False for a missing file or a folder. It applies the same test as write, so SettingsWriter can
// tell the user at its start what a save would run into.
bool isReadOnly (const juce::File& file)
{
#if JUCE_WINDOWS
    return file.existsAsFile() && ! file.hasWriteAccess();
#else
    const auto path = file.getFullPathName();
    struct stat info
    {};
    return ::stat (path.toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode) && isReadOnlyMode (info, path.toRawUTF8());
#endif
}
}
