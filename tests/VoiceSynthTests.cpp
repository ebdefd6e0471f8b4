/*
 * Drives a synth voice block by block through a modulation host and checks the sound it renders.
 * VoiceSettings says what to feed the voice, and VoiceRig writes those values to the host, fills
 * the trigger bus and then runs beginBlock and renderBlock, in that order. The tests read the
 * result in three ways: by measuring a frequency, by comparing two rigs sample by sample, or by
 * comparing with a chain built by hand in referenceVoice. Filter, gain and trigger state lives on
 * in a rig from one render call to the next, so independent measurements each build a rig of their
 * own.
 */
#include <gtest/gtest.h>

#include "MatrixHost.h"
#include "engine/Synth.h"
#include "parameters/params.h"

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace
{
/** What the voice is fed during one block. */
struct VoiceSettings
{
    float note = 69.0f;
    float wave1 = 0.5f, wave2 = 0.5f;
    // pitch2 counts semitones and the detunes count cents: at note 69 a detune of 50 gives 440 *
    // 2^(50/1200) = 452.893 Hz. With gain2 at its default of 0 the second oscillator is not heard.
    float pitch2 = 0.0f, detune1 = 0.0f, detune2 = 0.0f, gain2 = 0.0f;
    float drive = 1.0f, cutoff = 8000.0f, res = 0.71f, synthGain = 1.0f;
    float accent = 0.0f, level = 1.0f;
    // Triggers reach the voice only while the gate is open, so triggerEvery has no audible effect
    // on its own.
    bool gateOpen = false;
    int triggerEvery = 0; // a trigger at every sample whose index is a multiple of this; 0: none
};

// Owns a host and a synth wired to its matrix, both prepared for the same rate and block size.
// Block size is the largest block handed to the synth; the last block of a render may be shorter.
class VoiceRig
{
public:
    explicit VoiceRig (double rate = 44100.0, int block = 256) : sampleRate (rate), blockSize (block)
    {
        host.matrix.prepareToPlay (sampleRate, blockSize);
        synth.prepare ({ sampleRate, (juce::uint32) blockSize, 2 });
    }

    /** Renders numSamples, taking `first` for the first block and `later` for every other one. */
    std::vector<float> render (const VoiceSettings& first, const VoiceSettings& later, int numSamples)
    {
        std::vector<float> out ((size_t) numSamples);
        std::vector<float> left ((size_t) blockSize), right ((size_t) blockSize);

        for (int start = 0; start < numSamples; start += blockSize)
        {
            // The choice starts afresh with each call: `first` covers the first block of this
            // call, not of the rig's life. The trigger position below does run on across calls.
            const auto& s = start == 0 ? first : later;
            // Settings go in before beginBlock, because a gain set after it is not taken up until
            // the following block.
            apply (s);
            const auto n = std::min (blockSize, numSamples - start);

            for (int i = 0; i < n; ++i)
            {
                // Counting from the rig's first sample keeps the trigger spacing even across
                // blocks. With blocks of 256 and a trigger every 300, the second block has its
                // trigger at i = 44. A level is written for each sample, zeros included, so
                // nothing from the previous block remains on the bus.
                const auto position = renderedSamples + i;
                (*host.matrix.getTriggerBus().eventToWrite (i)).level = s.triggerEvery > 0 && position % s.triggerEvery == 0 ? 1.0f : 0.0f;
            }

            synth.beginBlock();
            synth.renderBlock (left.data(), right.data(), n);

            for (int i = 0; i < n; ++i)
            {
                // Both channels must match exactly, which is why keeping the left one alone loses
                // nothing.
                EXPECT_EQ (left[(size_t) i], right[(size_t) i]);
                out[(size_t) (start + i)] = left[(size_t) i];
            }

            renderedSamples += n;
        }

        return out;
    }

    std::vector<float> render (const VoiceSettings& settings, int numSamples)
    {
        return render (settings, settings, numSamples);
    }

    // Note 69 becomes 69.5 / 127, which scales back to 69.5 and truncates to 69. Note 127 gives
    // 127.5 / 127, slightly above 1, and must still sound as note 127. Accent and amp level are
    // written straight to their targets, the rest through host.set.
    void apply (const VoiceSettings& s)
    {
        // A note in the middle of its 1/127 step, so that the truncation to a note number is safe.
        host.target (MIDI_PITCH).value = (s.note + 0.5f) / 127.0f;
        host.target (ACCENT_MOD).value = s.accent;
        host.target (AMP_ENV_LEVEL).value = s.level;
        host.set (OSC1_WAVE, s.wave1);
        host.set (OSC2_WAVE, s.wave2);
        host.set (OSC2_PITCH, s.pitch2);
        host.set (OSC1_DETUNE, s.detune1);
        host.set (OSC2_DETUNE, s.detune2);
        host.set (OSC2_GAIN, s.gain2);
        host.set (FILTER_DRIVE, s.drive);
        host.set (FILTER_CUTOFF, s.cutoff);
        host.set (FILTER_RES, s.res);
        host.set (OUTPUT_GAIN, s.synthGain);
        host.matrix.getTriggerBus().setGateOpen (s.gateOpen);
    }

    double sampleRate;
    int blockSize;
    MatrixHost host;
    // Has to be declared after `host`: members are initialised in the order of declaration, and
    // the synth is constructed from the host's matrix.
    Synth synth { host.matrix };
    int renderedSamples = 0;
};

/** Frequency from the rising zero crossings after `skip` samples, each placed between its two
    samples by linear interpolation. */
double zeroCrossingFrequency (const std::vector<float>& x, double sampleRate, size_t skip)
{
    double first = -1.0, last = -1.0;
    int count = 0;

    for (size_t i = skip + 1; i < x.size(); ++i)
    {
        // The strict test on the left and the inclusive one on the right count a sample of exactly
        // zero once. They also keep the divisor below from being zero.
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            // With -0.2 before the crossing and 0.6 after it, the offset is -0.2 / (-0.2 - 0.6) =
            // 0.25, a quarter of a sample past i - 1.
            const auto t = (double) (i - 1) + (double) x[i - 1] / ((double) x[i - 1] - (double) x[i]);

            if (count == 0)
                first = t;

            last = t;
            ++count;
        }
    }

    // `count` crossings enclose count - 1 periods. Fewer than two crossings give 0, which fails
    // any comparison with a real pitch.
    return count > 1 ? (count - 1) * sampleRate / (last - first) : 0.0;
}

