#pragma once

#include "modulation/Wire.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <cstring>

/** The matrix's holder of one modulation target: a host parameter or a pseudo target.

    It carries the target's modulated value, normalised to 0..1, which the audio thread rewrites
    every sample while routes feed it, and the number of route and back slots that hold it. The
    getters of ModMatrix read it: the modulated value while a slot holds the target, else the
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

    /** The value a getter starts from: the modulated value while a slot holds the target, else
        the parameter's normalised value (or the stored value of a pseudo target). */
    float getCurrentNormalised() const noexcept
    {
        if (routeCount.load (std::memory_order_relaxed) > 0 || parameter == nullptr)
            return value.load (std::memory_order_relaxed);

        return getParameterValue();
    }

    /** What ModMatrix::getModulatedParameterGetter reads: the current value in parameter units,
        or for a pseudo target the note int(v * 127) as float. */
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

        const auto units = parameter->convertFrom0to1 (normalised);
        unitsMemo.store (memoOf (normalised, units), std::memory_order_relaxed);
        return units;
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
    mutable std::atomic<std::uint64_t> valueMemo { 0 };
    mutable std::atomic<std::uint64_t> unitsMemo { 0 };
    mutable std::atomic<std::uint64_t> rawUnitsMemo { 0 };
};

/** A parameter getter bound to one target holder and called inline: it gives exactly what
    ModMatrix::getModulatedParameterGetter gives (parameter units, or a pseudo target's note), or,
    made with `normalised`, what ModMatrix::getModulatedNormalisedParameterGetter gives with raw
    set. For values read on the audio thread in every sample, where the indirect call of a
    std::function costs as much as the read itself. Reads nothing but the holder: copy it freely.

    A reader of no target (unbound, or of an unknown id) reads a holder that stays at 0, which
    gives 0 either way; so a read needs no test of its own, only the holder's.
*/
struct TargetReader
{
    const TargetParameterInfo* holder = &nothing();
    bool normalised = false;

    float operator()() const noexcept
    {
        return normalised ? holder->getCurrentNormalised() : holder->getInParameterUnits();
    }

    /** The holder of no target: a pseudo target nothing ever writes. */
    static const TargetParameterInfo& nothing()
    {
        static const TargetParameterInfo none { juce::String(), false };
        return none;
    }
};
