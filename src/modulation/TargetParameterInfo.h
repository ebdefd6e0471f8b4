#pragma once

#include "modulation/ParameterRange.h"
#include "modulation/Wire.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

/** The matrix's holder of one modulation target: a host parameter or a pseudo target.

    It carries the target's modulated value, normalised to 0..1, which the audio thread rewrites
    every sample while routes feed it, and the number of route and back slots that hold it. The
    readers (TargetReader) read it: the modulated value while a slot holds the target, else the
    parameter's own value. The holder keeps no id: its key in ModMatrix::targets is the id.
*/
class TargetParameterInfo final : public Wire
{
public:
    /** A host parameter's holder, tagged with the parameter's group ("" when it has none). */
    TargetParameterInfo (juce::RangedAudioParameter* hostParameter, juce::String groupName);

    /** A pseudo target's holder: no parameter; `label` becomes its group. */
    TargetParameterInfo (juce::String label, bool keepsOwnValue);

    ~TargetParameterInfo() = default;

    /** The value a reader starts from: the modulated value while a slot holds the target, else
        the parameter's normalised value (or the stored value of a pseudo target). */
    float getCurrentNormalised() const noexcept
    {
        if (routeCount.load (std::memory_order_relaxed) > 0 || parameter == nullptr)
            return value.load (std::memory_order_relaxed);

        return getParameterValue();
    }

    /** The current value in parameter units, or for a pseudo target the note int(v * 127) as
        float: what a reader in parameter units gives. */
    float getInParameterUnits() const noexcept
    {
        // Unrouted, the reading depends on the parameter's stored value alone: one memo takes it
        // straight to parameter units. Tested first, as nearly every read in a sample is of this
        // kind (a float parameter implies a host parameter).
        if (floatParameter != nullptr && routeCount.load (std::memory_order_relaxed) < 1)
            return unitsOfStoredValue (floatParameter->get());

        if (parameter == nullptr)
        {
            // A pseudo target carries a note number / 127; the note is recovered in float and
            // truncated.
            return (float) (int) (value.load (std::memory_order_relaxed) * 127.0f);
        }

        return toParameterUnits (getCurrentNormalised());
    }

    /** The parameter when it is exactly a juce::AudioParameterFloat, else none. While no slot
        holds the target, its stored value (get()) alone decides every reading. */
    const juce::AudioParameterFloat* getFloatParameter() const noexcept { return floatParameter; }

    /** What getInParameterUnits gives while no slot holds the target and the float parameter
        stores `raw`. Only for a holder with a float parameter. */
    float unitsOfStoredValue (float raw) const noexcept
    {
        const auto memo = rawUnitsMemo.load (std::memory_order_relaxed);

        if (keyOf (memo) == bitsOf (raw))
            return resultOf (memo);

        const auto units = toParameterUnits (floatParameter->convertTo0to1 (raw));
        rawUnitsMemo.store (memoOf (raw, units), std::memory_order_relaxed);
        return units;
    }

    /** The host parameter's own normalised value: the same float as parameter->getValue(). */
    float getParameterValue() const noexcept
    {
        if (floatParameter == nullptr)
            return parameter->getValue();

        const auto raw = floatParameter->get();
        const auto memo = valueMemo.load (std::memory_order_relaxed);

        if (keyOf (memo) == bitsOf (raw))
            return resultOf (memo);

        const auto normalised = floatParameter->convertTo0to1 (raw);
        valueMemo.store (memoOf (raw, normalised), std::memory_order_relaxed);
        return normalised;
    }

    /** A normalised value in parameter units: the same float as parameter->convertFrom0to1(v).
        Host parameters only. */
    float toParameterUnits (float normalised) const noexcept
    {
        const auto memo = unitsMemo.load (std::memory_order_relaxed);

        if (keyOf (memo) == bitsOf (normalised))
            return resultOf (memo);

        const auto units = range->convertFrom0to1 (normalised);
        unitsMemo.store (memoOf (normalised, units), std::memory_order_relaxed);
        return units;
    }

    /** What a reader in parameter units gives for the modulated value v: the parameter's
        conversion of v, or for a pseudo target the note int(v * 127). No memo: for readers that
        keep their own. */
    float unitsOf (float v) const noexcept
    {
        if (range.has_value())
            return range->convertFrom0to1 (v);

        return (float) (int) (v * 127.0f);
    }

    /** Modulated value, normalised 0..1 ("Midi Pitch" holds a note number / 127). Written by the
        audio thread and read by the controls, hence atomic; relaxed access is enough. */
    std::atomic<float> value { 0.0f };
    /** The host parameter; none for a pseudo target. */
    juce::RangedAudioParameter* parameter = nullptr;
    /** Pseudo targets: a back route adds to the current value instead of to 0. */
    bool keepsValue = false;
    /** Audio thread only: while the matrix compiles its plan, marks a target whose first route
        slot is still to come; that slot re-reads the parameter in every sample. */
    bool needsBaseRefresh = false;
    /** The parameter's group, or the pseudo target's label ("MIDI_bslt" ...). */
    juce::String group;
    /** Number of slots, route and back, that hold this target. */
    std::atomic<int> routeCount { 0 };