/** The frequency within 3 % of `expected` at which a Hann-windowed spectrum of the samples after
    `skip` peaks, searched in steps of 0.01 %. */
double spectralPeakNear (const std::vector<float>& x, double sampleRate, size_t skip, double expected)
{
    // `skip` must stay below x.size(), as this subtraction is unsigned.
    const auto n = x.size() - skip;
    std::vector<double> windowed (n);

    for (size_t i = 0; i < n; ++i)
        windowed[i] = x[skip + i] * (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * (double) i / (double) n));

    double best = 0.0, bestMagnitude = -1.0;

    // For an expected 880 Hz the 601 candidates run from 853.6 to 906.4 Hz, 0.088 Hz apart, far
    // finer than the bins of an FFT of this length.
    for (int step = -300; step <= 300; ++step)
    {
        const auto f = expected * (1.0 + step * 0.0001);
        // One rotation per candidate replaces a sine and cosine per sample: the phasor advances by
        // a multiplication each time.
        const auto rotation = std::polar (1.0, -juce::MathConstants<double>::twoPi * f / sampleRate);
        std::complex<double> phasor (1.0, 0.0), sum (0.0, 0.0);

        for (size_t i = 0; i < n; ++i)
        {
            sum += windowed[i] * phasor;
            phasor *= rotation;
        }

        // Starting from -1 means the first candidate is always taken, so silence returns 0.97 *
        // expected. That lies far outside the callers' tolerance and a silent voice therefore
        // fails.
        if (std::abs (sum) > bestMagnitude)
        {
            bestMagnitude = std::abs (sum);
            best = f;
        }
    }

    return best;
}
} // namespace

