/*
 * Pins down the layout of a saved state and the rules by which one is loaded, from valid states
 * through damaged ones to states handed over while another thread runs blocks. A typical case
 * builds XML with the statetest helpers, wraps it as a chunk, hands it to a Harness, runs one
 * block and reads the result back through the matrix, the parameters or a fresh save. Hand-over
 * and block are separate steps: parameters change at the hand-over, while routes, back routes and
 * user scales wait for the next block, unless the processor is not prepared to run any. A state
 * without parameters or scales keeps the running ones, but its routes replace all others.
 */
#include "ModMatrixAccess.h"
#include <gtest/gtest.h>

#include "DamagedChunk.h"
#include "StateHarness.h"
#include "engine/StateChunk.h"

#include <VellumbraData.h>

#include <atomic>
#include <thread>

using namespace statetest;

namespace
{
// The block gets its own copy of the embedded resource, so a test can pass it on like any chunk a
// host delivers. The size has to come from the resource's own constant, since the data holds a
// length field and a closing zero and is no plain C string.
juce::MemoryBlock initChunk()
{
    return { VellumbraData::init_vlpre, (size_t) VellumbraData::init_vlpreSize };
}

// Lists direct children only, in document order and with duplicates kept. Comparing the result
// with a fixed list therefore checks at once which elements exist, how often and in which order.
juce::StringArray childTags (const juce::XmlElement& e)
{
    juce::StringArray tags;
    for (auto* child : e.getChildIterator())
        tags.add (child->getTagName());
    return tags;
}

// Keeps the order in which the attributes were written, so that a comparison also pins their
// positions. The save test relies on this when it reads attribute values by position afterwards.
juce::StringArray attributeNames (const juce::XmlElement& e)
{
    juce::StringArray names;
    for (int i = 0; i < e.getNumAttributes(); ++i)
        names.add (e.getAttributeName (i));
    return names;
}

// Reads the atomic flags of the slots directly through the test access, without building a list of
// routings. Back routes are not counted, so a state with one route gives 1 however many back
// routes it has.
int activeSlotCount (VellumbraAudioProcessor& processor)
{
    int count = 0;
    for (auto& slot : ModMatrixTestAccess::slots (processor.matrix))
        count += slot.active.load() ? 1 : 0;
    return count;
}
}

//==============================================================================
TEST (StateChunk, SavedStateIsOneLineXmlInTheWrappedChunk)
{
    // The busy state is used because its values differ from the defaults: a writer that saved
    // defaults or construction values in place of the running state would fail the checks below.
    Harness h;
    h.makeBusy();
    const auto block = h.save();

    // The wrapping takes 9 bytes: 4 of magic, 4 of length and 1 closing zero. This has to stop the
    // test when it fails, because the sizes are unsigned and a shorter block would turn the
    // subtraction of 9 into a huge number.
    ASSERT_GT (block.getSize(), 9u);
    const auto* data = static_cast<const char*> (block.getData());
    EXPECT_EQ (juce::String (data, 4), "VC2!");
    // The length field counts the text alone, neither the header nor the closing zero. A block of
    // 109 bytes would have to say 100.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (data + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (data[block.getSize() - 1], 0);

    const std::string text (data + 8, block.getSize() - 9);
    // The explicit count of 3 puts the zero character into the search set. Built from the bare
    // literal, the string would end before it and a zero inside the text would go unnoticed.
    EXPECT_EQ (text.find_first_of (std::string ("\r\n\0", 3)), std::string::npos);
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix. It also fixes the single space, not a line break, between the declaration and the
    // root.
    EXPECT_EQ (text.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Vellumbra>", 0), 0u);

    auto xml = juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size()));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Vellumbra");
    EXPECT_EQ (xml->getNumAttributes(), 0);
    // The order counts as part of the format here: the same five elements in another order would
    // fail.
    EXPECT_EQ (childTags (*xml), juce::StringArray ({ "Version", "MatrixStates", "Routes", "BackRoutes", "Parameters" }));
    EXPECT_EQ (xml->getChildByName ("Version")->getStringAttribute ("version"), "1");

    auto* matrixStates = xml->getChildByName ("MatrixStates");
    ASSERT_EQ (childTags (*matrixStates), juce::StringArray ({ "Quant" }));
    auto* quant = matrixStates->getChildByName ("Quant");
    // All twelve scales are written, and the loop expects them in index order. This has to be an
    // assertion, since the loop dereferences each child it asks for.
    ASSERT_EQ (quant->getNumChildElements(), 12);
    for (int k = 0; k < 12; ++k)
    {
        auto* s = quant->getChildElement (k);
        EXPECT_EQ (s->getTagName(), "Scale");
        EXPECT_EQ (s->getStringAttribute ("name"), juce::String (k));
        // makeBusy stores 0x91 + k, a different mask for each scale, so swapped or repeated
        // entries show up. Scale 0 must read 145 and scale 11 must read 156.
        EXPECT_EQ (s->getIntAttribute ("scaledata"), 0x91 + k);
    }

    // Only the filled slots, in slot order, with their own ids: the ids need not be contiguous.
    const std::vector<std::array<juce::String, 4>> routes {
        { "2", "true", "LFO 1", "Filter Cutoff" },
        { "5", "true", "Random 1", "Delay Mix" },
        { "9", "true", "Envelope 2", "Phaser Mix" }
    };
    auto* routesElement = xml->getChildByName ("Routes");
    ASSERT_EQ (routesElement->getNumChildElements(), (int) routes.size());
    for (int i = 0; i < (int) routes.size(); ++i)
    {
        auto* r = routesElement->getChildElement (i);
        EXPECT_EQ (r->getTagName(), "ROUTE");
        // Attribute order must hold before the loop below makes sense, because it compares by
        // position: 0 is the index, 1 the occupied flag, 2 the source and 3 the target.
        EXPECT_EQ (attributeNames (*r), juce::StringArray ({ "index", "occupied", "from", "to" }));
        for (int a = 0; a < 4; ++a)
            EXPECT_EQ (r->getAttributeValue (a), routes[(size_t) i][(size_t) a]) << i << " " << a;
    }

    // The last entry is Sequencer where construction put Quillet: makeBusy's back route to Midi
    // Pitch took over that position and added no sixth entry. The Quant route to the same target
    // stays, so two back routes may share a target.
    const BackRoutes back {
        { "Quant", "Midi Pitch" },
        { "Clock", "Triggers" },
        { "Accent", "Accent Mod" },
        { "Amp Envelope", "Amp Env Level" },
        { "Sequencer", "Midi Pitch" }
    };
    auto* backElement = xml->getChildByName ("BackRoutes");
    ASSERT_EQ (backElement->getNumChildElements(), (int) back.size());
    for (int i = 0; i < (int) back.size(); ++i)
    {
        auto* r = backElement->getChildElement (i);
        EXPECT_EQ (r->getTagName(), "BACKROUTE");
        EXPECT_EQ (attributeNames (*r), juce::StringArray ({ "index", "occupied", "from", "to" }));
        // For back routes the index is simply the position in the list, unlike the slot routes
        // above, which carry their own slot ids.
        EXPECT_EQ (r->getIntAttribute ("index"), i);
        EXPECT_EQ (r->getStringAttribute ("occupied"), "true");
        EXPECT_EQ (r->getStringAttribute ("from"), back[(size_t) i].first);
        EXPECT_EQ (r->getStringAttribute ("to"), back[(size_t) i].second);
    }

    auto* params = xml->getChildByName ("Parameters");
    // A parameter added to or removed from the layout changes this count, as well as the same
    // number in the preset and ordering tests further down.
    EXPECT_EQ (params->getNumChildElements(), 115);
    auto* cutoff = params->getChildByAttribute ("id", "Filter Cutoff");
    ASSERT_NE (cutoff, nullptr);
    EXPECT_EQ (cutoff->getTagName(), "PARAM");
    EXPECT_FLOAT_EQ ((float) cutoff->getDoubleAttribute ("value"), 2500.0f);
}

