#include "controls/Theme.h"
#include "editor/ModuleMakers.h"
#include "engine/PartManager.h"
#include "modulation/ModMatrix.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
/** Points HOME at a fresh folder for the length of a test, so that the settings file the
    registry reads and writes never touches a real home. */
class ScratchHome : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const char* old = std::getenv ("HOME"))
            oldHome = old;

        home = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vellumbra-home", {});
        ASSERT_TRUE (home.createDirectory());
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        setenv ("HOME", oldHome.toRawUTF8(), 1);
        home.deleteRecursively();
    }

    static juce::File settingsFile()
    {
        return juce::File ("~/Music/Vellumbra/Config/Vellumbra.config");
    }

    static void writeThemeSetting (const juce::String& name)
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "Vellumbra";
        options.filenameSuffix = ".config";
        options.folderName = juce::File ("~/Music/Vellumbra/Config").getFullPathName();
        juce::PropertiesFile file (options);
        file.setValue ("theme", name);
        ASSERT_TRUE (file.saveIfNeeded());
    }

    juce::File home;
    juce::String oldHome;
};

/** Records how it was made and prepared. */
struct ProbeSource : ModulationSource
{
    ProbeSource (juce::String sourceName, int instance, ModMatrix* owner, int index)
        : ModulationSource (std::move (sourceName), owner, index), number (instance)
    {
    }

    void prepareToPlay (double newSampleRate, int newBlockSize) override
    {
        sampleRate = newSampleRate;
        preparedBlockSize = newBlockSize;
    }

    int number;
    int preparedBlockSize = 0;
};

struct ProbeMaker
{
    static void createControls (PanelHolder&, juce::String, int, ContextAdapter, GridLayout, int, int) {}
};

/** A maker that tells when it is destroyed and what createModulator was handed. */
struct WatchedMaker : baseMaker
{
    explicit WatchedMaker (bool& destroyedFlag) : destroyed (destroyedFlag) {}
    ~WatchedMaker() override { destroyed = true; }

    void createModulator (juce::String name, ContextAdapter ctx, int index) override
    {
        seenName = name;
        seenContext = ctx;
        seenIndex = index;
    }

    void createControls (PanelHolder&, juce::String, ContextAdapter, GridLayout, int, int) override {}

    bool& destroyed;
    juce::String seenName;
    ContextAdapter seenContext;
    int seenIndex = -1;
};

using ProbeSourceMaker = Maker<ProbeMaker, 2, ProbeSource>;
using NoSourceMaker = Maker<ProbeMaker, 1, std::nullptr_t>;

const GridLayout oneCell { { { 1 } } };

//==============================================================================
using Registry = ScratchHome;

TEST_F (Registry, AddPartNumbersModulesInRegistrationOrderAndHandsTheMakerItsContext)
{
    ModMatrix matrix;
    PartManager registry (&matrix);
    int written = 0;
    registry.getState = [&] (juce::MemoryBlock&) { ++written; };

    bool destroyed = false;
    auto watched = std::make_unique<WatchedMaker> (destroyed);
    auto* maker = watched.get();

    registry.addPart ("Zeta", std::make_unique<NoSourceMaker>(), GridLayout ({ { 1, 1 } }), false, 3, 4);
    registry.addPart ("Alpha", std::move (watched), oneCell, true, 5, 6);
    registry.addPart ("Mid", std::make_unique<NoSourceMaker>(), oneCell, false, 0, 0);

    EXPECT_EQ (registry.order, (std::vector<juce::String> { "Zeta", "Alpha", "Mid" }));
    EXPECT_EQ (registry.indexByName.at ("Zeta"), 0);
    EXPECT_EQ (registry.indexByName.at ("Alpha"), 1);
    EXPECT_EQ (registry.indexByName.at ("Mid"), 2);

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
    EXPECT_EQ (alpha.maker.get(), maker);
    EXPECT_EQ (registry.parts.at ("Zeta").grid.cells, (std::vector<std::vector<int>> { { 1, 1 } }));

    EXPECT_EQ (maker->seenName, "Alpha");
    EXPECT_EQ (maker->seenIndex, 1);
    EXPECT_EQ (maker->seenContext.matrix, &matrix);
    EXPECT_EQ (maker->seenContext.partManager, &registry);
    ASSERT_TRUE (maker->seenContext.getState);
    EXPECT_FALSE (maker->seenContext.setState);
    juce::MemoryBlock block;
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
    registry.addPart ("Twice", std::make_unique<WatchedMaker> (secondDestroyed), GridLayout ({ { 1, 1 } }), true, 2, 0);

    EXPECT_TRUE (firstDestroyed);
    EXPECT_FALSE (secondDestroyed);
    EXPECT_EQ (registry.parts.size(), 2u);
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
    matrix.prepareToPlay (48000.0, 256);
    registry.addPart ("Late", std::make_unique<ProbeSourceMaker>(), oneCell, true, 2, 0);

    EXPECT_EQ (matrix.sources.size(), 2u);
    EXPECT_EQ (matrix.sources.count ("Plain"), 0u);

    auto* early = dynamic_cast<ProbeSource*> (matrix.sources.at ("Early").get());
    auto* late = dynamic_cast<ProbeSource*> (matrix.sources.at ("Late").get());
    ASSERT_NE (early, nullptr);
    ASSERT_NE (late, nullptr);

    EXPECT_EQ (early->number, 2);
    EXPECT_EQ (early->matrix, &matrix);
    EXPECT_EQ (early->infoIndex, 0);
    EXPECT_EQ (late->infoIndex, 2);

    // "Early" was prepared by the matrix's own prepareToPlay, "Late" by its maker.
    EXPECT_EQ (early->preparedBlockSize, 256);
    EXPECT_EQ (late->preparedBlockSize, 256);
    EXPECT_DOUBLE_EQ (late->sampleRate, 48000.0);
}

