// The built plug-in called the ways hosts call it: blocks of no sample, of one, of odd sizes and of
// sizes that change every call, MIDI at a block's last sample and past it, an output bus switched off
// and the sample rate changed between activations; each through the VST3 and through the LV2. The
// sanitizer pass runs these against bundles built with AddressSanitizer, so a write past a buffer
// fails them there.

#include <gtest/gtest.h>
#include "AudioAnalysis.h"
#include "HostedSynth.h"

#include <cmath>
#include <functional>
#include <limits>
#include <random>

namespace
{
struct Take
{
    std::vector<float> left, right;
    bool finite = true;
};

// One hosted instance and its transport; blocks are cut and MIDI is placed as each test says.
class CallingHost
{
public:
    CallingHost (double rate, int maximumBlock, HostedFormat format) : plugin (loadBuiltPlugin (rate, maximumBlock, format))
    {
        if (plugin != nullptr)
            plugin->setPlayHead (&head);
        activate (rate, maximumBlock);
    }

    ~CallingHost()
    {
        if (plugin != nullptr)
            plugin->releaseResources();
    }

    void activate (double rate, int maximumBlock)
    {
        if (plugin == nullptr)
            return;
        plugin->releaseResources();
        head.sampleRate = rate;
        plugin->prepareToPlay (rate, maximumBlock);
    }

    // Renders `total` samples in blocks of the sizes `nextSize` gives; `midiFor` may put events
    // into a block, given its start and length.
    Take render (int total, const std::function<int()>& nextSize, int channels = 2,
                 const std::function<void (juce::MidiBuffer&, juce::int64, int)>& midiFor = {})
    {
        Take take;
        juce::MidiBuffer midi;

        for (int done = 0; done < total;)
        {
            const int n = juce::jmin (nextSize(), total - done);
            juce::AudioBuffer<float> buffer (channels, n);
            buffer.clear();
            midi.clear();
            if (midiFor)
                midiFor (midi, head.samplePosition, n);

            plugin->processBlock (buffer, midi);

            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < n; ++i)
                    take.finite = take.finite && std::isfinite (buffer.getSample (ch, i));

            if (channels > 0)
                take.left.insert (take.left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
            if (channels > 1)
                take.right.insert (take.right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + n);

            head.samplePosition += n;
            done += n;
        }

        return take;
    }

    // Hosts speak to parameters in normalised values only.
    bool setNormalised (const juce::String& parameterId, float value)
    {
        auto* p = findHostedParameter (*plugin, parameterId);
        if (p == nullptr)
            return false;
        p->setValue (value);
        return true;
    }

