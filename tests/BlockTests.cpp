/*
 * Feeds whole blocks to the plugin's processor and reads back the note count, the gate, the tempo
 * clock, the modulation slots and the rendered samples. A test scripts its play head, parameters
 * or MIDI first and then runs a block, because the checks look at what that block left behind.
 * Some tables give each case a fresh processor; others walk one processor through ordered steps,
 * where a row depends on the rows before it. The rendering tests compare two takes that differ in
 * block cut or channel layout, with the random generators seeded alike so that chance cannot make
 * them differ.
 */
#include "ModMatrixAccess.h"
#include <gtest/gtest.h>

#include "AudioChecks.h"
#include "Deadline.h"
#include "ProcessorFixture.h"
#include "modulation/Accent.h"
#include "modulation/Rates.h"

#include <chrono>
#include <functional>
#include <limits>
#include <random>

namespace
{
using Msg = juce::MidiMessage;

// Sets just the fields that are given, so a test can tell "the host said nothing" apart from "the
// host said 0". The denominator is fixed at 4; a test that needs another one replaces the time
// signature afterwards.
juce::AudioPlayHead::PositionInfo positionAt (std::optional<juce::int64> samples,
                                              std::optional<double> bpm = {},
                                              std::optional<int> numerator = {})
{
    juce::AudioPlayHead::PositionInfo info;
    if (samples)
        info.setTimeInSamples (*samples);
    if (bpm)
        info.setBpm (*bpm);
    if (numerator)
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { *numerator, 4 });
    return info;
}
}

TEST (BlockMidi, CountsHeldNotesIntoTheGate)
{
    // The expected count shows that held notes are a plain number, not a set of keys: an off
    // lowers it whatever its channel or note number. In the third case the on for note 60 gives 1
    // and the off for note 12 on channel 7 brings it back to 0.
    struct Case
    {
        const char* what;
        std::vector<Msg> messages;
        int heldNotes;
        bool gate;
    };

    const Case cases[] = {
        { "two on, one off", { Msg::noteOn (1, 60, (juce::uint8) 100), Msg::noteOn (1, 64, (juce::uint8) 90), Msg::noteOff (1, 60) }, 1, true },
        { "velocity 0 is an off", { Msg::noteOn (1, 60, (juce::uint8) 100), Msg::noteOn (1, 60, (juce::uint8) 0) }, 0, false },
        { "off on another channel counts too", { Msg::noteOn (1, 60, (juce::uint8) 100), Msg::noteOff (7, 12) }, 0, false },
        { "controllers change nothing", { Msg::noteOn (1, 60, (juce::uint8) 100), Msg::allNotesOff (1), Msg::pitchWheel (1, 0), Msg::controllerEvent (1, 1, 64) }, 1, true },
        // A stray note-off must not leave the count below zero, or the next single note would
        // never open the gate.
        { "stray off stays at zero", { Msg::noteOff (1, 60) }, 0, false },
        { "stray off then one note", { Msg::noteOff (1, 60), Msg::noteOn (1, 62, (juce::uint8) 1) }, 1, true }
    };

    for (const auto& c : cases)
    {
        // A fresh processor for each case, or the count left by one row would carry into the next.
        ProcessorFixture f;
        juce::MidiBuffer midi;
        // All messages share sample 0. The MIDI buffer keeps events of equal time in the order
        // they were added, so the order in the table is the order in which they are counted.
        for (const auto& m : c.messages)
            midi.addEvent (m, 0);
        f.processor.processBlock (f.buffer, midi);

        EXPECT_EQ (f.processor.heldNotes, c.heldNotes) << c.what;
        EXPECT_EQ (f.processor.matrix.getTriggerBus().isGateOpen(), c.gate) << c.what;
        // The block must use up its input messages, so that none of them remain in the buffer as
        // MIDI output.
        EXPECT_TRUE (midi.isEmpty()) << c.what;
    }
}

TEST (BlockMidi, AlwaysOpensTheGateWithoutNotes)
{
    ProcessorFixture f;
    // The latch stands in for a held note: the gate is expected open with a count of zero. A block
    // runs after each change of the latch, before the gate is read.
    f.processor.matrix.getTriggerBus().setLatch (true);
    f.run (64);
    EXPECT_TRUE (f.processor.matrix.getTriggerBus().isGateOpen());

    f.processor.matrix.getTriggerBus().setLatch (false);
    f.run (64);
    EXPECT_FALSE (f.processor.matrix.getTriggerBus().isGateOpen());
}

