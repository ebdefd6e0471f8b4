/*
 * Tests the assembled processor and the ModulationSource base: what exists after construction,
 * what the host is told, and what prepareToPlay and reset change. Tests that need audio drive the
 * processor through ProcessorFixture, which prepares it and passes blocks to processBlock. The
 * others use a bare processor, so that its state before preparation can be seen. Matrix internals
 * are read through ModMatrixTestAccess, and the two helpers below reduce the matrix's route lists
 * to the active entries.
 */
#include "ExpectAssertion.h"
#include "ModMatrixAccess.h"
#include <gtest/gtest.h>

#include "../bench/EnginePatches.h"

#include "ProcessorFixture.h"
#include "modulation/Rates.h"

namespace
{
/** Counts resets; otherwise a silent source. */
struct ResetProbe : ModulationSource
{
    using ModulationSource::ModulationSource;
    void reset() override { ++resets; }
    int resets = 0;
};

// Keeps the matrix's own order and drops inactive slots, so comparing the result with a list also
// checks the order of the routes.
std::vector<std::pair<juce::String, juce::String>> activeBackRoutes (ModMatrix& matrix)
{
    std::vector<std::pair<juce::String, juce::String>> result;
    for (const auto& [position, active, source, target] : matrix.getBackRoutings())
        if (active)
            result.emplace_back (source, target);
    return result;
}

int activeRouteCount (ModMatrix& matrix)
{
    int count = 0;
    // Element 1 of a routing tuple is its active flag. Back routes come from getBackRoutings and
    // are not counted here.
    for (const auto& route : matrix.getRoutings())
        count += std::get<1> (route) ? 1 : 0;
    return count;
}
}

TEST (ProcessorConstruction, HoldsEveryTargetAndTheFiveFixedBackRoutesInOrder)
{
    VellumbraAudioProcessor processor;

    EXPECT_EQ (processor.getParameters().size(), 115);
    EXPECT_EQ (ModMatrixTestAccess::targets (processor.matrix).size(), 115u + 4u);
    for (auto id : { "Midi Pitch", "Triggers", "Accent Mod", "Amp Env Level" })
        EXPECT_EQ (ModMatrixTestAccess::targets (processor.matrix).count (id), 1u) << id;

    // "Midi Pitch" is the target of two routes, so the pairs are compared as a list and not as a
    // map keyed by target.
    const std::vector<std::pair<juce::String, juce::String>> expected {
        { "Quant", "Midi Pitch" },
        { "Clock", "Triggers" },
        { "Accent", "Accent Mod" },
        { "Amp Envelope", "Amp Env Level" },
        { "Quillet", "Midi Pitch" }
    };
    EXPECT_EQ (activeBackRoutes (processor.matrix), expected);
    EXPECT_EQ (activeRouteCount (processor.matrix), 0);

    // Nothing is prepared before the host prepares the processor.
    EXPECT_EQ (ModMatrixTestAccess::blockSize (processor.matrix), 0);
    // 22050 samples are half a second at 44100 Hz, one beat at 120 BPM. The clock holds this value
    // before any prepareToPlay.
    EXPECT_EQ (processor.tempoClock.samplesPerBeat, 22050.0f);
}

// Every source, the voice and the effects read their parameters by the IDs of params.h; a typed
// ID that names no target would read 0 for ever without a sound of complaint.
TEST (ProcessorConstruction, EveryParameterTheEngineReadsExists)
{
    for (const auto patch : { &EnginePatches::applyHeavy, &EnginePatches::applyEffectsTour })
    {
        // Rendering real blocks makes the sources, voice and effects look up their IDs; the matrix
        // counts the lookups that match no target.
        EnginePatches::Renderer renderer (48000.0, 256, patch, 3);

        for (int i = 0; i < 20; ++i)
            renderer.render();

        EXPECT_EQ (ModMatrixTestAccess::unknownIdRequests (renderer.processor.matrix), 0);
    }

    ModMatrix matrix;
    expectAssertion ([&] { matrix.getModulatedParameterGetter ("No Such Parameter"); });
    // The same ID is asked for twice on purpose: the count of 2 shows that requests are counted,
    // not distinct IDs. It also proves that the counter works, without which the zeros above would
    // mean nothing.
    expectAssertion ([&] { matrix.getModulatedParameterGetter ("No Such Parameter"); });
    EXPECT_EQ (ModMatrixTestAccess::unknownIdRequests (matrix), 2) << "an unknown ID must be counted";
}

