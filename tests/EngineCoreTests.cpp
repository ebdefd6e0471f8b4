// The voice's and the effects' cores stand alone: no matrix, no parameter, only their setters.
// Each fixture sets a core the way a caller would and checks what a listener would notice.

#include "EffectsTestRig.h"
#include "engine/DelayCore.h"
#include "engine/PhaserCore.h"
#include "engine/VerbCore.h"
#include "engine/VoiceCore.h"
#include "engine/WavefolderCore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
/** Root mean square of the samples from `from` on. */
double rms (const std::vector<float>& x, size_t from)
{
    double sum = 0.0;

    for (auto i = from; i < x.size(); ++i)
        sum += (double) x[i] * (double) x[i];

    return std::sqrt (sum / (double) (x.size() - from));
}

std::vector<float> sine (double frequency, double sampleRate, size_t length)
{
    std::vector<float> x (length);

    for (size_t i = 0; i < length; ++i)
        x[i] = (float) std::sin (juce::MathConstants<double>::twoPi * frequency * (double) i / sampleRate);

    return x;
}
} // namespace

TEST (PhaserCore, HalfWetNotchSitsAtTheCentreWithoutDepth)
{
    // Six all-passes turn a tone at their cutoff by 540 degrees, which half the dry signal then
    // cancels. Where each turns it by 60 degrees the six make a whole turn and the tone passes.
    const struct
    {
        double rate;
        float centre;
    } cases[] = { { 44100.0, 700.0f }, { 48000.0, 2000.0f }, { 96000.0, 5000.0f }, { 44100.0, 150.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.centre) + " Hz at " + juce::String (c.rate));

        // The bilinear transform turns a tone by 60 degrees where tan (pi f / rate) is
        // tan (30 degrees) times the cutoff's.
        const auto passing = c.rate / juce::MathConstants<double>::pi
                             * std::atan (std::tan (juce::MathConstants<double>::pi * c.centre / c.rate) / std::sqrt (3.0));

        for (const auto& [frequency, notch] : { std::pair { (double) c.centre, true }, std::pair { passing, false } })
        {
            PhaserCore phaser;
            phaser.prepare (stereoSpec (c.rate, 256));
            phaser.setDepth (0.0f);
            phaser.setCentreFrequency (c.centre);
            phaser.setMix (0.5f);
            phaser.reset();

            const auto input = sine (frequency, c.rate, (size_t) c.rate / 2);
            std::vector<float> output;

            for (size_t start = 0; start < input.size(); start += 256)
            {
                phaser.beginBlock (256);

                for (size_t i = start; i < start + 256 && i < input.size(); ++i)
                {
                    float left = input[i], right = input[i];
                    phaser.processSample (left, right);
                    ASSERT_EQ (left, right);
                    output.push_back (left);
                }

                phaser.endBlock (256);
            }

            EXPECT_NEAR (phaser.getStageFrequency(), c.centre, c.centre * 1.0e-4f);
            const auto gain = rms (output, output.size() / 2) / rms (input, input.size() / 2);

            if (notch)
                EXPECT_LT (gain, 1.0e-3) << frequency << " Hz";
            else
                EXPECT_GT (gain, 0.999) << frequency << " Hz";
        }
    }
}

