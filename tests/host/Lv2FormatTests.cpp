// The LV2 bundle as an LV2 host sees it, beside the VST3 of the same build: the same processor,
// parameters and state behind another wrapper. How each format takes the host's calls (block
// sizes, tempo and position) is in HostCallPatternTests, run for both.

#include <gtest/gtest.h>
#include "../TestProcessor.h"
#include "AudioAnalysis.h"
#include "HostedState.h"
#include "HostedSynth.h"

#include <cmath>

namespace
{
// A value in the parameter's own units as an LV2 host holds it: LV2 gives a parameter's plain
// minimum and maximum, and JUCE's LV2 hosting maps its normalised values straight onto them.
struct Lv2Range
{
    float minimum, maximum;

    explicit Lv2Range (const juce::AudioProcessorParameter& hosted)
        : minimum (hosted.getText (0.0f, 64).getFloatValue()), maximum (hosted.getText (1.0f, 64).getFloatValue())
    {
    }

    float plain (float normalised) const { return minimum + normalised * (maximum - minimum); }
};

// One step of the parameter's own range, or a float rounding where it has none.
float toleranceOf (const juce::RangedAudioParameter& parameter)
{
    return juce::jmax (1.0e-4f * (parameter.getNormalisableRange().end - parameter.getNormalisableRange().start),
                       parameter.getNormalisableRange().interval * 0.5f);
}
} // namespace

TEST (HostedLv2, ShowsItselfAsAStereoInstrumentWithMidiInAndTheHostsBypass)
{
    auto plugin = loadBuiltPlugin (44100.0, 512, HostedFormat::lv2);
    ASSERT_NE (plugin, nullptr);
    const auto desc = plugin->getPluginDescription();
    EXPECT_EQ (desc.pluginFormatName, "LV2");
    EXPECT_EQ (desc.fileOrIdentifier, VELLUMBRA_LV2_URI);
    EXPECT_EQ (desc.name, "Vellumbra");
    EXPECT_EQ (desc.manufacturerName, "orvanne");
    EXPECT_TRUE (desc.isInstrument);
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_EQ (plugin->getBusCount (true), 0);
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());

    // LV2's bypass is the host's own port ("enabled"), which the plug-in declares: no parameter of
    // the plug-in's stands in for it.
    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass->getName (64), "Bypass");
    EXPECT_TRUE (bypass->isBoolean());
}

TEST (HostedLv2, ShowsEveryParameterWithTheNameRangeDefaultAndStepsTheVst3Shows)
{
    auto lv2 = loadBuiltPlugin (44100.0, 512, HostedFormat::lv2);
    auto vst3 = loadBuiltPlugin (44100.0, 512, HostedFormat::vst3);
    ASSERT_NE (lv2, nullptr);
    ASSERT_NE (vst3, nullptr);
    TestProcessor reference; // the parameters as the plug-in declares them

    const auto& expected = reference.getParameters();
    ASSERT_EQ (expected.size(), 115);
    // Besides the host's bypass, nothing: no stand-ins for MIDI controllers or programs.
    EXPECT_EQ (lv2->getParameters().size(), expected.size() + 1);

    for (auto* p : expected)
    {
        auto* want = dynamic_cast<juce::RangedAudioParameter*> (p);
        ASSERT_NE (want, nullptr);
        const auto id = want->getParameterID();
        auto* got = findHostedParameter (*lv2, id);
        auto* shown = findHostedParameter (*vst3, id);
        ASSERT_NE (got, nullptr) << id;
        ASSERT_NE (shown, nullptr) << id;
        const auto& range = want->getNormalisableRange();
        const Lv2Range lv2Range (*got);

        EXPECT_EQ (got->getName (128), shown->getName (128)) << id;
        EXPECT_EQ (got->getName (128), want->getName (128)) << id;
        EXPECT_FLOAT_EQ (lv2Range.minimum, range.start) << id;
        EXPECT_FLOAT_EQ (lv2Range.maximum, range.end) << id;
        EXPECT_NEAR (lv2Range.plain (got->getDefaultValue()), want->convertFrom0to1 (shown->getDefaultValue()), 1.0e-4f * (range.end - range.start)) << id;
        EXPECT_EQ (got->getNumSteps(), shown->getNumSteps()) << id;
        EXPECT_EQ (got->isDiscrete(), shown->isDiscrete()) << id;
        EXPECT_EQ (got->isBoolean(), shown->isBoolean()) << id;
    }
}