// Removing a route only marks it; the next block empties the slot. Until then a save still lists
// it, so the count goes from 3 to 2 only after runBlock, not after removeRouting.
TEST (StateChunk, RouteMarkedForRemovalIsSavedUntilTheBlockEmptiesIt)
{
    Harness h;
    h.makeBusy();
    h.processor.matrix.removeRouting ("LFO 1", "Filter Cutoff");

    // Makes a new save on each call, so both checks see the current state. The XML is a temporary
    // that lives until the end of the full expression, which is long enough because only a number
    // leaves the lambda.
    auto routesSaved = [&h] { return h.savedXml()->getChildByName ("Routes")->getNumChildElements(); };
    EXPECT_EQ (routesSaved(), 3);
    h.runBlock();
    EXPECT_EQ (routesSaved(), 2);
}

//==============================================================================
TEST (StateRoundTrip, RestoresRoutesBackRoutesParametersAndUserScales)
{
    Harness original;
    original.makeBusy();

    Harness restored;
    // Load hands the chunk over and runs one block. Without that block the parameters would match
    // already, but the routes and user scales would still be those from construction.
    restored.load (original.save());

    EXPECT_EQ (restored.routes(), original.routes());
    EXPECT_EQ (restored.backRoutes(), original.backRoutes());
    EXPECT_EQ (restored.allValues(), original.allValues());
    EXPECT_EQ (restored.userScales(), original.userScales());

    // A state written after a load loads back to the very same bytes.
    const auto once = restored.save();
    // A third processor is needed to show that the format is stable: it loads what the second one
    // wrote and must write it again byte for byte, so repeated saving and loading cannot drift.
    Harness again;
    again.load (once);
    EXPECT_EQ (again.save(), once);
}

//==============================================================================
TEST (StateLoad, LegacyNamesAreRenamedExactlyWhereListed)
{
    // Each case fills one or both lists and states what must exist after the load. An empty string
    // still produces an empty element, so the back routes from construction are gone and an empty
    // expectation really means none.
    struct Case
    {
        const char* name;
        juce::String routes;
        juce::String backRoutes;
        Routes expectedRoutes;
        BackRoutes expectedBackRoutes;
    };

    // The rules differ by list and by end. In routes, the source "Quillet 1" and the targets "Env
    // Decay" and "Output Gain" are renamed; in back routes, the sources "Quillet 1" and "Synth"
    // are. A name in the wrong list, at the wrong end or in the wrong case stays as it is, matches
    // nothing and its entry is dropped.
    const std::vector<Case> cases {
        { "route from Quillet 1", route ("3", "Quillet 1", "Filter Cutoff"), {}, { { 3, "Quillet", "Filter Cutoff" } }, {} },
        { "route to Env Decay", route ("4", "LFO 1", "Env Decay"), {}, { { 4, "LFO 1", "Amp Env Decay" } }, {} },
        { "route to Output Gain", route ("1", "LFO 2", "Output Gain"), {}, { { 1, "LFO 2", "Synth Gain" } }, {} },
        { "back route from Quillet 1", {}, backRoute (0, "Quant", "Midi Pitch") + backRoute (1, "Quillet 1", "Midi Pitch"), {}, { { "Quant", "Midi Pitch" }, { "Quillet", "Midi Pitch" } } },
        { "back route from Synth", {}, backRoute (0, "Synth", "Amp Env Level"), {}, { { "Amp Envelope", "Amp Env Level" } } },
        { "renames are case-sensitive",
          route ("2", "quillet 1", "Filter Cutoff") + route ("3", "LFO 1", "env decay") + route ("5", "LFO 1", "output gain"),
          backRoute (0, "synth", "Amp Env Level") + backRoute (1, "quillet 1", "Midi Pitch"),
          {},
          {} },
        { "a route from Synth is not renamed", route ("2", "Synth", "Filter Cutoff"), {}, {}, {} },
        { "a back route's target is never renamed", {}, backRoute (0, "LFO 1", "Output Gain"), {}, {} }
    };

    for (const auto& c : cases)
    {
        // A new processor for each case keeps the routes of one case from standing in for the
        // result of the next.
        Harness h;
        h.loadText (document (element ("Routes", c.routes) + element ("BackRoutes", c.backRoutes)));
        EXPECT_EQ (h.routes(), c.expectedRoutes) << c.name;
        EXPECT_EQ (h.backRoutes(), c.expectedBackRoutes) << c.name;
    }
}

TEST (StateLoad, ElementNamesMatchWithoutCaseButSourceNamesWithCase)
{
    Harness h;
    // The spelling varies on purpose at every level. A child of the routes element is read
    // whatever its tag, here "Anything", while the children of MATRIXSTATES name sources and must
    // match exactly: scale 2 under "Quant" becomes 7, but scale 3 under "quant" keeps its 1.
    h.loadText (document ("<version version=\"1\"/>"
                          "<MATRIXSTATES><Quant><SCALE name=\"2\" scaledata=\"7\"/></Quant>"
                          "<quant><Scale name=\"3\" scaledata=\"9\"/></quant></MATRIXSTATES>"
                          "<routes><Anything index=\"6\" occupied=\"true\" from=\"LFO 1\" to=\"Filter Drive\"/></routes>"
                          "<backroutes><backroute index=\"0\" occupied=\"true\" from=\"Clock\" to=\"Triggers\"/></backroutes>"
                          "<parameters>"
                          + param ("Filter Drive", "2.5") + "</parameters>"));

    EXPECT_EQ (h.routes(), (Routes { { 6, "LFO 1", "Filter Drive" } }));
    EXPECT_EQ (h.backRoutes(), (BackRoutes { { "Clock", "Triggers" } }));
    EXPECT_FLOAT_EQ (h.value ("Filter Drive"), 2.5f);
    EXPECT_EQ (h.userScales()[2], 7);
    EXPECT_EQ (h.userScales()[3], 1) << "\"quant\" names no source";
}

