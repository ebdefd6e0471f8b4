#include "ModMatrixAccess.h"
#include <gtest/gtest.h>

#include "AudioChecks.h"
#include "ProcessorFixture.h"
#include "modulation/Rates.h"

namespace
{
using Msg = juce::MidiMessage;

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
        ProcessorFixture f;
        juce::MidiBuffer midi;
        for (const auto& m : c.messages)
            midi.addEvent (m, 0);
        f.processor.processBlock (f.buffer, midi);

        EXPECT_EQ (f.processor.heldNotes, c.heldNotes) << c.what;
        EXPECT_EQ (f.processor.matrix.getTriggerBus().isGateOpen(), c.gate) << c.what;
        EXPECT_TRUE (midi.isEmpty()) << c.what;
    }
}

TEST (BlockMidi, AlwaysOpensTheGateWithoutNotes)
{
    ProcessorFixture f;
    f.processor.matrix.getTriggerBus().setLatch (true);
    f.run (64);
    EXPECT_TRUE (f.processor.matrix.getTriggerBus().isGateOpen());

    f.processor.matrix.getTriggerBus().setLatch (false);
    f.run (64);
    EXPECT_FALSE (f.processor.matrix.getTriggerBus().isGateOpen());
}

TEST (BlockPlayHead, TakesTempoAndMeterOrKeepsTheLastUsableOnes)
{
    ProcessorFixture f (48000.0, 512);
    ScriptedPlayHead head;
    f.processor.setPlayHead (&head);

    struct Case
    {
        const char* what;
        std::optional<juce::AudioPlayHead::PositionInfo> position;
        float bpm, beatsPerBar, samplesPerBeat;
    };

    const Case cases[] = {
        { "tempo 90 in 3/4", positionAt (0, 90.0, 3), 90.0f, 3.0f, 32000.0f },
        { "no position at all keeps the last", std::nullopt, 90.0f, 3.0f, 32000.0f },
        { "a position without tempo or meter", positionAt (0), 120.0f, 4.0f, 24000.0f },
        { "tempo 150 in 5/4", positionAt (0, 150.0, 5), 150.0f, 5.0f, 19200.0f },
        // Values that cannot drive a clock count as absent: the last usable ones stay.
        { "tempo 0", positionAt (0, 0.0, 4), 150.0f, 5.0f, 19200.0f },
        { "negative tempo", positionAt (0, -120.0, 4), 150.0f, 5.0f, 19200.0f },
        { "NaN tempo", positionAt (0, std::nan (""), 4), 150.0f, 5.0f, 19200.0f },
        { "infinite tempo", positionAt (0, INFINITY, 4), 150.0f, 5.0f, 19200.0f },
        { "numerator 0", positionAt (0, 100.0, 0), 150.0f, 5.0f, 19200.0f }
    };

    for (const auto& c : cases)
    {
        head.position = c.position;
        f.run (512);
        EXPECT_EQ (f.processor.tempoClock.bpm, c.bpm) << c.what;
        EXPECT_EQ (f.processor.tempoClock.beatsPerBar, c.beatsPerBar) << c.what;
        EXPECT_FLOAT_EQ (f.processor.tempoClock.samplesPerBeat, c.samplesPerBeat) << c.what;
        EXPECT_FLOAT_EQ (f.processor.tempoClock.beatsPerSample, 1.0f / c.samplesPerBeat) << c.what;
        EXPECT_TRUE (allFinite (f.buffer)) << c.what;
    }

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
        std::initializer_list<Msg> on { ProcessorFixture::noteOn() };
        std::initializer_list<Msg> off { ProcessorFixture::noteOff() };
        f.run (512, s.noteOn ? on : (s.noteOff ? off : std::initializer_list<Msg> {}));
        EXPECT_EQ (f.processor.tempoClock.position, s.position) << s.what;
        EXPECT_EQ (f.processor.tempoClock.internalCounter, s.internalCounterAfter) << s.what;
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
    for (const auto& c : { Case { 0.0f, 0 }, Case { 0.7f, 8 }, Case { 1.0f, 12 } })
    {
        f.setParameter (CLOCK_RATE_1, c.value);
        f.run (32);
        EXPECT_EQ (f.processor.tempoClock.clockRate, rates[c.index]) << c.value;
    }
}

