#include <gtest/gtest.h>

#include "../TestProcessor.h"
#include "PluginHost.h"
#include "parameters/params.h"

// The VST3 interfaces themselves, for what JUCE's hosting does not pass on (the program list).
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

namespace
{
// What a VST3 host sees as a parameter's ID: JUCE's hash of the string ID, top bit cleared.
juce::String vst3IdOf (const juce::String& id)
{
    return juce::String ((juce::uint32) id.hashCode() & 0x7fffffffu);
}
}

TEST (HostedPlugin, ShowsItsIdentityToAHost)
{
    auto plugin = loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);
    const auto desc = plugin->getPluginDescription();
    EXPECT_EQ (desc.name, "Vellumbra");
    EXPECT_EQ (desc.manufacturerName, "orvanne");
    EXPECT_EQ (desc.version, "0.0.1");
    EXPECT_TRUE (desc.isInstrument);
    EXPECT_TRUE (desc.category.contains ("Instrument"));
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_DOUBLE_EQ (plugin->getTailLengthSeconds(), 5.0);
    // JUCE publishes a program list to a VST3 host only for more than one program.
    EXPECT_LE (plugin->getNumPrograms(), 1);
    EXPECT_EQ (plugin->getBusCount (true), 0);
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (plugin->getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
}

TEST (HostedPlugin, ShowsTheParametersInOrderWithTheirRangesAndDefaults)
{
    auto plugin = loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);
    TestProcessor reference; // the parameters as the plug-in declares them

    const auto& hosted = plugin->getParameters();
    const auto& expected = reference.getParameters();
    ASSERT_EQ (expected.size(), 115);

    // JUCE's own bypass parameter comes last; nothing else may be added (no MIDI-controller
    // stand-ins).
    ASSERT_EQ (hosted.size(), expected.size() + 1);
    EXPECT_TRUE (hosted.getLast()->getName (64).containsIgnoreCase ("bypass"));

    for (int i = 0; i < expected.size(); ++i)
    {
        auto* want = dynamic_cast<juce::RangedAudioParameter*> (expected[i]);
        auto* got = dynamic_cast<juce::HostedAudioProcessorParameter*> (hosted[i]);
        ASSERT_NE (want, nullptr);
        ASSERT_NE (got, nullptr) << i;
        const auto id = want->getParameterID();

        EXPECT_EQ (got->getParameterID(), vst3IdOf (id)) << id;
        EXPECT_EQ (got->getName (128), want->getName (128)) << id;
        EXPECT_FLOAT_EQ (got->getDefaultValue(), want->getDefaultValue()) << id;
        // The ends of the range, in the parameter's own text.
        EXPECT_EQ (got->getText (0.0f, 64), want->getText (0.0f, 64)) << id;
        EXPECT_EQ (got->getText (1.0f, 64), want->getText (1.0f, 64)) << id;
        EXPECT_EQ (got->getText (0.37f, 64), want->getText (0.37f, 64)) << id;
    }
}

TEST (HostedPlugin, NamesItsOneProgramInTheVst3ProgramList)
{
    auto plugin = loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);

    struct ComponentFinder : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } finder;
    plugin->getExtensions (finder);
    ASSERT_NE (finder.component, nullptr);

    Steinberg::Vst::IUnitInfo* units = nullptr;
    ASSERT_EQ (finder.component->queryInterface (Steinberg::Vst::IUnitInfo::iid, (void**) &units), Steinberg::kResultOk);
    ASSERT_NE (units, nullptr);

    ASSERT_EQ (units->getProgramListCount(), 1);
    Steinberg::Vst::ProgramListInfo list {};
    ASSERT_EQ (units->getProgramListInfo (0, list), Steinberg::kResultTrue);
    ASSERT_EQ (list.programCount, 1);

    Steinberg::Vst::String128 name {};
    ASSERT_EQ (units->getProgramName (list.id, 0, name), Steinberg::kResultTrue);
    EXPECT_EQ (juce::String (juce::CharPointer_UTF16 ((const juce::CharPointer_UTF16::CharType*) name)), "Default");
    units->release();
}
