/*
 * Tests the registry that keeps modules by name, and its link to the modulation matrix. addPart
 * stores a part, gives it the next index and calls its maker at once; the maker may then put a
 * modulation source into the matrix, where addBackRouting finds it by name. Probe types record
 * what they are handed, which shows numbering, replacement and preparation on small cases. The
 * module table set up by configureParts is then checked cell by cell, along with the kinds of its
 * sources and its back routes.
 */
#include "MatrixHost.h"
#include "ModMatrixAccess.h"
#include "engine/ModuleMakers.h"
#include "engine/PartManager.h"
#include "modulation/Accent.h"
#include "modulation/AmpEnvelope.h"
#include "modulation/ClockTrigger.h"
#include "modulation/ModEnvelope.h"
#include "modulation/LFO.h"
#include "modulation/ModMatrix.h"
#include "modulation/Quantiser.h"
#include "modulation/QuilletM.h"
#include "modulation/RandomSource.h"
#include "modulation/Sequence.h"
#include "ScratchFolder.h"
#include "SettingsFileSupport.h"

#include <gtest/gtest.h>

namespace
{
/** Points HOME at a folder of the test's own for its length, so that the settings file the
    registry reads and writes never touches a real home or another test's. */
class ScratchHome : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder takes the name of the running test, which keeps the tests of this fixture
        // apart.
        home = std::make_unique<scratch::ScopedHome> (::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no registry is built
        // without the scratch home.
        ASSERT_TRUE (home->isValid());
    }

    // Runs after the test body has returned, when the registry and matrix local to it are already
    // destroyed.
    void TearDown() override { home.reset(); }

    std::unique_ptr<scratch::ScopedHome> home;
};

/** Records how it was made and prepared. */
struct ProbeSource : ModulationSource
{
    ProbeSource (juce::String sourceName, int instance, ModMatrix* owner, int index)
        : ModulationSource (std::move (sourceName), owner, index), number (instance)
    {
    }

    // Records and does nothing else. A preparedBlockSize still at 0 therefore means that the
    // source was never prepared.
    void prepareToPlay (double newSampleRate, int newBlockSize) override
    {
        sampleRate = newSampleRate;
        preparedBlockSize = newBlockSize;
    }

    // The instance number, which is the second template argument of the Maker that built the
    // source.
    int number;
    int preparedBlockSize = 0;
};

// Has no members: it serves as a type argument for Maker and the tests read nothing from it.
struct ProbeMaker
{};

/** A maker that tells when it is destroyed and what createModulator was handed. */
struct WatchedMaker : baseMaker
{
    explicit WatchedMaker (bool& destroyedFlag) : destroyed (destroyedFlag) {}
    ~WatchedMaker() override { destroyed = true; }

    // Keeps its arguments and adds no source to the matrix, so a part can be registered with
    // hasSource set and still have no source there.
    void createModulator (juce::String name, ContextAdapter ctx, int index) override
    {
        seenName = name;
        seenContext = ctx;
        seenIndex = index;
    }

    bool& destroyed;
    juce::String seenName;
    ContextAdapter seenContext;
    // No part has the index -1, so this value shows that createModulator has not been called.
    int seenIndex = -1;
};

using ProbeSourceMaker = Maker<ProbeMaker, 2, ProbeSource>;
using NoSourceMaker = Maker<ProbeMaker, 1, std::nullptr_t>;

// For tests in which the shape of the module does not matter.
const GridLayout oneCell { { { 1 } } };

//==============================================================================
using Registry = ScratchHome;

