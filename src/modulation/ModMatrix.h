#pragma once

#include "modulation/InfoQueue.h"
#include "modulation/ModDisplay.h"
#include "modulation/ModListeners.h"
#include "modulation/ModulationSource.h"
#include "modulation/SharedRandom.h"
#include "modulation/RouteListeners.h"
#include "modulation/StateMailbox.h"
#include "modulation/TargetParameterInfo.h"
#include "modulation/TriggerBus.h"
#include "modulation/TriggerEvent.h"
#include "modulation/TempoClock.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

/** The hub of the modulation system: it owns every source (by module name) and every target
    holder (by parameter ID), keeps the nine numbered route slots and the nine back-route slots,
    and evaluates them once per sample on the audio thread. Beside the routes it holds the units
    the rest of the system meets it through: the trigger bus, the shared random generator, the
    display cells and queues, the route listeners and the state mailbox.

    Threads. Routing calls come from the message thread, and from the audio thread while it
    applies a restored state. One guard serialises every change of a slot (filling, marking,
    replacing, emptying, clearing) and every read of slot names off the audio thread; the audio
    thread only ever tries it at block start and leaves marked slots for the next block when it
    is held. The audio thread takes no lock: it reads a slot only after seeing it active inside a
    reading section, and a filler switches a slot off and waits for any reading section in flight
    to end before it rewrites the slot's fields, so the audio thread sees either the old route or
    the new one, never a slot with some fields written.

    The per-sample evaluation does not walk the slots at all. The audio thread copies what the
    active slots ask for into a plan of steps (within a reading section, whenever a routing call
    has changed a slot since the last copy), and each sample runs the plan; at each block start
    it takes again only what the plan reads from the host, among them the amount and polarity
    of each route slot, which it reads from their holders ("Mod Slot Amount n", "Mod Slot
    Polarity n"). Every change of a slot bumps a generation count after the change, so a route
    made during a block is evaluated from the next sample on, as if the slots were read every
    sample.
*/
class ModMatrix
{
public:
    static constexpr int numSlots = 9;
    static constexpr int numBackSlots = 9;
    static constexpr int numInfoCells = ModDisplay::numInfoCells;

    struct ModSlot
    {
        int id = 0;
        juce::String sourceName;
        juce::String targetName;
        std::atomic<bool> active { false };
        // What every sample of the current plan does with the slot: runs it (processed), and for
        // a back slot takes a base (baseTaken). Set when the plan is compiled.
        std::atomic<bool> processed { false };
        std::atomic<bool> baseTaken { false };
        std::atomic<bool> pendingRemoval { false };
        ModulationSource* source = nullptr;
        TargetParameterInfo* target = nullptr;
        /** The source's isQuantiser() and generatesTriggers(), which never change for a source,
            taken when the slot is filled so the per-sample pass makes no virtual calls for them. */
        bool sourceIsQuantiser = false;
        bool sourceGeneratesTriggers = false;
        /** The holders of the route slot's amount and polarity; none for a back slot. */
        TargetParameterInfo* amountTarget = nullptr;
        TargetParameterInfo* polarityTarget = nullptr;
        float base = 0.0f;
    };

    /** (slot id or back position, active, source name, target ID). */
    using Routing = std::tuple<int, bool, juce::String, juce::String>;

    ModMatrix();
    ~ModMatrix();

    ModMatrix (const ModMatrix&) = delete;
    ModMatrix& operator= (const ModMatrix&) = delete;

    //==============================================================================
    // Registration (message thread, while the processor is built).

    /** Takes ownership of a source under its getName(). A name already held is refused (the new
        source is destroyed, false returned): slots and readers point at the one held. A source
        added after the host prepared the matrix is prepared at once with its rate and block
        size. */
    bool addSource (std::unique_ptr<ModulationSource> source);

    /** Adds the holder of a host parameter under its parameter ID; refused when the ID is held. */
    bool addParameterTarget (juce::RangedAudioParameter* parameter, juce::String group);