    // The note-on, in the first block that has samples.
    static void noteOnAtStart (juce::MidiBuffer& midi, juce::int64 start, int length)
    {
        if (start == 0 && length > 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    MovingPlayHead head;
};

// Where the notes of a take start, in samples: the first 5 ms above a third of the take's peak
// after 5 ms below a tenth of it (a note's release ends at its step's end, so the level falls to
// nothing before the next note).
std::vector<double> noteStarts (const std::vector<float>& x, double rate)
{
    const auto peak = audio_analysis::peakAbs (x, 0, x.size());
    const auto window = (size_t) (rate / 200.0);
    std::vector<double> starts;
    bool quiet = true;
    for (size_t start = 0; start + window <= x.size(); start += window)
    {
        const auto level = audio_analysis::peakAbs (x, start, start + window);
        if (quiet && level > peak / 3.0f)
        {
            starts.push_back ((double) start);
            quiet = false;
        }
        else if (level < peak / 10.0f)
        {
            quiet = true;
        }
    }
    return starts;
}

class HostedCalls : public ::testing::TestWithParam<HostedFormat>
{
};

} // namespace

INSTANTIATE_TEST_SUITE_P (Formats, HostedCalls, ::testing::Values (HostedFormat::vst3, HostedFormat::lv2),
                          [] (const auto& info) { return std::string (formatName (info.param)); });

TEST_P (HostedCalls, EveryBlockSizeAHostSendsUpToItsMaximumGivesTheSameFirstNote)
{
    constexpr double rate = 48000.0;
    constexpr int maximum = 512;
    constexpr int total = 48000;

    CallingHost reference (rate, maximum, GetParam());
    ASSERT_NE (reference.plugin, nullptr);
    const auto expected = reference.render (
        total, [] { return 256; }, 2, CallingHost::noteOnAtStart);
    ASSERT_TRUE (expected.finite);
    ASSERT_GT (audio_analysis::peakAbs (expected.left, 0, expected.left.size()), 0.01f);

    std::mt19937 random (32);
    std::uniform_int_distribution<int> anySize (0, maximum);
    int turn = 0;
    const int odd[] = { 3, 5, 7, 13, 127, 511, 1 };

    struct Pattern
    {
        const char* what;
        std::function<int()> next;
    };

    const Pattern patterns[] = {
        { "empty blocks between single samples", [&] { return (turn++ & 1) == 0 ? 0 : 1; } },
        { "single samples", [] { return 1; } },
        { "odd sizes in turn", [&] { return odd[(size_t) (turn++) % std::size (odd)]; } },
        { "a new size every call, 0 to the maximum", [&] { return anySize (random); } },
        { "the maximum", [] { return maximum; } },
    };

    for (const auto& pattern : patterns)
    {
        CallingHost host (rate, maximum, GetParam());
        ASSERT_NE (host.plugin, nullptr);
        const auto take = host.render (total, pattern.next, 2, CallingHost::noteOnAtStart);

        ASSERT_EQ (take.left.size(), expected.left.size()) << pattern.what;
        EXPECT_TRUE (take.finite) << pattern.what;

        // The first note, the quarter second before the clock's second step, is the same sample
        // for sample: its start is where blocks of a few samples lost their attack. From the
        // second step on, the instances' own random draws (seeded by the system) part them.
        bool firstNoteSame = true;
        for (size_t i = 0; i < 12000; ++i)
            firstNoteSame = firstNoteSame && take.left[i] == expected.left[i] && take.right[i] == expected.right[i];
        EXPECT_TRUE (firstNoteSame) << pattern.what;
        EXPECT_GT (audio_analysis::peakAbs (take.left, 12000, take.left.size()), 0.01f) << pattern.what;
    }
}

TEST_P (HostedCalls, MidiAtTheLastSampleOrPastTheEndOfABlockStillCounts)
{
    constexpr double rate = 44100.0;
    constexpr int block = 64;

    struct Case
    {
        const char* what;
        int onOffset, offOffset; // within the block that carries them, whose length is `block`
    };

    const Case cases[] = {
        { "at the last sample", block - 1, block - 1 },
        { "one past the end", block, block },
        { "far past the end", 100000, 100000 },
    };

    for (const auto& c : cases)
    {
        CallingHost host (rate, block, GetParam());
        ASSERT_NE (host.plugin, nullptr);

        // The note goes on in the first block and off in the block that starts at 0.5 s.
        constexpr juce::int64 offBlock = 22016;
        const auto midi = [&] (juce::MidiBuffer& m, juce::int64 start, int) {
            if (start == 0)
                m.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), c.onOffset);
            if (start == offBlock)
                m.addEvent (juce::MidiMessage::noteOff (1, 60), c.offOffset);
        };
        const auto take = host.render (
            44100, [] { return block; }, 2, midi);

        EXPECT_TRUE (take.finite) << c.what;
        EXPECT_GT (audio_analysis::peakAbs (take.left, 0, (size_t) offBlock), 0.01f) << c.what << ": the note sounds";
        EXPECT_LT (audio_analysis::peakAbs (take.left, (size_t) offBlock + block + 200, take.left.size()), 1.0e-5f)
            << c.what << ": the note ends";
    }
}

TEST_P (HostedCalls, AnOutputBusSwitchedOffOrMonoIsServedWithoutHarm)
{
    constexpr double rate = 48000.0;
    constexpr int maximum = 256;

    struct Case
    {
        const char* what;
        juce::AudioChannelSet layout;
        int channels;
        bool sounds;
    };

    const Case cases[] = {
        { "mono", juce::AudioChannelSet::mono(), 1, true },
        { "switched off", juce::AudioChannelSet::disabled(), 0, false },
    };

    for (const auto& c : cases)
    {
        auto plugin = loadBuiltPlugin (rate, maximum, GetParam());
        ASSERT_NE (plugin, nullptr);
        plugin->releaseResources();
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (c.layout);

        // A host may switch the bus as it likes; whether the plug-in takes the layout or the
        // wrapper keeps the last one, every call must return finite samples in what the host gave.
        plugin->setBusesLayout (layout);
        plugin->prepareToPlay (rate, maximum);

        const int channels = juce::jmax (c.channels, plugin->getTotalNumOutputChannels());
        bool finite = true;
        float peak = 0.0f;

        for (int blockIndex = 0; blockIndex < 200; ++blockIndex)
        {
            const int n = 1 + (blockIndex * 37) % maximum;
            juce::AudioBuffer<float> buffer (channels, n);
            buffer.clear();
            juce::MidiBuffer midi;
            if (blockIndex == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
            plugin->processBlock (buffer, midi);

            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < n; ++i)
                    finite = finite && std::isfinite (buffer.getSample (ch, i));
            if (channels > 0)
                peak = juce::jmax (peak, buffer.getMagnitude (0, 0, n));
        }

        EXPECT_TRUE (finite) << c.what;
        if (c.sounds)
            EXPECT_GT (peak, 0.01f) << c.what;
        plugin->releaseResources();
    }
}