TEST_F (Registry, AddPartNumbersModulesInRegistrationOrderAndHandsTheMakerItsContext)
{
    // Declared before the registry, which is given a pointer to it, so that the matrix is
    // destroyed last.
    ModMatrix matrix;
    PartManager registry (&matrix);
    int written = 0;
    // Installed before the first addPart, because the maker receives its context during that call.
    // setState is left empty, and the context has to show that as well.
    registry.getState = [&] (juce::MemoryBlock&) { ++written; };

    bool destroyed = false;
    auto watched = std::make_unique<WatchedMaker> (destroyed);
    // The raw pointer is taken before ownership moves to the registry; it stays good for as long
    // as the part keeps this maker.
    auto* maker = watched.get();

    // The names are registered out of alphabetical order, so that registration order and the order
    // of the parts map can be told apart.
    registry.addPart ("Zeta", std::make_unique<NoSourceMaker>(), GridLayout ({ { 1, 1 } }), false, 3, 4);
    registry.addPart ("Alpha", std::move (watched), oneCell, true, 5, 6);
    registry.addPart ("Mid", std::make_unique<NoSourceMaker>(), oneCell, false, 0, 0);

    EXPECT_EQ (registry.order, (std::vector<juce::String> { "Zeta", "Alpha", "Mid" }));
    EXPECT_EQ (registry.indexByName.at ("Zeta"), 0);
    EXPECT_EQ (registry.indexByName.at ("Alpha"), 1);
    EXPECT_EQ (registry.indexByName.at ("Mid"), 2);

    // Walking parts goes by name, not by registration. Code that needs the order of registration
    // has to go through order or the index.
    std::vector<juce::String> iterated;
    for (const auto& [name, part] : registry.parts)
        iterated.push_back (name);
    EXPECT_EQ (iterated, (std::vector<juce::String> { "Alpha", "Mid", "Zeta" }));

    const auto& alpha = registry.parts.at ("Alpha");
    EXPECT_TRUE (alpha.initialised);
    EXPECT_TRUE (alpha.hasSource);
    EXPECT_EQ (alpha.column, 5);
    EXPECT_EQ (alpha.row, 6);
    EXPECT_EQ (alpha.index, 1);
    EXPECT_EQ (alpha.name, "Alpha");
    // The registry holds the very maker it was given, not a copy.
    EXPECT_EQ (alpha.maker.get(), maker);
    EXPECT_EQ (registry.parts.at ("Zeta").grid.cells, (std::vector<std::vector<int>> { { 1, 1 } }));

    EXPECT_EQ (maker->seenName, "Alpha");
    EXPECT_EQ (maker->seenIndex, 1);
    EXPECT_EQ (maker->seenContext.matrix, &matrix);
    EXPECT_EQ (maker->seenContext.partManager, &registry);
    // Fatal, because the function is called just below and an empty one cannot be.
    ASSERT_TRUE (maker->seenContext.getState);
    EXPECT_FALSE (maker->seenContext.setState);
    juce::MemoryBlock block;
    // Calling through the context must reach the function set on the registry, which the counter
    // proves.
    maker->seenContext.getState (block);
    EXPECT_EQ (written, 1);
    EXPECT_FALSE (destroyed);
}

TEST_F (Registry, RegisteringANameAgainReplacesThePartAndTakesANewIndex)
{
    ModMatrix matrix;
    PartManager registry (&matrix);

    bool firstDestroyed = false;
    bool secondDestroyed = false;
    registry.addPart ("Twice", std::make_unique<WatchedMaker> (firstDestroyed), oneCell, false, 0, 0);
    registry.addPart ("Other", std::make_unique<NoSourceMaker>(), oneCell, false, 1, 0);
    // The same name once more, with a different grid, flag and column, so that old and new can be
    // distinguished.
    registry.addPart ("Twice", std::make_unique<WatchedMaker> (secondDestroyed), GridLayout ({ { 1, 1 } }), true, 2, 0);

    // Replacing a part destroys its maker on the spot, so raw pointers to the old maker end here.
    EXPECT_TRUE (firstDestroyed);
    EXPECT_FALSE (secondDestroyed);
    EXPECT_EQ (registry.parts.size(), 2u);
    // The new part takes the next number, 2, and does not get 0 back. Two parts now carry the
    // indices 1 and 2, so an index can be as large as the number of parts or larger.
    EXPECT_EQ (registry.parts.at ("Twice").index, 2);
    EXPECT_EQ (registry.parts.at ("Twice").column, 2);
    EXPECT_EQ (registry.indexByName.at ("Twice"), 2);
}

