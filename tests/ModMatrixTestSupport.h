/*
 * Builds a ModMatrix that a test can drive by hand and read back as text. MatrixRig hands the
 * layout to MatrixHost, adds the fake sources, and then makes the back routes that name them. A
 * test reaches a source by name, gives it a callback and calls runBlock, which opens a matrix
 * block, steps its samples and closes it. Results come out through the call counters, the
 * listeners' lists and the two describe methods, so most checks can compare plain strings.
 */
#pragma once

// A small stand-in for the processor around a ModMatrix: a parameter tree with the slot
// parameters and a few ordinary ones, fake sources whose output the test sets, and listeners
// that record what the matrix reports.

#include "ModMatrixAccess.h"
#include "MatrixHost.h"

#include <memory>
#include <vector>

namespace matrixtest
{

inline juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // The step comes before the skew, in the order NormalisableRange takes them, and the
    // identifier doubles as the display name.
    auto add = [&layout] (const juce::String& id, float lo, float hi, float step, float skew, float def) {
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, id,
                                                                 juce::NormalisableRange<float> (lo, hi, step, skew), def));
    };

    add ("Osc 1 Wave", 0.0f, 1.0f, 0.01f, 1.0f, 0.0f);
    add ("Osc 2 Gain", 0.0f, 1.0f, 0.01f, 1.0f, 0.0f);
    add ("Filter Cutoff", 20.0f, 8000.0f, 1.0f, 0.3f, 1000.0f);
    add ("Delay Mix", 0.0f, 1.0f, 0.01f, 1.0f, 0.0f);
    add ("Synth Gain", 0.0f, 3.0f, 0.01f, 1.0f, 1.0f);
    add ("Clock Rate 1", 0.0f, 1.0f, 0.01f, 1.0f, 0.7f);

    // Numbering starts at 1, so the identifiers run from "Mod Slot Amount 1" to "Mod Slot Amount
    // 12".
    for (int i = 1; i <= 12; ++i)
        add ("Mod Slot Amount " + juce::String (i), 0.0f, 1.0f, 0.01f, 1.0f, 0.5f);

    for (int i = 1; i <= 12; ++i)
        add ("Mod Slot Polarity " + juce::String (i), 0.0f, 1.0f, 0.01f, 1.0f, 0.5f);

    return layout;
}

/** A source whose output the test sets; counts every call the matrix makes. */
class FakeSource : public ModulationSource
{
public:
    // MatrixRig fills this by position, so the order of the fields matters: { false, false, true }
    // generates triggers, and {} leaves all three off.
    struct Kind
    {
        bool note = false;
        bool quantiser = false;
        bool triggers = false;
    };

    FakeSource (juce::String n, ModMatrix* m, Kind k) : ModulationSource (std::move (n), m, -1), kind (k) {}

    void prepareBlock (TempoClock&, int) override { ++prepared; }
    void processSample() override
    {
        // Counted before the callback runs, so onSample sees processed at 1 on the first sample.
        ++processed;
        // Calling an empty std::function throws, so a source without a callback only counts.
        if (onSample)
            onSample (*this);
    }
    void completeBlock() override { ++completed; }
    bool isNoteSource() const override { return kind.note; }
    bool isQuantiser() const override { return kind.quantiser; }
    bool generatesTriggers() const override { return kind.triggers; }

    Kind kind;
    int prepared = 0;
    int processed = 0;
    int completed = 0;
    std::function<void (FakeSource&)> onSample;
};

struct RecordingPartListener : public PartListener
{
    // Not recorded: applied holds just the connects and disconnects, in the order they were
    // reported.
    void updateRoutes() override {}
    void applyPartConnected (juce::String name) override { applied.push_back ("+" + name); }
    void applyPartDisconnected (juce::String name) override { applied.push_back ("-" + name); }

    std::vector<juce::String> applied;
};