TEST (BlockEdges, AZeroSampleBlockStillAppliesStateCountsNotesAndMovesTheClock)
{
    ProcessorFixture f;
    ScriptedPlayHead head;
    head.position = positionAt (0, 90.0, 3);
    f.processor.setPlayHead (&head);

    // A state saved elsewhere with one route: the empty block applies it.
    juce::MemoryBlock saved;
    {
        VellumbraAudioProcessor other;
        other.matrix.setOrUpdateRouting (false, "LFO 1", "Filter Cutoff", 4);
        other.getStateInformation (saved);
    }
    f.processor.setStateInformation (saved.getData(), (int) saved.getSize());

    f.run (0, { ProcessorFixture::noteOn() });

    EXPECT_TRUE (ModMatrixTestAccess::slots (f.processor.matrix)[3].active.load());
    EXPECT_EQ (ModMatrixTestAccess::slots (f.processor.matrix)[3].targetName, "Filter Cutoff");
    EXPECT_EQ (f.processor.heldNotes, 1);
    EXPECT_EQ (f.processor.tempoClock.bpm, 90.0f);
    EXPECT_EQ (f.processor.tempoClock.internalCounter, 0);
    f.processor.setPlayHead (nullptr);
}

TEST (BlockEdges, ARemovedRouteRunsUntilTheNextBlockStart)
{
    ProcessorFixture f;
    auto& m = f.processor.matrix;
    m.setOrUpdateRouting (false, "LFO 1", "Filter Cutoff", -1);
    f.run (64);
    ASSERT_EQ (ModMatrixTestAccess::targets (m).at ("Filter Cutoff")->routeCount.load(), 1);

    m.removeRouting ("LFO 1", "Filter Cutoff");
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
    buffer.applyGain (0.0f);
    for (int i = 0; i < 256; ++i)
        buffer.setSample (0, i, 1.0f);
    juce::MidiBuffer midi;
    midi.addEvent (ProcessorFixture::noteOn(), 0);

    processor.processBlock (buffer, midi);

    EXPECT_EQ (buffer.getMagnitude (0, 256), 0.0f);
    EXPECT_TRUE (midi.isEmpty());
}

TEST (BlockEdges, ABlockLongerThanPreparedRendersLikeThePreparedPieces)
{
    // One 1000-sample block into a processor prepared for 128 must sound exactly like the same
    // span fed as pieces of at most 128 samples.
    ProcessorFixture whole (44100.0, 128);
    ProcessorFixture pieces (44100.0, 128);
    for (auto* f : { &whole, &pieces })
    {
        f->processor.matrix.seedRandom (7);
        f->setParameter (CLOCK_LEN_1, 0.5f);
    }

    whole.run (1000, { ProcessorFixture::noteOn() });

    juce::AudioBuffer<float> joined (2, 1000);
    for (int start = 0; start < 1000; start += 128)
    {
        const int n = juce::jmin (128, 1000 - start);
        if (start == 0)
            pieces.run (n, { ProcessorFixture::noteOn() });
        else
            pieces.run (n);
        for (int ch = 0; ch < 2; ++ch)
            joined.copyFrom (ch, start, pieces.buffer, ch, 0, n);
    }

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ (whole.buffer.getSample (ch, i), joined.getSample (ch, i)) << ch << " " << i;
    EXPECT_EQ (whole.processor.tempoClock.internalCounter, 1000);
}

TEST (BlockEdges, AMonoOutputGetsTheMeanOfBothChannels)
{
    ProcessorFixture stereo;
    ProcessorFixture mono (44100.0, 512, juce::AudioChannelSet::mono());
    ASSERT_EQ (mono.processor.getTotalNumOutputChannels(), 1);

    for (auto* f : { &stereo, &mono })
    {
        f->processor.matrix.seedRandom (3);
        f->setParameter (DELAY_MIX, 0.5f);
        f->setParameter (DELAY_TYPE, 1.0f); // ping-pong makes the channels differ
    }

    bool channelsDiffer = false;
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
