#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <ostream>

// The formats in which the plug-in is built for hosts.
enum class HostedFormat
{
    vst3,
    lv2
};

inline const char* formatName (HostedFormat format)
{
    return format == HostedFormat::vst3 ? "VST3" : "LV2";
}

// Names a test case of a suite run once per format.
inline std::ostream& operator<< (std::ostream& out, HostedFormat format)
{
    return out << formatName (format);
}

inline HostedFormat formatOf (const juce::AudioPluginInstance& plugin)
{
    return plugin.getPluginDescription().pluginFormatName == "LV2" ? HostedFormat::lv2 : HostedFormat::vst3;
}

// Loads a built bundle the way a host would, through JUCE's VST3 or LV2 hosting. An LV2 host finds
// plug-ins by URI among the bundles in the folders it reads, of which ~/.lv2 is one, and each test
// process has a home of its own (main.cpp): the built bundle is linked there, as a user copies it.
// (Reading further folders once the host has read its own makes lilv lose what it read first.)
inline std::unique_ptr<juce::AudioPluginInstance> loadBuiltPlugin (double sampleRate = 44100.0, int blockSize = 512,
                                                                   HostedFormat format = HostedFormat::vst3)
{
    std::unique_ptr<juce::AudioPluginFormat> host;
    juce::String identifier;

    if (format == HostedFormat::vst3)
    {
        host = std::make_unique<juce::VST3PluginFormat>();
        identifier = VELLUMBRA_VST3_PATH;
    }
    else
    {
        const auto userBundles = juce::File ("~/.lv2");
        const auto link = userBundles.getChildFile ("Vellumbra.lv2");
        if (! link.exists() && ! (userBundles.createDirectory() && juce::File (VELLUMBRA_LV2_PATH).createSymbolicLink (link, false)))
            return {};

        host = std::make_unique<juce::LV2PluginFormat>();
        identifier = VELLUMBRA_LV2_URI;
    }

    juce::OwnedArray<juce::PluginDescription> found;
    host->findAllTypesForFile (found, identifier);
    if (found.isEmpty())
        return {};

    juce::String error;
    return host->createInstanceFromDescription (*found[0], sampleRate, blockSize, error);
}

// The name of a parameter in the LV2 bundle's turtle: JUCE's LV2 client percent-escapes the ID and
// then puts '_' for every character that a turtle name may not hold ("Osc 1 Wave" is
// "Osc_201_20Wave").
inline juce::String lv2NameOf (const juce::String& parameterId)
{
    juce::String name;
    for (auto c : juce::URL::addEscapeChars (parameterId, true))
        name << (juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' ? juce::String::charToString (c) : juce::String ("_"));
    return name;
}

// What a host knows a parameter by, and stores in its projects (automation, for one): a VST3 host,
// the 31-bit hash that JUCE's plug-in wrapper makes of the ID; an LV2 host, the URI of the LV2
// parameter (JUCE's LV2 hosting puts "des:" before it).
inline juce::String hostIdFor (const juce::String& parameterId, HostedFormat format = HostedFormat::vst3)
{
    if (format == HostedFormat::lv2)
        return juce::String ("des:") + VELLUMBRA_LV2_URI + ":" + lv2NameOf (parameterId);

    return juce::String ((juce::uint32) parameterId.hashCode() & 0x7fffffffu);
}

inline juce::AudioProcessorParameter* findHostedParameter (juce::AudioPluginInstance& plugin, const juce::String& parameterId)
{
    const auto hostId = hostIdFor (parameterId, formatOf (plugin));

    for (auto* p : plugin.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
            if (hosted->getParameterID() == hostId || hosted->getParameterID() == parameterId)
                return p;

    return nullptr;
}
