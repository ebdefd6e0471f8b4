#pragma once

#include "ModMatrixAccess.h"
#include "AudioChecks.h"
#include "engine/PluginProcessor.h"
#include "parameters/params.h"
#include "modulation/Quantiser.h"

#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

/** Helpers shared by the saved-state tests: crafting state chunks the writer would never produce,
    and a prepared processor that applies them the way a host does (hand over, then one block).
*/
namespace statetest
{
constexpr juce::uint32 chunkMagic = 0x21324356; // "VC2!"

/** Any bytes in the chunk wrapping: magic, little-endian length (the text's size unless given),
    the text, a zero byte. */
inline juce::MemoryBlock wrapBytes (const std::string& text, std::optional<juce::uint32> lengthField = {})
{
    juce::MemoryOutputStream out;
    out.writeInt ((int) chunkMagic);
    out.writeInt ((int) lengthField.value_or ((juce::uint32) text.size()));
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

/** The same for any text. */
inline juce::MemoryBlock wrap (const juce::String& text, std::optional<juce::uint32> lengthField = {})
{
    return wrapBytes ({ text.toRawUTF8(), text.getNumBytesAsUTF8() }, lengthField);
}

inline juce::MemoryBlock bytes (std::initializer_list<int> values)
{
    juce::MemoryBlock block;
    for (auto v : values)
    {
        const auto b = (juce::uint8) v;
        block.append (&b, 1);
    }
    return block;
}

inline juce::String route (const juce::String& index, const juce::String& from, const juce::String& to,
                           const juce::String& occupied = "true")
{
    return "<ROUTE index=\"" + index + "\" occupied=\"" + occupied + "\" from=\"" + from + "\" to=\"" + to + "\"/>";
}

inline juce::String backRoute (int index, const juce::String& from, const juce::String& to,
                               const juce::String& occupied = "true")
{
    return "<BACKROUTE index=\"" + juce::String (index) + "\" occupied=\"" + occupied + "\" from=\"" + from
           + "\" to=\"" + to + "\"/>";
}

inline juce::String fixedBackRoutes()
{
    return backRoute (0, "Quant", "Midi Pitch") + backRoute (1, "Clock", "Triggers")
           + backRoute (2, "Accent", "Accent Mod") + backRoute (3, "Amp Envelope", "Amp Env Level")
           + backRoute (4, "Quillet", "Midi Pitch");
}

inline juce::String element (const juce::String& tag, const juce::String& inner)
{
    return "<" + tag + ">" + inner + "</" + tag + ">";
}

inline juce::String param (const juce::String& id, const juce::String& value)
{
    return "<PARAM id=\"" + id + "\" value=\"" + value + "\"/>";
}

inline juce::String scale (int index, int mask)
{
    return "<Scale name=\"" + juce::String (index) + "\" scaledata=\"" + juce::String (mask) + "\"/>";
}

/** A whole state document around the given children of the root. */
inline juce::String document (const juce::String& children, const juce::String& root = "Vellumbra")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <" + root + ">" + children + "</" + root + ">";
}

using Routes = std::vector<std::tuple<int, juce::String, juce::String>>;
using BackRoutes = std::vector<std::pair<juce::String, juce::String>>;
using Scales = std::array<int, 12>;

inline BackRoutes constructionBackRoutes()
{
    return { { "Quant", "Midi Pitch" },
             { "Clock", "Triggers" },
             { "Accent", "Accent Mod" },
             { "Amp Envelope", "Amp Env Level" },
             { "Quillet", "Midi Pitch" } };
}

/** Every parameter's default exactly as the layout states it, from a processor nobody has
    touched (a trip through the normalised range can move a value by one float step). */
inline const std::map<juce::String, float>& layoutDefaults()
{
    static const auto defaults = [] {
        VellumbraAudioProcessor fresh;
        std::map<juce::String, float> values;
        for (auto* p : fresh.getParameters())
            if (auto* f = dynamic_cast<juce::AudioParameterFloat*> (p))
                values[f->getParameterID()] = f->get();
        return values;
    }();
    return defaults;
}

/** The real processor, prepared, fed the way a host feeds it. */
class Harness
{
public:
    explicit Harness (int blockSize = 512)
    {
        processor.prepareToPlay (44100.0, blockSize);
        buffer.setSize (2, blockSize);
    }

