#pragma once

#include "engine/Filter.h"
#include "engine/FloatPair.h"
#include "engine/MorphFilter.h"
#include "engine/Osc.h"
#include "engine/ReverbTank.h"
#include "engine/RingDelay.h"
#include "engine/TanhClipper.h"
#include "engine/TptFilter.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

/** The least work one stereo sample of the engine can cost: the signal path of the voice and the
    four effects run on their bare DSP primitives with fixed settings. No matrix, no sources, no
    parameter getters, no ramps, no coefficient refreshes. The engine's cost is judged against it.

    The primitives are the engine's own where they are public (the oscillators, the ladder, the
    tanh table, the state-variable filters, the ring delay, the morphing filter, the reverb's
    comb and all-pass network); the phaser's all-pass stages are private to it, so their
    one-sample steps are written out here with the same arithmetic. The phaser, the delay's
    filters and the reverb step both channels together in FloatPairs, as those effects do.
*/
class EngineFloor
{
public:
    void prepare (double sampleRate, int blockSize)
    {
        const juce::dsp::ProcessSpec mono { sampleRate, (juce::uint32) blockSize, 1 };
        const juce::dsp::ProcessSpec stereo { sampleRate, (juce::uint32) blockSize, 2 };
        rate = (float) sampleRate;

        osc1.prepare (mono);
        osc2.prepare (mono);
        osc1.setWave (0.25f);
        osc2.setWave (0.75f);

        ladder.setMode (juce::dsp::LadderFilterMode::LPF24);
        ladder.prepare (mono);
        ladder.setCutoffFrequencyHz (1200.0f);
        ladder.setResonance (0.3f);
        ladder.reset();

        voiceHighPass.prepare (mono);
        voiceHighPass.setType (juce::dsp::StateVariableTPTFilterType::highpass);
        voiceHighPass.setCutoffFrequency (5.0f);

        for (auto* f : { &foldHighPass, &feedbackHighPass })
        {
            f->prepare (stereo);
            f->setType (juce::dsp::StateVariableTPTFilterType::highpass);
            f->setCutoffFrequency (5.0f);
        }

        tone.prepare (stereo);
        tone.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
        tone.setCutoffFrequency (6500.0f);

        const auto g = std::tan (juce::MathConstants<double>::pi * 900.0 / sampleRate);
        stageCoefficient = (float) (g / (1.0 + g));

        line.prepare ((int) (8.0 * sampleRate));
        delay0 = 0.25f * rate;
        delay1 = 0.5f * rate;

        morph.prepare (stereo);
        morph.setCutoffFrequency (2000.0f);

        foldStep = juce::MathConstants<float>::twoPi * 2000.0f / rate;
        reverb.setSampleRate ((int) sampleRate);
    }

    /** One stereo sample of the whole chain. */
    void renderSample (float& left, float& right) noexcept
    {
        // Voice: two oscillators, saturator, high-pass, ladder, level.
        const auto o1 = osc1.processSample (220.0f);
        const auto o2 = osc2.processSample (330.0f);
        const auto y = clipper.processSample (1.5f * (o1 + 0.5f * o2) * 0.5f);
        const auto h = voiceHighPass.processSample (0, 0.4f * y);
        const auto v = 0.8f * ladder.processSample (h);

        // Distortion: tanh share, feedback of the last fold, sine fold, high-pass, wet blend.
        const auto folded = 0.85f * clipper.processSample (v) + 0.15f * v + 0.9f * clipper.processSample (lastFold)
                            - 0.4f * std::sin (foldStep * v);
        lastFold = folded;
        const auto d = foldHighPass.processSample (0, folded / 1.9f);
        const auto shaped = 0.5f * d + 0.5f * v;

        // Phaser: six all-passes per channel with feedback, then the mix; both channels side by
        // side in a FloatPair, as the phaser runs them.
        const FloatPair u (shaped);
        const FloatPair coefficient (stageCoefficient);
        auto swept = u - FloatPair::load (phaserFeedback);

        for (auto& state : stageStates)
        {
            const auto s = FloatPair::load (state);
            const auto a = coefficient * (swept - s);
            const auto b = a + s;
            (b + a).store (state);
            swept = FloatPair (2.0f) * b - swept;
        }

        (FloatPair (0.3f) * swept).store (phaserFeedback);
        const auto phased = u + (swept - u) * FloatPair (0.5f);

        // Delay: two reads, tone low-pass, saturated and high-passed feedback, morphing return.
        const auto in = phased.left();
        line.setDelay (delay0);
        const auto r0 = line.popSample (0);
        line.setDelay (delay1);
        const auto r1 = line.popSample (1);
        const auto f = tone.processPair ({ r0, r1 });
        const FloatPair vin (in);
        const auto fed = vin + FloatPair (0.5f) * f;
        const auto z = feedbackHighPass.processPair ({ clipper.processSample (fed.left()), clipper.processSample (fed.right()) });
        line.pushSample (0, z.left());
        line.pushSample (1, z.right());
        const auto echoes = vin + (morph.processPair (f, 0.3f) - vin) * FloatPair (0.5f);
        auto l = echoes.left();
        auto r = echoes.right();

        // The reverb with its levels fixed.
        const auto x = reverb.processSample ((l + r) * 0.015f, FloatPair (0.6f), FloatPair (0.4f), FloatPair (0.84f));
        const auto wet = (FloatPair (l, r) * FloatPair (1.4f) + x * FloatPair (0.6f)) + x.swapped() * FloatPair (0.3f);
        l = wet.left();
        r = wet.right();

        left = 0.7f * l;
        right = 0.7f * r;
    }

private:
    float rate = 44100.0f;
    Osc osc1, osc2;
    TanhClipper clipper;
    juce::dsp::StateVariableTPTFilter<float> voiceHighPass;
    TptFilter foldHighPass, feedbackHighPass, tone;
    Filter ladder;

    float foldStep = 0.0f, lastFold = 0.0f;

    float stageCoefficient = 0.0f;
    std::array<std::array<float, 2>, 6> stageStates {};
    std::array<float, 2> phaserFeedback {};

    RingDelay line;
    float delay0 = 1.0f, delay1 = 1.0f;
    MorphFilter morph;

    ReverbTank reverb;
};
