#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

/** Writing a file that must survive whole or not at all: settings and presets.

    The bytes go to a temporary file in the target's folder (so the rename cannot cross file
    systems); every write, the flush to the disk and the close are checked, and only then is the
    temporary file renamed over the target and the folder synced. On any failure the target is
    left byte for byte as it was and the temporary file is removed. A read-only target is never
    replaced: it is a failure.

    Temporary names are short (a fixed prefix and six characters), so any target whose name fits
    the file system can be written. A save killed half-way leaves one behind; removeLeftOvers
    takes those away, and only those. Message thread only. Depends on JUCE alone.
*/
namespace WholeFile
{
/** Replaces `target` with exactly `size` bytes. On failure the message says why in words a
    musician understands ("the disk is full", "the file is read-only"...). */
juce::Result write (const juce::File& target, const void* data, size_t size);

/** True when a file stands at the path and may not be written: write() leaves it alone. */
bool isReadOnly (const juce::File& file);

/** True for the names write() gives its temporary files, and for no other name. */
bool isTemporaryName (const juce::String& fileName);

/** Removes, directly inside `folder`, the temporary files of saves that did not finish; a save
    running at the same time in another process keeps its file. Returns how many were removed. */
int removeLeftOvers (const juce::File& folder);

/** A disk fault, for tests: while one exists, write() fails as the file system would, either
    when it creates its temporary file (a folder that may not be written to) or once the file
    would grow past `room` bytes (a full disk). */
class ScopedFaultForTests
{
public:
    enum class At
    {
        create,
        write
    };
    ScopedFaultForTests (At at, int error, size_t room = 0);
    ~ScopedFaultForTests();

private:
    JUCE_DECLARE_NON_COPYABLE (ScopedFaultForTests)
};
}
