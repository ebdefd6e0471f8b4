#pragma once

// The delay and the reverb as they were before they were made faster: one channel at
// a time, in plain float code. The current units must give the same bits; these copies are the
// formula they are held to, so they are never to be "improved".

#include "engine/MorphFilter.h"
#include "engine/ParameterReader.h"
#include "engine/RingDelay.h"
#include "engine/TanhClipper.h"
#include "engine/TptFilter.h"
#include "parameters/params.h"
#include "modulation/ModMatrix.h"
#include "modulation/Rates.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <functional>
#include <vector>

namespace legacy
{
class Delay
{
public:
    explicit Delay (ModMatrix& matrix);

    int getMaximumDelayInSamples() const noexcept { return maxDelay; }

    float getDelayInSamples (int channel) const noexcept { return lastDelay[channel]; }

    float getFilterCutoff() const noexcept { return morphFilter.getCutoffFrequency(); }

    void prepare (const juce::dsp::ProcessSpec& spec);

    void beginBlock (float bpm) noexcept;

    void processSample (float& left, float& right) noexcept;

private:
    void refresh() noexcept;

    ParameterReader syncGetter;
    std::function<float()> rateGetter;
    ParameterReader morphGetter, cutoffGetter, timeGetter, feedbackGetter, mixGetter, typeGetter;
    ModMatrix* matrix;
    float sampleRate = 44100.0f;
    float inverseBpm = 1.0f / 120.0f;
    int refreshCounter = 0;
    int type = 0;
    RingDelay line;
    juce::SmoothedValue<float> time0, time1, morph, feedback, mix;
    TanhClipper clipper;
    TptFilter dcBlocker, tone;
    MorphFilter morphFilter;
    int maxDelay = 0;
    float maxCutoff = 20000.0f;
    float lastDelay[2] = { 0.0f, 0.0f };
};

class Verb
{
public:
    static constexpr int numCombs = 8;
    static constexpr int numAllPasses = 4;

    explicit Verb (ModMatrix& matrix);

    void setParameters (float space, float mix) noexcept;

    int getCombLength (int channel, int index) const noexcept { return combs[(size_t) channel][(size_t) index].size; }

    int getAllPassLength (int channel, int index) const noexcept { return allPasses[(size_t) channel][(size_t) index].size; }

    void prepare (const juce::dsp::ProcessSpec& spec);

    void setSampleRate (double sampleRate);

    void reset();

    void processSample (float& left, float& right) noexcept;

private:
    struct Comb
    {
        std::vector<float> buffer;
        int size = 0;
        int index = 0;
        float held = 0.0f;
    };

    struct AllPass
    {
        std::vector<float> buffer;
        int size = 0;
        int index = 0;
    };

