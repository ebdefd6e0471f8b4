#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** One entry directly inside a folder. */
struct FolderEntry
{
    /** The entry's name; for a name that is not UTF-8, a readable stand-in with U+FFFD in place of
        each byte that does not fit. */
    juce::String name;
    /** The entry; File() when its name is not UTF-8, since JUCE keeps paths as text and could not
        reach it. */
    juce::File file;
    /** A folder, or a link that leads to one. */
    bool isFolder = false;
};

/** What listFolder found: whether the folder could be opened at all, and its entries in the order
    the file system gives them, "." and ".." left out. */
struct FolderListing
{
    bool listed = false;
    std::vector<FolderEntry> entries;
};

/** Lists the entries directly inside `folder`.

    JUCE's directory iterator passes over every name made of dots alone ("...", "...."), legal
    names of folders and files alike, as if each were "." or ".."; and it cannot tell a folder it
    could not open from an empty one. Message thread or any other; reads nothing but the folder.
*/
FolderListing listFolder (const juce::File& folder);