TEST (BlockPlayHead, TakesTempoAndMeterOrKeepsTheLastUsableOnes)
{
    // The sample rate fixes the expected beat lengths: 60 / bpm * 48000, so 90 beats per minute
    // gives 32000 samples, 150 gives 19200 and 100 gives 28800.
    ProcessorFixture f (48000.0, 512);
    ScriptedPlayHead head;
    f.processor.setPlayHead (&head);

    struct Case
    {
        const char* what;
        std::optional<juce::AudioPlayHead::PositionInfo> position;
        float bpm, beatsPerBar, samplesPerBeat;
    };

    // One processor runs through these rows in order, so moving a row changes what the later ones
    // must expect. No position at all keeps the last values, while a position that lacks tempo and
    // meter goes to 120 and 4. That is why the rows with unusable values come after the one at 150
    // in 5/4: a kept 150 cannot be mistaken for the default.
    const Case cases[] = {
        { "tempo 90 in 3/4", positionAt (0, 90.0, 3), 90.0f, 3.0f, 32000.0f },
        { "no position at all keeps the last", std::nullopt, 90.0f, 3.0f, 32000.0f },
        { "a position without tempo or meter", positionAt (0), 120.0f, 4.0f, 24000.0f },
        { "tempo 150 in 5/4", positionAt (0, 150.0, 5), 150.0f, 5.0f, 19200.0f },
        // Values that say nothing count as absent: the last usable ones stay, each on its own.
        { "tempo 0", positionAt (0, 0.0, 4), 150.0f, 4.0f, 19200.0f },
        { "negative tempo", positionAt (0, -120.0, 5), 150.0f, 5.0f, 19200.0f },
        { "NaN tempo", positionAt (0, std::nan (""), 5), 150.0f, 5.0f, 19200.0f },
        { "numerator 0", positionAt (0, 100.0, 0), 100.0f, 5.0f, 28800.0f },
        // An infinite tempo is beyond the fastest one.
        { "infinite tempo", positionAt (0, INFINITY, 4), 1000.0f, 4.0f, 2880.0f }
    };

    for (const auto& c : cases)
    {
        head.position = c.position;
        f.run (512);
        EXPECT_EQ (f.processor.tempoClock.bpm, c.bpm) << c.what;
        EXPECT_EQ (f.processor.tempoClock.beatsPerBar, c.beatsPerBar) << c.what;
        EXPECT_FLOAT_EQ (f.processor.tempoClock.samplesPerBeat, c.samplesPerBeat) << c.what;
        // The reciprocal is checked as well because the clock stores both numbers, and a tempo
        // change that updated one of them alone would let them drift apart.
        EXPECT_FLOAT_EQ (f.processor.tempoClock.beatsPerSample, 1.0f / c.samplesPerBeat) << c.what;
        EXPECT_TRUE (allFinite (f.buffer)) << c.what;
    }

    // The play head is declared after the fixture and so is destroyed before it. Clearing the
    // pointer keeps the processor from holding the address of a dead object.
    f.processor.setPlayHead (nullptr);
}

TEST (BlockPosition, FollowsTheHostTheCounterOrHolds)
{
    ProcessorFixture f (44100.0, 512);
    ScriptedPlayHead head;
    f.processor.setPlayHead (&head);

    struct Step
    {
        const char* what;
        std::optional<juce::int64> hostSamples;
        bool noteOn, noteOff;
        // The position is that of the block's first sample, while the counter is read after the
        // block has been added to it. In the third step the counter stands at 1024 when the block
        // begins, which becomes the position, and at 1536 when it ends.
        juce::int64 position, internalCounterAfter;
    };

    // The gate opens in the first block and closes in the sixth.
    const Step steps[] = {
        { "host plays from 1000", 1000, true, false, 1000, 512 },
        { "host moves on", 1512, false, false, 1512, 1024 },
        { "host stops: the counter takes over", 1512, false, false, 1024, 1536 },
        { "still stopped", 1512, false, false, 1536, 2048 },
        { "no host time", std::nullopt, false, false, 2048, 2560 },
        { "gate closed: held", 5000, false, true, 2048, 2560 },
        { "gate closed, host moving: still held", 5512, false, false, 2048, 2560 }
    };

    for (const auto& s : steps)
    {
        head.position = positionAt (s.hostSamples, 120.0, 4);
        // An initializer_list does not own its elements, and copying one does not copy them.
        // Naming both lists here keeps their messages alive until the run below has used them.
        std::initializer_list<Msg> on { ProcessorFixture::noteOn() };
        std::initializer_list<Msg> off { ProcessorFixture::noteOff() };
        f.run (512, s.noteOn ? on : (s.noteOff ? off : std::initializer_list<Msg> {}));
        EXPECT_EQ (f.processor.tempoClock.position, s.position) << s.what;
        EXPECT_EQ (f.processor.tempoClock.internalCounter, s.internalCounterAfter) << s.what;
    }

    f.processor.setPlayHead (nullptr);
}

