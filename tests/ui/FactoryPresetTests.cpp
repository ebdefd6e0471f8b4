/*
 * Holds the bank of factory presets to what it should contain, how it should load and how it
 * should sound. A shared fixture scans the preset library before a test starts, and the tests then
 * work on the list it filled. Two of them read the stored XML directly, and one sends the states
 * through a real processor and compares the routes that result. The two parameterised suites run
 * once per group: they turn a preset into a state chunk, render a held note from it with a fixed
 * seed and judge the measurements, one suite also comparing the presets of a group with each
 * other.
 */
#include "FactoryPresetSound.h"
#include "PresetTestSupport.h"
#include "engine/PluginProcessor.h"
#include "presets/PresetLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace
{
class FactoryPresetTest : public ScratchHomeTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs before the scan, so whatever it arranges is in place when the
        // library looks for presets.
        ScratchHomeTest::SetUp();
        library.scanForPresets();
    }

    // Keeps the library's order, which the package test relies on. The pointers refer to elements
    // of `library.allPresets`, so a result must not be used after another scan. An unknown group
    // gives an empty vector, which callers have to check for themselves.
    std::vector<const PresetInfo*> presetsOf (const juce::String& group) const
    {
        std::vector<const PresetInfo*> result;
        for (const auto& p : library.allPresets)
            if (p.group == group)
                result.push_back (&p);
        return result;
    }

    // Collects the elements under the first child named `list`. A missing list comes back empty,
    // not as an error, so the callers' size checks are what notice it. The elements stay owned by
    // `state`.
    static std::vector<const juce::XmlElement*> children (const juce::XmlElement& state, const char* list)
    {
        std::vector<const juce::XmlElement*> result;
        if (auto* element = state.getChildByName (list))
            for (auto* child : element->getChildIterator())
                result.push_back (child);
        return result;
    }

    PresetLibrary library;
};

TEST_F (FactoryPresetTest, PackageHoldsTheTwentyNinePresetsInTheirGroupsInOrder)
{
    // Names are compared exactly, including the space that ends "Other Days ".
    const std::vector<std::pair<juce::String, juce::StringArray>> expected {
        { "Bass", { "Acid Bath", "Drum Roll", "Phased Out", "Shuffle", "Talking Bass" } },
        { "Ambient", { "Avant Orchestra", "Machine", "The Ghosts Sing", "Unsolved" } },
        { "Rhythms", { "Elastic", "Marcher", "Rubber Glitch", "Sine Dance", "Sometimes Never", "Unreasonable Clock" } },
        { "Sequences", { "Acid Thing", "Bongos", "Broken Stabs", "Clattering Along", "Dance The Blues", "Elephants", "Fuzzy", "Here and There", "Major Thirds", "Other Days ", "Pretty Random", "Rhythm & Acid", "Second Sequence", "Vellumbra Blues" } }
    };

    // The four lists add up to 5 + 4 + 6 + 14 = 29, so with this total and the lists both
    // matching, no preset can sit in a further group.
    ASSERT_EQ (library.allPresets.size(), 29u);
    juce::StringArray groupOrder;
    for (const auto& [group, names] : expected)
    {
        groupOrder.add (group);
        juce::StringArray inPackageOrder;
        for (const auto* p : presetsOf (group))
        {
            inPackageOrder.add (p->name);
            EXPECT_TRUE (p->isFactory());
            EXPECT_TRUE (p->filePath.isEmpty());
        }
        EXPECT_EQ (inPackageOrder, names) << group;
    }
    EXPECT_EQ (library.factoryGroups, groupOrder);

    // The folders as the package stores them: the display names come from these.
    juce::StringArray folders;
    for (auto* folder : library.factoryPackage->getChildByName ("Folder")->getChildIterator())
        folders.add (folder->getStringAttribute ("name"));
    // Three folders are stored in lower case while the groups above start with a capital, so this
    // pins the stored spelling apart from the displayed one.
    EXPECT_EQ (folders, juce::StringArray ({ "Bass", "ambient", "rhythms", "sequences" }));
    EXPECT_EQ (library.factoryPackage->getTagName(), "PresetPackage");
    EXPECT_EQ (library.factoryPackage->getStringAttribute ("extension"), "vlpre");
}