TEST_F (Registry, MakersCreateTheirSourceAndPrepareItOnlyWhenTheMatrixIsPrepared)
{
    ModMatrix matrix;
    PartManager registry (&matrix);

    registry.addPart ("Early", std::make_unique<ProbeSourceMaker>(), oneCell, true, 0, 0);
    registry.addPart ("Plain", std::make_unique<NoSourceMaker>(), oneCell, false, 1, 0);
    // Preparing the matrix between the two registrations is the point of the test: one source
    // exists already, the other is made afterwards.
    matrix.prepareToPlay (48000.0, 256);
    registry.addPart ("Late", std::make_unique<ProbeSourceMaker>(), oneCell, true, 2, 0);

    // The part without a source takes an index but adds nothing to the matrix: three parts, two
    // sources.
    EXPECT_EQ (ModMatrixTestAccess::sources (matrix).size(), 2u);
    EXPECT_EQ (ModMatrixTestAccess::sources (matrix).count ("Plain"), 0u);

    auto* early = dynamic_cast<ProbeSource*> (ModMatrixTestAccess::sources (matrix).at ("Early").get());
    auto* late = dynamic_cast<ProbeSource*> (ModMatrixTestAccess::sources (matrix).at ("Late").get());
    ASSERT_NE (early, nullptr);
    ASSERT_NE (late, nullptr);

    EXPECT_EQ (early->number, 2);
    EXPECT_EQ (early->matrix, &matrix);
    EXPECT_EQ (early->infoIndex, 0);
    // The info index is the part's index, not a count of sources: "Plain" used up 1 without having
    // a source, so "Late" gets 2.
    EXPECT_EQ (late->infoIndex, 2);

    // "Early" was prepared by the matrix's own prepareToPlay, "Late" by its maker.
    EXPECT_EQ (early->preparedBlockSize, 256);
    // A source added to a running matrix must be ready at once, with the block size and sample
    // rate the matrix was last prepared with.
    EXPECT_EQ (late->preparedBlockSize, 256);
    EXPECT_DOUBLE_EQ (late->sampleRate, 48000.0);
}

TEST_F (Registry, UnpreparedMatrixLeavesANewSourceUnprepared)
{
    ModMatrix matrix;
    PartManager registry (&matrix);

    registry.addPart ("Early", std::make_unique<ProbeSourceMaker>(), oneCell, true, 0, 0);

    auto* early = dynamic_cast<ProbeSource*> (ModMatrixTestAccess::sources (matrix).at ("Early").get());
    ASSERT_NE (early, nullptr);
    // Zeros stand for "not prepared yet": nothing may invent a sample rate before the matrix has
    // one.
    EXPECT_EQ (early->preparedBlockSize, 0);
    EXPECT_DOUBLE_EQ (early->sampleRate, 0.0);
}

TEST_F (Registry, BackRoutingGoesToTheMatrix)
{
    ModMatrix matrix;
    PartManager registry (&matrix);
    // A bare ModMatrix is used here, so the target of the back route is added by hand.
    matrix.addPseudoParameter ("Midi Pitch", false, "MIDI_bslt");
    registry.addPart ("Notes", std::make_unique<ProbeSourceMaker>(), oneCell, true, 0, 0);

    registry.addBackRouting ("Notes", "Midi Pitch");
    // No part has this name, so the call must leave no slot behind; the count of 1 below covers
    // it.
    registry.addBackRouting ("Missing", "Midi Pitch");

    ASSERT_EQ (ModMatrixTestAccess::backSlotCount (matrix).load(), 1u);
    EXPECT_EQ (ModMatrixTestAccess::backSlots (matrix)[0].sourceName, "Notes");
    EXPECT_EQ (ModMatrixTestAccess::backSlots (matrix)[0].targetName, "Midi Pitch");
    // Being the source of a back route is enough to make a source active; no ordinary route is set
    // here.
    EXPECT_TRUE (matrix.isActive ("Notes"));
}

