#include "engine/Wavefolder.h"

#include "engine/TailFloor.h"

#include "parameters/params.h"
#include "modulation/ModMatrix.h"

namespace
{
constexpr int rampSteps = 200;
constexpr int refreshPeriod = 16;
static_assert ((refreshPeriod & (refreshPeriod - 1)) == 0);
constexpr float log10Of200 = 2.30103f;
} // namespace

Wavefolder::Wavefolder (ModMatrix& m) : matrix (&m) {}

void Wavefolder::prepare (const juce::dsp::ProcessSpec& spec)
{
    shape = matrix->getModulatedParameterGetter (DISTORTION_SHAPE.getParamID());
    sampleRate = (float) spec.sampleRate;

    // Taken afresh from the rate every time: a host that once prepared at a low rate must not
    // leave the fold capped at that rate's Nyquist limit when it later prepares at a higher one.
    maxFoldFrequency = std::min (15000.0f, sampleRate / 2.0f);
    logMaxFoldFrequency = std::log10 (maxFoldFrequency);

    dcBlocker.prepare (spec);
    dcBlocker.setType (TptFilter::Type::highpass);
    dcBlocker.setCutoffFrequency (5.0f);
    dcBlocker.setResonance (1.0f / std::sqrt (2.0f));

    for (auto* ramp : { &foldFrequency, &wet, &saturation, &inputGain })
        ramp->reset (rampSteps);

    dcBlocker.reset();
    refreshCounter = 0;
}

void Wavefolder::beginBlock() noexcept
{
    shape.beginBlock();
    refreshCounter = 0;
    sampleIndex = 0;
}

void Wavefolder::refreshTargets (float s) noexcept
{
    const auto t1 = juce::jlimit (0.0f, 1.0f, (s - 0.4f) / 0.6f);
    foldFrequency.setTargetValue (std::pow (10.0f, (logMaxFoldFrequency - log10Of200) * t1 + log10Of200));
    wet.setTargetValue (juce::jlimit (0.0f, 1.0f, s / 0.4f));
    const auto t3 = juce::jlimit (0.0f, 1.0f, (s - 0.7f) / 0.3f);
    saturation.setTargetValue (0.7f + 0.3f * t3);
    inputGain.setTargetValue (1.0f + 2.8f * t3 * t3);
}

forcedinline void Wavefolder::processOne (float& left, float& right) noexcept
{
    if (refreshCounter == 0)
        refreshTargets (shape.at (sampleIndex));

    ++sampleIndex;

    const auto x = left * inputGain.getNextValue();
    const auto c = saturation.getNextValue();
    const auto fold = foldFrequency.getNextValue();

    const auto y = c * clipper.processSample (x) + (1.0f - c) * x + feedback * clipper.processSample (lastOutput)
                   - 0.4f * std::sin (juce::MathConstants<float>::twoPi * fold * x / sampleRate);
    lastOutput = y;

    const auto d = dcBlocker.processSample (0, y / (feedback + 1.0f));
    const auto w = wet.getNextValue();
    left = right = d * w + x * (1.0f - w);

    // The counter never goes negative, so masking is the modulo, without a signed division.
    refreshCounter = (refreshCounter + 1) & (refreshPeriod - 1);
}

void Wavefolder::processSample (float& left, float& right) noexcept
{
    processOne (left, right);
}

bool Wavefolder::isSilent() const noexcept
{
    return FloatPair::isPositiveZero (lastOutput) && dcBlocker.isSilent();
}

void Wavefolder::skipBlock (float* right, int numSamples) noexcept
{
    // The refreshes at their samples, and between them the ramps' steps.
    for (int i = 0; i < numSamples;)
    {
        if (refreshCounter == 0)
            refreshTargets (shape.at (sampleIndex));

        const auto steps = std::min (numSamples - i, refreshPeriod - refreshCounter);

        LinearRamp::advanceTogether (steps, inputGain, saturation, foldFrequency, wet);

        sampleIndex += steps;
        refreshCounter = (refreshCounter + steps) & (refreshPeriod - 1);
        i += steps;
    }

    // Both channels leave equal, as the left input's +0.
    std::fill (right, right + numSamples, 0.0f);
}

bool Wavefolder::skipSilentBlock (const float* left, float* right, int numSamples) noexcept
{
    if (! (isSilent() && isSilentBlock (left, numSamples)))
        return false;

    skipBlock (right, numSamples);
    return true;
}

void Wavefolder::processBlock (float* left, float* right, int numSamples) noexcept
{
    if (skipSilentBlock (left, right, numSamples))
        return;

    for (int i = 0; i < numSamples; ++i)
        processOne (left[i], right[i]);

    finishBlock (numSamples);
}

void Wavefolder::finishBlock (int) noexcept
{
    lastOutput = flushedTail (lastOutput);
    dcBlocker.settle();
}