    /** Hands the bytes over and runs the block that applies them. */
    void load (const juce::MemoryBlock& chunk)
    {
        handOver (chunk);
        runBlock();
    }

    void loadText (const juce::String& text) { load (wrap (text)); }

    void handOver (const juce::MemoryBlock& chunk)
    {
        processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
    }

    /** One block; false when a sample came out NaN or infinite. */
    bool runBlock (std::optional<juce::MidiMessage> message = {})
    {
        juce::MidiBuffer midi;
        if (message.has_value())
            midi.addEvent (*message, 0);
        processor.processBlock (buffer, midi);
        return allFinite (buffer);
    }

    /** Holds a note and renders; false when any sample was NaN or infinite. */
    bool rendersFinite (int numBlocks)
    {
        bool finite = runBlock (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
        for (int b = 1; b < numBlocks; ++b)
            finite = runBlock() && finite;
        finite = runBlock (juce::MidiMessage::noteOff (1, 60)) && finite;
        return finite;
    }

    juce::MemoryBlock save()
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    std::unique_ptr<juce::XmlElement> savedXml()
    {
        const auto block = save();
        return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    }

    Routes routes()
    {
        Routes result;
        for (const auto& [id, active, source, target] : processor.matrix.getRoutings())
            if (active)
                result.emplace_back (id, source, target);
        return result;
    }

    BackRoutes backRoutes()
    {
        BackRoutes result;
        for (const auto& [position, active, source, target] : processor.matrix.getBackRoutings())
            if (active)
                result.emplace_back (source, target);
        return result;
    }

    Quantiser& quantiser()
    {
        return *dynamic_cast<Quantiser*> (ModMatrixTestAccess::sources (processor.matrix).at ("Quant").get());
    }

    Scales userScales()
    {
        Scales masks {};
        for (size_t k = 0; k < masks.size(); ++k)
            masks[k] = quantiser().userScales[k].load();
        return masks;
    }

    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        return *processor.parameters.getParameter (id);
    }

    /** A parameter's value in its own units, as the engine and a host read it (through the
        normalised value, so snapped to the parameter's step). */
    float value (const juce::String& id)
    {
        auto& p = parameter (id);
        return p.convertFrom0to1 (p.getValue());
    }

    /** The default read the same way: snapped to the step, which the layout's own default
        (see layoutDefaults) need not be. */
    float defaultValue (const juce::String& id)
    {
        auto& p = parameter (id);
        return p.convertFrom0to1 (p.getDefaultValue());
    }

    void set (const juce::String& id, float units)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (units));
    }

    std::map<juce::String, float> allValues()
    {
        std::map<juce::String, float> values;
        for (auto* p : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                values[ranged->getParameterID()] = ranged->convertFrom0to1 (ranged->getValue());
        return values;
    }

    /** Routes in slots 2, 5 and 9, a changed note source, user scales and parameters away from
        their defaults: a running state that a faulty load would visibly disturb. */
    void makeBusy()
    {
        auto& matrix = processor.matrix;
        matrix.setOrUpdateRouting (false, "LFO 1", "Filter Cutoff", 2);
        matrix.setOrUpdateRouting (false, "Random 1", "Delay Mix", 5);
        matrix.setOrUpdateRouting (false, "Envelope 2", "Phaser Mix", 9);
        matrix.setOrUpdateRouting (true, "Sequencer", "Midi Pitch", -1);

        for (size_t k = 0; k < 12; ++k)
            quantiser().userScales[k].store (0x91 + (int) k);

        set ("Filter Cutoff", 2500.0f);
        set ("Delay Mix", 0.35f);
        set ("Seq Steps 1", 3.0f);
        set ("Master Gain", -12.0f);
        runBlock();
    }

    VellumbraAudioProcessor processor;
    juce::AudioBuffer<float> buffer;
};

/** Runs a function on a thread whose stack is as small as some hosts give their audio thread,
    so that any recursion that grows with the input shows up as a crash here. */
class SmallStackThread : public juce::Thread
{
public:
    static constexpr size_t stackBytes = 512 * 1024;

    explicit SmallStackThread (std::function<void()> job)
        : juce::Thread ("small stack", stackBytes), work (std::move (job))
    {
    }

    static void execute (std::function<void()> job)
    {
        SmallStackThread thread (std::move (job));
        thread.startThread();
        thread.waitForThreadToExit (-1);
    }

private:
    void run() override { work(); }

    std::function<void()> work;
};
}