// Only the exact lower-case word "true" makes an entry count; "TRUE", "false" and an absent
// attribute all drop it. Slots outside 1 to 9 drop a route too, except where the target belongs to
// the back routes, which have no numbered slots.
TEST (StateLoad, RoutesNeedTheWordTrueAndASlotFromOneToNine)
{
    struct Case
    {
        juce::String routeXml;
        Routes expectedRoutes;
        BackRoutes expectedBackRoutes;
    };

    // The index is read as leading digits: "7x" gives slot 7, while "abc" and an absent index give
    // no usable slot and end like "0". The values 1 and 9 are the edges that must pass, 0 and 10
    // the first ones beyond them.
    const std::vector<Case> cases {
        { route ("1", "LFO 1", "Filter Cutoff"), { { 1, "LFO 1", "Filter Cutoff" } }, {} },
        { route ("9", "LFO 1", "Filter Cutoff"), { { 9, "LFO 1", "Filter Cutoff" } }, {} },
        { route ("7x", "LFO 1", "Filter Cutoff"), { { 7, "LFO 1", "Filter Cutoff" } }, {} },
        { route ("0", "LFO 1", "Filter Cutoff"), {}, {} },
        { route ("10", "LFO 1", "Filter Cutoff"), {}, {} },
        { route ("-1", "LFO 1", "Filter Cutoff"), {}, {} },
        { route ("abc", "LFO 1", "Filter Cutoff"), {}, {} },
        { "<ROUTE occupied=\"true\" from=\"LFO 1\" to=\"Filter Cutoff\"/>", {}, {} },
        { route ("3", "LFO 1", "Filter Cutoff", "false"), {}, {} },
        { route ("3", "LFO 1", "Filter Cutoff", "TRUE"), {}, {} },
        { "<ROUTE index=\"3\" from=\"LFO 1\" to=\"Filter Cutoff\"/>", {}, {} },
        // A target fed through back routes ignores the slot, whatever it is.
        { route ("0", "LFO 1", "Midi Pitch"), {}, { { "LFO 1", "Midi Pitch" } } },
        { route ("-1", "Random 2", "Triggers"), {}, { { "Random 2", "Triggers" } } }
    };

    for (const auto& c : cases)
    {
        Harness h;
        h.loadText (document (element ("Routes", c.routeXml)));
        EXPECT_EQ (h.routes(), c.expectedRoutes) << c.routeXml;
        EXPECT_EQ (h.backRoutes(), c.expectedBackRoutes) << c.routeXml;
    }
}

TEST (StateLoad, UnknownNamesAreSkippedAndTheRestIsApplied)
{
    // Names outside ASCII (two, three and four bytes in UTF-8) are text like any other.
    Harness h;
    // In each part the entries that must be skipped come before the valid one, so a loader that
    // stopped at the first unknown name would lose the valid entry and fail.
    h.loadText (document (element ("MatrixStates", "<Nobody><Scale name=\"1\" scaledata=\"5\"/></Nobody>"
                                                   "<Quant><Scale name=\"4\" scaledata=\"21\"/></Quant>")
                          + element ("Routes", route ("1", juce::String (juce::CharPointer_UTF8 ("Osc\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb9")), "Filter Cutoff")
                                                   + route ("2", "LFO 1", "No Such Target")
                                                   + route ("3", "LFO 2", "Filter Res"))
                          + element ("BackRoutes", backRoute (0, "Nobody", "Midi Pitch")
                                                       + backRoute (1, "Clock", "Nowhere")
                                                       + backRoute (2, "Clock", "Triggers"))
                          + element ("Parameters", param ("Perlin X", "0.3") + param ("Filter Res", "1.5"))));

    EXPECT_EQ (h.routes(), (Routes { { 3, "LFO 2", "Filter Res" } }));
    EXPECT_EQ (h.backRoutes(), (BackRoutes { { "Clock", "Triggers" } }));
    EXPECT_FLOAT_EQ (h.value ("Filter Res"), 1.5f);
    // Scale 4 takes the 21 from the state; the other eleven keep the 1 they started with, since
    // the state does not list them.
    EXPECT_EQ (h.userScales(), (Scales { 1, 1, 1, 1, 21, 1, 1, 1, 1, 1, 1, 1 }));
}

TEST (StateLoad, ParametersTheStateLeavesOutTakeTheirDefaults)
{
    // JUCE's own replace keeps a parameter's old value when the new tree has no entry for it;
    // a state must not inherit values from whatever was loaded before it.
    Harness h;
    // Moves several parameters away from their defaults first. On an untouched processor, keeping
    // the old value and returning to the default would look the same and the test would prove
    // nothing.
    h.makeBusy();
    // Covers both ways of leaving a value out: Delay Mix has an entry without a value, the others
    // have no entry at all. Both must end at the default, so Delay Mix may not keep the 0.35 from
    // makeBusy.
    h.loadText (document (element ("Parameters", param ("Filter Res", "2.0") + "<PARAM id=\"Delay Mix\"/>")));

    for (const auto& [id, value] : h.allValues())
    {
        const auto expected = id == "Filter Res" ? 2.0f : h.defaultValue (id);
        EXPECT_FLOAT_EQ (value, expected) << id;
    }
}

TEST (StateLoad, StoredValuesAreHeldAndSavedWithinTheirRanges)
{
    struct Case
    {
        const char* id;
        const char* stored;
        float expected;
    };

    // Values beyond a range stop at its nearest end: 1e30 becomes 3 and -5 becomes 0.1 for Filter
    // Res. Values inside the range go to the nearest step, so a cutoff of 1234.4 becomes 1234.
    const std::vector<Case> cases {
        { "Filter Res", "1e30", 3.0f },
        { "Filter Res", "-5", 0.1f },
        { "Seq Steps 1", "0.7", 1.0f },
        { "Random Length 1", "0.7", 2.0f },
        { "Master Gain", "-1e38", -60.0f },
        { "Filter Cutoff", "1234.4", 1234.0f }
    };

    for (const auto& c : cases)
    {
        Harness h;
        h.loadText (document (element ("Parameters", param (c.id, c.stored))));
        EXPECT_FLOAT_EQ (h.value (c.id), c.expected) << c.id << " " << c.stored;

        // The save must contain the corrected value, not the text that was loaded. Otherwise an
        // out-of-range number would travel on from one save to the next.
        const auto saved = h.savedXml();
        auto* entry = saved->getChildByName ("Parameters")->getChildByAttribute ("id", c.id);
        ASSERT_NE (entry, nullptr);
        EXPECT_FLOAT_EQ ((float) entry->getDoubleAttribute ("value"), c.expected) << c.id << " " << c.stored;
    }
}