TEST (BlockPosition, PiecesOfALongBlockAndAnEmptyBlockKeepTheHostsPosition)
{
    // The host plays far from where the internal counter stands, so a fall back to the counter shows.
    ProcessorFixture f (44100.0, 128);
    ScriptedPlayHead head;
    f.processor.setPlayHead (&head);

    struct Step
    {
        const char* what;
        juce::int64 hostSamples;
        int length;
        juce::int64 position;
    };

    // With 128 samples prepared, the 512-sample block runs as four pieces, and the last begins at
    // 1000000 + 3 * 128 = 1000384. The empty block must not record 1000512 as seen: the next block
    // would then find the host at an unchanged position, take it for stopped and fall back to the
    // counter, which stands at 512.
    const Step steps[] = {
        { "a block of four pieces: the last starts three pieces on", 1000000, 512, 1000384 },
        { "an empty block moves nothing", 1000512, 0, 1000384 },
        { "the next block at the same host position takes it", 1000512, 128, 1000512 },
        { "and the host runs on", 1000640, 128, 1000640 },
    };

    // The note goes in with the first step alone and is never released, so the gate stays open and
    // the position may move in all the later steps.
    bool first = true;
    for (const auto& s : steps)
    {
        head.position = positionAt (s.hostSamples, 120.0, 4);
        std::initializer_list<Msg> on { ProcessorFixture::noteOn() };
        f.run (s.length, first ? on : std::initializer_list<Msg> {});
        first = false;
        EXPECT_EQ (f.processor.tempoClock.position, s.position) << s.what;
    }

    f.processor.setPlayHead (nullptr);
}

TEST (BlockClockRate, PicksTheRateEntryOfTheModulatedValue)
{
    ProcessorFixture f;
    struct Case
    {
        float value;
        size_t index;
    };
    // The two ends and a value between them: 0 picks the first entry, 1 picks entry 12, and 0.7 *
    // 12 = 8.4 lands on entry 8.
    for (const auto& c : { Case { 0.0f, 0 }, Case { 0.7f, 8 }, Case { 1.0f, 12 } })
    {
        f.setParameter (CLOCK_RATE_1, c.value);
        f.run (32);
        EXPECT_EQ (f.processor.tempoClock.clockRate, rates[c.index]) << c.value;
    }
}

TEST (BlockEdges, AZeroSampleBlockStillAppliesStateCountsNotesAndTakesTheTempo)
{
    ProcessorFixture f;
    ScriptedPlayHead head;
    // Tempo and meter differ from the defaults of 120 and 4, so the check below shows that the
    // empty block really asked the play head.
    head.position = positionAt (0, 90.0, 3);
    f.processor.setPlayHead (&head);

    // A state saved elsewhere with one route: the empty block applies it.
    juce::MemoryBlock saved;
    {
        VellumbraAudioProcessor other;
        // The slot number passed here counts from 1 while the slot array counts from 0, hence
        // index 3 in the checks. The slot is deliberately not the first, so the test also shows
        // that the route returns to its own place.
        other.matrix.setOrUpdateRouting (false, "LFO 1", "Filter Cutoff", 4);
        other.getStateInformation (saved);
    }
    f.processor.setStateInformation (saved.getData(), (int) saved.getSize());

    f.run (0, { ProcessorFixture::noteOn() });

    EXPECT_TRUE (ModMatrixTestAccess::slots (f.processor.matrix)[3].active.load());
    EXPECT_EQ (ModMatrixTestAccess::slots (f.processor.matrix)[3].targetName, "Filter Cutoff");
    EXPECT_EQ (f.processor.heldNotes, 1);
    EXPECT_EQ (f.processor.tempoClock.bpm, 90.0f);
    // The note opens the gate, yet a block without samples adds nothing to the counter.
    EXPECT_EQ (f.processor.tempoClock.internalCounter, 0);
    f.processor.setPlayHead (nullptr);
}

