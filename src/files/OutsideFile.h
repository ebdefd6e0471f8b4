#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>

/** Reading files that come from outside the program: presets, saved states, settings.

    Any path the user (or another program) controls can name something that is not a file: a
    named pipe, whose open waits until a writer appears; a device such as /dev/zero, which reports
    a size of 0 and never ends; a link that points at itself; a folder. JUCE's streams open and
    read such paths as if they were files, on the message thread. So nothing from outside is
    opened before its type is known, nothing but a regular file is read, and no read goes further
    than a stated limit. Message thread only; nothing here waits on another process.
*/
namespace OutsideFile
{
enum class Read
{
    ok,
    missing, // nothing at the path, or a link to nothing
    folder, // a folder (followed through links)
    notRegular, // a pipe, a device, a socket, a link that cannot be resolved
    tooLarge, // more than the limit
    failed // present and regular, but it could not be opened or read
};

/** Reads the whole file into `content` when, after following links, it is a regular file of at
    most `limit` bytes. At most limit + 1 bytes are ever read; `content` is empty unless the
    result is ok. */
Read readRegular (const juce::File& file, size_t limit, juce::MemoryBlock& content);

//==============================================================================
/** Far above any real settings file: a saved state is at most about 1.4 MB in base 64. */
constexpr size_t maxSettingsBytes = 8 << 20;

/** Makes the settings file at `settings` safe for JUCE's properties loader, which reads and parses
    whatever is there (recursing once per nesting level) before anything of ours can look.

    Removes the temporary files that a save killed half-way left beside it (JUCE names them after
    the file with "_temp" and a hex number; WholeFile has names of its own). Then, unless the file
    is absent or a regular file within maxSettingsBytes holding whole settings
    (isWholeSettingsText), moves it aside to a free name beside it (the
    file's name with ".unreadable", then "-2", "-3"...), so that the program starts on its
    defaults and the user's file is kept for a look. Returns the file it was moved to, or File()
    when nothing was moved. When the move fails, `stillThere` is set. */
juce::File setAsideUnreadableSettings (const juce::File& settings, bool& stillThere);

/** Runs setAsideUnreadableSettings on the file the options name, before JUCE is given them. When
    the file was unreadable and could not be moved, the options are changed so that JUCE neither
    loads nor saves anything (the program then runs on defaults for this session). Returns the
    line to tell the user, or an empty string when the file was fine or absent. */
juce::String prepareSettingsFile (juce::PropertiesFile::Options& options);

/** True when the bytes are text JUCE's properties loader may be given: valid UTF-8, plain XML
    within the state's nesting limit, and empty or starting with a tag (text that does not begin
    with "<" could be taken for JUCE's binary properties format). */
bool isPlainSettingsText (const char* text, size_t length);

/** True when the bytes are plain settings text (isPlainSettingsText) that parses whole into JUCE's
    properties document, or hold nothing but blanks. A file cut short anywhere fails. */
bool isWholeSettingsText (const char* text, size_t length);
}