TEST_F (FactoryPresetTest, EveryStateCarriesTheMarksOfTheBuildsItWasSavedWith)
{
    const juce::StringArray fixedBackRoutes { "Quant>Midi Pitch", "Clock>Triggers", "Accent>Accent Mod", "Amp Envelope>Amp Env Level" };
    const std::set<juce::String> goneIds { "Output Gain", "Osc Frequency", "Osc Detune", "Accent Power", "PWM Depth",
                                           "Perlin X", "Perlin Y", "Perlin Zoom", "Perlin Path", "Perlin Speed" };
    // These tallies run over the whole bank and are checked after the loop: a single preset may
    // differ from its neighbours as long as the mix stays the same.
    std::set<juce::String> goneIdsSeen;
    int withoutSynthGain = 0, entriesWithoutValue = 0, routesToOutputGain = 0, onlyRootScales = 0, quilletNotes = 0;

    for (const auto& p : library.allPresets)
    {
        SCOPED_TRACE (p.name);
        const auto& state = *p.factoryState;
        EXPECT_EQ (state.getTagName(), "Vellumbra");
        ASSERT_NE (state.getChildByName ("Version"), nullptr);
        EXPECT_EQ (state.getChildByName ("Version")->getStringAttribute ("version"), "1");

        const auto* quant = state.getChildByName ("MatrixStates") != nullptr ? state.getChildByName ("MatrixStates")->getChildByName ("Quant") : nullptr;
        ASSERT_NE (quant, nullptr);
        EXPECT_EQ (quant->getNumChildElements(), 12);
        // Stays true only while each scale has the value 1; a single other value takes the preset
        // out of the `onlyRootScales` tally.
        bool rootOnly = true;
        for (auto* scale : quant->getChildIterator())
            rootOnly = rootOnly && scale->getIntAttribute ("scaledata") == 1;
        onlyRootScales += rootOnly ? 1 : 0;

        const auto routes = children (state, "Routes");
        EXPECT_GE (routes.size(), 2u);
        EXPECT_LE (routes.size(), 9u);
        for (const auto* r : routes)
            routesToOutputGain += r->getStringAttribute ("to") == "Output Gain" ? 1 : 0;

        const auto backRoutes = children (state, "BackRoutes");
        // An assertion that stops the test, because `backRoutes.back()` below needs a non-empty
        // list.
        ASSERT_EQ (backRoutes.size(), 5u);
        juce::StringArray pairs;
        for (const auto* r : backRoutes)
            pairs.add (r->getStringAttribute ("from") + ">" + r->getStringAttribute ("to"));
        for (const auto& fixed : fixedBackRoutes)
            EXPECT_TRUE (pairs.contains (fixed)) << fixed;
        // The note source is taken from the last position, not searched for by target, since
        // "Quant>Midi Pitch" leads to the same target.
        EXPECT_TRUE (backRoutes.back()->getStringAttribute ("to") == "Midi Pitch");
        quilletNotes += backRoutes.back()->getStringAttribute ("from") == "Quillet" ? 1 : 0;

        const auto params = children (state, "Parameters");
        EXPECT_GE (params.size(), 115u);
        EXPECT_LE (params.size(), 125u);
        bool hasSynthGain = false;
        for (const auto* param : params)
        {
            const auto id = param->getStringAttribute ("id");
            hasSynthGain = hasSynthGain || id == "Synth Gain";
            entriesWithoutValue += param->hasAttribute ("value") ? 0 : 1;
            if (goneIds.count (id) != 0)
                goneIdsSeen.insert (id);
        }
        withoutSynthGain += hasSynthGain ? 0 : 1;
    }

    // Only ids from `goneIds` were inserted, so the sets can differ in one way: an old id that no
    // preset carries any more. Equality means the bank still exercises each of them.
    EXPECT_EQ (goneIdsSeen, goneIds);
    EXPECT_EQ (withoutSynthGain, 24);
    EXPECT_EQ (routesToOutputGain, 1);
    EXPECT_GE (entriesWithoutValue, 2);
    EXPECT_LE (entriesWithoutValue, 5);
    // Integer division makes 29 / 2 equal 14, so 15 to 28 presets pass.
    EXPECT_GT (onlyRootScales, 29 / 2);
    EXPECT_LT (onlyRootScales, 29);
    // Both note sources are in the bank in numbers: the register plays about half the presets, the
    // step sequencer the lines that keep their notes within a bounded stretch.
    EXPECT_GT (quilletNotes, 29 / 3);
    // 29 / 3 is 9 in integers, so together with the line above this accepts 10 to 19 presets.
    EXPECT_LT (quilletNotes, 29 - 29 / 3);
}