TEST (StateLoad, StateWithoutParametersKeepsThemAndItsRoutesReplaceAllOthers)
{
    // Shows how an absent part differs from an empty one. Without a Parameters or MatrixStates
    // element those values stay as they were, whereas an absent BackRoutes element leaves no back
    // routes at all.
    Harness h;
    h.makeBusy();
    const auto before = h.allValues();
    const auto scalesBefore = h.userScales();

    h.loadText (document (element ("Routes", route ("4", "LFO 2", "Filter Drive"))));

    EXPECT_EQ (h.allValues(), before);
    EXPECT_EQ (h.userScales(), scalesBefore);
    EXPECT_EQ (h.routes(), (Routes { { 4, "LFO 2", "Filter Drive" } }));
    EXPECT_TRUE (h.backRoutes().empty()) << "the fixed back routes come back only if the state holds them";
    // Quillet was wired to Midi Pitch at construction. With the back routes gone and the one new
    // route coming from LFO 2, nothing uses it, so the matrix must no longer report it as active.
    EXPECT_FALSE (h.processor.matrix.isActive ("Quillet"));
}

TEST (StateLoad, BackRoutesAreMadeInElementOrderWhateverTheirIndex)
{
    Harness h;
    // The indices 4, 0, 2 and 7 are neither sorted nor contiguous. A loader that used them as
    // positions would reorder the list or leave gaps.
    h.loadText (document (element ("BackRoutes", backRoute (4, "Clock", "Triggers")
                                                     + backRoute (0, "Quant", "Midi Pitch")
                                                     + backRoute (2, "Amp Envelope", "Amp Env Level")
                                                     + backRoute (7, "Quillet", "Midi Pitch"))));

    const BackRoutes expected { { "Clock", "Triggers" },
                                { "Quant", "Midi Pitch" },
                                { "Amp Envelope", "Amp Env Level" },
                                { "Quillet", "Midi Pitch" } };
    EXPECT_EQ (h.backRoutes(), expected);

    // Saving numbers the back routes afresh, so the loaded 4, 0, 2, 7 come out as 0, 1, 2, 3. The
    // owning pointer has to stay in a variable, because savedBack points into its tree.
    const auto saved = h.savedXml();
    auto* savedBack = saved->getChildByName ("BackRoutes");
    for (int i = 0; i < savedBack->getNumChildElements(); ++i)
        EXPECT_EQ (savedBack->getChildElement (i)->getIntAttribute ("index"), i);
}

TEST (StateLoad, AnyRootNameAndAnyVersionLoad)
{
    // Neither the root's name nor the version decides whether a state loads: an absent version
    // element, one without a number and an unknown number all pass.
    const std::vector<std::pair<juce::String, juce::String>> cases {
        { "Vellumbra", "" },
        { "SomethingElse", "<Version version=\"1\"/>" },
        { "Vellumbra", "<Version version=\"99\"/>" },
        { "x", "<Version/>" }
    };

    for (const auto& [root, version] : cases)
    {
        Harness h;
        h.loadText (document (version + element ("Routes", route ("4", "LFO 1", "Filter Cutoff"))
                                  + element ("Parameters", param ("Filter Res", "2.0")),
                              root));
        EXPECT_EQ (h.routes(), (Routes { { 4, "LFO 1", "Filter Cutoff" } })) << root << version;
        EXPECT_FLOAT_EQ (h.value ("Filter Res"), 2.0f) << root << version;
    }
}

// The routes wait in a single place that a newer state overwrites, so the block sees the second
// state only. Slot 1 must stay empty, which rules out a queue that applies both or a merge of the
// two.
TEST (StateLoad, OnlyTheLatestOfTwoHandOversIsApplied)
{
    Harness h;
    h.handOver (wrap (document (element ("Routes", route ("1", "LFO 1", "Filter Cutoff"))
                                + element ("Parameters", param ("Filter Res", "2.0")))));
    h.handOver (wrap (document (element ("Routes", route ("2", "LFO 2", "Delay Mix")))));
    h.runBlock();

    EXPECT_EQ (h.routes(), (Routes { { 2, "LFO 2", "Delay Mix" } }));
    // The first one's parameters went in when it was handed over; the second holds none, so
    // they stay.
    EXPECT_FLOAT_EQ (h.value ("Filter Res"), 2.0f);
}

//==============================================================================
TEST (InitPreset, ResourceHoldsEveryParameterAtItsDefaultSaveTheInitSound)
{
    const auto chunk = initChunk();
    const auto* data = static_cast<const char*> (chunk.getData());
    ASSERT_GT (chunk.getSize(), 9u);
    EXPECT_EQ (juce::String (data, 4), "VC2!");
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (data + 4), (juce::uint32) chunk.getSize() - 9);
    EXPECT_EQ (data[chunk.getSize() - 1], 0);

    // Decodes the resource without a processor, so the checks see the stored text values
    // themselves. A load would first move them into their ranges, as the next test shows.
    auto xml = StateChunk::decode (chunk.getData(), chunk.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (childTags (*xml), juce::StringArray ({ "Version", "MatrixStates", "Routes", "BackRoutes", "Parameters" }));
    EXPECT_EQ (xml->getChildByName ("Version")->getStringAttribute ("version"), "1");

    auto* quant = xml->getChildByName ("MatrixStates")->getChildByName ("Quant");
    ASSERT_NE (quant, nullptr);
    ASSERT_EQ (quant->getNumChildElements(), 12);
    for (int k = 0; k < 12; ++k)
    {
        EXPECT_EQ (quant->getChildElement (k)->getStringAttribute ("name"), juce::String (k));
        EXPECT_EQ (quant->getChildElement (k)->getStringAttribute ("scaledata"), "1");
    }

    EXPECT_EQ (xml->getChildByName ("Routes")->getNumChildElements(), 0);

    const auto fixed = constructionBackRoutes();
    auto* back = xml->getChildByName ("BackRoutes");
    ASSERT_EQ (back->getNumChildElements(), (int) fixed.size());
    for (int i = 0; i < (int) fixed.size(); ++i)
    {
        auto* r = back->getChildElement (i);
        EXPECT_EQ (r->getIntAttribute ("index"), i);
        EXPECT_EQ (r->getStringAttribute ("occupied"), "true");
        EXPECT_EQ (r->getStringAttribute ("from"), fixed[(size_t) i].first);
        EXPECT_EQ (r->getStringAttribute ("to"), fixed[(size_t) i].second);
    }

    // What the init sound keeps away from the defaults; everything else must follow the layout,
    // so a changed default shows up here until the resource is generated again.
    const std::map<juce::String, float> initValues {
        { "Amp Env Sustain", 0.48f }, { "Filter Res", 0.71f }, { "Delay Time", 201.0f }, { "Seq Steps 1", 0.7f }, { "Random Length 1", 0.7f }, { "Random Length 2", 0.7f }, { "Output Gain", 1.0f }
    };

    // Built from the layout, not from a fixed list, so the expectation follows every default.
    // Synth Gain is taken out and Output Gain put in, because the resource stores that entry under
    // the latter name; the total stays at 115.
    std::map<juce::String, float> expected;
    for (const auto& [id, value] : layoutDefaults())
        if (id != "Synth Gain")
            expected[id] = value;
    for (const auto& [id, value] : initValues)
        expected[id] = value;

    // Two containers are needed. The map compares ids with values but sorts itself and merges
    // duplicates, so the vector records the order and the true number of entries as they stand in
    // the resource.
    std::map<juce::String, float> stored;
    std::vector<std::string> order;
    for (auto* p : xml->getChildByName ("Parameters")->getChildIterator())
    {
        EXPECT_EQ (p->getTagName(), "PARAM");
        stored[p->getStringAttribute ("id")] = (float) p->getDoubleAttribute ("value");
        order.push_back (p->getStringAttribute ("id").toStdString());
    }

    EXPECT_EQ (order.size(), 115u);
    EXPECT_TRUE (std::is_sorted (order.begin(), order.end())) << "sorted by character code";
    EXPECT_EQ (stored, expected);
}

