// Renders every preset of the factory package with a key held and prints what the bank is
// levelled and judged by: integrated loudness, true peak, when the first sound comes, the longest
// hole, the notes heard, the note most onsets play, the intervals from note to note, the exact loop
// that plays the most times in a row, the energy below 40 Hz and the pitch heard in the output
// (not the note the engine asks for): how much of it is steady and how close its steady notes come
// to a semitone. It ends with the presets that miss the bank's limits (HeldNote.h) and then exits
// with 1; with none, with 0.
//
//     build/tools/levels/vellumbra_preset_levels [--package resources/factory_presets.xml]
//         [--seconds 20] [--takes 3] [--seed N] [--rate 48000] [--block 256] [--jobs N] [--only NAME]
//
// Without --package it measures the package built into the program; with it, the file as the
// preset tool just wrote it, without a rebuild. Without --seed every take draws fresh numbers, as
// a player hears the preset; with it take k is seeded N + 2k and the table repeats exactly.

#include "HeldNote.h"
#include "presets/PresetLibrary.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <thread>

namespace
{
// One preset of the package and the figures of its takes. main gives takes its full length before
// any worker starts, and each worker then assigns to one element of its own, so neither this
// vector nor the one holding the presets may grow, shrink or be reordered while the workers run.
struct Preset
{
    juce::String group, name;
    // The state in the binary form that copyXmlToBinary writes, handed unchanged to renderHeldNote
    // for every take.
    juce::MemoryBlock chunk;
    std::vector<HeldNoteFigures> takes;
};

// Text that doesn't parse gives an empty list, just like a package without presets, and main
// reports both the same way.
std::vector<Preset> readPackage (const juce::String& text)
{
    std::vector<Preset> presets;
    const auto package = juce::XmlDocument::parse (text);
    if (package == nullptr)
        return presets;

    // The walk goes exactly two folders deep: the outer folder's name is dropped and the inner one
    // becomes the group. A PresetFile at any other depth, or one with no element inside, is passed
    // over without a message.
    for (auto* top : package->getChildWithTagNameIterator ("Folder"))
        for (auto* group : top->getChildWithTagNameIterator ("Folder"))
            for (auto* file : group->getChildWithTagNameIterator ("PresetFile"))
                if (auto* state = file->getFirstChildElement())
                {
                    Preset p;
                    p.group = toDisplayName (group->getStringAttribute ("name").trim());
                    // Cuts at the last dot only, so "Pad 1.5.xml" becomes "Pad 1.5"; a name
                    // without a dot stays whole.
                    p.name = file->getStringAttribute ("name").upToLastOccurrenceOf (".", false, false);
                    juce::AudioProcessor::copyXmlToBinary (*state, p.chunk);
                    presets.push_back (std::move (p));
                }
    return presets;
}

// Averages each pitch class over the takes with equal weight per take. Shares under half a percent
// are left out, since they would print as 0: 0.004 is dropped, 0.006 prints as 1.
juce::String pitchClasses (const std::vector<HeldNoteFigures>& takes)
{
    static const char* names[] = { "c", "c#", "d", "d#", "e", "f", "f#", "g", "g#", "a", "a#", "b" };
    juce::String text;
    for (size_t pc = 0; pc < 12; ++pc)
    {
        double share = 0.0;
        for (const auto& t : takes)
            share += t.pitchClassShare[pc] / (double) takes.size();
        if (share >= 0.005)
            text << names[pc] << " " << juce::roundToInt (100.0 * share) << "  ";
    }
    return text.trimEnd();
}

// Sharps rather than flats, with middle C in octave 4, so note 60 prints as C4 and 69 as A4.
juce::String noteName (int note)
{
    return juce::MidiMessage::getMidiNoteName (note, true, true, 4);
}

// The reader tells the classes apart by position alone, so all seven numbers are printed, zeros
// included. Each is rounded by itself, and together they may miss 100 by a little.
juce::String intervalClasses (const std::vector<HeldNoteFigures>& takes)
{
    juce::String text;
    for (size_t ic = 0; ic < 7; ++ic)
    {
        double share = 0.0;
        for (const auto& t : takes)
            share += t.intervalClassShare[ic] / (double) takes.size();
        text << juce::roundToInt (100.0 * share) << (ic < 6 ? " " : "");
    }
    return text;
}

/** The interval class a preset's name promises as its most common step after the repeated note;
    -1 for a name that promises none. */
int promisedIntervalClass (const juce::String& name)
{
    // Class 4 holds the major third and the minor sixth alike, so a leap of eight semitones counts
    // towards the promise as much as one of four.
    return name.containsIgnoreCase ("Major Thirds") ? 4 : -1;
}

// Counting from 1 leaves the repeated note out of the contest. A tie fails: with 0.3 in both class
// 4 and class 5, class 4 is not kept. A take without any steps has 0 everywhere and fails by the
// same comparison. intervalClass is used as an index, so the caller must rule out -1 first.
bool keepsItsInterval (const HeldNoteFigures& take, int intervalClass)
{
    for (size_t ic = 1; ic < take.intervalClassShare.size(); ++ic)
        if (ic != (size_t) intervalClass && take.intervalClassShare[ic] >= take.intervalClassShare[(size_t) intervalClass])
            return false;
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    // Makes this thread the message thread, which the dispatch loop below relies on, and has to
    // outlive everything that uses JUCE's messaging.
    juce::ScopedJuceInitialiser_GUI juceRuntime;

    juce::String packageFile, only;
    double seconds = 20.0, sampleRate = 48000.0;
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1; 8
    // hardware threads give 4 jobs.
    int takes = 3, blockSize = 256, jobs = (int) std::max (1u, std::thread::hardware_concurrency() / 2);
    std::optional<std::uint32_t> seed;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        // Advances i, so the value isn't read again as an option. With nothing left it returns an
        // empty string, which reads as the number 0; the options wrapped in std::max then become
        // 1.
        const auto next = [&] { return i + 1 < argc ? juce::String (argv[++i]) : juce::String(); };
        if (arg == "--package")
            packageFile = next();
        else if (arg == "--seconds")
            seconds = next().getDoubleValue();
        else if (arg == "--takes")
            takes = std::max (1, next().getIntValue());
        else if (arg == "--seed")
            seed = (std::uint32_t) next().getLargeIntValue();
        else if (arg == "--rate")
            sampleRate = next().getDoubleValue();
        else if (arg == "--block")
            blockSize = std::max (1, next().getIntValue());
        else if (arg == "--jobs")
            jobs = std::max (1, next().getIntValue());
        else if (arg == "--only")
            only = next();
        else
        {
            std::fprintf (stderr, "unknown argument %s (see the head of tools/levels/preset_levels.cpp)\n", argv[i]);
            return 2;
        }
    }