TEST_F (FactoryPresetTest, EachLoadsWithExactlyItsRoutesAndTheLegacyNamesRead)
{
    for (const auto& p : library.allPresets)
    {
        SCOPED_TRACE (p.name);
        // A new processor for each preset, so no route left by the previous one can end up in the
        // comparison.
        VellumbraAudioProcessor processor;
        processor.prepareToPlay (44100.0, 64);
        ASSERT_TRUE (PresetLibrary::loadPreset (p, [&] (const void* d, int n) { processor.setStateInformation (d, n); }).wasOk());
        juce::AudioBuffer<float> block (2, 64);
        juce::MidiBuffer midi;
        processor.processBlock (block, midi);

        // Multisets ignore the order of the routes but still count duplicates. The slot index is
        // part of the text, so a route that lands in another slot fails too.
        std::multiset<juce::String> made, stored;
        for (const auto& [index, active, source, target] : processor.matrix.getRoutings())
            if (active)
                made.insert (juce::String (index) + " " + source + ">" + target);
        for (const auto* r : children (*p.factoryState, "Routes"))
        {
            auto to = r->getStringAttribute ("to");
            // The old target name is expected under its new one: a stored route with index 3 from
            // "LFO 1" to "Output Gain" has to appear in the matrix as "3 LFO 1>Synth Gain".
            stored.insert (r->getStringAttribute ("index") + " " + r->getStringAttribute ("from") + ">"
                           + (to == "Output Gain" ? juce::String ("Synth Gain") : to));
        }
        EXPECT_EQ (made, stored);

        int backRoutes = 0;
        for (const auto& routing : processor.matrix.getBackRoutings())
            backRoutes += std::get<1> (routing) ? 1 : 0;
        EXPECT_EQ (backRoutes, 5);
    }
}

/** Everything a listener could tell two presets apart by, each scaled so that 1 is a clear
    difference: notes starting half again as often, a brightness a quarter apart, 4 dB of level, ... */
double clearestDifference (const SoundFeatures& a, const SoundFeatures& b)
{
    // Distance in octaves. The floor keeps the logarithm defined at zero and plays down
    // differences between tiny values: 3.5 against 2 onsets per second gives log2 (4 / 2.5) =
    // 0.68, and divided by 0.6 that is 1.13, a clear difference.
    const auto ratio = [] (double x, double y, double floor) { return std::abs (std::log2 ((x + floor) / (y + floor))); };
    // The largest term decides and the terms are not added, so several small differences never
    // make a clear one, while lowest notes of 36 and 41 alone reach 5 / 5 = 1.
    return std::max ({ ratio (a.onsetsPerSecond, b.onsetsPerSecond, 0.5) / 0.6,
                       ratio (a.centroidHz, b.centroidHz, 1.0) / 0.35,
                       std::abs (a.meanDb - b.meanDb) / 4.0,
                       std::abs (a.levelSwingDb - b.levelSwingDb) / 6.0,
                       ratio (a.sideRatio, b.sideRatio, 0.005) / 1.0,
                       std::abs (a.lowestNote - b.lowestNote) / 5.0,
                       std::abs (a.highestNote - b.highestNote) / 5.0,
                       std::abs (a.distinctNotes - b.distinctNotes) / 3.0 });
}

