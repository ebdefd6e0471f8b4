// The preset library's own save, for tools/preset-kill-check.sh, which kills this program at a
// moment of its choosing and then looks at what is left in the preset folder.
//
//   PresetSaveLoop save NAME   saves the user preset NAME over and over, alternating two states,
//                              and prints "saved N" after each save
//   PresetSaveLoop check NAME  prints "whole" when the file of NAME holds exactly one of the two
//                              states, else "broken" or "missing"
//   PresetSaveLoop scan        scans the preset folder once, as the Preset Manager does when it opens
//
// The preset folder is the one under $HOME, as in the program.
#include "presets/PresetLibrary.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdio>
#include <functional>
#include <cstring>

namespace
{
// A factory preset's state, taken from the package without a scan: a scan would remove the
// temporary files the check is looking for.
juce::MemoryBlock otherState()
{
    const auto package = juce::parseXML (PresetLibrary::getFactoryPackageText());
    if (package == nullptr)
        return {};

    juce::MemoryBlock chunk;
    std::function<bool (const juce::XmlElement&)> findFirst = [&] (const juce::XmlElement& element) {
        for (auto* child : element.getChildIterator())
        {
            if (child->hasTagName ("PresetFile") && child->getFirstChildElement() != nullptr)
            {
                juce::AudioProcessor::copyXmlToBinary (*child->getFirstChildElement(), chunk);
                return true;
            }
            if (findFirst (*child))
                return true;
        }
        return false;
    };
    findFirst (*package);
    return chunk;
}
}

int main (int argc, char** argv)
{
    const juce::String command = argc > 1 ? argv[1] : "";
    const juce::String name = argc > 2 ? juce::String::fromUTF8 (argv[2]) : juce::String();
    const juce::MemoryBlock states[] = { PresetLibrary::getInitPreset(), otherState() };
    if (states[1].isEmpty())
        return 2;

    if (command == "scan")
    {
        PresetLibrary library;
        library.scanForPresets();
        return 0;
    }

    const auto file = PresetLibrary::userPresetFile (name);
    if (! file.has_value())
        return 2;

    if (command == "check")
    {
        PresetInfo preset;
        preset.filePath = file->getFullPathName();
        juce::MemoryBlock chunk;
        const auto result = PresetLibrary::readPreset (preset, chunk);
        const char* verdict = ! file->exists()                           ? "missing"
                              : result.failed()                          ? "broken"
                              : chunk == states[0] || chunk == states[1] ? "whole"
                                                                         : "broken";
        std::printf ("%s\n", verdict);
        return 0;
    }

    if (command != "save")
        return 2;

    PresetLibrary library;
    for (long count = 1;; ++count)
    {
        const auto& state = states[count % 2];
        if (library.savePreset (name, [&state] (juce::MemoryBlock& block) { block = state; }).failed())
            return 1;
        std::printf ("saved %ld\n", count);
        std::fflush (stdout);
    }
}