    // A relative path starts from the working directory, an absolute one is taken as it is. A file
    // that can't be read loads as empty text and so ends at "no presets found".
    const auto text = packageFile.isEmpty() ? PresetLibrary::getFactoryPackageText()
                                            : juce::File::getCurrentWorkingDirectory().getChildFile (packageFile).loadFileAsString();
    auto presets = readPackage (text);
    if (only.isNotEmpty())
        presets.erase (std::remove_if (presets.begin(), presets.end(), [&] (const Preset& p) { return ! p.name.containsIgnoreCase (only); }),
                       presets.end());
    if (presets.empty())
    {
        std::fprintf (stderr, "no presets found\n");
        return 1;
    }

    for (auto& p : presets)
        p.takes.resize ((size_t) takes);

    // Every take renders in a processor of its own, so they run side by side.
    std::atomic<int> nextJob { 0 };
    // Jobs number the takes preset by preset. With 3 takes, job 7 is preset 7 / 3 = 2, take 7 % 3
    // = 1.
    const auto totalJobs = (int) presets.size() * takes;
    std::vector<std::thread> workers;
    for (int w = 0; w < std::min (jobs, totalJobs); ++w)
        workers.emplace_back ([&] {
            // The atomic increment hands each number to one worker only, so a free worker simply
            // takes the next job however long the others need. The counter runs past totalJobs by
            // one for each worker that stops.
            for (int job = nextJob++; job < totalJobs; job = nextJob++)
            {
                auto& p = presets[(size_t) (job / takes)];
                const auto k = job % takes;
                std::optional<std::uint32_t> takeSeed;
                // The step is 2 because renderHeldNote also uses seed + 1: from 10, the takes use
                // 10 and 11, 12 and 13, 14 and 15, with no number shared. Every preset gets the
                // same seeds. Without --seed takeSeed stays empty.
                if (seed.has_value())
                    takeSeed = *seed + 2u * (std::uint32_t) k;
                // No lock is needed, as no other job writes this element and nothing reads it
                // until the workers are joined.
                p.takes[(size_t) k] = measureTake (renderHeldNote (p.chunk, sampleRate, blockSize, seconds, takeSeed));
            }
        });
    // A processor built off the message thread holds that thread while it builds its parameter
    // tree, so this one keeps its message loop running until every take is done.
    std::thread joiner ([&] {
        for (auto& w : workers)
            w.join();
        juce::MessageManager::getInstance()->stopDispatchLoop();
    });
    juce::MessageManager::getInstance()->runDispatchLoop();
    // From here on every figure is written and visible to this thread, so the rest runs without
    // synchronisation.
    joiner.join();

