/*
 * Turns the clock's trigger events into short decaying pulses. prepareToPlay looks up the clock,
 * and prepareBlock fixes step length and pattern for the block; chance, ghost and amount are read
 * at the trigger itself. processSample first looks for an event, which may load a new decay, then
 * advances the running decay, and last sets nextWorkSample, the sample it next needs to run. The
 * decay and the ghost register carry over from block to block.
 */
#include "modulation/Accent.h"

#include "parameters/params.h"
#include "modulation/ClockTrigger.h"
#include "modulation/ModMatrix.h"
#include "modulation/Rates.h"

#include <cmath>

Accent::Accent (juce::String moduleName, int number, ModMatrix* owner, int displayIndex)
    : ModulationSource (std::move (moduleName), owner, displayIndex)
{
    rateGetter = matrix->getModulatedParameterGetter (instanceId ({ &CLOCK_RATE_1 }, number));
    amountGetter = matrix->getModulatedParameterGetter (ACCENT_AMOUNT.getParamID());
    patternGetter = matrix->getModulatedParameterGetter (ACCENT_PATTERN.getParamID());
    chanceGetter = matrix->getModulatedParameterGetter (ACCENT_CHANCE.getParamID());
    ghostGetter = matrix->getModulatedParameterGetter (ACCENT_GHOST_NOTES.getParamID());

    slowestStep = rates.front();
    fastestStep = rates.back();

    generator.seed (randomDevice());
}

void Accent::seedRandom (std::uint32_t seed)
{
    generator.seed (seed);
    uniform.reset();
}

void Accent::prepareToPlay (double newSampleRate, int blockSize)
{
    ModulationSource::prepareToPlay (newSampleRate, blockSize);
    triggerClock = findTriggerClock (*matrix);
}

void Accent::prepareBlock (TempoClock&, int)
{
    stepLengthInBeats = tableEntry (rates, rateGetter.live());

    // Scaled and cut to a whole index: 0.5 gives entry 14, 1.0 gives entry 28.
    pattern = accent_patterns[(size_t) int (patternGetter.live() * 28.0f)];
    registerModulus = 1 << pattern.steps;
    registerReciprocal = 1.0f / (float) registerModulus;
    sampleIndex = 0;
    sampleInBlock = 0;
    nextWorkSample = 0;
    clockRunning = triggersRunThisBlock (*matrix);

    if (! clockRunning)
        clearTriggerLevels (*matrix);
}

void Accent::processSample()
{
    // The matrix sets the sample it runs; run sample by sample, the count goes on by itself.
    if (const auto i = (juce::int64) sampleInBlock++; i > sampleIndex)
        sampleIndex = i;

    const auto& event = clockRunning ? matrix->getTriggerBus().triggerAt ((int) sampleIndex) : matrix->getTriggerBus().emptyTrigger();

    if (event.level > 0.0f)
    {
        stepNumber = event.step;
        phaseIncrement = event.increment;
        hit = pattern.isHit (stepNumber);

        const float chance = chanceGetter.live();
        const float ghost = ghostGetter.live();
        float level = 1.0f;

        if (! hit)
        {
            // Rotate left within as many bits as the pattern has steps; the bit that comes back
            // in is flipped now and then, so the ghost levels wander slowly.
            const int doubled = accentRegister * 2;
            const bool flip = uniform (generator) < 0.2f;
            // With 4 steps the modulus is 16: register 9 doubles to 18, leaving 2 plus the
            // returning bit, so 3, or 2 when flipped. From 0, only a flip brings in a one.
            accentRegister = (doubled % registerModulus) + (((doubled >= registerModulus) != flip) ? 1 : 0);

            // The register has moved on even if this draw fails. A ghost's level lies from 0.2 to
            // just under 0.7; register 3 of 16 gives about 0.29.
            level = uniform (generator) < ghost ? 0.2f + 0.5f * (float) accentRegister * registerReciprocal : 0.0f;
        }

        bool passes = level != 0.0f;

        if (passes && chance < 0.0f)
        {
            // A negative chance thins out odd steps only: at -0.5 about half of them drop, while
            // even steps pass without a draw.
            if ((stepNumber & 1) != 0)
                passes = ! (matrix->getRandom().next() < std::abs (chance));
        }
        else if (passes && chance > 0.0f)
        {
            passes = ! (matrix->getRandom().next() <= chance);
        }

        // A trigger that fails leaves any earlier decay running at its old rate.
        if (passes)
        {
            const float amount = level * amountGetter.live();
            // 0 at the slowest step and 1 at the fastest, so decayLength runs from 0.029 to 0.379
            // of a step; the 12th power keeps it near the low end until steps get short.
            const float q = std::pow ((stepLengthInBeats - slowestStep) / (fastestStep - slowestStep), 12.0f);
            decayLength = 0.35f * q + 0.029f;
            k = (amount - 1.0f) * 5.5f + 14.0f;
            // The curve's value at its starting point x = amount, which the scaling below divides
            // by.
            decayFloor = std::exp ((amount - 1.0f) * k);
            // x falls by the whole amount within decayLength of a step, whatever the amount.
            decayRate = phaseIncrement * amount / decayLength;
            x = amount;
            accentValue = amount;
            peak = amount;
        }
    }

    if (accentValue > 0.0f)
    {
        const float e = std::exp ((x - 1.0f) * k);
        accentValue = e;

        // Rescales the curve so that the first sample equals peak; at a peak of 1 it already does.
        if (peak < 1.0f)
            // 0.0f - x, not -x: a zero operand gives +0, whose sign the product and quotient keep.
            accentValue = (e - decayFloor) * (0.0f - peak) / (0.0f - decayFloor) + peak;

        x -= decayRate;

        // An exponential never reaches 0 by itself, and without this cut the accent would never
        // rest.
        if (accentValue < 0.00001f)
        {
            x = 0.0f;
            accentValue = 0.0f;
        }
    }

    output = accentValue;

    // Without a running decay the output holds until a trigger starts one.
    if (accentValue > 0.0f)
        nextWorkSample = 0;
    else
        nextWorkSample = clockRunning ? nextTriggerSample (triggerClock, (int) sampleIndex) : noMoreWork;

    ++sampleIndex;
}
