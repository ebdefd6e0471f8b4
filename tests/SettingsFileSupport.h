#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

/** The user settings file the registry reads and writes, under the (scratch) home folder. */
inline juce::File settingsFile()
{
    return juce::File ("~/Music/Vellumbra/Config/Vellumbra.config");
}

/** Writes the "theme" setting as the registry's settings file would hold it. */
inline void writeThemeSetting (const juce::String& name)
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Vellumbra";
    options.filenameSuffix = ".config";
    options.folderName = juce::File ("~/Music/Vellumbra/Config").getFullPathName();
    juce::PropertiesFile file (options);
    file.setValue ("theme", name);
    ASSERT_TRUE (file.saveIfNeeded());
}
