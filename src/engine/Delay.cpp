#include "engine/Delay.h"

#include "engine/TailFloor.h"

#include "parameters/params.h"
#include "modulation/ModMatrix.h"
#include "modulation/Rates.h"

namespace
{
constexpr int refreshPeriod = 8;
static_assert ((refreshPeriod & (refreshPeriod - 1)) == 0);
constexpr float minCutoff = 20.0f;

// Delay targets stay finite and below this before they reach the ramps: an infinite target
// (a tempo of 0) would turn the next ramp into inf - inf. Any real time lies far below it (480
// seconds at 192 kHz is under 10^8 samples); the line itself holds anything above 8 seconds at
// its maximum.
constexpr float rampCeiling = 1.0e9f;
} // namespace

Delay::Delay (ModMatrix& m) : matrix (&m) {}

void Delay::prepare (const juce::dsp::ProcessSpec& spec)
{
    jassert (spec.numChannels >= 2);
    sampleRate = (float) spec.sampleRate;

    syncGetter = matrix->getModulatedParameterGetter (DELAY_SYNC.getParamID());
    rateGetter = matrix->getModulatedParameterGetter (DELAY_TIME_MS.getParamID(), true);
    morphGetter = matrix->getModulatedParameterGetter (DELAY_FILT_MORPH.getParamID());
    cutoffGetter = matrix->getModulatedParameterGetter (DELAY_FILT_CUTOFF.getParamID());
    timeGetter = matrix->getModulatedParameterGetter (DELAY_TIME_MS.getParamID());
    feedbackGetter = matrix->getModulatedParameterGetter (DELAY_FEEDBACK.getParamID());
    mixGetter = matrix->getModulatedParameterGetter (DELAY_MIX.getParamID());
    typeGetter = matrix->getModulatedParameterGetter (DELAY_TYPE.getParamID());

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
    written = FloatPair();
    silentWrites = line.getSize();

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

void Delay::beginBlock (float bpm) noexcept
{
    inverseBpm = 1.0f / bpm;
    refreshCounter = 0;
    sampleIndex = 0;

    for (auto* reader : { &syncGetter, &rateGetter, &morphGetter, &cutoffGetter, &timeGetter, &feedbackGetter, &mixGetter, &typeGetter })
        reader->beginBlock();
}

void Delay::refresh (int i) noexcept
{
    holdCutoff (refreshTargets (i));
}

float Delay::refreshTargets (int i) noexcept
{
    const auto sync = syncGetter.at (i);
    float seconds;

    if (std::isfinite (sync) && int (sync) == 0)
    {
        seconds = timeGetter.at (i) * 0.001f;
    }
    else
    {
        seconds = inverseBpm * tableEntry (delayRates, rateGetter.at (i));
    }

    const auto samples = std::max (seconds * sampleRate, 1.0f);

    // A NaN time (a NaN tempo or parameter) keeps the last targets.
    if (! std::isnan (samples))
    {
        time0.setTargetValue (std::min (samples, rampCeiling));
        time1.setTargetValue (std::min (type != 0 ? 2.0f * samples : samples, rampCeiling));
    }

    morph.setTargetValue (morphGetter.at (i));
    feedback.setTargetValue (feedbackGetter.at (i));
    mix.setTargetValue (mixGetter.at (i));
    return cutoffGetter.at (i);
}

void Delay::holdCutoff (float cutoff) noexcept
{
    // The same cutoff gives the same coefficients, so the tan behind them is taken only when it
    // moves.
    if (std::isfinite (cutoff))
        if (const auto held = juce::jlimit (minCutoff, maxCutoff, cutoff); held != morphFilter.getCutoffFrequency())
            morphFilter.setCutoffFrequency (held);
}

forcedinline void Delay::processOne (float& left, float& right) noexcept
{
    const auto x = left;
    const auto i = sampleIndex++;

    if (const auto t = typeGetter.at (i); std::isfinite (t))
        type = int (t);

    if (refreshCounter == 0)
        refresh (i);

    // The line limits the delay too; limiting it here first records what it reads at.
    const auto limit = (float) maxDelay;
    lastDelay[0] = juce::jlimit (0.0f, limit, time0.getNextValue());
    line.setDelay (lastDelay[0]);
    const auto r0 = line.popSample (0);
    lastDelay[1] = juce::jlimit (0.0f, limit, time1.getNextValue());
    line.setDelay (lastDelay[1]);
    const auto r1 = line.popSample (1);

    // Both channels run the same filters with the same settings, side by side in one FloatPair.
    const auto f = tone.processPair ({ r0, r1 });
    const FloatPair in (x);
    const auto fed = in + FloatPair (feedback.getNextValue()) * f;

    // What the line takes below tailFloor is 0: echoes fade out of it for good.
    if (type == 0)
    {
        const auto z = dcBlocker.processPair ({ clipper.processSample (fed.left()), clipper.processSample (fed.right()) })
                           .flushedBelow (tailFloor);
        line.pushSample (0, z.left());
        line.pushSample (1, z.right());
        written = FloatPair::unionOfBits (written, z);
    }
    else
    {
        const auto z = flushedTail (dcBlocker.processSample (1, clipper.processSample (fed.right())));
        line.pushSample (0, z);
        line.pushSample (1, z);
        written = FloatPair::unionOfBits (written, FloatPair (z));
    }

    const FloatPair mx (mix.getNextValue());
    const auto y = in + (morphFilter.processPair (f, morph.getNextValue()) - in) * mx;
    left = y.left();
    right = y.right();

    // The counter never goes negative, so masking is the modulo, without a signed division.
    refreshCounter = (refreshCounter + 1) & (refreshPeriod - 1);
}

void Delay::processSample (float& left, float& right) noexcept
{
    processOne (left, right);
}

bool Delay::isSilent() const noexcept
{
    return silentWrites >= line.getSize() && tone.isSilent() && dcBlocker.isSilent() && morphFilter.isSilent();
}

void Delay::skipBlock (float* right, int numSamples) noexcept
{
    // The refreshes at their samples, and between them the ramps' steps. The morph filter's
    // coefficients act on nothing but +0 meanwhile: the last cutoff read decides them.
    auto cutoff = std::numeric_limits<float>::quiet_NaN();

    for (int i = 0; i < numSamples;)
    {
        if (refreshCounter == 0)
        {
            if (const auto t = typeGetter.at (sampleIndex); std::isfinite (t))
                type = int (t);

            if (const auto c = refreshTargets (sampleIndex); std::isfinite (c))
                cutoff = c;
        }

        const auto steps = std::min (numSamples - i, refreshPeriod - refreshCounter);

        LinearRamp::advanceTogether (steps, time0, time1, feedback, mix, morph);

        sampleIndex += steps;
        refreshCounter = (refreshCounter + steps) & (refreshPeriod - 1);
        i += steps;
    }

    if (numSamples > 0)
        if (const auto t = typeGetter.at (sampleIndex - 1); std::isfinite (t))
            type = int (t);

    holdCutoff (cutoff);

    const auto limit = (float) maxDelay;
    lastDelay[0] = juce::jlimit (0.0f, limit, time0.getCurrentValue());
    lastDelay[1] = juce::jlimit (0.0f, limit, time1.getCurrentValue());
    line.setDelay (lastDelay[1]);
    line.skip (numSamples);
    silentWrites += numSamples;

    // Both channels leave as the left input's +0.
    std::fill (right, right + numSamples, 0.0f);
}

bool Delay::skipSilentBlock (const float* left, float* right, int numSamples) noexcept
{
    if (! (isSilent() && isSilentBlock (left, numSamples)))
        return false;

    skipBlock (right, numSamples);
    return true;
}

void Delay::processBlock (float* left, float* right, int numSamples) noexcept
{
    if (skipSilentBlock (left, right, numSamples))
        return;

    for (int i = 0; i < numSamples; ++i)
        processOne (left[i], right[i]);

    finishBlock (numSamples);
}

void Delay::finishBlock (int numSamples) noexcept
{
    silentWrites = written.isPositiveZero() ? silentWrites + numSamples : 0;
    written = FloatPair();
    tone.settle();
    dcBlocker.settle();
    morphFilter.settle();
}