TEST (BlockEdges, ARemovedRouteRunsUntilTheNextBlockStart)
{
    ProcessorFixture f;
    auto& m = f.processor.matrix;
    // With -1 no slot is named and the matrix chooses one; in this test the route ends up at index
    // 0.
    m.setOrUpdateRouting (false, "LFO 1", "Filter Cutoff", -1);
    f.run (64);
    // Asserted before the removal, because the checks at the end would also pass if the route had
    // never been running.
    ASSERT_EQ (ModMatrixTestAccess::targets (m).at ("Filter Cutoff")->routeCount.load(), 1);

    m.removeRouting ("LFO 1", "Filter Cutoff");
    // Removing only asks for the change. The slot and the source still count as active here, and
    // the next block start is where the slot is freed and the target's route count drops to 0, so
    // code that reads them right after a removal sees the old state.
    EXPECT_TRUE (ModMatrixTestAccess::slots (m)[0].active.load());
    EXPECT_TRUE (m.isActive ("LFO 1"));

    f.run (64);
    EXPECT_FALSE (ModMatrixTestAccess::slots (m)[0].active.load());
    EXPECT_EQ (ModMatrixTestAccess::targets (m).at ("Filter Cutoff")->routeCount.load(), 0);
    EXPECT_FALSE (m.isActive ("LFO 1"));
}

TEST (BlockEdges, BeforeAnyPrepareTheOutputIsSilent)
{
    VellumbraAudioProcessor processor;
    juce::AudioBuffer<float> buffer (2, 256);
    // A new buffer's samples are uninitialised, so both channels are zeroed first. The left one is
    // then filled with ones, so that silence at the end proves the block overwrote what it was
    // handed rather than leaving it alone.
    buffer.applyGain (0.0f);
    for (int i = 0; i < 256; ++i)
        buffer.setSample (0, i, 1.0f);
    juce::MidiBuffer midi;
    midi.addEvent (ProcessorFixture::noteOn(), 0);

    processor.processBlock (buffer, midi);

    EXPECT_EQ (buffer.getMagnitude (0, 256), 0.0f);
    // Messages are used up even when nothing can be rendered yet.
    EXPECT_TRUE (midi.isEmpty());
}

TEST (BlockEdges, ABlockLongerThanPreparedRendersLikeThePreparedPieces)
{
    // One 1000-sample block into a processor prepared for 128 must sound exactly like the same
    // span fed as pieces of at most 128 samples.
    ProcessorFixture whole (44100.0, 128);
    ProcessorFixture pieces (44100.0, 128);
    // Both processors need the same seed and parameters before their first block, since the
    // samples are compared for exact equality and one differing random draw would break it.
    for (auto* f : { &whole, &pieces })
    {
        f->processor.matrix.getRandom().seed (7);
        f->setParameter (CLOCK_LEN_1, 0.5f);
    }

    whole.run (1000, { ProcessorFixture::noteOn() });

    juce::AudioBuffer<float> joined (2, 1000);
    for (int start = 0; start < 1000; start += 128)
    {
        // 1000 is not a multiple of 128: seven full pieces cover 896 samples and the last one is
        // 104 long, so a short final piece is tested too.
        const int n = juce::jmin (128, 1000 - start);
        if (start == 0)
            pieces.run (n, { ProcessorFixture::noteOn() });
        else
            pieces.run (n);
        // The fixture's buffer holds the latest piece, so it is copied out before the next run
        // replaces it.
        for (int ch = 0; ch < 2; ++ch)
            joined.copyFrom (ch, start, pieces.buffer, ch, 0, n);
    }

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ (whole.buffer.getSample (ch, i), joined.getSample (ch, i)) << ch << " " << i;
    // The counter must move by the whole length, not by the prepared size or by the last piece.
    EXPECT_EQ (whole.processor.tempoClock.internalCounter, 1000);
}