/** What browsing a group promises: basses stay low and keep moving, ambient textures swell slowly
    in a wide space, rhythms modulate the clock itself, sequences play tunes over a range. */
void keepsTheGroupsPromise (const juce::String& group, const PresetInfo& preset, const SoundFeatures& f)
{
    // A group name that matches no branch is not checked at all, so a new group needs its own
    // branch here.
    if (group == "Bass")
    {
        // Silence leaves both notes at 0 and would pass these two limits; the onset rate is what
        // fails then.
        EXPECT_LE (f.highestNote, 55);
        EXPECT_LE (f.lowestNote, 40);
        EXPECT_GE (f.onsetsPerSecond, 1.5);
    }
    else if (group == "Ambient")
    {
        EXPECT_LT (f.onsetsPerSecond, 2.0);
        EXPECT_GT (f.sideRatio, 0.05);
        EXPECT_GT (f.levelSwingDb, 6.0);
    }
    else if (group == "Rhythms")
    {
        // Judged from the stored routes, not from the sound. The space in "Clock " is part of the
        // match, so a target called just "Clock" does not count.
        bool movesTheClock = false;
        for (auto* route : preset.factoryState->getChildByName ("Routes")->getChildIterator())
            movesTheClock = movesTheClock || route->getStringAttribute ("to").startsWith ("Clock ");
        EXPECT_TRUE (movesTheClock);
        EXPECT_GE (f.onsetsPerSecond, 1.5);
    }
    else if (group == "Sequences")
    {
        // Notes 48, 50 and 53 pass with a span of 5 semitones; 48, 50 and 52 do not.
        EXPECT_GE (f.distinctNotes, 3);
        EXPECT_GE (f.highestNote - f.lowestNote, 5);
    }
}

// The parameter is the group's name as the library displays it.
class FactoryGroupSound : public FactoryPresetTest, public ::testing::WithParamInterface<const char*>
{};

TEST_P (FactoryGroupSound, EachSoundsSoonCleanlyAndUnlikeTheOthersInItsGroup)
{
    const auto presets = presetsOf (GetParam());
    // Without this, a misspelt group name would pass with nothing tested.
    ASSERT_FALSE (presets.empty());

    std::vector<SoundFeatures> heard;
    for (const auto* p : presets)
    {
        SCOPED_TRACE (p->name);
        juce::MemoryBlock chunk;
        ASSERT_TRUE (PresetLibrary::readPreset (*p, chunk).wasOk());
        const auto f = listenToHeldNote (chunk, 8.0, 11);
        EXPECT_TRUE (f.finite);
        EXPECT_LE (f.peak, 1.0f);
        EXPECT_GT (f.peak, 0.05f);
        // Needed beside the upper limit: a take without sound reports -1, which would pass as
        // earlier than 3 seconds.
        EXPECT_GE (f.firstSoundSeconds, 0.0);
        EXPECT_LE (f.firstSoundSeconds, 3.0);
        EXPECT_GE (f.distinctNotes, 2);
        keepsTheGroupsPromise (GetParam(), *p, f);
        // One entry per preset in the same order, so `heard[i]` belongs to `presets[i]` in the
        // comparison below.
        heard.push_back (f);
    }

    // Takes each pair once, 91 pairs for the 14 sequences. Presets of different groups are not
    // compared.
    for (size_t i = 0; i < presets.size(); ++i)
        for (size_t j = i + 1; j < presets.size(); ++j)
            EXPECT_GE (clearestDifference (heard[i], heard[j]), 1.0) << presets[i]->name << " / " << presets[j]->name;
}

INSTANTIATE_TEST_SUITE_P (Groups, FactoryGroupSound, ::testing::Values ("Bass", "Ambient", "Rhythms", "Sequences"));