    std::printf ("%d take(s) of %.0f s at %.0f Hz, %s; loudness: mean (spread) of the takes in LUFS; true peak, "
                 "first sound, hole, top note and loop: the worst take; audible: 50 ms level within %.0f dB of the take's "
                 "loudness; notes: distinct notes heard, their span and onsets per second; top note: the note most onsets "
                 "play and its share; intervals: %% of the steps between onsets by interval class 0 (repeat) to 6 (tritone); "
                 "loop: the exact loop of at least %.0f s that plays the most times in a row; steady: %% of the audible 50 ms "
                 "frames whose heard pitch is periodic and within %.0f cents of the frames either side, and the steady notes "
                 "(runs of such frames) of the takes together; %.0f c, %.0f c: %% of the steady notes heard within that many "
                 "cents of a semitone; scale: within %.0f cents of a pitch class the take plays\n\n",
                 takes, seconds, sampleRate, seed.has_value() ? ("seeded from " + juce::String (*seed)).toRawUTF8() : "unseeded",
                 audibleBelowLoudness, bank::shortestLoop, bank::steadyCents, bank::inTuneCents, bank::inTuneLooseCents,
                 bank::inTuneLooseCents);
    juce::StringArray outside, unpitchedNotes;
    std::printf ("| preset | group | LUFS | dBTP | first s | hole s | notes | top note | intervals | loop | <40 Hz | steady | "
                 "%.0f c | %.0f c | scale %.0f c | pitch classes (%% of audible time) |\n",
                 bank::inTuneCents, bank::inTuneLooseCents, bank::inTuneLooseCents);
    std::printf ("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (const auto& p : presets)
    {
        double sum = 0.0, lo = 1e9, hi = -1e9, peak = -1e9, first = 0.0, hole = 0.0, low = 0.0, onsets = 0.0;
        double steady = 0.0;
        int steadyNotes = 0, inTune = 0, inTuneLoose = 0, onScale = 0;
        int lowest = 127, highest = 0, distinct = 0;
        // Pointers to whole takes, so that the note printed belongs to its share and the loop's
        // period to its repeats. On a tie the earlier take stays.
        const HeldNoteFigures* piled = &p.takes.front();
        const HeldNoteFigures* looped = &p.takes.front();
        const auto promised = promisedIntervalClass (p.name);
        bool keepsItsName = true;
        for (const auto& t : p.takes)
        {
            sum += t.loudness;
            lo = std::min (lo, t.loudness);
            hi = std::max (hi, t.loudness);
            peak = std::max (peak, t.truePeakDb);
            // One silent take makes the result -1 for good: 0.1, -1, 0.3 gives 0.1, -1, -1.
            first = t.firstSound < 0.0 || first < 0.0 ? -1.0 : std::max (first, t.firstSound);
            hole = std::max (hole, t.longestHole);
            low += t.lowShare / takes;
            lowest = std::min (lowest, t.lowestNote);
            highest = std::max (highest, t.highestNote);
            distinct = std::max (distinct, t.distinctNotes);
            // The mean rate over the takes: three takes of 20 s with 120 onsets each add 120 / 60
            // = 2 apiece, 6 per second.
            onsets += t.onsets / (seconds * takes);
            if (t.commonNoteShare > piled->commonNoteShare)
                piled = &t;
            if (t.loopRepeats > looped->loopRepeats)
                looped = &t;
            // The test for a negative class must come first, since it keeps -1 from being used as
            // an index.
            keepsItsName = keepsItsName && (promised < 0 || keepsItsInterval (t, promised));
            steady += t.steadyShare / takes;
            // Steady notes are pooled rather than averaged, so a take with more of them weighs
            // more in the percentages below.
            steadyNotes += t.steadyNotes;
            inTune += t.inTuneNotes;
            inTuneLoose += t.inTuneLooseNotes;
            onScale += t.onScaleNotes;
        }
        const auto unpitched = unpitchedBecause (p.name);
        // Without steady notes the share is 0, which leaves a pitched preset out of key.
        const auto ofSteadyNotes = [&] (int n) { return steadyNotes > 0 ? (double) n / steadyNotes : 0.0; };
        // Both shares must exceed their limit: of 20 steady notes, 12 on the scale pass at 0.6,
        // but 10 in tune are exactly 0.5 and fail.
        const auto inKey = unpitched != nullptr
                           || (ofSteadyNotes (onScale) > bank::inKeyShareRequired && ofSteadyNotes (inTune) > bank::inTuneShareRequired);
        if (unpitched != nullptr)
            unpitchedNotes.add (p.name + ": " + unpitched);
        // Loudness is judged by the mean, so takes at -15, -18 and -20 LUFS pass at -17.7 although
        // the first is 3 LU off; the peak, first sound, hole, top note and loop are judged by the
        // worst take. The -1 of a silent take needs its own test, because it would slip under the
        // upper limit.
        if (std::abs (sum / takes - bank::loudness) > bank::loudnessWindow || peak > bank::truePeakCeiling || first < 0.0
            || first > bank::firstSoundLatest || hole > bank::longestHoleAllowed
            || piled->commonNoteShare > bank::commonNoteShareAllowed || looped->loopRepeats >= bank::loopPlaysAllowed
            || ! keepsItsName || ! inKey)
            outside.add (p.name);
        const auto loop = looped->loopRepeats > 0.0 ? juce::String (looped->loopPeriod, 2) + " s x" + juce::String (looped->loopRepeats, 1)
                                                    : juce::String ("-");
        // This one string fills four columns of the table and brings the bars between them, so
        // both branches need exactly three bars or the row no longer matches the header.
        const auto heardPitch = unpitched != nullptr
                                    ? juce::String ("unpitched | - | - | -")
                                    : juce::String (juce::roundToInt (100.0 * steady)) + " %, " + juce::String (steadyNotes) + " | "
                                          + juce::String (juce::roundToInt (100.0 * ofSteadyNotes (inTune))) + " % | "
                                          + juce::String (juce::roundToInt (100.0 * ofSteadyNotes (inTuneLoose))) + " % | "
                                          + juce::String (juce::roundToInt (100.0 * ofSteadyNotes (onScale))) + " %";
        // The temporary strings behind the toRawUTF8 pointers live until printf returns; a pointer
        // stored beforehand from such a temporary would dangle.
        std::printf ("| %s | %s | %.1f (%.1f) | %.1f | %.2f | %.2f | %d, %s-%s, %.1f/s | %s %.0f %% | %s | %s | %.0f %% | %s | %s |\n",
                     p.name.toRawUTF8(), p.group.toRawUTF8(), sum / takes, hi - lo, peak, first, hole, distinct,
                     noteName (lowest).toRawUTF8(), noteName (highest).toRawUTF8(), onsets,
                     noteName (piled->commonNote).toRawUTF8(), 100.0 * piled->commonNoteShare,
                     intervalClasses (p.takes).toRawUTF8(), loop.toRawUTF8(), 100.0 * low, heardPitch.toRawUTF8(),
                     pitchClasses (p.takes).toRawUTF8());
    }

    std::printf ("\nlimits: %.0f LUFS +-%.0f LU, true peak <= %.0f dBTP, first sound <= %.1f s, holes <= %.1f s, at most %.0f %% "
                 "of the onsets on one note, no loop of %.0f s or more played %.0f times in a row, a name's interval the most "
                 "common step after the repeat, more than %.0f %% of the steady notes within %.0f cents of the scale and more than %.0f %% "
                 "within %.0f cents of a semitone: %s\n",
                 bank::loudness, bank::loudnessWindow, bank::truePeakCeiling, bank::firstSoundLatest, bank::longestHoleAllowed,
                 100.0 * bank::commonNoteShareAllowed, bank::shortestLoop, bank::loopPlaysAllowed, 100.0 * bank::inKeyShareRequired,
                 bank::inTuneLooseCents, 100.0 * bank::inTuneShareRequired, bank::inTuneCents, outside.isEmpty() ? "every preset within" : ("outside: " + outside.joinIntoString (", ")).toRawUTF8());
    // For information only: an exemption lists the preset and its reason here but doesn't affect
    // the exit code.
    for (const auto& note : unpitchedNotes)
        std::printf ("unpitched, so not held to its scale: %s\n", note.toRawUTF8());
    return outside.isEmpty() ? 0 : 1;
}