//==============================================================================
TEST_F (Registry, ConfigurePartsRegistersTheTwentyModulesTilingTheGrid)
{
    struct Module
    {
        const char* name;
        size_t rows, columns;
        // The flag handed to addPart, as opposed to createsSource, which tells whether a source
        // turns up in the matrix. They differ for "Amp Envelope", "Clock", "Quant" and "Accent",
        // which create a source although the flag is false.
        bool hasSource;
        int column, row;
        bool createsSource;
    };

    // Rows stand in registration order, so a row's place is the module's index: "Quillet" is 4 and
    // "Reverb" is 18. Inserting a module shifts the indices of those after it. Columns and rows of
    // the grid count from 0.
    const Module modules[] = {
        { "Oscillators", 1, 10, false, 0, 0, false }, { "Amp Envelope", 1, 6, false, 10, 0, true }, { "Filter", 1, 6, false, 16, 0, false }, { "Clock", 1, 8, false, 0, 1, true }, { "Quillet", 1, 8, true, 8, 1, true }, { "Quant", 3, 6, false, 16, 1, true }, { "Random 1", 3, 4, true, 0, 2, true }, { "Random 2", 3, 4, true, 4, 2, true }, { "LFO 1", 3, 4, true, 8, 2, true }, { "LFO 2", 3, 4, true, 12, 2, true }, { "Accent", 1, 6, false, 16, 4, true }, { "Sequencer", 2, 10, true, 0, 5, true }, { "Envelope 1", 1, 12, true, 10, 5, true }, { "Envelope 2", 1, 12, true, 10, 6, true }, { "ModControls", 7, 4, false, 22, 0, false }, { "Distortion", 1, 2, false, 0, 7, false }, { "Phaser", 1, 6, false, 2, 7, false }, { "Delay", 1, 10, false, 8, 7, false }, { "Reverb", 1, 3, false, 18, 7, false }, { "Control", 1, 5, false, 21, 7, false }
    };

    // The sources read the plug-in's parameters as they are made.
    MatrixHost host;
    auto& matrix = host.matrix;
    PartManager registry (&matrix);
    configureParts (registry);

    ASSERT_EQ (registry.order.size(), std::size (modules));
    ASSERT_EQ (registry.parts.size(), std::size (modules));
    EXPECT_EQ (registry.indexByName.at ("Reverb"), 18);

    // Counts how many modules claim a cell of the grid, which is 26 columns wide and 8 rows high.
    int cover[8][26] = {};
    size_t sourceCount = 0;

    for (size_t i = 0; i < std::size (modules); ++i)
    {
        const auto& m = modules[i];
        EXPECT_EQ (registry.order[i], m.name) << i;
        EXPECT_EQ (registry.indexByName.at (m.name), (int) i) << m.name;

        const auto& part = registry.parts.at (m.name);
        EXPECT_EQ (part.index, (int) i) << m.name;
        EXPECT_EQ (part.name, m.name);
        EXPECT_TRUE (part.initialised) << m.name;
        EXPECT_NE (part.maker, nullptr) << m.name;
        EXPECT_EQ (part.hasSource, m.hasSource) << m.name;
        EXPECT_EQ (part.column, m.column) << m.name;
        EXPECT_EQ (part.row, m.row) << m.name;
        // Modules are full rectangles: each cell holds 1, with no gaps inside.
        EXPECT_EQ (part.grid.cells, (std::vector<std::vector<int>> (m.rows, std::vector<int> (m.columns, 1)))) << m.name;
        EXPECT_EQ (part.grid.rows, m.rows) << m.name;
        EXPECT_EQ (part.grid.columns, m.columns) << m.name;

        for (size_t r = 0; r < part.grid.rows; ++r)
            for (size_t c = 0; c < part.grid.columns; ++c)
            {
                const int x = part.column + (int) c;
                const int y = part.row + (int) r;
                // Has to be fatal, since the next line writes into cover at this position.
                // "Control", for example, starts at column 21 with 5 cells and ends at 25, the
                // last valid column.
                ASSERT_TRUE (x >= 0 && x < 26 && y >= 0 && y < 8) << m.name << " leaves the grid";
                cover[y][x] += part.grid.cells[r][c] == 1 ? 1 : 0;
            }

        EXPECT_EQ (ModMatrixTestAccess::sources (matrix).count (m.name), m.createsSource ? 1u : 0u) << m.name;
        sourceCount += m.createsSource ? 1 : 0;
    }

    // Exactly 1 is required: 0 would be a hole in the grid and 2 an overlap of two modules.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 26; ++x)
            EXPECT_EQ (cover[y][x], 1) << "cell (" << x << ", " << y << ")";

    // The loop above looked up known names only; the total also catches a source filed under a
    // name that is not in the table.
    EXPECT_EQ (ModMatrixTestAccess::sources (matrix).size(), sourceCount);

    using IsKind = bool (*) (ModulationSource*);
    // The lambdas capture nothing, so they convert to plain function pointers. One entry for each
    // of the twelve modules that create a source.
    const std::pair<const char*, IsKind> kinds[] = {
        { "Amp Envelope", [] (ModulationSource* s) { return dynamic_cast<AmpEnvelope*> (s) != nullptr; } },
        { "Clock", [] (ModulationSource* s) { return dynamic_cast<ClockTrigger*> (s) != nullptr; } },
        { "Quillet", [] (ModulationSource* s) { return dynamic_cast<QuilletM*> (s) != nullptr; } },
        { "Quant", [] (ModulationSource* s) { return dynamic_cast<Quantiser*> (s) != nullptr; } },
        { "Random 1", [] (ModulationSource* s) { return dynamic_cast<RandomSource*> (s) != nullptr; } },
        { "Random 2", [] (ModulationSource* s) { return dynamic_cast<RandomSource*> (s) != nullptr; } },
        { "LFO 1", [] (ModulationSource* s) { return dynamic_cast<LFO*> (s) != nullptr; } },
        { "LFO 2", [] (ModulationSource* s) { return dynamic_cast<LFO*> (s) != nullptr; } },
        { "Accent", [] (ModulationSource* s) { return dynamic_cast<Accent*> (s) != nullptr; } },
        { "Sequencer", [] (ModulationSource* s) { return dynamic_cast<Sequence*> (s) != nullptr; } },
        { "Envelope 1", [] (ModulationSource* s) { return dynamic_cast<ModEnvelope*> (s) != nullptr; } },
        { "Envelope 2", [] (ModulationSource* s) { return dynamic_cast<ModEnvelope*> (s) != nullptr; } }
    };

    for (auto [name, isKind] : kinds)
    {
        // Asks count first because at throws for an unknown name; a missing source becomes a null
        // pointer and a named failure.
        auto* source = ModMatrixTestAccess::sources (matrix).count (name) != 0 ? ModMatrixTestAccess::sources (matrix).at (name).get() : nullptr;
        ASSERT_NE (source, nullptr) << name;
        EXPECT_TRUE (isKind (source)) << name;
        EXPECT_EQ (source->getName(), name);
    }

    // The first five entries in map order. They follow the alphabet, so "Accent" leads although it
    // was registered eleventh.
    std::vector<juce::String> firstByName;
    for (const auto& [name, part] : registry.parts)
        if (firstByName.size() < 5)
            firstByName.push_back (name);
    EXPECT_EQ (firstByName, (std::vector<juce::String> { "Accent", "Amp Envelope", "Clock", "Control", "Delay" }));
}

