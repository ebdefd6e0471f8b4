#pragma once

#include "engine/Filter.h"
#include "engine/FloatPair.h"
#include "engine/MorphFilter.h"
#include "engine/Osc.h"
#include "engine/RingDelay.h"
#include "engine/TanhClipper.h"
#include "engine/TptFilter.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

/** The least work one stereo sample of the engine can cost: the signal path of the voice and the
    four effects run on their bare DSP primitives with fixed settings. No matrix, no sources, no
    parameter getters, no ramps, no coefficient refreshes. The engine's cost is judged against it.

    The primitives are the engine's own where they are public (the oscillators, the ladder, the
    tanh table, the state-variable filters, the ring delay, the morphing filter); the phaser's
    all-pass stages and the reverb's combs and all-passes are private to their units, so their
    one-sample steps are written out here with the same arithmetic, the same buffer lengths and
    the same layout (the delay's filters and the reverb step both channels together in one
    FloatPair, as those effects do).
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
        reverb.prepare ((int) sampleRate);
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

        // Phaser: six all-passes per channel with feedback, then the mix.
        float u[2] = { shaped, shaped };

        for (int ch = 0; ch < 2; ++ch)
        {
            auto x = u[ch] - phaserFeedback[(size_t) ch];

            for (auto& s : stageStates[(size_t) ch])
            {
                const auto a = stageCoefficient * (x - s);
                const auto b = a + s;
                s = b + a;
                x = 2.0f * b - x;
            }

            phaserFeedback[(size_t) ch] = 0.3f * x;
            u[ch] += (x - u[ch]) * 0.5f;
        }

        // Delay: two reads, tone low-pass, saturated and high-passed feedback, morphing return.
        const auto in = u[0];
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

        reverb.processSample (l, r);

        left = 0.7f * l;
        right = 0.7f * r;
    }

private:
    /** The reverb's combs and all-passes at the reverb's lengths, with fixed gains, laid out as
        the reverb lays them out: filter i of both channels side by side in one FloatPair,
        every ring read at its cursor plus one shared offset. */
    struct BareReverb
    {
        struct RingPair
        {
            std::array<std::vector<float>, 2> buffer;
            std::array<int, 2> index {};
            std::array<float*, 2> cursor {};
        };

        void prepare (int rate)
        {
            static constexpr int combLengths[] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
            static constexpr int allPassLengths[] = { 556, 441, 341, 225 };

            for (size_t ch = 0; ch < 2; ++ch)
            {
                const auto spread = ch == 0 ? 0 : 23;

                for (size_t i = 0; i < 8; ++i)
                    combs[i].buffer[ch].assign ((size_t) ((combLengths[i] + spread) * rate / 44100), 0.0f);

                for (size_t i = 0; i < 4; ++i)
                    allPasses[i].buffer[ch].assign ((size_t) ((allPassLengths[i] + spread) * rate / 44100), 0.0f);
            }

            rewind();
        }

        void rewind() noexcept
        {
            stepsToWrap = std::numeric_limits<int>::max();

            const auto move = [this] (RingPair& ring)
            {
                for (size_t ch = 0; ch < 2; ++ch)
                {
                    const auto length = (int) ring.buffer[ch].size();
                    auto& index = ring.index[ch];
                    index += offset;

                    if (index >= length)
                        index -= length;

                    ring.cursor[ch] = ring.buffer[ch].data() + index;
                    stepsToWrap = std::min (stepsToWrap, length - index);
                }
            };

            std::for_each (combs.begin(), combs.end(), move);
            std::for_each (allPasses.begin(), allPasses.end(), move);
            offset = 0;
        }

        static FloatPair flush (FloatPair v) noexcept
        {
            const FloatPair tenth (0.1f);
            return (v + tenth) - tenth;
        }

        void processSample (float& left, float& right) noexcept
        {
            const FloatPair in ((left + right) * 0.015f);
            FloatPair sum;
            const auto at = offset;

            for (size_t i = 0; i < 8; ++i)
            {
                auto* l = combs[i].cursor[0] + at;
                auto* r = combs[i].cursor[1] + at;
                const auto o = FloatPair::load (l, r);
                const auto h = flush (o * FloatPair (0.6f) + FloatPair::load (held[i]) * FloatPair (0.4f));
                h.store (held[i]);
                flush (in + h * FloatPair (0.84f)).store (l, r);
                sum = sum + o;
            }

            auto x = sum;

            for (auto& a : allPasses)
            {
                auto* l = a.cursor[0] + at;
                auto* r = a.cursor[1] + at;
                const auto b = FloatPair::load (l, r);
                flush (x + FloatPair (0.5f) * b).store (l, r);
                x = b - x;
            }

            if (++offset == stepsToWrap)
                rewind();

            const auto y = (FloatPair (left, right) * FloatPair (1.4f) + x * FloatPair (0.6f)) + x.swapped() * FloatPair (0.3f);
            left = y.left();
            right = y.right();
        }

        std::array<RingPair, 8> combs;
        std::array<RingPair, 4> allPasses;
        std::array<std::array<float, 2>, 8> held {};
        int offset = 0, stepsToWrap = 1;
    };

    float rate = 44100.0f;
    Osc osc1, osc2;
    TanhClipper clipper;
    juce::dsp::StateVariableTPTFilter<float> voiceHighPass;
    TptFilter foldHighPass, feedbackHighPass, tone;
    Filter ladder;

    float foldStep = 0.0f, lastFold = 0.0f;

    float stageCoefficient = 0.0f;
    std::array<std::array<float, 6>, 2> stageStates {};
    std::array<float, 2> phaserFeedback {};

    RingDelay line;
    float delay0 = 1.0f, delay1 = 1.0f;
    MorphFilter morph;

    BareReverb reverb;
};
