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

    // The sweep oscillator runs at a quarter of the rate; preparing it restarts it.
    sweepCapacity = (int) spec.maximumBlockSize / 4 + 2;
    sweepPhases.assign ((size_t) sweepCapacity, 0.0f);
    sweepDepths.assign ((size_t) sweepCapacity, 0.0f);
    sweepSampleRate = static_cast<float> (sampleRate / 4.0);
    restartSweep();

    // The centre's place in the range moves with the range's top.
    setCentreFrequency (centre);

    depthRamp.reset (juce::roundToInt (0.05 * sampleRate / 4.0));
    feedbackRamp.reset (juce::roundToInt (0.05 * sampleRate));
    mixRamp.reset (juce::roundToInt (0.05 * sampleRate));
    takeRampsAtRest();
}

void PhaserCore::restartSweep() noexcept
{
    sweepPhase = 0.0f;
    sweepRate.reset (sweepSampleRate, 0.05);
}

void PhaserCore::reset() noexcept
{
    lastOutput.fill (0.0f);
    for (auto& stage : stages)
        stage.state.fill (0.0f);

    restartSweep();

    for (auto* ramp : { &depthRamp, &feedbackRamp, &mixRamp })
        ramp->setCurrentAndTargetValue (ramp->getTargetValue());

    takeRampsAtRest();

    counter = updateCounter = sweepIndex = sweepCount = 0;
}

void PhaserCore::beginBlock (int numSamples) noexcept
{
    // Positions i with (updateCounter + i) a multiple of 4.
    const auto first = (4 - updateCounter) % 4;
    const auto due = first < numSamples ? (numSamples - 1 - first) / 4 + 1 : 0;
    sweepCount = std::min (due, sweepCapacity);

    // The oscillator's phase and the depth at each point; a point's sine and its stage frequency
    // (a pow) are taken only where it is applied. At a resting rate the phase steps by one
    // increment, and a resting depth is one value for the whole block.
    constexpr auto twoPi = juce::MathConstants<float>::twoPi;
    auto* phases = sweepPhases.data();
    auto phase = sweepPhase;

    const auto advance = [&] (int k, float increment) {
        phases[k] = phase;
        auto next = phase + increment;

        while (next >= twoPi)
            next -= twoPi;

        phase = next;
    };

    if (sweepRate.isSmoothing())
    {
        for (int k = 0; k < sweepCount; ++k)
            advance (k, twoPi * sweepRate.getNextValue() / sweepSampleRate);
    }
    else
    {
        const auto increment = twoPi * sweepRate.getTargetValue() / sweepSampleRate;
        int k = 0;

        for (; k + 4 <= sweepCount; k += 4)
        {
            advance (k, increment);
            advance (k + 1, increment);
            advance (k + 2, increment);
            advance (k + 3, increment);
        }

        for (; k < sweepCount; ++k)
            advance (k, increment);
    }

    sweepPhase = phase;
    sweepDepthMoved = depthRamp.isSmoothing() && sweepCount > 0;
    sweepDepth = depthRamp.getTargetValue();

    if (sweepDepthMoved)
        for (int k = 0; k < sweepCount; ++k)
            sweepDepths[(size_t) k] = depthRamp.getNextValue();

    sweepCentre = normCentre;
    counter = updateCounter;
    sweepIndex = 0;
}

void PhaserCore::process (float* left, float* right, int numSamples) noexcept
{
    for (int i = 0; i < numSamples;)
    {
        if (counter == 0)
        {
            if (sweepIndex < sweepCount)
                if (const auto f = sweepFrequency (sweepIndex); f != stageFrequency)
                    setStageFrequency (f);

            ++sweepIndex;
        }

        // Up to the next sweep point the cutoff holds, and the states live in locals.
        const auto run = std::min (numSamples - i, 4 - counter);
        const auto G = stageCoefficients;
        std::array<FloatPair, numStages> states;

        for (size_t k = 0; k < numStages; ++k)
            states[k] = FloatPair::load (stages[k].state);

        auto fed = FloatPair::load (lastOutput);

        const auto step = [&] (int n) {
            const auto u = FloatPair::load (left + n, right + n);
            auto wet = u - fed;

            for (auto& s : states)
            {
                const auto v = G * (wet - s);
                const auto y = v + s;
                s = y + v;
                wet = FloatPair (2.0f) * y - wet;
            }

            if (rampsMoving)
                stepRamps();

            (u + (wet - u) * mixNow).store (left + n, right + n);
            fed = wet * feedbackNow;
        };

        // A whole group of four in a straight line, which frees the register allocator from
        // holding each state in one register from one sample to the next.
        if (run == 4)
        {
            step (i);
            step (i + 1);
            step (i + 2);
            step (i + 3);
            i += 4;
        }
        else
        {
            for (const auto end = i + run; i < end; ++i)
                step (i);
        }

        for (size_t k = 0; k < numStages; ++k)
            states[k].store (stages[k].state);

        fed.store (lastOutput);
        counter = (counter + run) & 3;
    }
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
    takeRampsAtRest();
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