    /** Adds a pseudo target without host parameter: keepsValue = !flag, group = label. Refused
        when the ID is already held. */
    bool addPseudoParameter (juce::String id, bool flag, juce::String label);

    //==============================================================================
    // Reading the registry (the names on the message thread; the holders' atomics from any
    // thread).

    /** A reader of `id`, bound once: in parameter units (a pseudo target's note int(v * 127)),
        or with `normalised` the normalised value (a pseudo target's stored value). An ID that no
        target holds is a fault of the code (a debug build stops) and gives a reader of 0. */
    TargetReader getModulatedParameterGetter (const juce::String& id, bool normalised = false) const;

    /** The holder of a target ID; none for an unknown ID. Its value and routeCount are atomics
        that the audio thread writes, and its parameter is the host parameter (none for a pseudo
        target). */
    const TargetParameterInfo* getTarget (const juce::String& id) const;

    /** The source registered under a module name; none when no source has that name. */
    ModulationSource* getSource (const juce::String& name) const;

    /** The names of every registered source, sorted. */
    std::vector<juce::String> getSourceNames() const;

    /** The IDs of every target, host parameters and pseudo targets, sorted. */
    std::vector<juce::String> getTargetIds() const;

    /** Calls f (name, source) for every registered source. */
    template <typename Function>
    void forEachSource (Function&& f)
    {
        for (auto& [name, source] : sources)
            f (name, *source);
    }

    //==============================================================================
    // Routing.

    /** The general entry: back targets go to routeBackModulation; update = replace the routes on
        `target`; slot is 1..9 or -1 for the first free slot. */
    void setOrUpdateRouting (bool update, const juce::String& source, const juce::String& target, int slot);

    /** Makes a route in a numbered slot (1..9, or -1 for the first free one). */
    void routeModulation (const juce::String& source, const juce::String& target, int slot);

    /** Makes a back route, reusing in place the back slot of an earlier non-quantiser back route
        onto the same target. */
    void routeBackModulation (const juce::String& source, const juce::String& target);

    /** Marks the route of the pair for removal; the next block start empties it. */
    void removeRouting (const juce::String& source, const juce::String& target);

    /** Whether a route or back route uses the source. Not for the audio thread. */
    bool isActive (const juce::String& source);

    /** One entry per route slot, in id order, filled or not: a consistent copy. */
    std::vector<Routing> getRoutings();

    /** One entry per back slot (all nine), in position order, with the position 0..8. */
    std::vector<Routing> getBackRoutings();

    /** Names of the note sources, sorted. */
    std::vector<juce::String> getNoteSources() const;

    /** Source of the first active non-quantiser back route onto "Midi Pitch"; empty when none. */
    juce::String getMidiNoteModulator();

    /** Empties all eighteen slots, sets the back-slot count to 0 and raises every part
        listener's reset flag. */
    void clearRoutes();

    //==============================================================================
    // Lifecycle (host calls, never during a block).

    void prepareToPlay (double newSampleRate, int newBlockSize);
    void releaseResources();

    //==============================================================================
    // Audio thread.

    /** Empties marked slots (when the guard is free), opens write windows, prepares the sources
        in use and picks the quantiser's back slot. */
    void beginBlock (TempoClock& clock, int numSamples);

    /** numSamples samples of evaluation, each one: back routes, the nine slots, then the
        quantiser's back route. */
    void processSamples (int numSamples);

    /** Completes the sources in use and closes the write windows opened at block start. */
    void endBlock();

    /** Whether a route or back route in use has a trigger source. Audio thread, at block start. */
    bool triggerSourceRouted() const noexcept;

    //==============================================================================
    // The units the matrix holds.

    /** The clock's triggers, the gate and the latch. */
    TriggerBus& getTriggerBus() noexcept { return triggerBus; }

    /** The generator the sources share on the audio thread. */
    SharedRandom& getRandom() noexcept { return random; }

    /** The display cells the sources write at block end and the named display queues. */
    ModDisplay& getDisplay() noexcept { return display; }

    /** The part and routing listeners that the routing calls report to. */
    RouteListeners& getListeners() noexcept { return listeners; }