TEST (InitPreset, RestoresExactlyItsValues)
{
    Harness h;
    // Starts from a state that differs in routes, back routes, scales and parameters, so whatever
    // the preset fails to set remains visible.
    h.makeBusy();
    h.load (initChunk());

    EXPECT_TRUE (h.routes().empty());
    EXPECT_EQ (h.backRoutes(), constructionBackRoutes());
    EXPECT_EQ (h.userScales(), (Scales { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 }));

    // The three stored as 0.7 lie outside their ranges and snap into them.
    const std::map<juce::String, float> initValues {
        { "Amp Env Sustain", 0.48f }, { "Filter Res", 0.71f }, { "Delay Time", 201.0f }, { "Seq Steps 1", 1.0f }, { "Random Length 1", 2.0f }, { "Random Length 2", 2.0f }
    };

    for (const auto& [id, value] : h.allValues())
    {
        // Parameters outside the short list must sit at their default as read back through the
        // normalised range. The tolerance below allows for the rounding of that trip.
        const auto found = initValues.find (id);
        const auto expected = found != initValues.end() ? found->second : h.defaultValue (id);
        EXPECT_NEAR (value, expected, 1.0e-5f) << id;
    }
    EXPECT_EQ (h.value ("Synth Gain"), 1.0f);
}

//==============================================================================
namespace
{
/** The document's bytes with raw bytes put in at a byte offset, in a chunk whose length field
    counts them all: how a damaged file or a broken host stream delivers text. */
juce::MemoryBlock withText (const juce::String& document, size_t at, const std::string& inserted)
{
    // Works on a std::string because the inserted bytes may be invalid UTF-8 or contain a zero.
    // The length field is computed after the insertion, so the chunk's size agrees and only the
    // text itself can cause the refusal. The offset must not lie beyond the text, or insert
    // throws.
    std::string text (document.toRawUTF8(), document.getNumBytesAsUTF8());
    text.insert (at, inserted);
    return wrapBytes (text);
}
}

TEST (StateFaults, BytesThatAreNoStateChangeNothing)
{
    // Applying this state would be obvious: one route in place of three, no back routes, and every
    // parameter back at its default because the Parameters element is present but empty. A chunk
    // derived from it that got through would therefore change the save.
    const auto valid = document (element ("Routes", route ("1", "LFO 2", "Delay Mix")) + element ("Parameters", ""));

    auto wrongMagic = wrap (valid);
    // Alters just the first byte, so the length and the text remain correct and the magic is the
    // sole reason to refuse.
    static_cast<char*> (wrongMagic.getData())[0] = 'W';

    // Wraps from the inside outwards, 40 levels in total. The text is well-formed XML with known
    // tag names, so nothing but its depth sets it apart.
    juce::String deep;
    for (int i = 0; i < 40; ++i)
        deep = "<Routes>" + deep + "</Routes>";

    // The length cases change only the field: 0x80000000 is negative when read as a signed number,
    // and 30 ends the text inside the XML declaration, which is 38 bytes long. Offset 40 in the
    // UTF-8 cases falls just behind the opening bracket of the root, at the start of its name.
    const std::vector<std::pair<const char*, juce::MemoryBlock>> cases {
        { "empty", {} },
        { "magic alone", bytes ({ 'V', 'C', '2', '!' }) },
        { "eight bytes", bytes ({ 'V', 'C', '2', '!', 5, 0, 0, 0 }) },
        { "wrong magic", wrongMagic },
        { "length field 0", wrap (valid, 0u) },
        { "negative length field", wrap (valid, 0x80000000u) },
        { "length field -1", wrap (valid, 0xffffffffu) },
        { "not XML", wrap ("not a state at all") },
        { "unclosed element", wrap ("<Vellumbra><Routes>" + route ("1", "LFO 2", "Delay Mix")) },
        { "unmatched quotes", wrap ("<Vellumbra><Routes a=\"1></Routes></Vellumbra>") },
        { "no tag name", wrap ("<>") },
        { "text cut short by its length field", wrap (valid, 30u) },
        { "document type declaration",
          wrap ("<?xml version=\"1.0\"?><!DOCTYPE v [<!ENTITY e \"x\">]><Vellumbra><Routes/></Vellumbra>") },
        { "nested deeper than any state", wrap (document (deep)) },
        // JUCE walks text by its lead bytes: every one of these would send its parser past the end.
        { "lead byte before the closing zero", withText (valid, 40, "\xd5") },
        { "zero inside the text", withText (valid, 40, std::string ("a\0b", 3)) },
        { "lone continuation byte", withText (valid, 40, "\x80") },
        { "three-byte lead cut short", withText (valid, 40, "\xe2\x82") },
        { "overlong slash", withText (valid, 40, "\xc0\xaf") },
        { "surrogate half", withText (valid, 40, "\xed\xa0\x80") },
        { "above U+10FFFF", withText (valid, 40, "\xf4\x90\x80\x80") },
        { "byte that is never UTF-8", withText (valid, 40, "\xff") },
        // Names JUCE's parser takes but asserts on: none of them is a name the writer makes.
        { "element named from a digit", wrap (document ("<1Routes/>" + element ("Parameters", ""))) },
        { "attribute named from a dash", wrap (document ("<Routes -index=\"1\"/>")) },
        { "element named in another script", wrap (document (juce::String (juce::CharPointer_UTF8 ("<R\xc3\xa9/>")))) }
    };

    for (const auto& [name, chunk] : cases)
    {
        Harness h;
        h.makeBusy();
        const auto before = h.save();

        h.handOver (chunk);
        // A valid pending state would already show its routes in a save. For a refused one the
        // save must equal the earlier bytes, which shows that it was turned away at the hand-over
        // and not merely ignored by the block.
        EXPECT_EQ (h.save(), before) << name << ": a save while it is pending keeps the running state";
        h.runBlock();

        EXPECT_EQ (h.save(), before) << name;
        EXPECT_EQ (h.routes().size(), 3u) << name;
        EXPECT_EQ (h.backRoutes().size(), 5u) << name;
    }
}

