#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

/** One recording of a state played the way a musician tries a preset: loaded into a fresh
    processor, one key pressed at the start and held. */
struct HeldNoteTake
{
    double sampleRate = 0.0;
    int blockSize = 0;
    std::vector<float> left, right;
    std::vector<int> blockNotes; // the note the voice plays at the end of each block
    std::vector<int> triggerSamples; // the clock's triggers, the last of each block
};

/** Renders a state chunk for `seconds` with a key held from the first sample. With a seed the
    shared generator and the accent's own one start from it (the accent from seed + 1), so the
    take repeats exactly; without one they keep the processor's draws from the system, as a
    player hears it. */
HeldNoteTake renderHeldNote (const juce::MemoryBlock& chunk, double sampleRate, int blockSize, double seconds,
                             std::optional<std::uint32_t> seed);

/** What the bank is levelled and judged by, from one take. */
struct HeldNoteFigures
{
    double loudness = 0.0; // integrated, LUFS (BS.1770-4)
    double truePeakDb = 0.0; // dBTP
    double firstSound = -1.0; // seconds from the key to the first audible 50 ms; -1 when never
    double longestHole = 0.0; // seconds, longest inaudible stretch after the first sound
    std::array<double, 12> pitchClassShare {}; // of the audible time, by pitch class from c
    int lowestNote = 0, highestNote = 0, distinctNotes = 0;
    int onsets = 0; // notes the clock started
    int commonNote = 0; // the note most onsets play
    double commonNoteShare = 0.0; // the share of the onsets that play it
    /** Of the steps from one onset to the next, by interval class: 0 the repeated note, 1 the
        semitone or major seventh, 2 the tone or minor seventh, 3 the minor third or major sixth,
        4 the major third or minor sixth, 5 the fourth or fifth, 6 the tritone (octaves fold away). */
    std::array<double, 7> intervalClassShare {};
    /** The exact loop, notes at onsets and the gaps between them, at least bank::shortestLoop
        long that plays the most times in a row (a shorter riff counts by the loop of its
        repeats that is long enough); 0 for none. */
    double loopPeriod = 0.0; // seconds
    double loopRepeats = 0.0; // plays in a row, a fraction for a last partial play
    double lowShare = 0.0; // share of the energy below 40 Hz
    /** The pitch heard (HeardPitch.h). A steady frame is audible, periodic and within
        bank::steadyCents of the frames either side, so that attacks, glides and ringing tails
        fall out; a steady note is a run of them, heard at their median pitch. */
    double steadyShare = 0.0; // of the audible frames
    int steadyNotes = 0;
    int inTuneNotes = 0; // within bank::inTuneCents of a semitone
    int inTuneLooseNotes = 0; // within bank::inTuneLooseCents of a semitone
    int onScaleNotes = 0; // within bank::inTuneLooseCents of a pitch class the take asks for
};

/** Audible: the 50 ms K-weighted level is no more than this far under the take's own integrated
    loudness. Quieter than that, a sound is lost under the preset's own notes. */
constexpr double audibleBelowLoudness = 25.0;

/** What every factory preset keeps to, with a key held at 48 kHz. */
namespace bank
{
constexpr double loudness = -18.0; // LUFS, integrated
constexpr double loudnessWindow = 2.0; // LU either side
constexpr double truePeakCeiling = -1.0; // dBTP
constexpr double firstSoundLatest = 0.5; // seconds after the key
constexpr double longestHoleAllowed = 1.5; // seconds
constexpr double commonNoteShareAllowed = 0.2; // of the onsets on one note
constexpr double shortestLoop = 1.0; // seconds
constexpr double loopPlaysAllowed = 3.0; // plays in a row of a loop at least that long, excluded
constexpr double steadyCents = 10.0; // a steady frame's pitch is within this of its neighbours'
constexpr double inTuneCents = 20.0;
constexpr double inTuneLooseCents = 30.0;
/** In key: more than this share of the steady notes within inTuneLooseCents of a pitch class the
    take plays. By chance a five-note scale catches a quarter of them. */
constexpr double inKeyShareRequired = 0.5;
/** In tune: more than this share of the steady notes within inTuneCents of a semitone. Looser
    than the scale test at catching a wrong scale, but it holds a detuned or gliding voice. */
constexpr double inTuneShareRequired = 0.5;
} // namespace bank

HeldNoteFigures measureTake (const HeldNoteTake& take);

/** Why a factory preset has no pitch to hold in key, or nullptr for one that has: every other
    preset is held to bank::inKeyShareRequired. */
const char* unpitchedBecause (const juce::String& presetName);