TEST (BlockEdges, InAVst3WrapperNothingIsWrittenPastTheBlockTheHostSetUp)
{
    // The wrapper hands over buffers made for the block size it set up; a longer block from a host
    // that breaks the interface's rule must leave everything past that size alone.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    VellumbraAudioProcessor processor;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    // Preparing does not by itself store the rate and block size in the JUCE base class. A wrapper
    // sets them first, and the test does the same.
    processor.setRateAndBufferSizeDetails (48000.0, 128);
    processor.prepareToPlay (48000.0, 128);

    // A marker value for samples nobody wrote. The first 128 must all differ from it and the rest
    // must all still equal it.
    constexpr float untouched = 7.0f;
    juce::AudioBuffer<float> buffer (2, 1000);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), untouched, 1000);

    // The buffer is not refilled between blocks, so one write past sample 127 in any of the four
    // would still show at the end.
    for (int block = 0; block < 4; ++block)
    {
        juce::MidiBuffer midi;
        if (block == 0)
            midi.addEvent (ProcessorFixture::noteOn(), 0);
        processor.processBlock (buffer, midi);
    }

    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = 0; i < 128; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)) && buffer.getSample (ch, i) != untouched) << ch << " " << i;
        for (int i = 128; i < 1000; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), untouched) << ch << " " << i;
    }
    EXPECT_GT (buffer.getMagnitude (0, 128), 0.0f);
    // The clock advances by what was rendered, 128 samples a call and 512 in all, not by the 4000
    // samples handed over.
    EXPECT_EQ (processor.tempoClock.internalCounter, 4 * 128);
}

TEST (BlockEdges, AMonoOutputGetsTheMeanOfBothChannels)
{
    ProcessorFixture stereo;
    ProcessorFixture mono (44100.0, 512, juce::AudioChannelSet::mono());
    // Makes sure the fixture really got the mono layout; otherwise the comparison below would read
    // the left channel of a stereo output.
    ASSERT_EQ (mono.processor.getTotalNumOutputChannels(), 1);

    for (auto* f : { &stereo, &mono })
    {
        f->processor.matrix.getRandom().seed (3);
        f->setParameter (DELAY_MIX, 0.5f);
        f->setParameter (DELAY_TYPE, 1.0f); // ping-pong makes the channels differ
    }

    // Guards the test itself: if left and right were always equal, their mean would equal either
    // one, and an output that simply dropped a channel would pass.
    bool channelsDiffer = false;
    // 40 blocks of 512 samples are 20480, about 0.46 seconds at 44100, which leaves the delay time
    // to send back echoes that differ between the channels.
    for (int block = 0; block < 40; ++block)
    {
        for (auto* f : { &stereo, &mono })
        {
            if (block == 0)
                f->run (512, { ProcessorFixture::noteOn() });
            else
                f->run (512);
        }

        for (int i = 0; i < 512; ++i)
        {
            const auto l = stereo.buffer.getSample (0, i);
            const auto r = stereo.buffer.getSample (1, i);
            channelsDiffer = channelsDiffer || l != r;
            ASSERT_EQ (mono.buffer.getSample (0, i), 0.5f * (l + r)) << block << " " << i;
        }
    }
    EXPECT_TRUE (channelsDiffer);
}

namespace
{
/** Renders `total` samples of a fresh processor prepared for `prepared` samples, a note held from
    the first sample and the transport moving with the blocks at 120 beats per minute, cutting
    the blocks as `nextSize` says. Both channels, interleaved. */
std::vector<float> renderCut (void (*patch) (ProcessorFixture&), int prepared, int total, const std::function<int()>& nextSize)
{
    ProcessorFixture f (48000.0, prepared);
    if (patch != nullptr)
        patch (f);
    // Seeded after the patch is applied and before the first block, so takes of the same patch
    // start from the same random state however they are cut. The accent source has a generator of
    // its own, which needs a separate seed.
    f.processor.matrix.getRandom().seed (11);
    if (auto* accent = dynamic_cast<Accent*> (f.processor.matrix.getSource ("Accent")))
        accent->seedRandom (12);

    ScriptedPlayHead head;
    f.processor.setPlayHead (&head);

    std::vector<float> out;
    out.reserve ((size_t) total * 2);
    bool first = true;

    // A size of 0 is allowed and leaves the count of finished samples as it is, so the loop ends
    // only if the size function returns something above 0 often enough.
    for (int done = 0; done < total;)
    {
        const int n = juce::jmin (nextSize(), total - done);
        // The position is the number of samples already rendered, so an empty block reports the
        // same position as the block after it, as a host would.
        head.position = positionAt (done, 120.0, 4);
        f.buffer.setSize (2, n, false, false, true);
        juce::MidiBuffer midi;
        // The note goes into the first block even if that one is empty, and it must still sound
        // from the first sample of the take.
        if (first)
            midi.addEvent (ProcessorFixture::noteOn(), 0);
        first = false;
        f.processor.processBlock (f.buffer, midi);
        for (int i = 0; i < n; ++i)
        {
            out.push_back (f.buffer.getSample (0, i));
            out.push_back (f.buffer.getSample (1, i));
        }
        done += n;
    }

    f.processor.setPlayHead (nullptr);
    return out;
}
} // namespace