TEST (DelayCore, EchoArrivesAfterTheTimeInSamples)
{
    // Without feedback an impulse comes back once on each channel: left after the time, right
    // after the time (two lines) or twice the time (ping-pong), never sooner than one sample and
    // never later than the line's 8 seconds.
    const struct
    {
        double rate;
        float seconds;
        int type;
        int left, right;
    } cases[] = {
        { 44100.0, 0.01f, 0, 441, 441 },
        { 44100.0, 0.01f, 1, 441, 882 },
        { 48000.0, 0.2f, 1, 9600, 19200 },
        { 96000.0, 0.125f, 0, 12000, 12000 },
        { 44100.0, 1.0e-6f, 0, 1, 1 },
        { 8000.0, 10.0f, 0, 64000, 64000 },
        { 8000.0, 5.0f, 1, 40000, 64000 }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.seconds) + " s, type " + juce::String (c.type) + " at " + juce::String (c.rate));
        DelayCore delay;
        delay.prepare (stereoSpec (c.rate));
        delay.setType (c.type);
        delay.setDelayTime (c.seconds);
        delay.setFeedback (0.0f);
        delay.setMix (1.0f);

        // Silence while the time ramps to its target.
        for (int i = 0; i < (int) (0.2 * c.rate); ++i)
        {
            float left = 0.0f, right = 0.0f;
            delay.processSample (left, right);
        }

        std::vector<float> left, right;

        for (int i = 0; i <= std::max (c.left, c.right) + 10; ++i)
        {
            float l = i == 0 ? 1.0f : 0.0f, r = l;
            delay.processSample (l, r);
            left.push_back (l);
            right.push_back (r);
        }

        EXPECT_EQ (firstNonZero (left), c.left);
        EXPECT_EQ (firstNonZero (right), c.right);
    }
}

TEST (VerbCore, TailLastsLongerAsTheSpaceGrows)
{
    // The time an impulse's tail takes to fall 60 dB below its loudest 10 ms, with the wet
    // output alone: more space, more feedback and less damping, a longer tail.
    const auto rate = 44100.0;
    double previous = 0.0;

    for (const auto space : { 0.0f, 0.5f, 1.0f })
    {
        SCOPED_TRACE (space);
        VerbCore verb;
        verb.prepare (stereoSpec (rate));
        verb.setParameters (space, 1.0f);
        verb.reset();

        for (int i = 0; i < 1000; ++i)
        {
            float left = 0.0f, right = 0.0f;
            verb.processSample (left, right);
        }

        const auto window = (int) (0.01 * rate);
        std::vector<double> levels;
        double energy = 0.0;

        for (int i = 0; i < (int) (6.0 * rate); ++i)
        {
            float left = i == 0 ? 1.0f : 0.0f, right = left;
            verb.processSample (left, right);
            energy += (double) left * left + (double) right * right;

            if ((i + 1) % window == 0)
            {
                levels.push_back (energy);
                energy = 0.0;
            }
        }

        const auto loudest = *std::max_element (levels.begin(), levels.end());
        size_t last = 0;

        for (size_t w = 0; w < levels.size(); ++w)
            if (levels[w] > loudest * 1.0e-6)
                last = w;

        const auto decay = (double) (last + 1) * window / rate;
        EXPECT_GT (decay, previous * 1.5);
        EXPECT_LT (decay, 5.0);
        previous = decay;
    }

    EXPECT_GT (previous, 1.5);
}

TEST (WavefolderCore, FoldCeilingIsTakenAfreshAtEveryPreparation)
{
    WavefolderCore distortion;

    // Each preparation follows the one before it in the same object.
    const struct
    {
        double rate;
        float ceiling;
    } preparations[] = { { 22050.0, 11025.0f }, { 44100.0, 15000.0f }, { 16000.0, 8000.0f }, { 48000.0, 15000.0f }, { 96000.0, 15000.0f }, { 24000.0, 12000.0f } };

    for (const auto& p : preparations)
    {
        distortion.prepare (stereoSpec (p.rate));
        EXPECT_EQ (distortion.getMaxFoldFrequency(), p.ceiling) << "at " << p.rate;
    }
}

