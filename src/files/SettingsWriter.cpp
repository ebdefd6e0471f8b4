#include "files/SettingsWriter.h"

#include "files/WholeFile.h"

namespace
{
// JUCE's own delay between a change and the save, reached in polls of a second.
constexpr int pollMs = 1000;
constexpr int pollsBeforeSaving = 3;
}

bool SettingsWriter::takeOverSaving (juce::PropertiesFile::Options& options)
{
    const bool couldSave = ! options.doNotSave;
    options.doNotSave = true;
    return couldSave;
}

SettingsWriter::SettingsWriter (juce::PropertiesFile& file, bool mayWriteFile, Notify notifyUser)
    : settings (file), mayWrite (mayWriteFile), notify (std::move (notifyUser))
{
    readOnly = mayWrite && WholeFile::isReadOnly (settings.getFile());
    if (readOnly && notify)
        notify ("The settings file " + settings.getFile().getFullPathName()
                + " is read-only: Vellumbra reads it and leaves it as it is, so settings changed in this session are not kept.");

    if (mayWrite && ! readOnly)
        startTimer (pollMs);
}

SettingsWriter::~SettingsWriter()
{
    stopTimer();
    (void) saveIfNeeded();
}

juce::String SettingsWriter::toText (juce::PropertiesFile& file)
{
    // As juce::PropertiesFile::saveAsXml builds it, so files written here and there read the same.
    juce::XmlElement doc ("PROPERTIES");
    {
        const juce::ScopedLock lock (file.getLock());
        auto& all = file.getAllProperties();
        for (int i = 0; i < all.size(); ++i)
        {
            auto* e = doc.createNewChildElement ("VALUE");
            e->setAttribute ("name", all.getAllKeys()[i]);

            if (auto child = juce::parseXML (all.getAllValues()[i]))
                e->addChildElement (child.release());
            else
                e->setAttribute ("val", all.getAllValues()[i]);
        }
    }
    return doc.toString();
}

bool SettingsWriter::saveIfNeeded()
{
    unsavedPolls = 0;
    if (! mayWrite || readOnly || ! settings.needsToBeSaved())
        return true;

    // The first save of a new user makes the folder, as JUCE's own save does.
    const auto folder = settings.getFile().getParentDirectory();
    auto result = folder.isDirectory() ? juce::Result::ok() : folder.createDirectory();
    if (result.failed())
        result = juce::Result::fail ("its folder could not be made");

    const auto text = toText (settings);
    if (result.wasOk())
        result = WholeFile::write (settings.getFile(), text.toRawUTF8(), text.getNumBytesAsUTF8());

    if (result.wasOk())
    {
        settings.setNeedsToBeSaved (false);
        failure.clear();
        return true;
    }

    const auto notice = "Vellumbra could not save its settings to " + settings.getFile().getFullPathName() + ": "
                        + result.getErrorMessage() + ". The file was left as it was.";
    if (notice != failure)
    {
        failure = notice;
        if (notify)
            notify (failure);
    }
    return false;
}

void SettingsWriter::timerCallback()
{
    // A save that failed is tried again at the same pace (room may have been made), and told
    // only once.
    if (! settings.needsToBeSaved())
        unsavedPolls = 0;
    else if (++unsavedPolls >= pollsBeforeSaving)
        (void) saveIfNeeded();
}
