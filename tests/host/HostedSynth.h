#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "PluginHost.h"

#include <vector>

// A transport that plays at 120 beats per minute in 4/4 and moves by one block after every block,
// as a host's play head does while its transport runs.
class MovingPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setTimeInSamples (samplePosition);
        info.setTimeInSeconds ((double) samplePosition / sampleRate);
        info.setPpqPosition ((double) samplePosition / sampleRate * 2.0);
        info.setIsPlaying (true);
        return info;
    }

    double sampleRate = 44100.0;
    juce::int64 samplePosition = 0;
};

struct StereoTake
{
    std::vector<float> left, right;
};

// The built plug-in, loaded and prepared the way a host does, rendered block by block with a
// running transport.
class HostedSynth
{
public:
    explicit HostedSynth (double rate = 44100.0, int block = 512, HostedFormat format = HostedFormat::vst3)
        : sampleRate (rate), blockSize (block), plugin (loadBuiltPlugin (rate, block, format))
    {
        playHead.sampleRate = sampleRate;

        if (plugin != nullptr)
        {
            plugin->setPlayHead (&playHead);
            plugin->prepareToPlay (sampleRate, blockSize);
        }
    }

    ~HostedSynth()
    {
        if (plugin != nullptr)
            plugin->releaseResources();
    }

    bool isLoaded() const { return plugin != nullptr; }

    juce::AudioProcessorParameter* findParameter (const juce::String& parameterId) const
    {
        return findHostedParameter (*plugin, parameterId);
    }

    // Hosts speak to parameters in normalised values only.
    bool setNormalised (const juce::String& parameterId, float normalisedValue)
    {
        auto* p = findParameter (parameterId);

        if (p == nullptr)
            return false;

        p->setValue (normalisedValue);
        return true;
    }

    void noteOnAt (juce::int64 sample) { events.push_back ({ sample, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) }); }
    void noteOffAt (juce::int64 sample) { events.push_back ({ sample, juce::MidiMessage::noteOff (1, 60) }); }

    // Renders the next numSamples samples of the transport; MIDI events are given in absolute samples.
    StereoTake render (int numSamples)
    {
        StereoTake take;
        take.left.reserve ((size_t) numSamples);
        take.right.reserve ((size_t) numSamples);

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        for (int done = 0; done < numSamples;)
        {
            const int n = juce::jmin (blockSize, numSamples - done);
            const auto start = playHead.samplePosition;

            buffer.setSize (2, n, false, false, true);
            buffer.clear();
            midi.clear();

            for (const auto& e : events)
                if (e.sample >= start && e.sample < start + n)
                    midi.addEvent (e.message, (int) (e.sample - start));

            plugin->processBlock (buffer, midi);

            take.left.insert (take.left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
            take.right.insert (take.right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + n);

            playHead.samplePosition += n;
            done += n;
        }

        return take;
    }

    const double sampleRate;
    const int blockSize;
    std::unique_ptr<juce::AudioPluginInstance> plugin;

private:
    struct TimedMessage
    {
        juce::int64 sample;
        juce::MidiMessage message;
    };

    MovingPlayHead playHead;
    std::vector<TimedMessage> events;
};

// The plug-in's own state chunk, as the hosted instance carries it inside the host's wrapping:
// "VC2!", a 32-bit little-endian text length, one line of XML and a closing zero byte. Anything the
// plug-in wrapper appends after the chunk is kept as it is.
class PluginStateEditor
{
public:
    explicit PluginStateEditor (juce::AudioPluginInstance& instance)
    {
        instance.getStateInformation (hostState);
        hostXml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());

        if (hostXml == nullptr)
            return;

        if (auto* component = hostXml->getChildByName ("IComponent"))
            componentBytes.fromBase64Encoding (component->getAllSubText());

        const auto* bytes = static_cast<const char*> (componentBytes.getData());
        const auto size = (int) componentBytes.getSize();

        for (int i = 0; i + 8 <= size; ++i)
        {
            if (std::memcmp (bytes + i, "VC2!", 4) == 0)
            {
                const auto length = (int) juce::ByteOrder::littleEndianInt (bytes + i + 4);

                if (length <= 0 || i + 8 + length + 1 > size)
                    break;

                chunkStart = i;
                chunkEnd = i + 8 + length + 1;
                tree = juce::parseXML (juce::String::fromUTF8 (bytes + i + 8, length));
                break;
            }
        }
    }

    // The "Vellumbra" element, null when the chunk could not be found or parsed.
    juce::XmlElement* state() const { return tree.get(); }

    bool setParameterValue (const juce::String& parameterId, float plainValue)
    {
        if (tree == nullptr)
            return false;

        if (auto* parameters = tree->getChildByName ("Parameters"))
            for (auto* param : parameters->getChildWithTagNameIterator ("PARAM"))
                if (param->getStringAttribute ("id") == parameterId)
                {
                    param->setAttribute ("value", plainValue);
                    return true;
                }

        return false;
    }

    bool addRoute (int slot, const juce::String& source, const juce::String& target)
    {
        if (tree == nullptr)
            return false;

        auto* routes = tree->getChildByName ("Routes");

        if (routes == nullptr)
            return false;

        auto* route = routes->createNewChildElement ("ROUTE");
        route->setAttribute ("index", slot);
        route->setAttribute ("occupied", "true");
        route->setAttribute ("from", source);
        route->setAttribute ("to", target);
        return true;
    }

    // Re-wraps the edited tree and hands it to the hosted instance as a host restoring a project does.
    bool applyTo (juce::AudioPluginInstance& instance) const
    {
        if (tree == nullptr || hostXml == nullptr)
            return false;

        juce::MemoryBlock chunk;
        juce::AudioProcessor::copyXmlToBinary (*tree, chunk);

        juce::MemoryBlock component;
        component.append (componentBytes.getData(), (size_t) chunkStart);
        component.append (chunk.getData(), chunk.getSize());
        component.append (static_cast<const char*> (componentBytes.getData()) + chunkEnd,
                          componentBytes.getSize() - (size_t) chunkEnd);

        juce::XmlElement wrapped (*hostXml);

        if (auto* element = wrapped.getChildByName ("IComponent"))
        {
            element->deleteAllTextElements();
            element->addTextElement (component.toBase64Encoding());
        }

        juce::MemoryBlock bytes;
        juce::AudioProcessor::copyXmlToBinary (wrapped, bytes);
        instance.setStateInformation (bytes.getData(), (int) bytes.getSize());
        return true;
    }

private:
    juce::MemoryBlock hostState, componentBytes;
    std::unique_ptr<juce::XmlElement> hostXml, tree;
    int chunkStart = 0, chunkEnd = 0;
};