TEST_F (Registry, UnpreparedMatrixLeavesANewSourceUnprepared)
{
    ModMatrix matrix;
    PartManager registry (&matrix);

    registry.addPart ("Early", std::make_unique<ProbeSourceMaker>(), oneCell, true, 0, 0);

    auto* early = dynamic_cast<ProbeSource*> (matrix.sources.at ("Early").get());
    ASSERT_NE (early, nullptr);
    EXPECT_EQ (early->preparedBlockSize, 0);
    EXPECT_DOUBLE_EQ (early->sampleRate, 0.0);
}

TEST_F (Registry, BackRoutingGoesToTheMatrix)
{
    ModMatrix matrix;
    PartManager registry (&matrix);
    matrix.addPseudoParameter ("Midi Pitch", false, "MIDI_bslt");
    registry.addPart ("Notes", std::make_unique<ProbeSourceMaker>(), oneCell, true, 0, 0);

    registry.addBackRouting ("Notes", "Midi Pitch");
    registry.addBackRouting ("Missing", "Midi Pitch");

    ASSERT_EQ (matrix.backSlotCount.load(), 1u);
    EXPECT_EQ (matrix.backSlots[0].sourceName, "Notes");
    EXPECT_EQ (matrix.backSlots[0].targetName, "Midi Pitch");
    EXPECT_TRUE (matrix.isActive ("Notes"));
}

//==============================================================================
struct CountingListener : RepaintListener
{
    void shouldRepaint() override { ++calls; }
    int calls = 0;
};

TEST_F (Registry, RepaintListenersGetIncreasingIdsAndAreRemovedById)
{
    PartManager registry (nullptr);
    CountingListener first, second;

    EXPECT_EQ (registry.addRepaintListener (&first), 0);
    EXPECT_EQ (registry.addRepaintListener (&second), 1);

    registry.removeRepaintListener (0);
    ASSERT_EQ (registry.repaintListeners.size(), 1u);
    EXPECT_EQ (registry.repaintListeners[0].id, 1);
    EXPECT_EQ (registry.repaintListeners[0].listener, &second);

    registry.removeRepaintListener (7);
    registry.removeRepaintListener (0);
    ASSERT_EQ (registry.repaintListeners.size(), 1u);
    EXPECT_EQ (registry.repaintListeners[0].id, 1);

    // Ids are never reused.
    EXPECT_EQ (registry.addRepaintListener (&first), 2);
}

//==============================================================================
TEST_F (Registry, WithoutASettingTheMainThemeIsInUse)
{
    PartManager registry (nullptr);

    EXPECT_EQ (registry.currentTheme, "Main Theme");
    ASSERT_EQ (registry.themes.size(), 1u);
    ASSERT_NE (dynamic_cast<MainTheme*> (registry.themes.at ("Main Theme").get()), nullptr);
    EXPECT_EQ (&registry.getTheme(), registry.themes.at ("Main Theme").get());
    EXPECT_EQ (registry.settings.getUserSettings()->getFile(), settingsFile());
}

TEST_F (Registry, AnUnknownStoredThemeFallsBackToMainThemeWithoutChangingTheSetting)
{
    writeThemeSetting ("Dark");

    {
        PartManager registry (nullptr);

        EXPECT_EQ (registry.currentTheme, "Dark");
        EXPECT_EQ (&registry.getTheme(), registry.themes.at ("Main Theme").get());
        EXPECT_EQ (registry.themes.size(), 1u);
        EXPECT_EQ (registry.themes.count ("Dark"), 0u);
    }

    EXPECT_EQ (juce::parseXML (settingsFile())->getChildByAttribute ("name", "theme")->getStringAttribute ("val"),
               "Dark");
}

TEST_F (Registry, AStoredThemeThatExistsIsUsed)
{
    writeThemeSetting ("Other");
    PartManager registry (nullptr);

    auto other = std::make_unique<MainTheme>();
    auto* otherTheme = other.get();
    registry.themes["Other"] = std::move (other);

    EXPECT_EQ (&registry.getTheme(), otherTheme);

    registry.currentTheme = "Main Theme";
    EXPECT_EQ (&registry.getTheme(), registry.themes.at ("Main Theme").get());
}
} // namespace