    ParameterReader spaceGetter, mixGetter;
    ModMatrix* matrix;
    float roomSize = 0.0f, damping = 0.0f, wetLevel = 0.0f, dryLevel = 0.0f, width = 0.0f;
    float gain = 0.015f;
    std::array<std::array<Comb, numCombs>, 2> combs;
    std::array<std::array<AllPass, numAllPasses>, 2> allPasses;
    juce::SmoothedValue<float> dampingRamp, feedbackRamp, dryGain, wetGain1, wetGain2;
    float lastSpace = -1.0f, lastMix = -1.0f;
};

namespace
{
constexpr int refreshPeriod = 8;
constexpr float minCutoff = 20.0f;

// Delay targets stay finite and below this before they reach the ramps: an infinite target
// (a tempo of 0) would turn the next ramp into inf - inf. Any real time lies far below it (480
// seconds at 192 kHz is under 10^8 samples); the line itself holds anything above 8 seconds at
// its maximum.
constexpr float rampCeiling = 1.0e9f;
} // namespace

inline Delay::Delay (ModMatrix& m) : matrix (&m) {}

inline void Delay::prepare (const juce::dsp::ProcessSpec& spec)
{
    jassert (spec.numChannels >= 2);
    sampleRate = (float) spec.sampleRate;

    syncGetter.bind (*matrix, DELAY_SYNC);
    rateGetter = matrix->getModulatedNormalisedParameterGetter (DELAY_TIME_MS.getParamID(), false);
    morphGetter.bind (*matrix, DELAY_FILT_MORPH);
    cutoffGetter.bind (*matrix, DELAY_FILT_CUTOFF);
    timeGetter.bind (*matrix, DELAY_TIME_MS);
    feedbackGetter.bind (*matrix, DELAY_FEEDBACK);
    mixGetter.bind (*matrix, DELAY_MIX);
    typeGetter.bind (*matrix, DELAY_TYPE);

    maxDelay = int (8.0 * spec.sampleRate);
    line.prepare (maxDelay);

    // The filters' tan-based coefficients only make sense below half the sample rate. 0.49 x rate
    // is the ceiling the phaser keeps too; it only bites below 24.5 kHz for the cutoff control
    // (up to 12 kHz) and below 13.3 kHz for the fixed 6.5 kHz tone filter.
    maxCutoff = (float) (0.49 * spec.sampleRate);

    const auto butterworth = 1.0f / std::sqrt (2.0f);
    dcBlocker.prepare (spec);
    dcBlocker.setType (TptFilter::Type::highpass);
    dcBlocker.setCutoffFrequency (5.0f);
    dcBlocker.setResonance (butterworth);

    tone.prepare (spec);
    tone.setType (TptFilter::Type::lowpass);
    tone.setCutoffFrequency (std::min (6500.0f, maxCutoff));
    tone.setResonance (butterworth);

    morphFilter.prepare (spec);
    morphFilter.setCutoffFrequency (juce::jlimit (minCutoff, maxCutoff, morphFilter.getCutoffFrequency()));

    line.reset();

    const auto timeSteps = juce::roundToInt (0.1 * spec.sampleRate);
    const auto smoothSteps = juce::roundToInt (0.03 * spec.sampleRate);
    time0.reset (timeSteps);
    time1.reset (timeSteps);
    morph.reset (smoothSteps);
    feedback.reset (smoothSteps);
    mix.reset (smoothSteps);

    dcBlocker.reset();
    tone.reset();
}

inline void Delay::beginBlock (float bpm) noexcept
{
    inverseBpm = 1.0f / bpm;
    refreshCounter = 0;
}

inline void Delay::refresh() noexcept
{
    const auto sync = syncGetter();
    float seconds;

    if (std::isfinite (sync) && int (sync) == 0)
    {
        seconds = timeGetter() * 0.001f;
    }
    else
    {
        const auto v = rateGetter();
        const auto index = std::isfinite (v) ? juce::jlimit (0, (int) delayRates.size() - 1, int (v * 14.0f)) : 0;
        seconds = inverseBpm * delayRates[(size_t) index];
    }

    const auto samples = std::max (seconds * sampleRate, 1.0f);

    // A NaN time (a NaN tempo or parameter) keeps the last targets.
    if (! std::isnan (samples))
    {
        time0.setTargetValue (std::min (samples, rampCeiling));
        time1.setTargetValue (std::min (type != 0 ? 2.0f * samples : samples, rampCeiling));
    }

    morph.setTargetValue (morphGetter());
    feedback.setTargetValue (feedbackGetter());
    mix.setTargetValue (mixGetter());

    const auto cutoff = cutoffGetter();

    // The same cutoff gives the same coefficients, so the tan behind them is taken only when it
    // moves.
    if (std::isfinite (cutoff))
        if (const auto held = juce::jlimit (minCutoff, maxCutoff, cutoff); held != morphFilter.getCutoffFrequency())
            morphFilter.setCutoffFrequency (held);
}

inline void Delay::processSample (float& left, float& right) noexcept
{
    const auto x = left;

    if (const auto t = typeGetter(); std::isfinite (t))
        type = int (t);

    if (refreshCounter == 0)
        refresh();

    // The line limits the delay too; limiting it here first records what it reads at.
    const auto limit = (float) maxDelay;
    lastDelay[0] = juce::jlimit (0.0f, limit, time0.getNextValue());
    line.setDelay (lastDelay[0]);
    const auto r0 = line.popSample (0);
    lastDelay[1] = juce::jlimit (0.0f, limit, time1.getNextValue());
    line.setDelay (lastDelay[1]);
    const auto r1 = line.popSample (1);

    const auto f0 = tone.processSample (0, r0);
    const auto f1 = tone.processSample (1, r1);

    const auto fb = feedback.getNextValue();

    if (type == 0)
    {
        line.pushSample (0, dcBlocker.processSample (0, clipper.processSample (x + fb * f0)));
        line.pushSample (1, dcBlocker.processSample (1, clipper.processSample (x + fb * f1)));
    }
    else
    {
        const auto z = dcBlocker.processSample (1, clipper.processSample (x + fb * f1));
        line.pushSample (0, z);
        line.pushSample (1, z);
    }

    const auto mx = mix.getNextValue();
    const auto k = morph.getNextValue();
    left = x + (morphFilter.processSample (0, f0, k) - x) * mx;
    right = x + (morphFilter.processSample (1, f1, k) - x) * mx;

    refreshCounter = (refreshCounter + 1) % refreshPeriod;
}

namespace
{
// Comb and all-pass lengths of the left channel at 44100 Hz.
constexpr std::array<int, Verb::numCombs> combTunings { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
constexpr std::array<int, Verb::numAllPasses> allPassTunings { 556, 441, 341, 225 };
constexpr int stereoSpread = 23;

// Adding and taking away 0.1 rounds values far below the float spacing near 0.1 to exactly 0, so
// a dying tail never reaches the denormal range. It needs strict IEEE evaluation to survive.
inline float flush (float v) noexcept
{
    return (v + 0.1f) - 0.1f;
}

inline int scaledLength (int length, int rate)
{
    return (int) ((juce::int64) length * rate / 44100);
}

template <typename Filter>
inline void resize (Filter& filter, int newSize)
{
    if (filter.size != newSize)
    {
        filter.size = newSize;
        filter.index = 0;
    }

    filter.buffer.assign ((size_t) std::max (newSize, 1), 0.0f);
}
} // namespace

inline Verb::Verb (ModMatrix& m) : matrix (&m) {}

inline void Verb::prepare (const juce::dsp::ProcessSpec& spec)
{
    spaceGetter.bind (*matrix, REVERB_SPACE);
    mixGetter.bind (*matrix, REVERB_MIX);

    setSampleRate (spec.sampleRate);
    reset();
    setParameters (spaceGetter(), mixGetter());
    reset();
}

inline void Verb::setSampleRate (double sampleRate)
{
    const auto r = (int) sampleRate;

    for (int ch = 0; ch < 2; ++ch)
    {
        const auto spread = ch == 0 ? 0 : stereoSpread;

        for (int i = 0; i < numCombs; ++i)
        {
            auto& comb = combs[(size_t) ch][(size_t) i];
            resize (comb, scaledLength (combTunings[(size_t) i] + spread, r));
            comb.held = 0.0f;
        }

        for (int i = 0; i < numAllPasses; ++i)
            resize (allPasses[(size_t) ch][(size_t) i], scaledLength (allPassTunings[(size_t) i] + spread, r));
    }

    const auto steps = juce::roundToInt (0.01 * sampleRate);

    for (auto* ramp : { &dampingRamp, &feedbackRamp, &dryGain, &wetGain1, &wetGain2 })
        ramp->reset (steps);
}

inline void Verb::reset()
{
    for (auto& channel : combs)
    {
        for (auto& comb : channel)
        {
            std::fill (comb.buffer.begin(), comb.buffer.end(), 0.0f);
            comb.held = 0.0f;
        }
    }

    for (auto& channel : allPasses)
        for (auto& allPass : channel)
            std::fill (allPass.buffer.begin(), allPass.buffer.end(), 0.0f);
}

inline void Verb::setParameters (float space, float mix) noexcept
{
    lastSpace = space;
    lastMix = mix;

    roomSize = 0.8f * space;
    damping = 1.0f - 0.8f * space;
    width = space * space;
    wetLevel = mix;
    dryLevel = 1.0f - mix;

    dryGain.setTargetValue (2.0f * dryLevel);
    const auto wet = 3.0f * wetLevel;
    wetGain1.setTargetValue (0.5f * wet * (1.0f + width));
    wetGain2.setTargetValue (0.5f * wet * (1.0f - width));
    gain = 0.015f;
    dampingRamp.setTargetValue (0.4f * damping);
    feedbackRamp.setTargetValue (0.28f * roomSize + 0.7f);
}

inline void Verb::processSample (float& left, float& right) noexcept
{
    // The same two values map to the same targets, which the ramps ignore; skipping the mapping
    // then changes nothing.
    const auto space = spaceGetter();
    const auto mix = mixGetter();

    if (space != lastSpace || mix != lastMix)
        setParameters (space, mix);

    const auto in = (left + right) * gain;
    const auto dmp = dampingRamp.getNextValue();
    const auto fbk = feedbackRamp.getNextValue();
    float out[2];

    for (int ch = 0; ch < 2; ++ch)
    {
        float sum = 0.0f;

        for (auto& comb : combs[(size_t) ch])
        {
            auto& slot = comb.buffer[(size_t) comb.index];
            const auto o = slot;
            comb.held = flush (o * (1.0f - dmp) + comb.held * dmp);
            slot = flush (in + comb.held * fbk);

            if (++comb.index >= comb.size)
                comb.index = 0;

            sum += o;
        }

        auto x = sum;

        for (auto& allPass : allPasses[(size_t) ch])
        {
            auto& slot = allPass.buffer[(size_t) allPass.index];
            const auto b = slot;
            slot = flush (x + 0.5f * b);

            if (++allPass.index >= allPass.size)
                allPass.index = 0;

            x = b - x;
        }

        out[ch] = x;
    }

    const auto dry = dryGain.getNextValue();
    const auto w1 = wetGain1.getNextValue();
    const auto w2 = wetGain2.getNextValue();
    const auto l = left;
    const auto r = right;
    left = l * dry + out[0] * w1 + out[1] * w2;
    right = r * dry + out[1] * w1 + out[0] * w2;
}
} // namespace legacy