TEST (HostedLv2, NamesEachParameterByTheUriHostsStoreInTheirProjects)
{
    // An LV2 host keeps a parameter's automation and value under the parameter's URI: these must
    // never change, whatever JUCE does to escape an ID.
    auto lv2 = loadBuiltPlugin (44100.0, 512, HostedFormat::lv2);
    ASSERT_NE (lv2, nullptr);

    const std::pair<const char*, const char*> pinned[] = {
        { "Osc 1 Wave", "urn:orvanne:vellumbra:Osc_201_20Wave" },
        { "Filter Res", "urn:orvanne:vellumbra:Filter_20Res" },
        { "LFO Rate 1", "urn:orvanne:vellumbra:LFO_20Rate_201" },
        { "Lfo Sync 1", "urn:orvanne:vellumbra:Lfo_20Sync_201" },
        { "Mod Slot Polarity 12", "urn:orvanne:vellumbra:Mod_20Slot_20Polarity_2012" },
    };

    for (const auto& [id, uri] : pinned)
    {
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (findHostedParameter (*lv2, id));
        ASSERT_NE (hosted, nullptr) << id;
        EXPECT_EQ (hosted->getParameterID(), juce::String ("des:") + uri) << id;
    }
}

TEST (HostedLv2, AHeldKeyPlaysTheFirstNoteOfTheVst3SampleForSample)
{
    constexpr double rate = 44100.0;
    HostedSynth lv2 (rate, 512, HostedFormat::lv2);
    HostedSynth vst3 (rate, 512, HostedFormat::vst3);
    ASSERT_TRUE (lv2.isLoaded());
    ASSERT_TRUE (vst3.isLoaded());

    lv2.noteOnAt (0);
    vst3.noteOnAt (0);
    const auto heard = lv2.render ((int) rate);
    const auto reference = vst3.render ((int) rate);

    // The first note, before the clock's second step; from there on each instance's own random
    // draws (seeded by the system) part them.
    constexpr size_t firstStep = 11025;
    bool same = true, finite = true;
    for (size_t i = 0; i < firstStep; ++i)
        same = same && heard.left[i] == reference.left[i] && heard.right[i] == reference.right[i];
    for (size_t i = 0; i < heard.left.size(); ++i)
        finite = finite && std::isfinite (heard.left[i]) && std::isfinite (heard.right[i]);

    EXPECT_TRUE (same);
    EXPECT_TRUE (finite);
    EXPECT_GT (audio_analysis::peakAbs (heard.left, 0, firstStep), 0.01f);
    EXPECT_GT (audio_analysis::peakAbs (heard.left, firstStep, heard.left.size()), 0.01f) << "the key still plays";
}

TEST (HostedLv2, AStateCarriedFromTheVst3ToTheLv2AndBackKeepsItsBytesAndParameters)
{
    auto vst3 = busyInstance (29, HostedFormat::vst3);
    auto lv2 = loadBuiltPlugin (44100.0, 512, HostedFormat::lv2);
    auto vst3Again = loadBuiltPlugin (44100.0, 512, HostedFormat::vst3);
    ASSERT_NE (vst3, nullptr);
    ASSERT_NE (lv2, nullptr);
    ASSERT_NE (vst3Again, nullptr);
    lv2->prepareToPlay (44100.0, 512);
    vst3Again->prepareToPlay (44100.0, 512);

    juce::MemoryBlock fromVst3;
    vst3->getStateInformation (fromVst3);
    const auto chunk = pluginChunk (fromVst3);
    const auto state = pluginState (fromVst3);
    ASSERT_NE (state, nullptr);
    ASSERT_EQ (StateContent (*state).routes.size(), 3u);

    // The plug-in's bytes, as a user's tool would move them from one host's project to another's.
    juce::MemoryBlock lv2Own;
    lv2->getStateInformation (lv2Own);
    const auto toLv2 = withPluginState (lv2Own, chunk);
    lv2->setStateInformation (toLv2.getData(), (int) toLv2.getSize());
    runBlock (*lv2);

    juce::MemoryBlock fromLv2;
    lv2->getStateInformation (fromLv2);
    EXPECT_EQ (pluginChunk (fromLv2), chunk);

    // The LV2 host sees every parameter at the state's value.
    TestProcessor reference;
    const StateContent content (*state);
    int differing = 0;
    for (auto* p : reference.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        const auto id = ranged->getParameterID();
        auto* hosted = findHostedParameter (*lv2, id);
        ASSERT_NE (hosted, nullptr) << id;
        const auto seen = Lv2Range (*hosted).plain (hosted->getValue());
        const auto want = content.parameters.at (id).getFloatValue();
        const bool close = std::abs (seen - want) <= toleranceOf (*ranged);
        differing += close ? 0 : 1;
        EXPECT_TRUE (close) << id << ": " << seen << " instead of " << want;
    }
    EXPECT_EQ (differing, 0);

    juce::MemoryBlock vst3Own;
    vst3Again->getStateInformation (vst3Own);
    const auto back = withPluginState (vst3Own, pluginChunk (fromLv2));
    vst3Again->setStateInformation (back.getData(), (int) back.getSize());
    runBlock (*vst3Again);

    juce::MemoryBlock savedAgain;
    vst3Again->getStateInformation (savedAgain);
    EXPECT_EQ (pluginChunk (savedAgain), chunk);
}
