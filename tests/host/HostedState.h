#pragma once

#include "PluginHost.h"

#include <cstring>
#include <map>
#include <random>
#include <tuple>
#include <vector>

// The plug-in's own state chunk, whatever wrapper a host carries it in: "VC2!", a 32-bit
// little-endian text length, one line of XML and a closing zero byte.

/** The chunk of the given XML text. */
inline juce::MemoryBlock chunkOf (const juce::String& text)
{
    const auto size = text.getNumBytesAsUTF8();
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) size);
    out.write (text.toRawUTF8(), size);
    out.writeByte (0);
    return out.getMemoryBlock();
}

// What JUCE's LV2 hosting saves is a turtle state, in which JUCE's LV2 client keeps the chunk as a
// string of JUCE's own base64 under one property of the plug-in's.
inline juce::String lv2StateProperty()
{
    return juce::String ("<") + VELLUMBRA_LV2_URI + ":StateString> \"";
}

// JUCE's VST3 hosting keeps its tree in the chunk's own binary form ("VC2!" first).
inline bool isLv2State (const juce::MemoryBlock& hostState)
{
    return hostState.getSize() < 4 || std::memcmp (hostState.getData(), "VC2!", 4) != 0;
}

/** The bytes in which the host keeps the plug-in's state: for the VST3, the component's stream (the
    chunk at its start) in base64 under "IComponent" in JUCE's VST3 hosting's own tree; for the LV2,
    the chunk itself. */
inline juce::MemoryBlock pluginBytes (const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock bytes;

    if (isLv2State (hostState))
    {
        const auto text = hostState.toString().fromFirstOccurrenceOf (lv2StateProperty(), false, false).upToFirstOccurrenceOf ("\"", false, false);
        bytes.fromBase64Encoding (text);
    }
    else if (auto outer = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
    {
        if (auto* component = outer->getChildByName ("IComponent"))
            bytes.fromBase64Encoding (component->getAllSubText());
    }

    return bytes;
}

/** The plug-in's chunk alone, as its getStateInformation wrote it: JUCE's VST3 wrapper puts data of
    its own after it in the component's stream. Empty when there is none. */
inline juce::MemoryBlock pluginChunk (const juce::MemoryBlock& hostState)
{
    const auto bytes = pluginBytes (hostState);
    const auto* data = static_cast<const char*> (bytes.getData());
    const auto size = bytes.getSize();

    for (size_t i = 0; i + 8 <= size; ++i)
    {
        if (std::memcmp (data + i, "VC2!", 4) != 0)
            continue;
        const auto length = (size_t) juce::ByteOrder::littleEndianInt (data + i + 4);
        if (i + 8 + length + 1 > size)
            break;
        return juce::MemoryBlock (data + i, 8 + length + 1);
    }

    return {};
}

/** The plug-in's state tree, the "Vellumbra" element; null when the host's state holds none. */
inline std::unique_ptr<juce::XmlElement> pluginState (const juce::MemoryBlock& hostState)
{
    const auto bytes = pluginBytes (hostState);
    return juce::AudioProcessor::getXmlFromBinary (bytes.getData(), (int) bytes.getSize());
}

/** The host's state with the plug-in's part replaced by the given chunk, as a host restoring a
    project hands it back. */
inline juce::MemoryBlock withPluginState (const juce::MemoryBlock& hostState, const juce::MemoryBlock& chunk)
{
    juce::MemoryBlock result;

    if (isLv2State (hostState))
    {
        const auto text = hostState.toString();
        const auto before = text.upToFirstOccurrenceOf (lv2StateProperty(), true, false);
        const auto after = text.fromFirstOccurrenceOf (lv2StateProperty(), false, false).fromFirstOccurrenceOf ("\"", true, false);
        const auto replaced = before + chunk.toBase64Encoding() + after;
        result.append (replaced.toRawUTF8(), replaced.getNumBytesAsUTF8());
        return result;
    }

    auto outer = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    auto* component = outer->getChildByName ("IComponent");
    component->deleteAllTextElements();
    component->addTextElement (chunk.toBase64Encoding());
    juce::AudioProcessor::copyXmlToBinary (*outer, result);
    return result;
}

/** What a state says, in a form two states can be compared by. */
struct StateContent
{
    std::vector<std::tuple<int, juce::String, juce::String>> routes;
    std::vector<std::pair<juce::String, juce::String>> backRoutes;
    std::map<juce::String, juce::String> parameters;
    std::vector<std::pair<juce::String, juce::String>> scales;

    explicit StateContent (const juce::XmlElement& state)
    {
        if (auto* e = state.getChildByName ("Routes"))
            for (auto* r : e->getChildIterator())
                routes.emplace_back (r->getIntAttribute ("index"), r->getStringAttribute ("from"), r->getStringAttribute ("to"));

        if (auto* e = state.getChildByName ("BackRoutes"))
            for (auto* r : e->getChildIterator())
                backRoutes.emplace_back (r->getStringAttribute ("from"), r->getStringAttribute ("to"));

        if (auto* e = state.getChildByName ("Parameters"))
            for (auto* p : e->getChildIterator())
                parameters[p->getStringAttribute ("id")] = p->getStringAttribute ("value");

        if (auto* e = state.getChildByName ("MatrixStates"))
            if (auto* quant = e->getChildByName ("Quant"))
                for (auto* s : quant->getChildIterator())
                    scales.emplace_back (s->getStringAttribute ("name"), s->getStringAttribute ("scaledata"));
    }
};

inline void runBlock (juce::AudioPluginInstance& plugin)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    plugin.processBlock (buffer, midi);
}