TEST_F (Registry, ConfiguredSourcesServeTheFixedBackRoutes)
{
    // The plug-in's targets, the back routes' pseudo targets among them.
    MatrixHost host;
    auto& matrix = host.matrix;
    PartManager registry (&matrix);
    configureParts (registry);

    // Slots are filled in the order of these calls. "Midi Pitch" appears twice, for "Quant" and
    // "Quillet", and the second route must not replace the first.
    const std::pair<const char*, const char*> backRoutes[] = {
        { "Quant", "Midi Pitch" }, { "Clock", "Triggers" }, { "Accent", "Accent Mod" }, { "Amp Envelope", "Amp Env Level" }, { "Quillet", "Midi Pitch" }
    };

    for (auto [source, target] : backRoutes)
        registry.addBackRouting (source, target);

    // Fatal on a wrong count, so that the comparison below does not go on to read slots that were
    // not filled.
    ASSERT_EQ (ModMatrixTestAccess::backSlotCount (matrix).load(), std::size (backRoutes));
    for (size_t i = 0; i < std::size (backRoutes); ++i)
    {
        EXPECT_EQ (ModMatrixTestAccess::backSlots (matrix)[i].sourceName, backRoutes[i].first) << i;
        EXPECT_EQ (ModMatrixTestAccess::backSlots (matrix)[i].targetName, backRoutes[i].second) << i;
    }

    // These are the eight modules whose hasSource flag is true in the table of the previous test,
    // sorted by name. "Quillet" is among them although it also feeds a back route; the other four
    // back-route sources are not.
    EXPECT_EQ (matrix.getNoteSources(), (std::vector<juce::String> { "Envelope 1", "Envelope 2", "LFO 1", "LFO 2",
                                                                     "Quillet", "Random 1", "Random 2", "Sequencer" }));
}
} // namespace