TEST (WavefolderCore, ShapeCornersGiveTheirFoldSaturationAndGain)
{
    // The distortion's formula written out with std::tanh, with the targets each corner of the
    // shape must reach; the core's table tanh differs from std::tanh far below the tolerance.
    const struct
    {
        double earlierRate; // 0: no earlier preparation
        double rate;
        float shape, fold, wet, saturation, inputGain;
    } cases[] = {
        { 0.0, 44100.0, 0.0f, 200.0f, 0.0f, 0.7f, 1.0f },
        { 0.0, 44100.0, 0.2f, 200.0f, 0.5f, 0.7f, 1.0f },
        { 0.0, 44100.0, 0.4f, 200.0f, 1.0f, 0.7f, 1.0f },
        { 0.0, 44100.0, 0.7f, 1732.0508f, 1.0f, 0.7f, 1.0f },
        { 0.0, 44100.0, 0.85f, 5097.1327f, 1.0f, 0.85f, 1.7f },
        { 0.0, 44100.0, 1.0f, 15000.0f, 1.0f, 1.0f, 3.8f },
        { 0.0, 22050.0, 1.0f, 11025.0f, 1.0f, 1.0f, 3.8f },
        { 22050.0, 44100.0, 1.0f, 15000.0f, 1.0f, 1.0f, 3.8f },
        { 0.0, 96000.0, 1.0f, 15000.0f, 1.0f, 1.0f, 3.8f }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("shape ") + juce::String (c.shape) + " at " + juce::String (c.rate)
                      + " after " + juce::String (c.earlierRate));
        WavefolderCore distortion;

        if (c.earlierRate > 0.0)
            distortion.prepare (stereoSpec (c.earlierRate));

        distortion.prepare (stereoSpec (c.rate));
        distortion.setShape (c.shape);

        // Zeros keep every state at exactly 0 while the ramps reach their targets.
        for (int i = 0; i < 400; ++i)
            distortion.processSample (0.0f);

        juce::dsp::StateVariableTPTFilter<float> dc;
        dc.prepare (stereoSpec (c.rate));
        dc.setType (juce::dsp::StateVariableTPTFilterType::highpass);
        dc.setCutoffFrequency (5.0f);

        float last = 0.0f;
        float worst = 0.0f;

        for (auto in : seededNoise (4000, 7, 0.8f))
        {
            const auto x = in * c.inputGain;
            const auto y = c.saturation * std::tanh (x) + (1.0f - c.saturation) * x + 0.9f * std::tanh (last)
                           - 0.4f * std::sin (juce::MathConstants<float>::twoPi * c.fold * x / (float) c.rate);
            last = y;
            const auto expected = dc.processSample (0, y / 1.9f) * c.wet + x * (1.0f - c.wet);
            worst = std::max (worst, std::abs (distortion.processSample (in) - expected));
        }

        EXPECT_LT (worst, 2.0e-4f);
    }
}

TEST (VoiceCore, AccentDrivesTheVoiceOnlyOnceATriggerHoldsIt)
{
    // At the ladder's 8000 Hz ceiling the accent can no longer lift the cutoff: it reaches the
    // sound only through the drive and the high-pass's input, which follow the held accent.
    const auto render = [] (float accent, int triggerAt) {
        VoiceCore voice;
        voice.prepare ({ 48000.0, 256, 1 });
        voice.setWaves (0.2f, 0.9f);
        voice.setPitch (57.0f, 7.0f);
        voice.setDetune (0.0f, 11.0f);
        voice.setOsc2Gain (0.5f);
        voice.setDrive (2.0f);
        voice.setCutoffFrequency (8000.0f);
        voice.setResonance (1.0f);
        voice.setLevel (1.0f);
        voice.setGain (1.0f);
        voice.setAccent (accent);

        std::vector<float> out;

        for (int i = 0; i < 4800; ++i)
            out.push_back (voice.processSample (i == triggerAt));

        return out;
    };

    const auto plain = render (0.0f, -1);
    EXPECT_GT (rms (plain, 0), 0.01);
    EXPECT_EQ (render (1.0f, -1), plain);
    EXPECT_EQ (render (0.0f, 100), plain);

    const auto accented = render (1.0f, 100);
    EXPECT_TRUE (std::equal (plain.begin(), plain.begin() + 100, accented.begin()));
    EXPECT_GT (rms (accented, 200) / rms (plain, 200), 1.2);
}