TEST_P (HostedCalls, ASampleRateChangedBetweenActivationsMovesTheClockWithIt)
{
    CallingHost host (44100.0, 512, GetParam());
    ASSERT_NE (host.plugin, nullptr);
    // Notes of half a step, so that each one's start can be heard.
    ASSERT_TRUE (host.setNormalised ("Clock Len 1", 0.5f));

    // At 120 beats per minute the default clock fires every eighth note: a quarter of a second at
    // whatever rate the host runs, through every change of rate and block size.
    struct Activation
    {
        double rate;
        int maximum;
    };

    for (const auto& a : { Activation { 44100.0, 512 }, Activation { 96000.0, 1024 }, Activation { 22050.0, 64 },
                           Activation { 192000.0, 4096 }, Activation { 48000.0, 128 } })
    {
        SCOPED_TRACE (testing::Message() << a.rate << " Hz, blocks of " << a.maximum);
        host.activate (a.rate, a.maximum);
        host.head.samplePosition = 0;

        const auto take = host.render ((int) (2.0 * a.rate), [&] { return a.maximum; }, 2, [] (juce::MidiBuffer& m, juce::int64 start, int) {
            // A note held through the take, let go at its end: every activation starts anew.
            if (start == 0)
                m.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0); });
        ASSERT_TRUE (take.finite);

        const auto onsets = noteStarts (take.left, a.rate);
        ASSERT_GE (onsets.size(), 7u);
        for (size_t k = 2; k < onsets.size(); ++k)
            EXPECT_NEAR (onsets[k] - onsets[k - 1], 0.25 * a.rate, 0.01 * a.rate) << "note " << k;

        // Let the note go, so the next activation starts from a closed gate.
        host.render (
            a.maximum, [&] { return a.maximum; }, 2, [] (juce::MidiBuffer& m, juce::int64, int) { m.addEvent (juce::MidiMessage::noteOff (1, 60), 0); });
    }
}

TEST_P (HostedCalls, TempoAndPositionOutOfEveryRangeReachTheBlockBounded)
{
    // A transport whose tempo and position are whatever the case says.
    struct OddPlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (bpm);
            info.setTimeSignature (TimeSignature { numerator, denominator });
            info.setTimeInSamples (samples);
            info.setPpqPosition (ppq);
            info.setIsPlaying (true);
            return info;
        }

        double bpm = 120.0, ppq = 0.0;
        int numerator = 4, denominator = 4;
        juce::int64 samples = 0;
    };

    struct Case
    {
        const char* what;
        double bpm;
        juce::int64 samples;
        int numerator, denominator;
    };

    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        { "tempo 1e-15", 1.0e-15, 0, 4, 4 },
        { "tempo 1e-300", 1.0e-300, 0, 4, 4 },
        { "tempo 1e9", 1.0e9, 0, 4, 4 },
        { "tempo NaN", nan, 0, 4, 4 },
        { "a negative position", 120.0, -1000000, 4, 4 },
        { "the highest position", 120.0, std::numeric_limits<juce::int64>::max() - 1000000, 4, 4 },
        { "time signature 0/0", 120.0, 0, 0, 0 },
        { "time signature 99/1", 120.0, 0, 99, 1 },
    };

    for (const auto& c : cases)
    {
        auto plugin = loadBuiltPlugin (48000.0, 256, GetParam());
        ASSERT_NE (plugin, nullptr);
        OddPlayHead head;
        head.bpm = c.bpm;
        head.numerator = c.numerator;
        head.denominator = c.denominator;
        head.ppq = nan;
        plugin->setPlayHead (&head);
        plugin->prepareToPlay (48000.0, 256);

        bool finite = true;
        for (int blockIndex = 0; blockIndex < 40; ++blockIndex)
        {
            head.samples = c.samples + blockIndex * 256;
            juce::AudioBuffer<float> buffer (2, 256);
            buffer.clear();
            juce::MidiBuffer midi;
            if (blockIndex == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
            plugin->processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    finite = finite && std::isfinite (buffer.getSample (ch, i));
        }

        EXPECT_TRUE (finite) << c.what;
        plugin->releaseResources();
        plugin->setPlayHead (nullptr);
    }
}