TEST (VoiceSynth, NoteAndDetuneSetTheFirstOscillatorsFrequency)
{
    struct Case
    {
        float note, detune1;
        double expectedHz;
    };

    const Case cases[] = {
        { 69.0f, 0.0f, 440.0 }, { 0.0f, 0.0f, 8.1758 }, { 127.0f, 0.0f, 12543.85 }, { 60.0f, 0.0f, 261.6256 }, { 69.0f, 50.0f, 452.8930 }, { 69.0f, -50.0f, 427.4741 }, { 33.0f, -23.0f, 54.2741 }, { 100.0f, 17.0f, 2663.0425 }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "note " << c.note << ", detune " << c.detune1);

        VoiceSettings s;
        s.note = c.note;
        s.detune1 = c.detune1;
        // The second oscillator gets a different wave and pitch while its gain stays 0, so the
        // measurement also shows that it does not disturb the first one.
        s.wave2 = 0.0f;
        s.pitch2 = 7.0f;
        s.detune2 = 31.0f;

        // Low notes need whole seconds for enough cycles and for the 5 Hz high-pass to settle.
        const auto seconds = c.expectedHz < 100.0 ? 12.0 : 2.0;
        VoiceRig rig;
        const auto out = rig.render (s, (int) (seconds * rig.sampleRate));
        // A third of the rendering is dropped. For note 0 that leaves 8 of 12 seconds, about 65
        // cycles of 8.1758 Hz.
        const auto measured = zeroCrossingFrequency (out, rig.sampleRate, (size_t) (seconds / 3.0 * rig.sampleRate));

        // The JUCE sine accumulates its phase in float, which at low notes shifts the pitch by a few
        // parts in 100000.
        EXPECT_NEAR (measured, c.expectedHz, c.expectedHz * 1.0e-4);
    }
}

TEST (VoiceSynth, PitchOffsetAndDetuneSetTheSecondOscillatorsFrequency)
{
    struct Case
    {
        float note, pitch2, detune2;
        double expectedHz;
    };

    const Case cases[] = {
        { 69.0f, 12.0f, 0.0f, 880.0 }, { 69.0f, -24.0f, 0.0f, 110.0 }, { 57.0f, 7.0f, 0.0f, 329.6276 }, { 69.0f, 0.0f, 50.0f, 452.8930 }, { 100.0f, -24.0f, -50.0f, 640.4874 }, { 40.0f, 24.0f, 35.0f, 336.3594 }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "note " << c.note << ", pitch " << c.pitch2 << ", detune " << c.detune2);

        VoiceSettings s;
        s.note = c.note;
        s.pitch2 = c.pitch2;
        s.detune2 = c.detune2;
        // The first oscillator has no gain of its own here and keeps sounding, so zero crossings
        // would mix the two pitches. Searching the spectrum near the expected frequency picks out
        // the second one.
        s.gain2 = 1.0f;
        s.cutoff = 8000.0f;

        VoiceRig rig;
        const auto out = rig.render (s, (int) (2.5 * rig.sampleRate));
        const auto peak = spectralPeakNear (out, rig.sampleRate, (size_t) (0.5 * rig.sampleRate), c.expectedHz);

        // The tolerance is three steps of the search grid.
        EXPECT_NEAR (peak, c.expectedHz, c.expectedHz * 3.0e-4);
    }
}

