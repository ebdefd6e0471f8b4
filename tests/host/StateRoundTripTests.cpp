#include <gtest/gtest.h>
#include "../DamagedChunk.h"
#include "../TestProcessor.h"
#include "HostedState.h"

#include <map>
#include <random>
#include <tuple>
#include <vector>

namespace
{
juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (100) == name)
            return p;
    return nullptr;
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
    applyCraftedState (*first);

    const std::vector<std::pair<juce::String, float>> hostMoves {
        { "Filter Cutoff", 0.25f },
        { "Master Gain", 0.5f },
        { "Quant Range", 0.75f }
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

namespace
{
/** The normalised value of every parameter, as the host side reads it, by name. */
std::map<juce::String, float> hostValues (juce::AudioPluginInstance& plugin)
{
    std::map<juce::String, float> values;
    for (auto* p : plugin.getParameters())
        if (! p->getName (64).containsIgnoreCase ("bypass"))
            values[p->getName (128)] = p->getValue();
    return values;
}

/** Every parameter of the state, normalised as the plug-in's own layout does, by name, with
    the tolerance of one parameter step (or a float rounding where it has no step). */
std::map<juce::String, std::pair<float, float>> expectedValues (const juce::XmlElement& state)
{
    TestProcessor reference;
    std::map<juce::String, std::pair<float, float>> values;
    auto* params = state.getChildByName ("Parameters");
    for (auto* p : reference.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        const auto& range = ranged->getNormalisableRange();
        auto* entry = params->getChildByAttribute ("id", ranged->getParameterID());
        if (entry == nullptr)
            continue;
        // One step either side of the value, in normalised terms (skewed ranges have steps of
        // different normalised sizes along the range).
        const auto value = (float) entry->getDoubleAttribute ("value");
        const auto normalised = ranged->convertTo0to1 (value);
        auto tolerance = 1.0e-4f;
        if (range.interval > 0.0f)
            tolerance = juce::jmax (tolerance,
                                    std::abs (ranged->convertTo0to1 (juce::jmin (range.end, value + range.interval)) - normalised),
                                    std::abs (normalised - ranged->convertTo0to1 (juce::jmax (range.start, value - range.interval))));
        values[ranged->getName (128)] = { normalised, tolerance };
    }
    return values;
}
}

class HostedStateRoundTrip : public ::testing::TestWithParam<HostedFormat>
{
};

INSTANTIATE_TEST_SUITE_P (Formats, HostedStateRoundTrip, ::testing::Values (HostedFormat::vst3, HostedFormat::lv2),
                          [] (const auto& info) { return std::string (formatName (info.param)); });

TEST_P (HostedStateRoundTrip, LoadThenSaveGivesTheSameBytes)
{
    const auto format = GetParam();
    auto first = busyInstance (format == HostedFormat::vst3 ? 11u : 17u, format);
    auto second = loadBuiltPlugin (44100.0, 512, format);
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    second->prepareToPlay (44100.0, 512);

    juce::MemoryBlock saved;
    first->getStateInformation (saved);
    const auto state = pluginState (saved);
    ASSERT_NE (state, nullptr);
    const StateContent content (*state);
    ASSERT_EQ (content.routes.size(), 3u);
    ASSERT_EQ (content.backRoutes.size(), 5u);
    ASSERT_EQ (content.scales.size(), 12u);
    for (size_t k = 0; k < content.scales.size(); ++k)
        EXPECT_EQ (content.scales[k].second, juce::String (0x91 + 3 * (int) k)) << k;
    EXPECT_EQ (content.parameters.size(), 115u);
    // The host's moves reached the plug-in: seeded values, away from the defaults.
    EXPECT_NE (content.parameters.at ("Master Gain"), "-3.0");
    EXPECT_NE (content.parameters.at ("Filter Cutoff"), "1000.0");

    second->setStateInformation (saved.getData(), (int) saved.getSize());
    runBlock (*second);

    juce::MemoryBlock savedAgain;
    second->getStateInformation (savedAgain);
    EXPECT_EQ (pluginChunk (savedAgain), pluginChunk (saved));
    // The VST3 host keeps the wrapper's own data beside the chunk: that comes back whole too.
    if (format == HostedFormat::vst3)
        EXPECT_EQ (savedAgain, saved);
}

TEST (HostedPluginState, AChunkWithInvalidUtf8ReturnsAtOnceAndChangesNothing)
{
    auto plugin = loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (44100.0, 512);
    runBlock (*plugin);

    juce::MemoryBlock before;
    plugin->getStateInformation (before);
    const auto values = hostValues (*plugin);

    // The fresh instance's own chunk, damaged as a host once delivered it.
    const auto stream = pluginBytes (before);
    ASSERT_GE (stream.getSize(), damagedchunk::offset + damagedchunk::bytes.size());
    const auto damaged = withPluginState (before, damagedchunk::damaged (stream));
    plugin->setStateInformation (damaged.getData(), (int) damaged.getSize());
    runBlock (*plugin);

    juce::MemoryBlock after;
    plugin->getStateInformation (after);
    EXPECT_EQ (hostValues (*plugin), values);
    EXPECT_EQ (after, before);
}

TEST (HostedPluginState, RestoredParametersShowToTheHostAtOnce)
{
    auto source = busyInstance (23);
    auto target = busyInstance (37);
    ASSERT_NE (source, nullptr);
    ASSERT_NE (target, nullptr);

    juce::MemoryBlock saved;
    source->getStateInformation (saved);
    const auto state = pluginState (saved);
    ASSERT_NE (state, nullptr);
    const auto expected = expectedValues (*state);
    ASSERT_EQ (expected.size(), 115u);

    // No block runs between the restore and the reading.
    target->setStateInformation (saved.getData(), (int) saved.getSize());
    const auto seen = hostValues (*target);

    int differing = 0;
    for (const auto& [name, want] : expected)
    {
        ASSERT_EQ (seen.count (name), 1u) << name;
        const bool close = std::abs (seen.at (name) - want.first) <= want.second;
        differing += close ? 0 : 1;
        EXPECT_TRUE (close) << name << ": " << seen.at (name) << " instead of " << want.first;
    }
    EXPECT_EQ (differing, 0);
}

TEST (HostedPluginState, ParameterSetRightAfterARestoreSurvivesTheNextBlocks)
{
    auto source = busyInstance (5);
    auto target = busyInstance (6);
    ASSERT_NE (source, nullptr);
    ASSERT_NE (target, nullptr);

    juce::MemoryBlock saved;
    source->getStateInformation (saved);
    target->setStateInformation (saved.getData(), (int) saved.getSize());

    auto* cutoff = parameterNamed (*target, "Filter Cutoff");
    auto* gain = parameterNamed (*target, "Master Gain");
    ASSERT_NE (cutoff, nullptr);
    ASSERT_NE (gain, nullptr);
    cutoff->setValue (0.125f);
    gain->setValueNotifyingHost (0.875f);

    for (int b = 0; b < 4; ++b)
        runBlock (*target);

    EXPECT_NEAR (cutoff->getValue(), 0.125f, 1.0e-4f);
    EXPECT_NEAR (gain->getValue(), 0.875f, 1.0e-4f);

    // The plug-in itself holds them too, and the routes of the restored state are in place.
    juce::MemoryBlock savedAgain;
    target->getStateInformation (savedAgain);
    const auto mine = pluginState (savedAgain);
    ASSERT_NE (mine, nullptr);
    const auto expected = expectedValues (*mine);
    EXPECT_NEAR (expected.at ("Filter Cutoff").first, 0.125f, expected.at ("Filter Cutoff").second);
    EXPECT_NEAR (expected.at ("Master Gain").first, 0.875f, expected.at ("Master Gain").second);
    EXPECT_EQ (StateContent (*mine).routes, StateContent (*pluginState (saved)).routes);
}

TEST (HostedPluginState, StateRestoredWhileNoBlockRunsIsVisibleAndRoutesApplyAtTheFirstBlock)
{
    // A state without back routes: no triggers and no level reach the voice, so it stays silent
    // with a key held. A fresh instance with its own back routes sounds in its first blocks.
    auto donor = busyInstance (41);
    ASSERT_NE (donor, nullptr);
    juce::MemoryBlock saved;
    donor->getStateInformation (saved);
    auto state = pluginState (saved);
    ASSERT_NE (state, nullptr);
    state->getChildByName ("BackRoutes")->deleteAllChildElements();
    // Audible settings: full synth and master gain, no gate shortening.
    for (auto* p : state->getChildByName ("Parameters")->getChildIterator())
        if (p->getStringAttribute ("id") == "Master Gain" || p->getStringAttribute ("id") == "Synth Gain")
            p->setAttribute ("value", p->getStringAttribute ("id") == "Master Gain" ? 0.0 : 1.0);
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary (*state, chunk);
    const auto silentState = withPluginState (saved, chunk);
    const auto expected = expectedValues (*state);

    auto firstBlocksPeak = [] (juce::AudioPluginInstance& plugin) {
        plugin.prepareToPlay (44100.0, 512);
        float peak = 0.0f;
        for (int b = 0; b < 4; ++b)
        {
            juce::AudioBuffer<float> buffer (2, 512);
            buffer.clear();
            juce::MidiBuffer midi;
            if (b == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
            plugin.processBlock (buffer, midi);
            peak = juce::jmax (peak, buffer.getMagnitude (0, 512));
        }
        plugin.releaseResources();
        return peak;
    };

    auto fresh = loadBuiltPlugin();
    ASSERT_NE (fresh, nullptr);
    EXPECT_GT (firstBlocksPeak (*fresh), 1.0e-3f) << "a fresh instance sounds";

    // Never prepared: nothing can run a block while the state is restored.
    auto restored = loadBuiltPlugin();
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (silentState.getData(), (int) silentState.getSize());

    const auto seen = hostValues (*restored);
    for (const auto& [name, want] : expected)
        EXPECT_NEAR (seen.at (name), want.first, want.second) << name;

    EXPECT_EQ (firstBlocksPeak (*restored), 0.0f) << "the state's back routes (none) were in place from the first block";
}
