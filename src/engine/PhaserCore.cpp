#include "engine/PhaserCore.h"

PhaserCore::PhaserCore()
{
    setStageFrequency (stageFrequency);
}

void PhaserCore::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    maxFrequency = (float) std::min (0.49 * sampleRate, 20000.0);
    setStageFrequency (juce::jlimit (minFrequency, maxFrequency, stageFrequency));

    const auto sweepLength = (int) spec.maximumBlockSize / 4 + 2;
    lfo.prepare ({ sampleRate / 4.0, (juce::uint32) sweepLength, 1 });
    sweep.setSize (1, sweepLength);
    sweep.clear();

    // The centre's place in the range moves with the range's top.
    setCentreFrequency (centre);

    depthRamp.reset (juce::roundToInt (0.05 * sampleRate / 4.0));
    feedbackRamp.reset (juce::roundToInt (0.05 * sampleRate));
    mixRamp.reset (juce::roundToInt (0.05 * sampleRate));
}

void PhaserCore::reset() noexcept
{
    lastOutput.fill (0.0f);
    for (auto& stage : stages)
        stage.state.fill (0.0f);

    lfo.reset();

    for (auto* ramp : { &depthRamp, &feedbackRamp, &mixRamp })
        ramp->setCurrentAndTargetValue (ramp->getTargetValue());

    counter = updateCounter = sweepIndex = sweepCount = 0;
}

void PhaserCore::beginBlock (int numSamples) noexcept
{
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
}

bool PhaserCore::isSilent() const noexcept
{
    if (! FloatPair::load (lastOutput).isPositiveZero())
        return false;

    for (const auto& stage : stages)
        if (! FloatPair::load (stage.state).isPositiveZero())
            return false;

    return true;
}

void PhaserCore::skip (int numSamples) noexcept
{
    // Of the sweep points the block would apply, the last one decides the coefficient the stages
    // are left with; the ones before it act on nothing but +0.
    const auto first = (4 - counter) % 4;
    const auto points = first < numSamples ? (numSamples - 1 - first) / 4 + 1 : 0;
    const auto lastApplied = std::min (sweepIndex + points, sweepCount) - 1;

    if (points > 0 && lastApplied >= sweepIndex)
        if (const auto f = sweepFrequency (lastApplied); f != stageFrequency)
            setStageFrequency (f);

    sweepIndex += points;
    LinearRamp::advanceTogether (numSamples, mixRamp, feedbackRamp);
    counter = (counter + numSamples) % 4;
}

void PhaserCore::endBlock (int numSamples) noexcept
{
    for (auto& s : lastOutput)
        s = flushedTail (s);

    for (auto& stage : stages)
        for (auto& s : stage.state)
            s = flushedTail (s);

    updateCounter = (updateCounter + numSamples) % 4;
}
