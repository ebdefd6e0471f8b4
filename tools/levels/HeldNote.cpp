#include "HeldNote.h"

#include "HeardPitch.h"
#include "Loudness.h"
#include "engine/PluginProcessor.h"
#include "modulation/Accent.h"
#include "modulation/AmpEnvelope.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <map>

HeldNoteTake renderHeldNote (const juce::MemoryBlock& chunk, double sampleRate, int blockSize, double seconds,
                             std::optional<std::uint32_t> seed)
{
    VellumbraAudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
    if (seed.has_value())
    {
        processor.matrix.getRandom().seed (*seed);
        if (auto* accent = dynamic_cast<Accent*> (processor.matrix.getSource ("Accent")))
            accent->seedRandom (*seed + 1);
    }

    const auto pitch = processor.matrix.getModulatedParameterGetter ("Midi Pitch");
    // The clock clears its events at the end of every block; the amplitude envelope, which every
    // trigger restarts, tells where the last one of a block fell.
    const auto* envelope = dynamic_cast<AmpEnvelope*> (processor.matrix.getSource ("Amp Envelope"));

    HeldNoteTake take;
    take.sampleRate = sampleRate;
    take.blockSize = blockSize;
    const auto numBlocks = (int) (seconds * sampleRate / blockSize);
    take.left.reserve ((size_t) (numBlocks * blockSize));
    take.right.reserve ((size_t) (numBlocks * blockSize));

    juce::AudioBuffer<float> block (2, blockSize);
    for (int b = 0; b < numBlocks; ++b)
    {
        juce::MidiBuffer midi;
        if (b == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        processor.processBlock (block, midi);

        take.left.insert (take.left.end(), block.getReadPointer (0), block.getReadPointer (0) + blockSize);
        take.right.insert (take.right.end(), block.getReadPointer (1), block.getReadPointer (1) + blockSize);
        take.blockNotes.push_back ((int) pitch());
        // Its count starts at 0 before any trigger, so the first block only counts when a note
        // actually started.
        if (envelope != nullptr && envelope->samplesSinceTrigger <= blockSize
            && (b > 0 || envelope->state != AmpEnvelope::idle))
            take.triggerSamples.push_back ((b + 1) * blockSize - envelope->samplesSinceTrigger);
    }
    return take;
}

namespace
{
struct Loop
{
    double period = 0.0;
    double repeats = 0.0;
};

/** The loop, as notes at triggers and the gaps between them, that plays the most times in a row
    among those at least `shortest` seconds long: for every period (in triggers) the longest run in
    which each trigger matches the one a period later, in note and in distance to its successor. A
    run of r matches over a period of p triggers plays the loop (r + p) / p times; only runs of at
    least one whole loop count. Of two loops that play as often, the longer stretch wins. */
Loop longestLoop (const std::vector<int>& samples, const std::vector<int>& notes, double sampleRate, int tolerance,
                  double shortest)
{
    const auto n = (int) samples.size();
    Loop best;
    double bestRepeated = 0.0;
    for (int period = 1; period < n; ++period)
    {
        int run = 0;
        for (int i = 0; i + period + 1 < n; ++i)
        {
            const bool same = notes[(size_t) i] == notes[(size_t) (i + period)]
                              && std::abs ((samples[(size_t) (i + 1)] - samples[(size_t) i])
                                           - (samples[(size_t) (i + period + 1)] - samples[(size_t) (i + period)]))
                                     <= tolerance;
            run = same ? run + 1 : 0;
            if (run < period)
                continue;

            const auto first = i - run + 1;
            const auto loopSeconds = (samples[(size_t) (first + period)] - samples[(size_t) first]) / sampleRate;
            if (loopSeconds < shortest)
                continue;
            // The time the repetition lasts: from the second hearing's start to its last trigger's end.
            const auto repeated = (samples[(size_t) (i + period + 1)] - samples[(size_t) (first + period)]) / sampleRate;
            const auto plays = (double) (run + period) / period;
            if (plays > best.repeats || (plays == best.repeats && repeated > bestRepeated))
            {
                bestRepeated = repeated;
                best.period = loopSeconds;
                best.repeats = plays;
            }
        }
    }
    return best;
}
} // namespace

HeldNoteFigures measureTake (const HeldNoteTake& take)
{
    HeldNoteFigures f;
    const auto rate = take.sampleRate;
    f.loudness = loudness::integrated (take.left, take.right, rate);
    f.truePeakDb = loudness::toDb (loudness::truePeak (take.left, take.right));

    // Audibility in 50 ms windows every 10 ms.
    const auto hop = (int) std::lround (0.01 * rate);
    const auto window = 5 * hop;
    const auto power = loudness::kWeightedPower (take.left, take.right, rate, window, hop);
    const auto threshold = f.loudness - audibleBelowLoudness;
    std::vector<bool> audible;
    for (auto p : power)
        audible.push_back (loudness::toLufs (p) >= threshold);

    int firstFrame = -1, quietRun = 0, longestQuiet = 0;
    for (int i = 0; i < (int) audible.size(); ++i)
    {
        if (audible[(size_t) i])
        {
            if (firstFrame < 0)
                firstFrame = i;
            quietRun = 0;
        }
        else if (firstFrame >= 0)
            longestQuiet = std::max (longestQuiet, ++quietRun);
    }
    f.firstSound = firstFrame < 0 ? -1.0 : (firstFrame * hop + window / 2) / rate;
    f.longestHole = longestQuiet * hop / rate;

    // Notes by the time they are heard.
    std::map<int, int> heardBlocks;
    int heardTotal = 0;
    for (size_t b = 0; b < take.blockNotes.size(); ++b)
    {
        const auto frame = std::min (audible.size() - 1, b * (size_t) take.blockSize / (size_t) hop);
        if (! audible.empty() && audible[frame])
        {
            ++heardBlocks[take.blockNotes[b]];
            ++heardTotal;
        }
    }
    if (heardTotal > 0)
    {
        f.lowestNote = heardBlocks.begin()->first;
        f.highestNote = heardBlocks.rbegin()->first;
        f.distinctNotes = (int) heardBlocks.size();
        for (const auto& [note, count] : heardBlocks)
            f.pitchClassShare[(size_t) (note % 12)] += (double) count / heardTotal;
    }

    // Notes by the onsets that start them: the one most of them play, and the steps between them.
    std::vector<int> triggerNotes;
    for (auto s : take.triggerSamples)
        triggerNotes.push_back (take.blockNotes[(size_t) (s / take.blockSize)]);
    f.onsets = (int) triggerNotes.size();
    std::map<int, int> onsetsByNote;
    for (auto note : triggerNotes)
        ++onsetsByNote[note];
    for (const auto& [note, count] : onsetsByNote)
        if (count > f.commonNoteShare * f.onsets)
        {
            f.commonNote = note;
            f.commonNoteShare = (double) count / f.onsets;
        }
    for (size_t i = 1; i < triggerNotes.size(); ++i)
    {
        const auto semitones = std::abs (triggerNotes[i] - triggerNotes[i - 1]) % 12;
        f.intervalClassShare[(size_t) std::min (semitones, 12 - semitones)] += 1.0 / (double) (triggerNotes.size() - 1);
    }

    const auto loop = longestLoop (take.triggerSamples, triggerNotes, rate, take.blockSize, bank::shortestLoop);
    f.loopPeriod = loop.period;
    f.loopRepeats = loop.repeats;

    // Energy below 40 Hz in the mono sum, from Hann-windowed spectra of 16384 samples.
    constexpr int order = 14, size = 1 << order;
    juce::dsp::FFT fft (order);
    juce::dsp::WindowingFunction<float> hann (size, juce::dsp::WindowingFunction<float>::hann, false);
    std::vector<float> frame ((size_t) size * 2);
    double low = 0.0, total = 0.0;
    for (size_t start = 0; start + size <= take.left.size(); start += size)
    {
        std::fill (frame.begin(), frame.end(), 0.0f);
        for (int i = 0; i < size; ++i)
            frame[(size_t) i] = 0.5f * (take.left[start + (size_t) i] + take.right[start + (size_t) i]);
        hann.multiplyWithWindowingTable (frame.data(), size);
        fft.performFrequencyOnlyForwardTransform (frame.data());
        for (int k = 1; k < size / 2; ++k)
        {
            const auto e = (double) frame[(size_t) k] * frame[(size_t) k];
            total += e;
            if (k * rate / size < 40.0)
                low += e;
        }
    }
    f.lowShare = total > 0.0 ? low / total : 0.0;

    // The pitch heard, in frames that start where the audible ones do and span about as long.
    std::vector<float> mono (take.left.size());
    for (size_t i = 0; i < mono.size(); ++i)
        mono[i] = 0.5f * (take.left[i] + take.right[i]);
    const auto pitches = heard::trackPitch (mono, rate, (int) std::lround (0.025 * rate), hop);
    const auto frames = std::min (pitches.size(), audible.size());
    const auto periodic = [&] (size_t i) {
        return i < frames && audible[i] && pitches[i].hz > 0.0 && pitches[i].aperiodicity <= heard::periodicBelow;
    };
    const auto cents = [&] (size_t i) { return heard::centsAboveA4 (pitches[i].hz); };
    std::vector<bool> steady (frames, false);
    int audibleFrames = 0, steadyFrames = 0;
    for (size_t i = 0; i < frames; ++i)
    {
        audibleFrames += audible[i] ? 1 : 0;
        steady[i] = i > 0 && periodic (i - 1) && periodic (i) && periodic (i + 1)
                    && std::abs (cents (i) - cents (i - 1)) <= bank::steadyCents
                    && std::abs (cents (i + 1) - cents (i)) <= bank::steadyCents;
        steadyFrames += steady[i] ? 1 : 0;
    }
    f.steadyShare = audibleFrames > 0 ? (double) steadyFrames / audibleFrames : 0.0;

    // A steady note is a run of steady frames, heard at the median of their pitches: a note is
    // judged once however long it rings, and a frame that a tail or an echo pulls aside within
    // it does not move it.
    const auto fold = [] (double c, double period) { return c - period * std::round (c / period); };
    std::vector<double> run;
    for (size_t i = 0; i <= frames; ++i)
    {
        if (i < frames && steady[i])
        {
            run.push_back (cents (i));
            continue;
        }
        if (run.empty())
            continue;
        std::nth_element (run.begin(), run.begin() + (long) run.size() / 2, run.end());
        const auto heardCents = run[run.size() / 2];
        run.clear();

        ++f.steadyNotes;
        const auto offSemitone = std::abs (fold (heardCents, 100.0));
        f.inTuneNotes += offSemitone <= bank::inTuneCents ? 1 : 0;
        f.inTuneLooseNotes += offSemitone <= bank::inTuneLooseCents ? 1 : 0;
        // a4 is nine semitones above c.
        double offScale = 600.0;
        for (size_t pc = 0; pc < 12; ++pc)
            if (f.pitchClassShare[pc] > 0.0)
                offScale = std::min (offScale, std::abs (fold (heardCents + 900.0 - 100.0 * (double) pc, 1200.0)));
        f.onScaleNotes += offScale <= bank::inTuneLooseCents ? 1 : 0;
    }
    return f;
}

const char* unpitchedBecause (const juce::String& presetName)
{
    if (presetName == "Drum Roll")
        return "a roll of thirty-second strokes: every stroke is shorter than the frames a pitch is heard in";
    return nullptr;
}
