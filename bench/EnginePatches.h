#pragma once

#include "engine/PluginProcessor.h"
#include "parameters/params.h"
#include "modulation/Accent.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

/** The most the engine is asked to do at once: every modulation source routed, all nine slots in
    use on voice and effect parameters, and the distortion, phaser, delay and reverb all audible.
    Shared by the benchmarks and by the tests that watch the audio thread, so both measure the
    same patch.
*/
namespace EnginePatches
{
/** (source, target) of slots 1 to 9. "LFO 1" feeds two slots, so one source serves two targets
    in the same sample. */
inline const std::array<std::pair<const char*, const char*>, 9> routes { { { "Quillet", "Filter Cutoff" },
                                                                           { "Random 1", "Osc 1 Wave" },
                                                                           { "Random 2", "Osc 2 Detune" },
                                                                           { "LFO 1", "Phaser Center" },
                                                                           { "LFO 2", "Delay Time" },
                                                                           { "Sequencer", "Filter Res" },
                                                                           { "Envelope 1", "Shape" },
                                                                           { "Envelope 2", "Delay Filter Cutoff" },
                                                                           { "LFO 1", "Reverb Space" } } };

/** Parameter values in parameter units. */
inline const std::array<std::pair<const juce::ParameterID*, float>, 5> settings { { { &DISTORTION_SHAPE, 0.5f },
                                                                                    { &PHASER_MIX, 0.5f },
                                                                                    { &DELAY_MIX, 0.5f },
                                                                                    { &REVERB_MIX, 0.3f },
                                                                                    { &OSC2_GAIN, 0.5f } } };

inline void setParameter (VellumbraAudioProcessor& processor, const juce::String& id, float valueInUnits)
{
    auto* p = processor.parameters.getParameter (id);
    jassert (p != nullptr);
    p->setValueNotifyingHost (p->convertTo0to1 (valueInUnits));
}

/** Routes every slot and sets the effect levels; each slot's amount is 0.5, its polarity
    bipolar. Message thread, before rendering. */
inline void applyHeavy (VellumbraAudioProcessor& processor)
{
    for (size_t i = 0; i < routes.size(); ++i)
    {
        const auto slot = (int) i + 1;
        processor.matrix.setOrUpdateRouting (false, routes[i].first, routes[i].second, slot);
        setParameter (processor, "Mod Slot Amount " + juce::String (slot), 0.5f);
        setParameter (processor, "Mod Slot Polarity " + juce::String (slot), 0.5f);
    }

    for (const auto& [id, value] : settings)
        setParameter (processor, id->getParamID(), value);
}

/** The effects on the paths the heavy patch never takes: the ping-pong delay at a synced time,
    its filter morph swept by an LFO, the reverb swept by a random source, and the phaser with
    strong feedback. Message thread, before rendering. */
inline void applyEffectsTour (VellumbraAudioProcessor& processor)
{
    const std::pair<const char*, const char*> tourRoutes[] = {
        { "LFO 1", "Delay Filter Morph" },
        { "Random 1", "Reverb Space" },
        { "LFO 2", "Phaser Center" },
        { "Envelope 1", "Filter Cutoff" }
    };

    for (size_t i = 0; i < std::size (tourRoutes); ++i)
    {
        const auto slot = (int) i + 1;
        processor.matrix.setOrUpdateRouting (false, tourRoutes[i].first, tourRoutes[i].second, slot);
        setParameter (processor, "Mod Slot Amount " + juce::String (slot), 0.8f);
        setParameter (processor, "Mod Slot Polarity " + juce::String (slot), 0.5f);
    }

    const std::pair<const juce::ParameterID*, float> tourSettings[] = {
        { &DELAY_TYPE, 1.0f },
        { &DELAY_SYNC, 1.0f },
        { &DELAY_FEEDBACK, 0.8f },
        { &DELAY_FILT_CUTOFF, 2500.0f },
        { &DELAY_FILT_MORPH, 0.4f },
        { &DELAY_MIX, 0.6f },
        { &PHASER_FEEDBACK, 0.9f },
        { &PHASER_AMOUNT, 0.7f },
        { &PHASER_MIX, 0.7f },
        { &REVERB_SPACE, 0.7f },
        { &REVERB_MIX, 0.5f },
        { &LFO1_RATE, 0.4f }
    };

    for (const auto& [id, value] : tourSettings)
        setParameter (processor, id->getParamID(), value);

    // A synced time: the normalised position picks a note length from the rate table.
    processor.parameters.getParameter (DELAY_TIME_MS.getParamID())->setValueNotifyingHost (0.3f);
}

/** A prepared processor fed the way a host feeds it: one note-on in the first block, then
    empty MIDI. Every buffer is sized up front, so render() allocates nothing of its own. */
struct Renderer
{
    using Patch = void (*) (VellumbraAudioProcessor&);

    Renderer (double sampleRate, int blockSize, bool heavy, std::uint32_t seed = 1)
        : Renderer (sampleRate, blockSize, heavy ? &applyHeavy : nullptr, seed)
    {
    }

    Renderer (double sampleRate, int blockSize, Patch patch, std::uint32_t seed)
    {
        if (patch != nullptr)
            patch (processor);

        processor.prepareToPlay (sampleRate, blockSize);
        processor.matrix.getRandom().seed (seed);

        // The accent draws its ghost notes from a generator of its own.
        if (auto* accent = dynamic_cast<Accent*> (processor.matrix.getSource ("Accent")))
            accent->seedRandom (seed + 1);
        buffer.setSize (2, blockSize);
        midi.ensureSize (64);
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    }

    void render() { processor.processBlock (buffer, midi); }

    /** FNV-1a over the bytes of both channels' samples, continuing from `hash`. */
    std::uint64_t hashBlock (std::uint64_t hash) const { return hashSamples (hash, buffer); }

    /** FNV-1a over the bytes of every channel's samples of a buffer, continuing from `hash`. */
    static std::uint64_t hashSamples (std::uint64_t hash, const juce::AudioBuffer<float>& samples)
    {
        for (int ch = 0; ch < samples.getNumChannels(); ++ch)
        {
            const auto* data = samples.getReadPointer (ch);

            for (int i = 0; i < samples.getNumSamples(); ++i)
            {
                std::uint32_t bits;
                std::memcpy (&bits, data + i, sizeof bits);

                for (int b = 0; b < 4; ++b)
                {
                    hash ^= (bits >> (8 * b)) & 0xffu;
                    hash *= 1099511628211ull;
                }
            }
        }

        return hash;
    }

    VellumbraAudioProcessor processor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};
} // namespace EnginePatches