TEST (VoiceSynth, SettingsThatMustSoundAlikeOrApart)
{
    struct Case
    {
        const char* what;
        // Each side of a comparison has its own first block and its own later blocks, which lets a
        // case hold an accent in the first block and change the settings afterwards.
        VoiceSettings firstA, laterA, firstB, laterB;
        bool identical;
    };

    VoiceSettings plain;
    plain.wave1 = 0.2f;
    plain.wave2 = 0.9f;
    plain.note = 57.0f;
    plain.drive = 2.0f;

    // Captures a copy of `plain` as it is now, so the base values must be set before this line.
    auto with = [plain] (auto change) {
        auto s = plain;
        change (s);
        return s;
    };

    // Accent raises the cutoff by 5000 Hz times its value, up to 8000: here 4000 + 5000 = 9000 is
    // limited to 8000, and accent 0.2 on 1000 gives 2000. This part follows the current accent and
    // needs no trigger.
    const auto cutoff4000Accent1 = with ([] (auto& s) { s.cutoff = 4000.0f; s.accent = 1.0f; });
    const auto cutoff8000 = with ([] (auto& s) { s.cutoff = 8000.0f; });
    const auto cutoff8000Accent05 = with ([] (auto& s) { s.cutoff = 8000.0f; s.accent = 0.5f; });
    const auto cutoff1000Accent02 = with ([] (auto& s) { s.cutoff = 1000.0f; s.accent = 0.2f; });
    const auto cutoff2000 = with ([] (auto& s) { s.cutoff = 2000.0f; });
    const auto cutoff1000 = with ([] (auto& s) { s.cutoff = 1000.0f; });

    const auto osc2Muted = with ([] (auto& s) { s.gain2 = 0.0f; s.wave2 = 0.0f; s.pitch2 = 7.0f; s.detune2 = -30.0f; });
    const auto osc2MutedElsewhere = with ([] (auto& s) { s.gain2 = 0.0f; s.wave2 = 1.0f; s.pitch2 = -12.0f; s.detune2 = 44.0f; });
    const auto osc2Half = with ([] (auto& s) { s.gain2 = 0.5f; s.wave2 = 0.0f; s.pitch2 = 7.0f; s.detune2 = -30.0f; });
    const auto osc2HalfElsewhere = with ([] (auto& s) { s.gain2 = 0.5f; s.wave2 = 1.0f; s.pitch2 = -12.0f; s.detune2 = 44.0f; });

    // One trigger at the very first sample, then the gate closes.
    const auto triggeredAccent1 = with ([] (auto& s) { s.accent = 1.0f; s.gateOpen = true; s.triggerEvery = 1 << 30; });
    const auto closedAccent0 = with ([] (auto& s) { s.accent = 0.0f; });
    const auto closedAccent1 = with ([] (auto& s) { s.accent = 1.0f; });
    const auto closedTriggersAccent1 = with ([] (auto& s) { s.accent = 1.0f; s.triggerEvery = 300; });
    const auto openTriggersAccent1 = with ([] (auto& s) { s.accent = 1.0f; s.gateOpen = true; s.triggerEvery = 300; });

    // The accent-holding cases rely on the default cutoff of 8000, where the cutoff lift cannot
    // show. In the case about outliving, both sides hold accent 1 in the first block, then one
    // drops to 0 and the other stays at 1 with the gate closed; equal output proves that the held
    // value is the one used.
    const Case cases[] = {
        { "accent 1 lifts cutoff 4000 to the 8000 ceiling", cutoff4000Accent1, cutoff4000Accent1, cutoff8000, cutoff8000, true },
        { "cutoff 8000 stays at 8000 with accent", cutoff8000Accent05, cutoff8000Accent05, cutoff8000, cutoff8000, true },
        { "accent 0.2 adds 1000 Hz", cutoff1000Accent02, cutoff1000Accent02, cutoff2000, cutoff2000, true },
        { "the cutoff is heard", cutoff1000, cutoff1000, cutoff2000, cutoff2000, false },
        { "oscillator 2 at gain 0 is silent", osc2Muted, osc2Muted, osc2MutedElsewhere, osc2MutedElsewhere, true },
        { "oscillator 2 at gain 0.5 is heard", osc2Half, osc2Half, osc2HalfElsewhere, osc2HalfElsewhere, false },
        // At the 8000 ceiling the accent reaches the sound only through the value held at a trigger.
        { "without a trigger the accent is not held", closedAccent1, closedAccent1, closedAccent0, closedAccent0, true },
        { "a closed gate hides the triggers", closedTriggersAccent1, closedTriggersAccent1, closedAccent0, closedAccent0, true },
        { "an open gate lets them through", openTriggersAccent1, openTriggersAccent1, closedAccent0, closedAccent0, false },
        { "the held accent outlives the gate and the accent", triggeredAccent1, closedAccent0, triggeredAccent1, closedAccent1, true },
        { "the held accent is heard", triggeredAccent1, closedAccent0, closedAccent0, closedAccent0, false }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const int numSamples = 12000;

        VoiceRig rigA, rigB;
        const auto a = rigA.render (c.firstA, c.laterA, numSamples);
        const auto b = rigB.render (c.firstB, c.laterB, numSamples);

        int differing = 0;

        for (int i = 0; i < numSamples; ++i)
            if (a[(size_t) i] != b[(size_t) i])
                ++differing;

        // Equal means bit for bit. For the opposite, more than half of the samples must differ, so
        // a few stray rounding differences do not count as heard.
        if (c.identical)
            EXPECT_EQ (differing, 0);
        else
            EXPECT_GT (differing, numSamples / 2);
    }
}