inline juce::String craftedState()
{
    juce::String scales;
    for (int k = 0; k < 12; ++k)
        scales << "<Scale name=\"" << k << "\" scaledata=\"" << (0x91 + 3 * k) << "\"/>";

    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Vellumbra><Version version=\"1\"/>"
           "<MatrixStates><Quant>"
           + scales + "</Quant></MatrixStates>"
                      "<Routes>"
                      "<ROUTE index=\"2\" occupied=\"true\" from=\"LFO 1\" to=\"Filter Cutoff\"/>"
                      "<ROUTE index=\"6\" occupied=\"true\" from=\"Random 2\" to=\"Delay Mix\"/>"
                      "<ROUTE index=\"9\" occupied=\"true\" from=\"Sequencer\" to=\"Osc 2 Pitch\"/>"
                      "</Routes><BackRoutes>"
                      "<BACKROUTE index=\"0\" occupied=\"true\" from=\"Clock\" to=\"Triggers\"/>"
                      "<BACKROUTE index=\"1\" occupied=\"true\" from=\"Quant\" to=\"Midi Pitch\"/>"
                      "<BACKROUTE index=\"2\" occupied=\"true\" from=\"Random 1\" to=\"Midi Pitch\"/>"
                      "<BACKROUTE index=\"3\" occupied=\"true\" from=\"Amp Envelope\" to=\"Amp Env Level\"/>"
                      "<BACKROUTE index=\"4\" occupied=\"true\" from=\"Accent\" to=\"Accent Mod\"/>"
                      "</BackRoutes><Parameters>"
                      "<PARAM id=\"Delay Time\" value=\"450.0\"/><PARAM id=\"Filter Res\" value=\"1.3\"/>"
                      "</Parameters></Vellumbra>";
}

/** Gives a hosted instance the hand-written state inside the host's own state, as a host stores
    it, and runs a block so that it applies. */
inline void applyCraftedState (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);
    const auto crafted = withPluginState (hostState, chunkOf (craftedState()));
    plugin.setStateInformation (crafted.getData(), (int) crafted.getSize());
    runBlock (plugin);
}

/** A hosted instance with routes, back routes, user scales and every parameter away from its
    default (seeded), with blocks run so that the host's moves have reached it. */
inline std::unique_ptr<juce::AudioPluginInstance> busyInstance (std::uint32_t seed, HostedFormat format = HostedFormat::vst3)
{
    auto plugin = loadBuiltPlugin (44100.0, 512, format);
    if (plugin == nullptr)
        return {};
    plugin->prepareToPlay (44100.0, 512);

    applyCraftedState (*plugin);

    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    for (auto* p : plugin->getParameters())
        if (p != plugin->getBypassParameter() && ! p->getName (64).containsIgnoreCase ("bypass"))
            p->setValue (unit (rng));
    runBlock (*plugin);
    return plugin;
}