    /** Audio thread only: while a slot in use at block start writes the target, the matrix keeps
        its value after each sample of the block here, laneLength samples at most; none otherwise.
        The engine renders a block after the matrix has run all of it and reads it back here. */
    float* lane = nullptr;
    int laneLength = 0;

private:
    // Reading a parameter in units costs two range conversions (with a pow for skewed ranges)
    // and a snap, which the engine would otherwise pay for every parameter in every sample while
    // the values almost never change. Each memo keeps one conversion, input and result packed in
    // one atomic word, so a reader on any thread sees a matching pair and the pure conversion is
    // redone only when its input's bits change: the results are the same floats.
    static std::uint32_t bitsOf (float v) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &v, sizeof bits);
        return bits;
    }

    static std::uint64_t memoOf (float input, float result) noexcept
    {
        return ((std::uint64_t) bitsOf (input) << 32) | bitsOf (result);
    }

    static std::uint32_t keyOf (std::uint64_t memo) noexcept { return (std::uint32_t) (memo >> 32); }

    static float resultOf (std::uint64_t memo) noexcept
    {
        const auto bits = (std::uint32_t) memo;
        float v;
        std::memcpy (&v, &bits, sizeof v);
        return v;
    }

    /** Set only when the parameter is exactly juce::AudioParameterFloat, whose getValue() is the
        conversion of its stored value; any other kind is always asked directly. */
    juce::AudioParameterFloat* floatParameter = nullptr;
    std::optional<ParameterRange> range;
    mutable std::atomic<std::uint64_t> valueMemo { 0 };
    mutable std::atomic<std::uint64_t> unitsMemo { 0 };
    mutable std::atomic<std::uint64_t> rawUnitsMemo { 0 };
};

/** The one way the engine and the sources read a parameter. Bound once to a target's holder
    (ModMatrix::getModulatedParameterGetter), it reads the target in parameter units (for a
    pseudo target the note int(v * 127)) or, made with `normalised`, the normalised value (for a
    pseudo target the stored value itself).

    Each reading is for the moment its reader needs:
    - live(): the holder's atomics as they stand, from any thread at any time. A source's
      once-a-block settings and the reads it makes at a step use it, so a write made during the
      block (a route made meanwhile, a value the matrix wrote this sample) is seen when it is.
    - beginBlock() then operator(): a target that no slot holds at block start moves only when
      the host or the editor writes it, and such a write lands at the next block start, so the
      value read in beginBlock serves the whole block; a modulated target is read live. For the
      sources that read in every sample, inside the matrix's sample.
    - beginBlock() then at (i): for the engine, which renders a block after the matrix has run
      all of it: the value the matrix left after sample i, from the lane it keeps for the
      target (or live, where there is none, as when a unit runs without the matrix).

    Before its first beginBlock, operator() reads live too. A reader of no target (unbound, or
    of an unknown id) reads a holder that stays at 0. Audio thread, or one thread at a time;
    copy it freely.
*/
class TargetReader
{
public:
    TargetReader() = default;

    TargetReader (const TargetParameterInfo& target, bool readNormalised)
        : holder (&target), normalised (readNormalised), laneUnits (readNormalised ? 0.0f : target.unitsOf (0.0f))
    {
    }

    /** Takes the block's reading: a value for the whole block, or the target's lane. */
    void beginBlock() noexcept
    {
        moving = holder->routeCount.load (std::memory_order_relaxed) > 0;
        lane = moving ? holder->lane : nullptr;
        laneLength = lane != nullptr ? holder->laneLength : 0;
        blockValue = read();
    }

    /** The value now. */
    forcedinline float operator()() const noexcept
    {
        if (! moving)
            return blockValue;

        // A pseudo target (the pitch the quantiser reads in every sample) is its stored value.
        if (holder->parameter == nullptr)
        {
            const auto v = holder->value.load (std::memory_order_relaxed);
            return normalised ? v : (float) (int) (v * 127.0f);
        }

        return read();
    }

    /** The value after sample i of the block the matrix has run. */
    forcedinline float at (int i) noexcept
    {
        if (! moving)
            return blockValue;

        if (i >= laneLength)
            return (*this)();

        const auto v = lane[i];
        std::uint32_t bits;
        std::memcpy (&bits, &v, sizeof bits);

        // A modulated value mostly stands still for many samples: the conversion (a snap, for
        // skewed ranges a log and an exp) is redone only when its bits move.
        if (bits != laneBits)
            convertLaneValue (v, bits);

        return laneUnits;
    }

    /** The target's reading at this moment, from the holder's atomics alone: any thread may ask,
        also while a block runs, and a write made since the block started is seen. */
    float live() const noexcept { return read(); }

    /** Whether the reading may change within the block: a slot held the target at block start
        (or no block has started yet). */
    bool isModulated() const noexcept { return moving; }

    /** The holder of no target: a pseudo target nothing ever writes. */
    static const TargetParameterInfo& nothing()
    {
        static const TargetParameterInfo none { juce::String(), false };
        return none;
    }

private:
    float read() const noexcept { return normalised ? holder->getCurrentNormalised() : holder->getInParameterUnits(); }

    void convertLaneValue (float v, std::uint32_t bits) noexcept
    {
        laneBits = bits;
        laneUnits = normalised ? v : holder->unitsOf (v);
    }

    const TargetParameterInfo* holder = &nothing();
    bool normalised = false;
    // Until its first block start a reader reads live, as a unit run without the block road does.
    bool moving = true;
    float blockValue = 0.0f;
    const float* lane = nullptr;
    int laneLength = 0;
    // The last lane value converted and its conversion; +0 converts to 0 without a holder.
    std::uint32_t laneBits = 0;
    float laneUnits = 0.0f;
};