namespace
{
/** The voice's chain built by hand from its parts, fed with the ladder settings and the held
    accent that the voice should arrive at, with both oscillators at 440 Hz. */
std::vector<float> referenceVoice (const VoiceSettings& s, float ladderCutoff, float ladderResonance,
                                   float heldAccent, double sampleRate, int numSamples)
{
    // The oscillators below run at a fixed 440 Hz, so callers must leave note, pitch2 and the
    // detunes at their defaults; those fields are not read here.
    const juce::dsp::ProcessSpec spec { sampleRate, 256, 2 };

    Osc osc1, osc2;
    osc1.prepare (spec);
    osc2.prepare (spec);
    osc1.setWave (s.wave1);
    osc2.setWave (s.wave2);

    TanhClipper clipper;

    juce::dsp::StateVariableTPTFilter<float> highPass;
    highPass.prepare (spec);
    highPass.setType (juce::dsp::StateVariableTPTFilterType::highpass);
    highPass.setCutoffFrequency (5.0f);

    Filter ladder;
    ladder.setMode (juce::dsp::LadderFilterMode::LPF24);
    ladder.prepare (spec);
    ladder.setCutoffFrequencyHz (ladderCutoff);
    ladder.setResonance (ladderResonance);

    std::vector<float> out ((size_t) numSamples);

    for (auto& v : out)
    {
        const auto o1 = osc1.processSample (440.0f);
        const auto o2 = osc2.processSample (440.0f);
        // The held accent pushes the saturator harder: drive 2.5 with accent 0.4 gives 2.5 * 1.2 =
        // 3, halved to 1.5 times the oscillator sum. This must come before the clipper, since
        // scaling after a nonlinear stage gives another sound.
        const auto driven = s.drive * (1.0f + 0.5f * heldAccent) * (o1 + s.gain2 * o2) * 0.5f;
        const auto saturated = clipper.processSample (driven);
        // The held accent acts a second time as level after saturation, from 0.3 without accent to
        // 0.5 at accent 1.
        const auto h = highPass.processSample (0, (0.3f + 0.2f * heldAccent) * saturated);
        v = ladder.processSample (h) * s.level * s.synthGain;
    }

    return out;
}
} // namespace