struct RecordingRoutingListener : public RoutingListener
{
    void applyRouteConnected (int slot, juce::String source, juce::String target) override
    {
        // A connect of LFO 1 to the cutoff in slot 3 reads "+3 LFO 1>Filter Cutoff"; a disconnect
        // differs only in its sign.
        applied.push_back ("+" + juce::String (slot) + " " + source + ">" + target);
    }

    void applyRouteDisconnected (int slot, juce::String source, juce::String target) override
    {
        applied.push_back ("-" + juce::String (slot) + " " + source + ">" + target);
    }

    std::vector<juce::String> applied;
};

/** The processor's construction as far as the matrix sees it: targets for every parameter, the
    four pseudo targets, the sources under their module names and the five fixed back routes. */
struct MatrixRig : MatrixHost
{
    explicit MatrixRig (bool withFixedBackRoutes = true) : MatrixHost (makeLayout())
    {
        addSource ("Amp Envelope", {});
        addSource ("Clock", { false, false, true });
        addSource ("Quillet", { true, false, false });
        addSource ("Quant", { false, true, false });
        addSource ("Random 1", { true, false, false });
        addSource ("Random 2", { true, false, false });
        addSource ("LFO 1", { true, false, false });
        addSource ("LFO 2", { true, false, false });
        addSource ("Accent", {});
        addSource ("Sequencer", { true, false, false });
        addSource ("Envelope 1", { true, false, false });
        addSource ("Envelope 2", { true, false, false });

        if (withFixedBackRoutes)
        {
            matrix.routeBackModulation ("Quant", "Midi Pitch");
            matrix.routeBackModulation ("Clock", "Triggers");
            matrix.routeBackModulation ("Accent", "Accent Mod");
            matrix.routeBackModulation ("Amp Envelope", "Amp Env Level");
            matrix.routeBackModulation ("Quillet", "Midi Pitch");
        }
    }

    void addSource (const juce::String& name, FakeSource::Kind kind)
    {
        matrix.addSource (std::make_unique<FakeSource> (name, &matrix, kind));
    }

    // The cast relies on every source having come in through addSource above, which creates
    // nothing but FakeSource.
    FakeSource& source (const juce::String& name) { return *static_cast<FakeSource*> (ModMatrixTestAccess::sources (matrix).at (name).get()); }

    // The clock is passed on but not advanced, so a test that needs time to pass must move it
    // between blocks. With 0 samples the block is still opened and closed.
    void runBlock (int numSamples)
    {
        matrix.beginBlock (clock, numSamples);
        for (int i = 0; i < numSamples; ++i)
            ModMatrixTestAccess::processSample (matrix);
        matrix.endBlock();
    }

    /** The route slots as "id:source>target" for filled slots, with "(off)" or "(marked)". */
    std::vector<juce::String> describeSlots()
    {
        std::vector<juce::String> out;

        for (auto& s : ModMatrixTestAccess::slots (matrix))
        {
            // Empty slots are left out, so a position in the result says nothing about the slot;
            // the id in the text does.
            if (s.sourceName.isEmpty())
                continue;

            juce::String d = juce::String (s.id) + ":" + s.sourceName + ">" + s.targetName;
            if (! s.active.load())
                d << " (off)";
            // Checked apart from the active flag, so one slot can carry both suffixes: "3:LFO
            // 1>Filter Cutoff (off) (marked)".
            if (s.pendingRemoval.load())
                d << " (marked)";
            out.push_back (d);
        }

        return out;
    }

    // Back routes are labelled by their index, and only the entries below the current count are
    // read. There is no "(off)" here.
    std::vector<juce::String> describeBackSlots()
    {
        std::vector<juce::String> out;

        for (size_t i = 0; i < ModMatrixTestAccess::backSlotCount (matrix).load(); ++i)
        {
            auto& s = ModMatrixTestAccess::backSlots (matrix)[i];
            juce::String d = juce::String ((int) i) + ":" + s.sourceName + ">" + s.targetName;
            if (s.pendingRemoval.load())
                d << " (marked)";
            out.push_back (d);
        }

        return out;
    }

    TempoClock clock;
};

} // namespace matrixtest
