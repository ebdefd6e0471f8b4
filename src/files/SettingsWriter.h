#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

/** Saves a juce::PropertiesFile whole or not at all, in JUCE's own format, in place of JUCE's save.

    JUCE writes its settings through a stream whose failures it never looks at: on a full disk the
    good file is replaced by one cut short. So the options JUCE is given say doNotSave, and this
    writer does the saving, through WholeFile::write, about 3 seconds after a change (JUCE's own
    delay) and at the end. A failure leaves the file as it was and is told once through the
    notify function, until a save succeeds again.

    A settings file that is read-only is the user's to keep: it is read as usual, never written,
    and that is told once when the writer starts.

    It polls the file's unsaved flag instead of listening to it: a change listener may only be
    added and removed under the message thread's lock, and a host may make and delete the plug-in
    on another thread. Message thread (and the thread that makes and deletes it). Depends on JUCE
    alone.
*/
class SettingsWriter : private juce::Timer
{
public:
    using Notify = std::function<void (const juce::String&)>;

    /** Takes over the saving of `settings`, whose options must say doNotSave. With `mayWrite`
        false (the file could not be read and stays where it was) nothing is ever written or
        told. */
    SettingsWriter (juce::PropertiesFile& settings, bool mayWrite, Notify notify);
    /** Saves what is unsaved. */
    ~SettingsWriter() override;

    /** Writes the file now when a value changed since the last save. False when there was
        something to write and it could not be written (the notice then says why); a read-only
        file counts as kept. */
    bool saveIfNeeded();

    /** The notice for the last failed save: where the file is, why it failed, that it is as it
        was. Empty after a successful save. */
    const juce::String& getFailure() const { return failure; }

    /** The text JUCE's own save would write for these properties. */
    static juce::String toText (juce::PropertiesFile& settings);

    /** Asks JUCE not to save, before the options are handed to it; returns whether the
        options allowed saving until now (the mayWrite of the writer). */
    static bool takeOverSaving (juce::PropertiesFile::Options& options);

private:
    void timerCallback() override;

    juce::PropertiesFile& settings;
    const bool mayWrite;
    bool readOnly = false;
    Notify notify;
    juce::String failure;
    int unsavedPolls = 0;
};