TEST (VoiceSynth, ChainFollowsItsParametersThroughSaturatorHighPassAndLadder)
{
    struct Case
    {
        VoiceSettings settings;
        float ladderCutoff, ladderResonance, heldAccent;
    };

    auto make = [] (float wave1, float wave2, float gain2, float drive, float cutoff, float res,
                    float accent, bool triggers, float synthGain, float level) {
        VoiceSettings s;
        s.wave1 = wave1;
        s.wave2 = wave2;
        s.gain2 = gain2;
        s.drive = drive;
        s.cutoff = cutoff;
        s.res = res;
        s.accent = accent;
        s.gateOpen = triggers;
        // The first trigger falls on sample 0, so the accent is held from the start, as the
        // reference assumes. Later triggers hold the same value again.
        s.triggerEvery = triggers ? 3000 : 0;
        s.synthGain = synthGain;
        s.level = level;
        return s;
    };

    // The expected ladder values follow from the settings: resonance is res / 5, so 0.71 gives
    // 0.142, and cutoff is cutoff + 5000 * accent up to 8000, so 300 with accent 0.25 gives 1550.
    // The fifth case has an accent but no trigger: its cutoff rises while its held accent stays 0.
    const Case cases[] = {
        { make (0.0f, 0.5f, 0.0f, 1.0f, 1000.0f, 0.71f, 0.0f, false, 1.0f, 1.0f), 1000.0f, 0.142f, 0.0f },
        { make (0.3f, 1.0f, 1.0f, 5.0f, 20.0f, 3.0f, 0.0f, false, 3.0f, 0.5f), 20.0f, 0.6f, 0.0f },
        { make (1.0f, 0.7f, 0.5f, 2.5f, 1000.0f, 0.1f, 0.4f, true, 1.5f, 1.0f), 3000.0f, 0.02f, 0.4f },
        { make (0.5f, 0.0f, 0.25f, 1.0f, 4000.0f, 1.5f, 1.0f, true, 2.0f, 0.8f), 8000.0f, 0.3f, 1.0f },
        { make (0.5f, 0.5f, 1.0f, 3.0f, 6000.0f, 0.71f, 0.6f, false, 1.0f, 1.0f), 8000.0f, 0.142f, 0.0f },
        { make (0.8f, 0.2f, 0.7f, 4.2f, 300.0f, 2.2f, 0.25f, true, 0.5f, 0.25f), 1550.0f, 0.44f, 0.25f }
    };

    const double rate = 48000.0;
    const int numSamples = 9600;
    // The synth gain ramps up from 0 over the first 10 ms after preparation; compare after it.
    const int settled = (int) std::lround (0.01 * rate);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "wave " << c.settings.wave1 << "/" << c.settings.wave2
                                         << ", cutoff " << c.settings.cutoff << ", res " << c.settings.res
                                         << ", accent " << c.settings.accent);

        VoiceRig rig (rate);
        const auto actual = rig.render (c.settings, numSamples);
        const auto expected = referenceVoice (c.settings, c.ladderCutoff, c.ladderResonance, c.heldAccent, rate, numSamples);

        // Gain is applied after the ladder, so the initial ramp leaves no trace in the filter
        // states and the two signals can agree from sample 480 on.
        for (int i = settled; i < numSamples; ++i)
            ASSERT_NEAR (actual[(size_t) i], expected[(size_t) i], 1.0e-5f) << "sample " << i;
    }
}

TEST (VoiceSynth, AmpLevelZeroGivesExactSilence)
{
    std::vector<VoiceSettings> cases;
    // A fixed seed makes a failing case repeatable.
    std::mt19937 random (1234);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    for (int i = 0; i < 6; ++i)
    {
        VoiceSettings s;
        s.level = 0.0f;
        s.note = std::floor (unit (random) * 127.0f);
        s.wave1 = unit (random);
        s.wave2 = unit (random);
        s.pitch2 = std::round (unit (random) * 48.0f - 24.0f);
        s.gain2 = unit (random);
        s.drive = 5.0f;
        s.cutoff = 20.0f + unit (random) * 7980.0f;
        s.res = 3.0f;
        s.synthGain = 3.0f;
        s.accent = unit (random);
        // Open and closed gates alternate, so silence is checked both with and without triggers
        // reaching the voice.
        s.gateOpen = i % 2 == 0;
        s.triggerEvery = 700;
        cases.push_back (s);
    }

    for (const auto& s : cases)
    {
        VoiceRig rig;

        for (auto v : rig.render (s, 20000))
            ASSERT_EQ (v, 0.0f);
    }
}