    /** The saved state waiting for the audio thread. */
    StateMailbox& getStateMailbox() noexcept { return mailbox; }

private:
    friend struct ModMatrixTestAccess;

    std::array<ModSlot, numSlots> slots;
    std::array<ModSlot, numBackSlots> backSlots;
    std::atomic<size_t> backSlotCount { 0 };

    std::unordered_map<juce::String, std::unique_ptr<ModulationSource>> sources;
    std::unordered_map<juce::String, std::unique_ptr<TargetParameterInfo>> targets;

    /** Audio thread: chosen at block start, null when no quantiser is routed. */
    ModSlot* currentQuantiserSlot = nullptr;

    TriggerBus triggerBus;
    SharedRandom random;
    ModDisplay display;
    RouteListeners listeners;
    StateMailbox mailbox;

    double sampleRate = 0.0;
    int blockSize = 0;

    /** Mutual exclusion over slot changes. The message thread may spin on it (its holders only
        run a few stores); the audio thread tries it at block start and moves on when it is held. */
    class RouteGuard
    {
    public:
        bool tryEnter() noexcept { return ! held.exchange (true, std::memory_order_acquire); }
        void enter() noexcept;
        void exit() noexcept { held.store (false, std::memory_order_release); }

    private:
        std::atomic<bool> held { false };
    };

    struct ScopedGuard
    {
        explicit ScopedGuard (RouteGuard& g) : guard (g) { guard.enter(); }
        ~ScopedGuard() { guard.exit(); }
        RouteGuard& guard;
    };

    struct Report
    {
        bool made = false;
        int slot = 0;
    };

    Report routeModulationLocked (const juce::String& source, const juce::String& target, int slot);
    Report routeBackModulationLocked (const juce::String& source, const juce::String& target);
    /** The slot index (0-based) a new route would take and whether it is refused. */
    std::pair<int, bool> getModSlot (const juce::String& source, const juce::String& target, int slot);
    std::pair<int, bool> getModSlotLocked (const juce::String& source, const juce::String& target, int slot) const;
    bool isActiveLocked (const juce::String& source) const;

    void fillSlot (ModSlot& slot, const juce::String& sourceKey, ModulationSource* source,
                   const juce::String& targetKey, TargetParameterInfo* target, bool withAmount);
    void emptySlot (ModSlot& slot, bool waitForReaders);

    /** One sample of evaluation; the block road runs processSamples. */
    void processSample();

    // Reading sections of the audio thread: the count is odd while one is open.
    void beginReading() noexcept { readSequence.fetch_add (1, std::memory_order_seq_cst); }
    // Only the audio thread writes the count, so closing a section needs no read-modify-write:
    // a release store orders the section's reads before it just the same.
    void endReading() noexcept
    {
        readSequence.store (readSequence.load (std::memory_order_relaxed) + 1, std::memory_order_release);
    }
    void waitForAudioReaders() const noexcept;

    bool isActiveInBlock (const ModulationSource* source) const noexcept;

    /** Audio thread, inside a reading section: the sources that a slot in use names, in the
        map's order, collected again only after a slot has changed. */
    void collectActiveSources() noexcept;

    TargetParameterInfo* findTarget (const juce::String& id) const;

    /** After every change of a slot: the audio thread recompiles its plan at its next sample. */
    void slotsChanged() noexcept { slotGeneration.fetch_add (1, std::memory_order_release); }

    /** Audio thread, inside a reading section: copies the active slots into the plan, then
        takes the block's values. */
    void compilePlan() noexcept;

    /** Audio thread: what the plan's steps read from the host once a block (the bases of steps
        that start from a parameter and the fixed scales), then the ops built anew. */
    void takeBlockValues() noexcept;

    RouteGuard routeGuard;
    std::atomic<std::uint32_t> readSequence { 0 };
    // Starts one ahead of the plan's, so the first block start compiles a plan.
    std::atomic<std::uint32_t> slotGeneration { 1 };