namespace
{
/** The largest difference, in decibels, between the levels of two takes over windows of 20 ms
    (both channels, interleaved), among the windows where either is above -80 dBFS. */
float largestLevelDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    // 20 ms at 48000 samples per second are 960 frames, and two interleaved channels make that
    // 1920 values. An incomplete window at the end is left out. The second take must be at least
    // as long as the first, which the caller asserts.
    const size_t window = 2 * 960;
    float largest = 0.0f;
    for (size_t start = 0; start + window <= a.size(); start += window)
    {
        double sa = 0.0, sb = 0.0;
        for (size_t i = start; i < start + window; ++i)
        {
            sa += (double) a[i] * a[i];
            sb += (double) b[i] * b[i];
        }
        // The tiny addend keeps the logarithm away from zero: pure silence comes out at -300 dB
        // instead of minus infinity, and two silent windows differ by 0 rather than by NaN.
        const auto la = 10.0 * std::log10 (sa / (double) window + 1.0e-30);
        const auto lb = 10.0 * std::log10 (sb / (double) window + 1.0e-30);
        // It is enough for one take to be above the limit, so a note missing from the other shows
        // up as a huge difference, while windows that are close to silence in both takes are
        // ignored.
        if (la > -80.0 || lb > -80.0)
            largest = juce::jmax (largest, (float) std::abs (la - lb));
    }
    return largest;
}
} // namespace

TEST (BlockCuts, TheVoiceAndTheSourcesGiveTheSameSamplesHoweverTheBlockIsCut)
{
    struct Patch
    {
        const char* what;
        // A plain function pointer: the lambdas in the table capture nothing and convert to it,
        // and a null pointer leaves the fixture's patch unchanged.
        void (*apply) (ProcessorFixture&);
        // Samples from the start that must be identical whatever the cut: up to the first step a
        // synced source finds by its own phase (see below), or the whole take.
        size_t identicalSamples;
    };

    // A source on the clock's grid re-derives its phase from the position at every block start
    // and adds its increment sample by sample within the block, so where a block starts decides
    // whether a step that lies on a block boundary is found at that sample or one later; and a
    // synced LFO's phase differs in its last bits. Up to the Quillet's first such step (the third
    // note, at 24000 samples) every sample is the same; after it, the level still is.
    const Patch patches[] = {
        { "default patch", nullptr, 2 * 24000 },
        { "free LFO on the cutoff", [] (ProcessorFixture& f) {
             f.processor.matrix.setOrUpdateRouting (false, "LFO 1", "Filter Cutoff", 1);
             f.setParameter (MOD_SLOT_1_AMOUNT, 0.8f);
         },
          2 * 24000 },
        { "synced LFO on the cutoff", [] (ProcessorFixture& f) {
             f.processor.matrix.setOrUpdateRouting (false, "LFO 1", "Filter Cutoff", 1);
             f.setParameter (MOD_SLOT_1_AMOUNT, 0.8f);
             f.setParameter (LFO1_SYNC, 1.0f);
         },
          0 },
    };

    const int total = 48000; // one second, four notes

    for (const auto& patch : patches)
    {
        // The reference is prepared for 256 samples and the cuts for 4096, so the result must not
        // depend on the prepared size either.
        const auto reference = renderCut (patch.apply, 256, total, [] { return 256; });

        // A fixed seed, created anew for each patch, so a failing random cut can be repeated.
        std::mt19937 random (20261217);
        std::uniform_int_distribution<int> size (0, 700);

        struct Cut
        {
            juce::String what;
            std::function<int()> next;
        };
        // Some of the functions stored here hold references to the generator, the distribution and
        // the turn counter, so the list must not outlive this pass of the loop.
        std::vector<Cut> cuts;
        for (const int n : { 1, 2, 3, 5, 7, 16, 64, 512, 4096 })
            cuts.push_back ({ "blocks of " + juce::String (n), [n] { return n; } });
        cuts.push_back ({ "random blocks of 0 to 700", [&] { return size (random); } });
        int turn = 0;
        // Even turns give 0 and odd turns give 1, so the first block is an empty one that carries
        // the note, and 48000 samples take 96000 calls.
        cuts.push_back ({ "empty blocks between single samples", [&] { return (turn++ & 1) == 0 ? 0 : 1; } });

        for (const auto& c : cuts)
        {
            const auto cut = renderCut (patch.apply, 4096, total, c.next);
            ASSERT_EQ (cut.size(), reference.size());
            // The full size stands for "no difference found", which is never below the required
            // count. Like that count, it is an index into interleaved values: 2 * 24000 means
            // 24000 samples of both channels.
            size_t firstDifference = cut.size();
            for (size_t i = 0; i < cut.size() && firstDifference == cut.size(); ++i)
                if (cut[i] != reference[i])
                    firstDifference = i;

            EXPECT_GE (firstDifference, patch.identicalSamples) << patch.what << ", " << c.what;
            // The level check covers the whole take, including the part where samples may differ.
            // A required count of 0, as for the synced LFO, leaves this as the check that can
            // fail.
            EXPECT_LT (largestLevelDifference (cut, reference), 0.05f) << patch.what << ", " << c.what;
        }
    }
}

