#include "engine/Phaser.h"

#include "engine/TailFloor.h"

#include "parameters/params.h"
#include "modulation/ModMatrix.h"
#include "modulation/Rates.h"

namespace
{
constexpr float log10Of20 = 1.30103f;
constexpr float minFrequency = 20.0f;
} // namespace

Phaser::Phaser (ModMatrix& m) : matrix (&m)
{
    setStageFrequency (stageFrequency);
}

void Phaser::setStageFrequency (float frequency) noexcept
{
    stageFrequency = frequency;
    const auto g = static_cast<float> (std::tan (juce::MathConstants<double>::pi * frequency / sampleRate));
    stageCoefficient = g / (1 + g);
}

void Phaser::update()
{
    lfo.setFrequency (rate);
    depthRamp.setTargetValue (depth * 0.5f);
    feedbackRamp.setTargetValue (feedback);
    mixRamp.setTargetValue (mix);
}

void Phaser::prepare (const juce::dsp::ProcessSpec& spec)
{
    centreGetter = matrix->getModulatedParameterGetter (PHASER_CENTER.getParamID());
    amountGetter = matrix->getModulatedParameterGetter (PHASER_AMOUNT.getParamID());
    feedbackGetter = matrix->getModulatedParameterGetter (PHASER_FEEDBACK.getParamID());
    mixGetter = matrix->getModulatedParameterGetter (PHASER_MIX.getParamID());

    sampleRate = spec.sampleRate;
    maxFrequency = (float) std::min (0.49 * sampleRate, 20000.0);
    setStageFrequency (juce::jlimit (minFrequency, maxFrequency, stageFrequency));

    const auto sweepLength = (int) spec.maximumBlockSize / 4 + 2;
    lfo.prepare ({ sampleRate / 4.0, (juce::uint32) sweepLength, 1 });
    sweep.setSize (1, sweepLength);
    sweep.clear();

    readParameters();

    lastOutput.fill (0.0f);
    for (auto& stage : stages)
        stage.state.fill (0.0f);

    lfo.reset();
    depthRamp.reset (juce::roundToInt (0.05 * sampleRate / 4.0));
    feedbackRamp.reset (juce::roundToInt (0.05 * sampleRate));
    mixRamp.reset (juce::roundToInt (0.05 * sampleRate));
    counter = updateCounter = sweepIndex = sweepCount = 0;
}

void Phaser::readParameters() noexcept
{
    const auto newCentre = centreGetter();
    const auto amount = amountGetter();
    const auto newFeedback = feedbackGetter();
    const auto newMix = mixGetter();

    // A non-finite centre, amount or tempo keeps the last good value, so nothing that is not a
    // number reaches the stage coefficients. The sweep rate is also held below the sweep
    // oscillator's own Nyquist limit (it runs at a quarter of the rate): JUCE's phase wrap takes
    // off one turn per pass and never ends for an infinite or huge increment.
    if (std::isfinite (newCentre) && newCentre > 0.0f)
        centre = newCentre;

    normCentre = (std::log10 (centre) - log10Of20) / (std::log10 (maxFrequency) - log10Of20);

    if (std::isfinite (amount))
    {
        depth = amount;
        const auto newRate = bpm * tableEntry (phaserRates, amount);

        if (std::isfinite (newRate))
            rate = juce::jlimit (0.0f, (float) (sampleRate / 8.0), newRate);
    }

    feedback = newFeedback;
    mix = newMix;
    update();
}

void Phaser::beginBlock (float newBpm, int blockLength) noexcept
{
    bpm = newBpm;
    numSamples = blockLength;

    // Positions i with (updateCounter + i) a multiple of 4.
    const auto first = (4 - updateCounter) % 4;
    const auto due = first < numSamples ? (numSamples - 1 - first) / 4 + 1 : 0;
    sweepCount = std::min (due, sweep.getNumSamples());

    auto* values = sweep.getWritePointer (0);

    // The sweep's positions; each becomes a stage frequency (a pow) only where it is applied.
    for (int k = 0; k < sweepCount; ++k)
    {
        values[k] = 0.0f;
        values[k] += lfo.processSample (0.0f);
        values[k] *= depthRamp.getNextValue();
    }

    sweepCentre = normCentre;
    counter = updateCounter;
    sweepIndex = 0;

    for (auto* reader : { &centreGetter, &amountGetter, &feedbackGetter, &mixGetter })
        reader->beginBlock();

    readParameters();
}

float Phaser::sweepFrequency (int index) const noexcept
{
    const auto range = maxFrequency / minFrequency;
    const auto frequency = minFrequency * std::pow (range, juce::jlimit (0.0f, 1.0f, sweep.getSample (0, index) + sweepCentre));
    return frequency >= minFrequency ? std::min (frequency, maxFrequency) : minFrequency;
}

forcedinline void Phaser::processOne (float& left, float& right) noexcept
{
    if (counter == 0)
    {
        // An unchanged cutoff gives the same coefficient; only a moving one costs a tan.
        if (sweepIndex < sweepCount)
            if (const auto f = sweepFrequency (sweepIndex); f != stageFrequency)
                setStageFrequency (f);

        ++sweepIndex;
    }

    // Both channels through the same six stages, side by side.
    const FloatPair u (left, right);
    const FloatPair G (stageCoefficient);
    auto wet = u - FloatPair::load (lastOutput);

    for (auto& stage : stages)
        wet = stage.processPair (wet, G);

    const auto y = u + (wet - u) * FloatPair (mixRamp.getNextValue());
    left = y.left();
    right = y.right();

    (wet * FloatPair (feedbackRamp.getNextValue())).store (lastOutput);

    counter = (counter + 1) % 4;
}

void Phaser::processSample (float& left, float& right) noexcept
{
    processOne (left, right);
}

bool Phaser::isSilent() const noexcept
{
    if (! FloatPair::load (lastOutput).isPositiveZero())
        return false;

    for (const auto& stage : stages)
        if (! FloatPair::load (stage.state).isPositiveZero())
            return false;

    return true;
}

void Phaser::skipBlock (int blockLength) noexcept
{
    // Of the sweep points the block would apply, the last one decides the coefficient the stages
    // are left with; the ones before it act on nothing but +0.
    const auto first = (4 - counter) % 4;
    const auto points = first < blockLength ? (blockLength - 1 - first) / 4 + 1 : 0;
    const auto lastApplied = std::min (sweepIndex + points, sweepCount) - 1;

    if (points > 0 && lastApplied >= sweepIndex)
        if (const auto f = sweepFrequency (lastApplied); f != stageFrequency)
            setStageFrequency (f);

    sweepIndex += points;
    LinearRamp::advanceTogether (blockLength, mixRamp, feedbackRamp);
    counter = (counter + blockLength) % 4;
}

bool Phaser::skipSilentBlock (const float* left, const float* right, int blockLength) noexcept
{
    if (! (isSilent() && isSilentBlock (left, blockLength) && isSilentBlock (right, blockLength)))
        return false;

    skipBlock (blockLength);
    return true;
}

void Phaser::processBlock (float* left, float* right, int blockLength) noexcept
{
    if (skipSilentBlock (left, right, blockLength))
        return;

    for (int i = 0; i < blockLength; ++i)
        processOne (left[i], right[i]);

    finishBlock (blockLength);
}

void Phaser::finishBlock (int) noexcept
{
    for (auto& s : lastOutput)
        s = flushedTail (s);

    for (auto& stage : stages)
        for (auto& s : stage.state)
            s = flushedTail (s);
}