namespace
{
// Holds exactly one slot route, so a count of 1 means that the state is fully in place. The back
// routes are spelled out because a state without them would clear them.
juce::MemoryBlock oneRouteState()
{
    return wrap (document (element ("Routes", route ("3", "LFO 1", "Filter Cutoff"))
                           + element ("BackRoutes", fixedBackRoutes())));
}
}

TEST (StateConcurrency, HandOversWhileBlocksRunNeverLeaveABlockWithoutTheRoutes)
{
    // This thread plays the audio thread and the other one plays the host. Both the waiting state
    // and the running one hold the same single route, so the slot count has to be 1 after each
    // block, whether or not that block applied a state.
    const auto state = oneRouteState();
    Harness h (64);
    // Applied before the second thread starts; otherwise the first blocks could run with no route
    // and be counted as emptied.
    h.load (state);

    std::atomic<bool> stop { false };
    std::thread caller ([&] {
        for (int i = 0; i < 3000 && ! stop.load(); ++i)
            h.handOver (state);
    });

    int emptied = 0;
    for (int block = 0; block < 3000; ++block)
    {
        h.runBlock();
        emptied += activeSlotCount (h.processor) == 1 ? 0 : 1;
    }
    // Ends the hand-overs early if the blocks finished first. The join must come before the
    // harness goes out of scope, since the thread uses it by reference.
    stop = true;
    caller.join();

    EXPECT_EQ (emptied, 0);
}

// Guards against the block writing the state's parameters again. They belong to the hand-over, so
// a value set after it is newer and must survive when the audio thread takes over the routes.
TEST (StateConcurrency, ParameterSetAfterEachLoadSurvivesTheBlockThatAppliesIt)
{
    const auto state = wrap (document (element ("Routes", route ("3", "LFO 1", "Filter Cutoff"))
                                       + element ("BackRoutes", fixedBackRoutes())
                                       + element ("Parameters", param ("Filter Res", "2.0"))));
    Harness h (64);

    std::atomic<bool> stop { false };
    std::thread audio ([&] {
        while (! stop.load())
            h.runBlock();
    });

    int lost = 0;
    float last = 0.0f;
    for (int i = 0; i < 300; ++i)
    {
        h.handOver (state);
        // Runs through 0.5, 0.6 and so on up to 1.4 and never meets the 2.0 held in the state. If
        // the block put the state's value back, the difference would be at least 0.6, far above
        // the tolerance.
        last = 0.5f + 0.1f * (float) (i % 10);
        h.set ("Filter Res", last);

        // Until the audio thread has taken the state over (counted in passes, not time).
        while (h.processor.matrix.getStateMailbox().hasPending())
            std::this_thread::yield();

        lost += std::abs (h.value ("Filter Res") - last) < 1.0e-3f ? 0 : 1;
    }
    stop = true;
    audio.join();
    // Runs on this thread, which is allowed only after the join, because processBlock must not run
    // on two threads at once.
    h.runBlock();

    EXPECT_EQ (lost, 0);
    EXPECT_NEAR (h.value ("Filter Res"), last, 1.0e-3f);
    EXPECT_EQ (h.routes(), (Routes { { 3, "LFO 1", "Filter Cutoff" } }));
}

TEST (StateConcurrency, SavesMadeWhileStatesAreAppliedAreWholeStates)
{
    // Two states that differ in every part; a save taken while the block applies one of them
    // must be one or the other, never the routes of one with the parameters of the other.
    const std::array<juce::MemoryBlock, 2> states {
        wrap (document (element ("MatrixStates", element ("Quant", scale (5, 0x111)))
                        + element ("Routes", route ("3", "LFO 1", "Filter Cutoff"))
                        + element ("BackRoutes", fixedBackRoutes())
                        + element ("Parameters", param ("Filter Res", "2.0")))),
        wrap (document (element ("MatrixStates", element ("Quant", scale (5, 0x222)))
                        + element ("Routes", route ("7", "LFO 2", "Delay Mix"))
                        + element ("BackRoutes", backRoute (0, "Quant", "Midi Pitch") + backRoute (1, "Clock", "Triggers"))
                        + element ("Parameters", param ("Filter Res", "1.0"))))
    };

    // Returns 0 or 1 for the state that a save matches in full and -1 for anything else, including
    // a chunk that does not decode. Route, number of back routes, parameter and scale mask must
    // all agree, so a mixture of the two states matches neither.
    auto whichState = [] (const juce::MemoryBlock& saved) {
        auto xml = StateChunk::decode (saved.getData(), saved.getSize());
        if (xml == nullptr)
            return -1;
        // Uses 0 for any number of routes other than one. Neither state has a route in slot 0, so
        // a save with no route or with both is counted as torn.
        const auto routes = xml->getChildByName ("Routes")->getNumChildElements() == 1
                                ? xml->getChildByName ("Routes")->getChildElement (0)->getIntAttribute ("index")
                                : 0;
        const auto backRoutes = xml->getChildByName ("BackRoutes")->getNumChildElements();
        const auto res = (float) xml->getChildByName ("Parameters")->getChildByAttribute ("id", "Filter Res")->getDoubleAttribute ("value");
        const auto mask = xml->getChildByName ("MatrixStates")->getChildByName ("Quant")->getChildByAttribute ("name", "5")->getIntAttribute ("scaledata");

        if (routes == 3 && backRoutes == 5 && std::abs (res - 2.0f) < 1.0e-4f && mask == 0x111)
            return 0;
        if (routes == 7 && backRoutes == 2 && std::abs (res - 1.0f) < 1.0e-4f && mask == 0x222)
            return 1;
        return -1;
    };

    Harness h (64);
    // Puts the first state in place before any save is judged; the state from construction matches
    // neither and would count as torn.
    h.load (states[0]);

    std::atomic<bool> stop { false };
    std::thread audio ([&] {
        while (! stop.load())
            h.runBlock();
    });

    int torn = 0;
    // Alternates the two states, so each hand-over replaces the other one. The three saves after
    // it may find the state still waiting, just being applied or already running, and all of these
    // must give a whole state.
    for (int i = 0; i < 400; ++i)
    {
        h.handOver (states[(size_t) (i % 2)]);
        for (int n = 0; n < 3; ++n)
            torn += whichState (h.save()) < 0 ? 1 : 0;
    }
    stop = true;
    audio.join();

    EXPECT_EQ (torn, 0);
}

TEST (StateFaults, NonFiniteParameterValuesTakeTheirDefaults)
{
    // 1e39 is finite as a double but not as a float.
    for (auto text : { "nan", "inf", "-inf", "1e39" })
    {
        Harness h;
        h.makeBusy();

        juce::String params;
        // Only the ids from the map matter here; each parameter gets the same unusable text. They
        // start from the busy values, so keeping the old number would fail just as taking the bad
        // one would.
        for (const auto& [id, value] : h.allValues())
            params += param (id, text);
        // Includes the fixed back routes because the state would otherwise clear them, and the
        // rendering below should run with the wiring from construction.
        h.loadText (document (element ("Parameters", params) + element ("BackRoutes", fixedBackRoutes())));

        for (const auto& [id, value] : h.allValues())
            EXPECT_FLOAT_EQ (value, h.defaultValue (id)) << text << " " << id;

        // Plays a note through 40 blocks and releases it in one more, to catch a bad number that
        // got past the parameters and reached the audio.
        EXPECT_TRUE (h.rendersFinite (40)) << text;
    }
}

