#include <gtest/gtest.h>
#include "PluginHost.h"

#include <map>
#include <tuple>
#include <vector>

namespace
{
    /** The plug-in's own state chunk: "VC2!", little-endian text length, the text, a zero byte. */
    juce::MemoryBlock chunkOf (const juce::String& text)
    {
        const auto size = text.getNumBytesAsUTF8();
        juce::MemoryOutputStream out;
        out.writeInt (0x21324356);
        out.writeInt ((int) size);
        out.write (text.toRawUTF8(), size);
        out.writeByte (0);
        return out.getMemoryBlock();
    }

    // JUCE's VST3 hosting wraps what the plug-in writes: an outer tree with the component's
    // stream in base64 under "IComponent", and the plug-in's chunk at the start of that stream.
    juce::MemoryBlock componentStream (const juce::MemoryBlock& hostState)
    {
        juce::MemoryBlock stream;
        if (auto outer = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
            if (auto* component = outer->getChildByName ("IComponent"))
                stream.fromBase64Encoding (component->getAllSubText());
        return stream;
    }

    std::unique_ptr<juce::XmlElement> pluginState (const juce::MemoryBlock& hostState)
    {
        const auto stream = componentStream (hostState);
        return juce::AudioProcessor::getXmlFromBinary (stream.getData(), (int) stream.getSize());
    }

    juce::MemoryBlock withPluginState (const juce::MemoryBlock& hostState, const juce::MemoryBlock& chunk)
    {
        auto outer = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
        auto* component = outer->getChildByName ("IComponent");
        component->deleteAllTextElements();
        component->addTextElement (chunk.toBase64Encoding());

        juce::MemoryBlock result;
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

    void runBlock (juce::AudioPluginInstance& plugin)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        plugin.processBlock (buffer, midi);
    }

    juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& plugin, const juce::String& name)
    {
        for (auto* p : plugin.getParameters())
            if (p->getName (100) == name)
                return p;
        return nullptr;
    }

    juce::String craftedState()
    {
        juce::String scales;
        for (int k = 0; k < 12; ++k)
            scales << "<Scale name=\"" << k << "\" scaledata=\"" << (0x91 + 3 * k) << "\"/>";

        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Vellumbra><Version version=\"1\"/>"
               "<MatrixStates><Quant>" + scales + "</Quant></MatrixStates>"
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
}

TEST (HostedPluginState, SurvivesASaveAndLoadThroughTheVst3Interface)
{
    auto first = loadBuiltPlugin();
    auto second = loadBuiltPlugin();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    first->prepareToPlay (44100.0, 512);
    second->prepareToPlay (44100.0, 512);

    // Routes and user scales can only reach the plug-in through a state, so the first one is
    // written by hand; the parameters are then moved the way a host moves them.
    juce::MemoryBlock hostState;
    first->getStateInformation (hostState);
    const auto crafted = withPluginState (hostState, chunkOf (craftedState()));
    first->setStateInformation (crafted.getData(), (int) crafted.getSize());
    runBlock (*first);

    const std::vector<std::pair<juce::String, float>> hostMoves {
        { "Filter Cutoff", 0.25f },
        { "Master Gain", 0.5f },
        { "Quant Range", 0.75f },
    };
    for (const auto& [name, value] : hostMoves)
    {
        auto* p = parameterNamed (*first, name);
        ASSERT_NE (p, nullptr) << name;
        p->setValueNotifyingHost (value);
    }
    runBlock (*first);

    juce::MemoryBlock saved;
    first->getStateInformation (saved);
    auto firstState = pluginState (saved);
    ASSERT_NE (firstState, nullptr);
    const StateContent expected (*firstState);

    // The crafted routes, back routes and scales and the host's moves all made it into the save.
    ASSERT_EQ (expected.routes.size(), 3u);
    EXPECT_EQ (expected.routes[1], std::make_tuple (6, juce::String ("Random 2"), juce::String ("Delay Mix")));
    ASSERT_EQ (expected.backRoutes.size(), 5u);
    EXPECT_EQ (expected.backRoutes[2], std::make_pair (juce::String ("Random 1"), juce::String ("Midi Pitch")));
    ASSERT_EQ (expected.scales.size(), 12u);
    EXPECT_EQ (expected.scales[11].second, juce::String (0x91 + 33));
    EXPECT_EQ (expected.parameters.size(), 115u);
    EXPECT_EQ (expected.parameters.at ("Delay Time"), "450.0");
    EXPECT_NE (expected.parameters.at ("Filter Cutoff"), "1000.0");
    EXPECT_NE (expected.parameters.at ("Master Gain"), "-3.0");

    second->setStateInformation (saved.getData(), (int) saved.getSize());
    runBlock (*second);

    juce::MemoryBlock savedAgain;
    second->getStateInformation (savedAgain);
    auto secondState = pluginState (savedAgain);
    ASSERT_NE (secondState, nullptr);
    const StateContent restored (*secondState);

    EXPECT_EQ (restored.routes, expected.routes);
    EXPECT_EQ (restored.backRoutes, expected.backRoutes);
    EXPECT_EQ (restored.parameters, expected.parameters);
    EXPECT_EQ (restored.scales, expected.scales);
}