TEST (ProcessorIdentity, ProgramsAndBusLayouts)
{
    VellumbraAudioProcessor processor;

    EXPECT_EQ (processor.getName(), "Vellumbra");
    EXPECT_EQ (processor.getNumPrograms(), 1);

    // The one program has a name a host can list; the program calls change nothing.
    processor.setCurrentProgram (3);
    processor.changeProgramName (0, "Renamed");
    processor.changeProgramName (5, "Renamed");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    // Index 1 is the first past the end and -1 lies before the start; both give an empty name, as
    // does 5, even after the attempt to rename it.
    const std::pair<int, const char*> names[] = { { 0, "Default" }, { 1, "" }, { 5, "" }, { -1, "" } };
    for (const auto& [index, name] : names)
        EXPECT_EQ (processor.getProgramName (index), juce::String (name)) << index;
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 5.0);
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_EQ (processor.getTotalNumInputChannels(), 0);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);

    struct Case
    {
        juce::AudioChannelSet output;
        bool supported;
    };
    const Case cases[] = {
        { juce::AudioChannelSet::stereo(), true },
        { juce::AudioChannelSet::mono(), true },
        { juce::AudioChannelSet::create5point1(), false },
        { juce::AudioChannelSet::quadraphonic(), false }
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (c.output);
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), c.supported) << c.output.getDescription();
    }
}

TEST (ProcessorPrepare, SetsTheBeatLengthAndSizesTheTriggerBuffer)
{
    VellumbraAudioProcessor processor;

    processor.prepareToPlay (48000.0, 256);
    EXPECT_FLOAT_EQ (processor.tempoClock.samplesPerBeat, 24000.0f);
    EXPECT_FLOAT_EQ (processor.tempoClock.beatsPerSample, 1.0f / 24000.0f);
    EXPECT_EQ (processor.matrix.getTriggerBus().size(), 256u);

    // Preparing again with a larger block must grow the buffer. Its slots must also read level 0,
    // or a block could begin with triggers nobody wrote.
    processor.prepareToPlay (48000.0, 1024);
    ASSERT_EQ (processor.matrix.getTriggerBus().size(), 1024u);
    for (size_t i = 0; i < processor.matrix.getTriggerBus().size(); ++i)
        ASSERT_EQ ((*processor.matrix.getTriggerBus().eventToWrite (i)).level, 0.0f) << i;
}

TEST (ProcessorReset, SwitchesAlwaysOffAndRewindsButKeepsRoutesAndNotes)
{
    ProcessorFixture f;
    f.processor.matrix.setOrUpdateRouting (false, "LFO 1", "Filter Cutoff", -1);
    f.processor.matrix.getTriggerBus().setLatch (true);
    f.run (512, { ProcessorFixture::noteOn() });
    f.run (512);
    // The clock must have moved first, or the zero position after reset would prove nothing.
    ASSERT_GT (f.processor.tempoClock.position, 0);

    f.processor.reset();

    EXPECT_FALSE (f.processor.matrix.getTriggerBus().isLatched());
    EXPECT_EQ (f.processor.tempoClock.position, 0);
    // Only the current position is rewound: after two blocks of 512 samples previousPosition still
    // reads 512.
    EXPECT_EQ (f.processor.tempoClock.previousPosition, 512);
    EXPECT_EQ (f.processor.tempoClock.internalCounter, 0);
    EXPECT_EQ (f.processor.tempoClock.heldPosition, 0);
    // The note-on had no note-off, so one key is still down and reset must not forget it.
    EXPECT_EQ (f.processor.heldNotes, 1);
    EXPECT_EQ (activeRouteCount (f.processor.matrix), 1);
}

TEST (ProcessorReset, ResetsOnlyTheSourcesThatARouteUses)
{
    ProcessorFixture f;
    auto& m = f.processor.matrix;
    auto routed = std::make_unique<ResetProbe> ("Probe A", &m, -1);
    auto idle = std::make_unique<ResetProbe> ("Probe B", &m, -1);
    // Taken before the moves below, which leave both unique_ptrs null. The matrix then owns the
    // probes, so these pointers are good only while the fixture lives.
    auto* a = routed.get();
    auto* b = idle.get();
    ASSERT_TRUE (m.addSource (std::move (routed)));
    ASSERT_TRUE (m.addSource (std::move (idle)));
    m.setOrUpdateRouting (false, "Probe A", "Filter Cutoff", -1);

    f.processor.reset();

    EXPECT_EQ (a->resets, 1);
    // The idle probe is registered just like the other; only the missing route keeps it from being
    // reset.
    EXPECT_EQ (b->resets, 0);
}

TEST (ModulationSourceBase, DefaultsDoNothingAndCarryNoState)
{
    // The owner is null, so the base class defaults checked here have to work without a matrix.
    ResetProbe source ("Random 2", nullptr, 7);
    EXPECT_EQ (source.getName(), "Random 2");
    EXPECT_EQ (source.phase, 1.0f);
    EXPECT_EQ (source.phaseIncrement, 0.0f);
    EXPECT_EQ (source.output, 0.0f);
    EXPECT_EQ (source.infoIndex, 7);
    EXPECT_FALSE (source.isNoteSource() || source.isQuantiser() || source.generatesTriggers() || source.hasState());

    const auto state = source.getState();
    EXPECT_EQ (state.getType().toString(), "Random 2");
    EXPECT_EQ (state.getNumProperties(), 0);
    EXPECT_EQ (state.getNumChildren(), 0);

    source.prepareToPlay (48000.0, 64);
    EXPECT_EQ (source.sampleRate, 48000.0);
}