/** The bank at one level, measured as tools/levels measures it: a key held at 48 kHz for 20 s,
    seeded, integrated loudness within the window round the bank's level, true peak under the
    ceiling, sound soon after the key and no hole while it is held. The same take holds the lines
    to what a listener accepts: no note takes more than a fifth of the onsets, no loop of a second
    or more plays three times in a row, a preset named for an interval steps by it more than by
    any other after the repeated note, and most of the notes heard steady (the pitch tracked in
    the sound, not the note asked for) sit on the scale; a preset the meter calls unpitched has
    next to no steady note. */
class FactoryGroupLevel : public FactoryPresetTest, public ::testing::WithParamInterface<const char*>
{};

TEST_P (FactoryGroupLevel, EachPlaysAtTheBanksLevelUnderTheCeilingWithoutHolesAndKeepsMoving)
{
    const auto presets = presetsOf (GetParam());
    ASSERT_FALSE (presets.empty());

    // Semitones a preset's name promises, keyed by its exact name; presets not listed skip the
    // interval check.
    const std::map<juce::String, int> promisedInterval { { "Major Thirds", 4 } };

    for (const auto* p : presets)
    {
        SCOPED_TRACE (p->name);
        juce::MemoryBlock chunk;
        ASSERT_TRUE (PresetLibrary::readPreset (*p, chunk).wasOk());
        const auto f = measureTake (renderHeldNote (chunk, 48000.0, 256, 20.0, 5));
        EXPECT_NEAR (f.loudness, bank::loudness, bank::loudnessWindow);
        EXPECT_LE (f.truePeakDb, bank::truePeakCeiling);
        EXPECT_GE (f.firstSound, 0.0);
        EXPECT_LE (f.firstSound, bank::firstSoundLatest);
        EXPECT_LE (f.longestHole, bank::longestHoleAllowed);

        EXPECT_GT (f.onsets, 15);
        EXPECT_LE (f.commonNoteShare, bank::commonNoteShareAllowed) << juce::MidiMessage::getMidiNoteName (f.commonNote, true, true, 4);
        EXPECT_LT (f.loopRepeats, bank::loopPlaysAllowed) << f.loopPeriod << " s";
        // Starts at class 1 because repeated notes, class 0, may outnumber the promised step. The
        // comparison is strict, so a tie with another interval fails.
        if (const auto promised = promisedInterval.find (p->name); promised != promisedInterval.end())
            for (size_t ic = 1; ic < f.intervalClassShare.size(); ++ic)
                if (ic != (size_t) promised->second)
                    EXPECT_GT (f.intervalClassShare[(size_t) promised->second], f.intervalClassShare[ic]) << ic;

        // A non-null answer marks the preset as unpitched. It must then have at most 4 steady
        // notes, and the scale and tuning shares are not asked of it.
        if (unpitchedBecause (p->name) != nullptr)
            EXPECT_LT (f.steadyNotes, 5);
        else
        {
            EXPECT_GT (f.steadyNotes, 20);
            // The cast avoids integer division, which would turn 15 of 21 into 0. The count check
            // above does not stop the test when it fails, so `std::max` keeps a take without
            // steady notes from dividing by zero.
            EXPECT_GT ((double) f.onScaleNotes / std::max (1, f.steadyNotes), bank::inKeyShareRequired)
                << f.onScaleNotes << " of " << f.steadyNotes << " steady notes on the scale, " << f.inTuneNotes
                << " within " << bank::inTuneCents << " cents of a semitone";
            EXPECT_GT ((double) f.inTuneNotes / std::max (1, f.steadyNotes), bank::inTuneShareRequired)
                << f.inTuneNotes << " of " << f.steadyNotes << " steady notes within " << bank::inTuneCents << " cents of a semitone";
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Groups, FactoryGroupLevel, ::testing::Values ("Bass", "Ambient", "Rhythms", "Sequences"));
} // namespace