TEST (StateFaults, SaveWhileAStateIsPendingHoldsItsRoutesAndTheRunningParameters)
{
    Harness h;
    h.makeBusy();

    const auto first = wrap (document (element ("Routes", route ("1", "LFO 1", "Filter Cutoff"))));
    const auto second = wrap (document (element ("Routes", route ("8", "LFO 2", "Delay Mix"))
                                        + element ("Parameters", param ("Filter Res", "2.0"))));

    // Reads the routes from a new save and not from the matrix, which still holds the running ones
    // while a state is pending. The XML stays in a named variable so that it outlives the loop
    // over its children.
    auto savedRoutes = [&h] {
        Routes routes;
        const auto xml = h.savedXml();
        for (auto* r : xml->getChildByName ("Routes")->getChildIterator())
            routes.emplace_back (r->getIntAttribute ("index"), r->getStringAttribute ("from"), r->getStringAttribute ("to"));
        return routes;
    };
    auto savedValue = [&h] (const juce::String& id) {
        auto xml = h.savedXml();
        return (float) xml->getChildByName ("Parameters")->getChildByAttribute ("id", id)->getDoubleAttribute ("value");
    };

    h.handOver (first);
    EXPECT_EQ (savedRoutes(), (Routes { { 1, "LFO 1", "Filter Cutoff" } }));
    EXPECT_FLOAT_EQ (savedValue ("Filter Cutoff"), 2500.0f) << "a state without parameters keeps them";

    // No block has run since the first hand-over, so this replaces a state that is still waiting.
    // Its parameters go in at once: Filter Res becomes 2, and Delay Mix, which it leaves out,
    // returns to its default until the next line sets it.
    h.handOver (second);
    h.set ("Delay Mix", 0.6f); // after the hand-over, before the block
    EXPECT_EQ (savedRoutes(), (Routes { { 8, "LFO 2", "Delay Mix" } }));
    EXPECT_FLOAT_EQ (savedValue ("Filter Res"), 2.0f);
    // The pending save combines the waiting routes with the parameters as they are now. Taking
    // both from the waiting state would lose the 0.6 set after the hand-over.
    EXPECT_FLOAT_EQ (savedValue ("Delay Mix"), h.value ("Delay Mix"));

    h.runBlock();
    EXPECT_EQ (savedRoutes(), (Routes { { 8, "LFO 2", "Delay Mix" } }));
    EXPECT_FLOAT_EQ (savedValue ("Delay Mix"), h.value ("Delay Mix"));
    EXPECT_NEAR (h.value ("Delay Mix"), 0.6f, 1.0e-6f);

    // A state the writer made saves as the same bytes, pending or applied.
    h.makeBusy();
    const auto writerMade = h.save();
    Harness other;
    // No block runs before the first comparison, so the save has to reproduce the bytes from the
    // waiting state; the second comparison repeats it for the applied one.
    other.handOver (writerMade);
    EXPECT_EQ (other.save(), writerMade);
    other.runBlock();
    EXPECT_EQ (other.save(), writerMade);
}

//==============================================================================
TEST (StateLoad, ParametersArriveWithTheRestoreAndRoutesWithTheNextBlock)
{
    Harness h;
    h.makeBusy();
    const auto state = wrap (document (element ("Routes", route ("4", "LFO 2", "Filter Drive"))
                                       + element ("BackRoutes", fixedBackRoutes())
                                       + element ("MatrixStates", element ("Quant", scale (3, 0x5a5)))
                                       + element ("Parameters", param ("Filter Res", "2.0") + param ("Delay Mix", "0.25"))));
    // Kept from before the hand-over to show that the matrix itself does not change until a block
    // runs, although the parameters do.
    const auto routesBefore = h.routes();

    h.handOver (state);
    EXPECT_FLOAT_EQ (h.value ("Filter Res"), 2.0f);
    EXPECT_FLOAT_EQ (h.value ("Filter Cutoff"), h.defaultValue ("Filter Cutoff")) << "left out, so back to its default";
    EXPECT_EQ (h.routes(), routesBefore) << "the running block's routes stay until the next block";
    // Scales travel with the routes: index 3 still has makeBusy's 0x94 here and takes 0x5a5 only
    // after the block.
    EXPECT_EQ (h.userScales()[3], 0x91 + 3);

    // A host restoring its automation, or a user turning a knob, between the restore and the
    // block that applies the routes.
    h.set ("Filter Res", 1.25f);
    h.set ("Master Gain", -20.0f);
    // The first block applies the routes. The two after it show that nothing from the state is
    // written a second time over the values set by hand.
    for (int b = 0; b < 3; ++b)
        h.runBlock();

    EXPECT_FLOAT_EQ (h.value ("Filter Res"), 1.25f);
    EXPECT_FLOAT_EQ (h.value ("Master Gain"), -20.0f);
    EXPECT_FLOAT_EQ (h.value ("Delay Mix"), 0.25f);
    EXPECT_EQ (h.routes(), (Routes { { 4, "LFO 2", "Filter Drive" } }));
    EXPECT_EQ (h.backRoutes(), constructionBackRoutes());
    EXPECT_EQ (h.userScales()[3], 0x5a5);
}

TEST (StateLoad, WithoutBlocksToRunTheWholeStateAppliesAtOnce)
{
    const auto state = wrap (document (element ("Routes", route ("6", "Random 1", "Delay Mix"))
                                       + element ("BackRoutes", backRoute (0, "Clock", "Triggers"))
                                       + element ("MatrixStates", element ("Quant", scale (0, 0x7f)))
                                       + element ("Parameters", param ("Filter Res", "2.5"))));
    const Routes expectedRoutes { { 6, "Random 1", "Delay Mix" } };
    const BackRoutes expectedBackRoutes { { "Clock", "Triggers" } };

    // The three situations in which no block will come to collect the state. In the first two it
    // must be applied during setStateInformation itself, in the third by releaseResources, which
    // finds it still waiting.
    enum class Life
    {
        neverPrepared,
        released,
        releasedWithTheStatePending
    };

    for (const auto life : { Life::neverPrepared, Life::released, Life::releasedWithTheStatePending })
    {
        const auto name = life == Life::neverPrepared ? "never prepared" : life == Life::released ? "released"
                                                                                                  : "released while pending";
        // Uses the processor directly because a Harness prepares it in its constructor, which
        // would rule out the case that was never prepared.
        VellumbraAudioProcessor processor;

        if (life != Life::neverPrepared)
        {
            processor.prepareToPlay (44100.0, 256);
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            // One real block, so that the released cases start from a processor that has been
            // running and not just prepared.
            processor.processBlock (buffer, midi);
        }

        if (life == Life::released)
            processor.releaseResources();

        processor.setStateInformation (state.getData(), (int) state.getSize());

        if (life == Life::releasedWithTheStatePending)
            processor.releaseResources();

        Routes routes;
        for (const auto& [id, active, source, target] : processor.matrix.getRoutings())
            if (active)
                routes.emplace_back (id, source, target);
        BackRoutes backRoutes;
        for (const auto& [position, active, source, target] : processor.matrix.getBackRoutings())
            if (active)
                backRoutes.emplace_back (source, target);
        auto* res = processor.parameters.getParameter ("Filter Res");

        EXPECT_EQ (routes, expectedRoutes) << name;
        EXPECT_EQ (backRoutes, expectedBackRoutes) << name;
        // The cast to a reference throws if the source is not a Quantiser, so a wrong type fails
        // the test and is not read through a null pointer.
        EXPECT_EQ (dynamic_cast<Quantiser&> (*processor.matrix.getSource ("Quant")).userScales[0].load(), 0x7f) << name;
        EXPECT_FLOAT_EQ (res->convertFrom0to1 (res->getValue()), 2.5f) << name;
    }
}