TEST (BlockHostValues, EveryValueAHostHandsOverIsHeldToARangeTheClockRunsIn)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto farthest = juce::int64 (1) << 50;

    // The denominator has no effect on the expected beats per bar: 1/64 gives 1 and 99/1 gives 99.
    // A numerator of 0 or below falls back to the 3 of the block before, and a NaN tempo falls
    // back to its 90, while a tempo that is positive but out of range is held to 1 or 1000.
    struct Case
    {
        const char* what;
        std::optional<juce::int64> samples;
        double bpm;
        int numerator, denominator;
        float expectedBpm, expectedBeatsPerBar;
    };

    // Each case follows a block at 90 beats per minute in 3/4, the last usable values.
    const Case cases[] = {
        { "tempo 1e-300", 0, 1.0e-300, 4, 4, 1.0f, 4.0f },
        { "tempo 1e-15", 0, 1.0e-15, 4, 4, 1.0f, 4.0f },
        { "tempo 1e-6", 0, 1.0e-6, 4, 4, 1.0f, 4.0f },
        { "tempo 0.5", 0, 0.5, 4, 4, 1.0f, 4.0f },
        { "tempo 1e6", 0, 1.0e6, 4, 4, 1000.0f, 4.0f },
        { "tempo 1e9", 0, 1.0e9, 4, 4, 1000.0f, 4.0f },
        { "tempo NaN", 0, nan, 4, 4, 90.0f, 4.0f },
        // A step of 180000 samples (1/64 beat at 1 beat per minute) begins in the third block.
        { "tempo 1e-15 far into the session", juce::int64 (180000) * 6000000 - 1024, 1.0e-15, 4, 4, 1.0f, 4.0f },
        { "a negative position", -123456789, 120.0, 4, 4, 120.0f, 4.0f },
        { "the lowest position", std::numeric_limits<juce::int64>::min(), 120.0, 4, 4, 120.0f, 4.0f },
        { "the highest position", std::numeric_limits<juce::int64>::max() - 4096, 120.0, 4, 4, 120.0f, 4.0f },
        { "the highest position at the fastest tempo", std::numeric_limits<juce::int64>::max() - 4096, 1.0e9, 4, 4, 1000.0f, 4.0f },
        { "no sample position", std::nullopt, 120.0, 4, 4, 120.0f, 4.0f },
        { "time signature 0/0", 0, 120.0, 0, 0, 120.0f, 3.0f },
        { "time signature 1/64", 0, 120.0, 1, 64, 120.0f, 1.0f },
        { "time signature 99/1", 0, 120.0, 99, 1, 120.0f, 99.0f },
        { "time signature -7/-3", 0, 120.0, -7, -3, 120.0f, 3.0f },
    };

    for (const auto& c : cases)
    {
        ProcessorFixture f (48000.0, 512);
        ScriptedPlayHead head;
        f.processor.setPlayHead (&head);
        f.setParameter (CLOCK_RATE_1, 1.0f); // the shortest step: the most steps to find
        // This block supplies the last usable values. Without it, the rows that fall back to 90 or
        // 3 would have nothing to fall back to.
        head.position = positionAt (0, 90.0, 3);
        f.run (512);

        bool finite = true;
        float peak = 0.0f;
        {
            // A block that never returns ends the program rather than hanging the suite.
            const Deadline guard (c.what, std::chrono::seconds (60));
            for (int block = 0; block < 8; ++block)
            {
                // A moving transport, a whole block on each time, held where it would overflow.
                std::optional<juce::int64> at;
                const auto moved = (juce::int64) block * 512;
                // The test subtracts from the maximum because adding first could itself overflow.
                // From the maximum minus 4096, the last of the eight blocks has moved 7 * 512 =
                // 3584 samples, which still fits.
                if (c.samples)
                    at = *c.samples > std::numeric_limits<juce::int64>::max() - moved ? *c.samples : *c.samples + moved;
                auto info = positionAt (at, c.bpm);
                info.setTimeSignature (juce::AudioPlayHead::TimeSignature { c.numerator, c.denominator });
                // The beat position and the time in seconds are NaN in all cases, so the expected
                // clock values and the finite output must come about without any use of them.
                info.setPpqPosition (nan);
                info.setTimeInSeconds (nan);
                head.position = info;

                if (block == 0)
                    f.run (512, { ProcessorFixture::noteOn() });
                else
                    f.run (512);
                finite = finite && allFinite (f.buffer);
                peak = juce::jmax (peak, f.buffer.getMagnitude (0, 512));
            }
        }

        const auto& clock = f.processor.tempoClock;
        EXPECT_TRUE (finite) << c.what;
        EXPECT_GT (peak, 0.0f) << c.what << ": the note sounds";
        EXPECT_EQ (clock.bpm, c.expectedBpm) << c.what;
        EXPECT_EQ (clock.beatsPerBar, c.expectedBeatsPerBar) << c.what;
        // An exact comparison in float, so the order of the operations matters: multiplying before
        // dividing could round differently. At 1 beat per minute a beat is 2880000 samples long.
        EXPECT_EQ (clock.samplesPerBeat, 60.0f / c.expectedBpm * 48000.0f) << c.what;
        // Positions at either end of the 64-bit range must be held within 2^50 samples of zero.
        EXPECT_LE (clock.position, farthest) << c.what;
        EXPECT_GE (clock.position, -farthest) << c.what;
        f.processor.setPlayHead (nullptr);
    }
}