    void reportUnknownId() const noexcept;
    mutable std::atomic<int> unknownIdRequests { 0 };

    // Audio thread only.

    /** One back route of the plan. The pointers are copies: a slot rewritten meanwhile changes
        nothing here, and sources and holders live as long as the matrix. */
    struct BackStep
    {
        ModSlot* slot = nullptr;
        ModulationSource* source = nullptr;
        TargetParameterInfo* target = nullptr; // none for a trigger source, which only runs
        bool runsSource = false; // the first step of the sample that uses the source
        bool addsToValue = false; // a pseudo target that keeps its value
        float base = 0.0f; // otherwise: the host parameter's value this block, or 0
        bool holdsBetweenRuns = false; // see Op::holdsBetweenRuns
    };

    /** A route's amount and polarity as the three factors of the route formula:
        value = amount * (sign * (output - 0.5) + halfOffset) + base. */
    struct RouteScale
    {
        float amount = 0.0f, sign = 1.0f, halfOffset = 0.0f;

        static RouteScale of (float amount, float polarity) noexcept
        {
            const float q = 2.0f * polarity - 1.0f;
            return { amount, q < 0.0f ? -1.0f : 1.0f, 0.5f * q };
        }
    };

    /** One route of the plan. What does not move within the block is worked out when the plan
        is compiled: the scale while no slot modulates the amount and the polarity, and the base
        of the first route on a host target, which is the parameter's own value. */
    struct RouteStep
    {
        ModulationSource* source = nullptr;
        TargetParameterInfo* target = nullptr;
        TargetReader amount; // read per sample only when scaleMoves
        TargetReader polarity;
        RouteScale scale;
        float base = 0.0f;
        bool runsSource = false;
        bool generatesTriggers = false;
        bool startsFromParameter = false; // the first route step on a host target
        bool scaleMoves = false;
        bool holdsBetweenRuns = false;
    };

    struct QuantiserStep
    {
        ModulationSource* source = nullptr; // none when no quantiser runs
        TargetParameterInfo* target = nullptr;
        bool runsSource = false;
        bool holdsBetweenRuns = false;
    };

    /** One step of the plan as each sample runs it: the back steps, the route steps and the
        quantiser's step in their order of evaluation, each reduced to the one formula it writes
        with what holds for the block already in place. */
    struct Op
    {
        enum class Kind : std::uint8_t
        {
            runOnly, // a trigger source: it runs, and writes nothing
            back, // clamp01 (base + output)
            backAdding, // clamp01 (value + output), the target's own value as the base
            route, // the route formula with the block's scale and the parameter as the base
            routeChained, // the route formula as the route step works it out in the sample
            triggerBase, // the parameter's value, for a trigger source's first route on it
            quantiser // the output itself
        };

        ModulationSource* source = nullptr;
        TargetParameterInfo* target = nullptr;
        // The lane of the target's last writer in the sample; the others, and a target without a
        // lane, write to a scratch lane, so that no step asks which it is.
        float* lane = nullptr;
        ModSlot* slot = nullptr; // backAdding: the slot whose base it keeps
        const RouteStep* route = nullptr; // routeChained
        RouteScale scale;
        float base = 0.0f;
        float written = 0.0f; // the value of the last write
        std::uint32_t writtenFrom = 0; // the bits of the output it was worked out from
        Kind kind = Kind::runOnly;
        bool runsSource = false;
        bool ofBackStep = false;
        std::uint8_t sourceIndex = 0;
        // The one step writing its target, whose write depends on its source's output alone: the
        // output moves only when the source runs, so between runs the value stands as written,
        // and so it does after a run that gave the same output again.
        bool holdsBetweenRuns = false;
        bool holding = false; // a write made since the ops were built
        // Left out of the samples until the next full pass: its source waits for a later sample
        // and its value stands; its lane is filled from laneFrom on when it is taken up again.
        bool waiting = false;
        int laneFrom = 0;
    };

    /** Audio thread, at block start: gives every target that a slot in use writes a lane for
        the block's values. */
    void assignLanes() noexcept;