TEST (StateChunk, ParametersAreWrittenByIdentifierWhateverCameBefore)
{
    // A state that lists its parameters backwards, as another writer might.
    juce::StringArray ids;
    Harness h;
    for (const auto& [id, value] : h.allValues())
        ids.add (id);

    juce::String reversed;
    // The decrement happens in the condition: with 115 ids the body first sees 114 and last sees
    // 0, which turns the map's sorted order around.
    for (int i = ids.size(); --i >= 0;)
        reversed += param (ids[i], "0.5");

    h.loadText (document (element ("Parameters", reversed) + element ("BackRoutes", fixedBackRoutes())));

    // Copied into std::string so that the sort check compares plain character codes, the same way
    // as in the test of the init preset.
    std::vector<std::string> order;
    const auto xml = h.savedXml();
    for (auto* p : xml->getChildByName ("Parameters")->getChildIterator())
        order.push_back (p->getStringAttribute ("id").toStdString());

    EXPECT_EQ (order.size(), 115u);
    EXPECT_TRUE (std::is_sorted (order.begin(), order.end())) << "sorted by character code";

    // Saved, loaded into a fresh processor, one block, saved: the same bytes.
    Harness busy;
    busy.makeBusy();
    const auto saved = busy.save();
    Harness fresh;
    fresh.load (saved);
    EXPECT_EQ (fresh.save(), saved);
}

TEST (StateFaults, BackRoutesBeyondTheNinthAreIgnored)
{
    // Twelve distinct pairs, three more than are kept. Several of them, such as LFO 1 to Filter
    // Cutoff, have targets that take a numbered slot when listed as a route, but under BackRoutes
    // they become back routes.
    const BackRoutes named {
        { "Quant", "Midi Pitch" }, { "Clock", "Triggers" }, { "Accent", "Accent Mod" }, { "Amp Envelope", "Amp Env Level" }, { "Quillet", "Midi Pitch" }, { "LFO 1", "Filter Cutoff" }, { "LFO 2", "Filter Res" }, { "Random 1", "Delay Mix" }, { "Random 2", "Phaser Mix" }, { "Envelope 1", "Reverb Mix" }, { "Envelope 2", "Osc 2 Gain" }, { "Sequencer", "Shape" }
    };

    juce::String xml;
    for (size_t i = 0; i < named.size(); ++i)
        xml += backRoute ((int) i, named[i].first, named[i].second);

    Harness h;
    h.loadText (document (element ("BackRoutes", xml)));

    // The first nine in element order must survive, so surplus entries may neither push out
    // earlier ones nor cause the whole list to be refused. The save must hold nine as well.
    const BackRoutes firstNine (named.begin(), named.begin() + 9);
    EXPECT_EQ (h.backRoutes(), firstNine);
    EXPECT_EQ (h.savedXml()->getChildByName ("BackRoutes")->getNumChildElements(), 9);
    EXPECT_TRUE (h.rendersFinite (20));
}

TEST (StateFaults, DeeplyNestedChunkIsRefusedOnASmallStack)
{
    // Opening tags of 6 bytes and closing tags of 7 make 130000 bytes at 10000 levels. The size
    // check below confirms that the whole nesting reached the chunk, so a refusal cannot come from
    // a shortened text.
    std::string nesting;
    for (int i = 0; i < 10000; ++i)
        nesting += "<deep>";
    for (int i = 0; i < 10000; ++i)
        nesting += "</deep>";
    const auto chunk = wrap (document (element ("Routes", juce::String (nesting))));
    ASSERT_GT (chunk.getSize(), 100000u);

    Harness h;
    h.makeBusy();
    const auto before = h.save();

    // The hand-over and the block run where a host's audio thread would, with a small stack:
    // a parser that recursed ten thousand levels would overflow it and take the host down.
    SmallStackThread::execute ([&] {
        h.handOver (chunk);
        h.runBlock();
    });

    EXPECT_EQ (h.save(), before);
}

TEST (StateFaults, InvalidUtf8InAFreshStateReturnsAtOnceAndChangesNothing)
{
    Harness fresh;
    const auto freshChunk = fresh.save();

    // The size and offset of the chunk as it was found damaged: the bytes land inside the value of
    // "Clock Rate 1", where the parser is deep in quoted text.
    ASSERT_EQ (freshChunk.getSize(), 5910u);
    const std::string bytes (static_cast<const char*> (freshChunk.getData()), freshChunk.getSize());
    const auto valueStart = bytes.find ("id=\"Clock Rate 1\" value=\"");
    ASSERT_NE (valueStart, std::string::npos);
    // The two bounds prove that the offset lies between the start of this id attribute and the end
    // of the same element, so the damage really hits the intended entry.
    EXPECT_LT (valueStart, damagedchunk::offset);
    EXPECT_GT (bytes.find ("/>", valueStart), damagedchunk::offset);

    const auto chunk = damagedchunk::damaged (freshChunk);
    EXPECT_EQ (StateChunk::decode (chunk.getData(), chunk.getSize()), nullptr);

    // Checks both moments because parameters and routes are applied at different times: without a
    // block a wrongly accepted state would show in the values, and after one in the back routes
    // too.
    for (const bool blocksRun : { true, false })
    {
        SCOPED_TRACE (blocksRun ? "after the next block" : "before the next block");
        Harness h;
        const auto values = h.allValues();

        h.handOver (chunk);
        if (blocksRun)
            h.runBlock();

        EXPECT_EQ (h.allValues(), values);
        // Compares with the save of another untouched processor, which works because two fresh
        // processors write identical bytes.
        EXPECT_EQ (h.save(), freshChunk);
        EXPECT_EQ (h.backRoutes(), constructionBackRoutes());
    }
}