TEST (BlockHostValues, ASampleRateOrBlockSizeNoEngineCanRunWithIsHeldToOneItCan)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();

    struct Case
    {
        const char* what;
        double sampleRate;
        int blockSize;
        float expectedRate;
    };

    // Rates that mean nothing, such as 0, a negative one, NaN or infinity, become 44100. A finite
    // positive rate outside the range goes to the nearer end instead: 1 becomes 100 and 1e12
    // becomes 768000.
    const Case cases[] = {
        { "rate 0", 0.0, 512, 44100.0f },
        { "negative rate", -48000.0, 512, 44100.0f },
        { "NaN rate", nan, 512, 44100.0f },
        { "infinite rate", std::numeric_limits<double>::infinity(), 512, 44100.0f },
        { "rate 1", 1.0, 512, 100.0f },
        { "rate 1e12", 1.0e12, 512, 768000.0f },
        { "block size 0", 48000.0, 0, 48000.0f },
        { "negative block size", 48000.0, -512, 48000.0f },
        // Buffers of a billion samples are never made: longer blocks come in pieces.
        { "block size 2^30", 48000.0, 1 << 30, 48000.0f },
    };

    for (const auto& c : cases)
    {
        VellumbraAudioProcessor processor;
        processor.prepareToPlay (c.sampleRate, c.blockSize);
        EXPECT_EQ (processor.tempoClock.sampleRate, c.expectedRate) << c.what;

        // Longer than the 512 samples prepared in the rate cases and no multiple of them: 1500 =
        // 512 + 512 + 476. For the block sizes of 0 and -512, it shows that blocks with samples
        // are still rendered.
        juce::AudioBuffer<float> buffer (2, 1500);
        bool finite = true;
        float peak = 0.0f;
        {
            const Deadline guard (c.what, std::chrono::seconds (60));
            for (int block = 0; block < 6; ++block)
            {
                juce::MidiBuffer midi;
                if (block == 0)
                    midi.addEvent (ProcessorFixture::noteOn(), 0);
                processor.processBlock (buffer, midi);
                finite = finite && allFinite (buffer);
                peak = juce::jmax (peak, buffer.getMagnitude (0, 1500));
            }
        }
        EXPECT_TRUE (finite) << c.what;
        // Silence is finite too, so the peak is needed to show that the processor plays instead of
        // muting itself.
        EXPECT_GT (peak, 0.0f) << c.what << ": the note sounds";
    }
}