    /** Audio thread, after the plan or the block's values are taken: the ops of the plan, each
        pointed at the lane it writes, and the lane targets no op writes. */
    void buildOps() noexcept;

    /** Compiles the plan again after a slot changed, in the middle of a block: from then on
        the lanes are copied from the targets after each sample. */
    void followSlotChanges() noexcept;

    /** Whether the slots changed since the plan was compiled; if so, compiles it again. */
    bool planOutdated() const noexcept { return slotGeneration.load (std::memory_order_acquire) != planGeneration; }

    /** What op writes for its source's output o; routeChained reads its route step. */
    template <Op::Kind kind>
    static float valueOf (Op& op, float o) noexcept;

    /** The parts of the plan whose ops one loop runs: the back steps, the route steps, the
        quantiser's step alone, or any. */
    enum class Section
    {
        back,
        routes,
        quantiser,
        any
    };

    /** One op in one sample: its source run where it has work, then its write. An op picked
        after a full sample holds its value between runs exactly when it can (picked). */
    template <bool withLanes, Section section, bool picked>
    void evaluateOp (Op& op, int sample) noexcept;

    /** A sample that runs every op, then picks the ops the next samples run until one of the
        waiting sources has work. */
    template <bool withLanes>
    void runFullSample (int sample) noexcept;

    /** A sample that runs the ops picked by the last full one. */
    template <bool withLanes>
    void runPickedSample (int sample) noexcept;

    template <bool withLanes>
    void runSamples (int end) noexcept;

    /** Fills the lanes of the waiting ops up to sample `end`, from where each was left. */
    void catchUpWaitingLanes (int end) noexcept;

    /** Fills the lanes of the targets no op writes, for the samples from `from` to where the
        block has got to: their values do not move while the ops run. */
    void fillUnwrittenLanes (int from) noexcept;

    std::array<BackStep, numBackSlots> backSteps {};
    int numBackSteps = 0;
    std::array<RouteStep, numSlots> routeSteps {};
    int numRouteSteps = 0;
    QuantiserStep quantiserStep;
    std::uint32_t planGeneration = 0;
    std::array<Op, numSlots + numBackSlots + 1> ops {};
    int numOps = 0;
    // Whether the source of index i ran in the current sample, set by the op that runs it.
    std::array<bool, numSlots + numBackSlots + 1> sourceRan {};
    std::array<Op*, numSlots + numBackSlots + 1> pickedOps {};
    int numPickedOps = 0;
    // The picked ops keep the plan's order: the back steps' up to here, then the route steps'
    // up to pickedRoutesEnd, then the quantiser's.
    int pickedBackEnd = 0;
    int pickedRoutesEnd = 0;
    int nextFullSample = 0;
    std::array<TargetParameterInfo*, numSlots + numBackSlots> unwrittenLaneTargets {};
    int numUnwrittenLaneTargets = 0;
    // Set when the plan changes in the middle of a block: from then on every lane is copied from
    // its target after each sample, as the ops no longer match the lanes given at block start.
    bool copyingLanes = false;
    std::vector<float> scratchLane;
    ModSlot* planQuantiserSlot = nullptr; // the quantiser's slot when the plan was compiled
    std::array<ModulationSource*, numSlots + numBackSlots> activeSources {};
    int numActiveSources = 0;
    std::uint32_t activeSourcesGeneration = 0; // behind the slots' first generation, so the first block collects
    std::array<TargetParameterInfo*, numSlots + numBackSlots> openedWindows {};
    int openedCount = 0;

    // The lanes of the targets written in the current block, and where the block has got to.
    std::vector<float> lanePool;
    std::array<TargetParameterInfo*, numSlots + numBackSlots> laneTargets {};
    int numLaneTargets = 0;
    int sampleInBlock = 0;
};

/** A target whose ID contains "_bslt", "Midi" or "Trigger" is fed through back routes: the
    rule of ModMatrix::setOrUpdateRouting, and of the state loader's check of a back route. */
bool isBackTarget (const juce::String& target);