TEST (VoiceSynth, SynthGainChangeWaitsForTheNextBlockAndRampsOverTenMilliseconds)
{
    const double rates[] = { 44100.0, 48000.0, 96000.0 };

    for (auto rate : rates)
    {
        SCOPED_TRACE (testing::Message() << rate << " Hz");

        // Longer than the longest ramp, 960 samples at 96 kHz, so the whole ramp fits in one
        // block. The four settling blocks also outlast the ramp after preparation.
        const int block = 1024;
        const auto rampLength = (int) std::lround (0.01 * rate);

        VoiceSettings steady;
        steady.wave1 = 0.0f;
        steady.synthGain = 1.0f;

        VoiceRig reference (rate, block), changed (rate, block);
        const auto settle = 4 * block;
        reference.render (steady, settle);
        changed.render (steady, settle);

        // The change arrives after a block has started: the voice takes it at the next block start.
        std::vector<float> expected ((size_t) block), left ((size_t) block), right ((size_t) block);
        std::vector<double> ratio;

        for (int b = 0; b < 4; ++b)
        {
            // The blocks are driven by hand because render applies settings before beginBlock, and
            // here the change has to land between beginBlock and renderBlock.
            reference.synth.beginBlock();
            changed.synth.beginBlock();

            if (b == 0)
                changed.host.set (OUTPUT_GAIN, 2.0f);

            reference.synth.renderBlock (expected.data(), right.data(), block);
            changed.synth.renderBlock (left.data(), right.data(), block);

            for (int i = 0; i < block; ++i)
            {
                const auto r = expected[(size_t) i];
                // Near a zero crossing the quotient is mostly rounding error, so NaN marks the
                // sample as unusable while keeping the indices aligned with time.
                ratio.push_back (std::abs (r) > 1.0e-3f ? left[(size_t) i] / r : std::nan (""));
            }
        }

        for (size_t i = 0; i < ratio.size(); ++i)
        {
            if (std::isnan (ratio[i]))
                continue;

            // k counts from the start of the second block, where the new gain is taken up. At 44.1
            // kHz the ramp has 441 samples: k = 0 expects 1 + 1/441, k = 440 reaches 2, and it
            // stays there.
            const auto k = (int) i - block;
            const auto expected = k < 0 ? 1.0 : 1.0 + std::min (1.0, (k + 1) / (double) rampLength);
            ASSERT_NEAR (ratio[i], expected, 1.0e-4) << "sample " << i;
        }
    }
}

TEST (VoiceSynth, ExtremeAndChangingSettingsStayFinite)
{
    std::mt19937 random (20240611);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    for (double rate : { 44100.0, 96000.0 })
    {
        // One rig lives through all 3000 blocks, so filter and gain states are carried across each
        // jump in the settings.
        VoiceRig rig (rate, 128);
        float largest = 0.0f;

        for (int block = 0; block < 3000; ++block)
        {
            VoiceSettings s;
            // Corners of every range half of the time, anywhere in between otherwise.
            auto pick = [&] (float lo, float hi) {
                const auto u = unit (random);
                return u < 0.25f ? lo : u < 0.5f ? hi
                                                 : lo + unit (random) * (hi - lo);
            };

            s.note = std::floor (pick (0.0f, 127.0f));
            s.wave1 = pick (0.0f, 1.0f);
            s.wave2 = pick (0.0f, 1.0f);
            s.pitch2 = std::round (pick (-24.0f, 24.0f));
            s.detune1 = std::round (pick (-50.0f, 50.0f));
            s.detune2 = std::round (pick (-50.0f, 50.0f));
            s.gain2 = pick (0.0f, 1.0f);
            s.drive = pick (1.0f, 5.0f);
            s.cutoff = std::round (pick (20.0f, 8000.0f));
            s.res = pick (0.1f, 3.0f);
            s.synthGain = pick (0.0f, 3.0f);
            s.accent = pick (0.0f, 1.0f);
            s.level = pick (0.0f, 1.0f);
            s.gateOpen = unit (random) < 0.5f;
            // Gives 1 to 200, never 0, so a block with an open gate can have a trigger on each
            // sample.
            s.triggerEvery = 1 + (int) (unit (random) * 200.0f);

            for (auto v : rig.render (s, 128))
            {
                ASSERT_TRUE (std::isfinite (v)) << "block " << block;
                largest = std::max (largest, std::abs (v));
            }
        }

        // A loose ceiling that catches a filter running away while its output is still finite.
        EXPECT_LT (largest, 20.0f);
    }
}
