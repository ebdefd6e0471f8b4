#include "modulation/RandomSource.h"

#include "parameters/params.h"
#include "modulation/ModMatrix.h"
#include "modulation/Rates.h"
#include "modulation/StepPhasor.h"

#include <algorithm>
#include <random>

RandomSource::RandomSource (juce::String sourceName, int number, ModMatrix* owner, int displayIndex)
    : ModulationSource (std::move (sourceName), owner, displayIndex)
{
    // Identifiers and the queue name are stored in states or shared with the panel: never change.
    const juce::String n (number);
    rateGetter = matrix->getModulatedParameterGetter (instanceId ({ &RANDOM1_RATE, &RANDOM2_RATE }, number));
    syncGetter = matrix->getModulatedParameterGetter (instanceId ({ &RANDOM1_SYNC, &RANDOM2_SYNC }, number));
    spreadGetter = matrix->getModulatedParameterGetter (instanceId ({ &RANDOM1_SPREAD, &RANDOM2_SPREAD }, number));
    memoryGetter = matrix->getModulatedParameterGetter (instanceId ({ &RANDOM1_MEMORY, &RANDOM2_MEMORY }, number));
    lengthGetter = matrix->getModulatedParameterGetter (instanceId ({ &RANDOM1_LENGTH, &RANDOM2_LENGTH }, number));
    smoothGetter = matrix->getModulatedParameterGetter (instanceId ({ &RANDOM1_SMOOTH, &RANDOM2_SMOOTH }, number));

    displayQueue = matrix->getDisplay().getInfoQueue ("Random" + n);
}

void RandomSource::prepareBlock (TempoClock& clock, int numSamples)
{
    for (auto* reader : { &spreadGetter, &memoryGetter, &lengthGetter, &smoothGetter })
        reader->beginBlock();

    const int sync = (int) syncGetter.live();
    rateValue = rateGetter.live();

    StepPhasor::beginBlock (phase, phaseIncrement, sync != 0, rateValue, clock, StepPhasor::Grid::plain);

    lastPhaseDrop = std::abs (phase - previousPhase);

    const float smooth = smoothGetter();

    if (smooth == lastSmooth)
    {
        scheduleSteps (numSamples);
        return;
    }

    lastSmooth = smooth;

    // The glide spans the knob's rate value in beats (not the grid's step), stretched or shrunk
    // by the swing according to where the position lies within a swung pair of those steps.
    const float j = rateValue * clock.samplesPerBeat;
    const float h = clock.swing;
    const int pairLength = (int) (((1.0f - h) + (1.0f + h)) * j);
    int glideSamples = 0;

    if (pairLength != 0)
    {
        // The position is taken as a 32-bit count, as the glide measures it; the sums
        // below run in 64 bits so that a position near the top of that range cannot overflow.
        const auto position = (juce::int64) (std::int32_t) clock.position;
        const juce::int64 base = pairLength * (position / pairLength);
        const juce::int64 shortLength = (int) ((1.0f - h) * j);
        const juce::int64 longLength = (int) ((1.0f + h) * j);
        const bool inShortStep = base + shortLength < position && position <= base + shortLength + longLength;
        const float factor = inShortStep ? 1.0f - h : 1.0f + h;
        glideSamples = (int) ((float) (juce::int64) (smooth * (j * factor)) * 0.4f);
    }

    smoother.reset (glideSamples);
    glideLength = glideSamples;
    scheduleSteps (numSamples);
}

void RandomSource::scheduleSteps (int numSamples) noexcept
{
    // Without a glide the output moves only at a step: the phase is run ahead to the first one,
    // and the display values of the samples in between are pushed when the output next moves.
    sampleInBlock = 0;
    displayedUpTo = 0;
    blockLength = glideLength == 0 && ! smoother.isSmoothing() ? numSamples : 0;
    nextWorkSample = blockLength > 0 ? findStep (0) : 0;
}

void RandomSource::advancePhase() noexcept
{
    previousPhase = phase;
    phase = StepPhasor::advance (phase, phaseIncrement);
    lastPhaseDrop = std::abs (phase - previousPhase);
}

int RandomSource::findStep (int from) noexcept
{
    // The per-sample recurrence of advancePhase, in registers.
    auto current = phase, previous = previousPhase, drop = lastPhaseDrop;
    auto next = noMoreWork;

    for (int i = from; i < blockLength;)
    {
        if (StepPhasor::isStepStart (drop))
        {
            next = i;
            break;
        }

        i += StepPhasor::runAhead (current, previous, phaseIncrement, blockLength - i);

        drop = std::abs (current - previous);
    }

    phase = current;
    previousPhase = previous;
    lastPhaseDrop = drop;
    return next;
}

void RandomSource::pushDisplayValues (int numSamples) noexcept
{
    // The display takes every 50th output; over samples of one output that is a count.
    while (numSamples >= samplesToDisplay)
    {
        numSamples -= samplesToDisplay;
        samplesToDisplay = 50;
        displayValues.push ((int) (output * 10000.0f));
    }

    samplesToDisplay -= numSamples;
}

void RandomSource::processSample()
{
    const auto i = sampleInBlock++;

    // Within the block, the samples up to the next step have been run ahead already.
    if (i < blockLength)
    {
        if (i != nextWorkSample)
            return;

        pushDisplayValues (i - displayedUpTo);
        takeStep();
        advancePhase();
        finishSample();
        displayedUpTo = i + 1;
        nextWorkSample = findStep (i + 1);
        return;
    }

    if (StepPhasor::isStepStart (lastPhaseDrop))
        takeStep();

    advancePhase();
    finishSample();
}

void RandomSource::finishSample() noexcept
{
    output = smoother.getNextValue();
    walkValue = output;
    pushDisplayValues (1);
}

void RandomSource::takeStep()
{
    // Spread, memory and length only shape a new step: between steps they are not read.
    const float a = 1.0f - spreadGetter();
    const float b = a > 0.25f ? (((a - 0.25f) * 69.0f) / 0.75f + 1.0f) - 1.0f : -1.0f;
    const float memoryChance = memoryGetter();
    const float length = lengthGetter();
    const float alpha = a * b + 1.0f;
    std::gamma_distribution<float> gamma (alpha, 1.0f);
    const float g1 = gamma (matrix->getRandom().engine());
    const float g2 = gamma (matrix->getRandom().engine());

    // Both draws can underflow to 0 for the smallest shapes; the step is then taken as none
    // rather than letting 0 / 0 carry NaN into the walk and on to a host parameter.
    const float sum = g2 + g1;
    const float ratio = sum > 0.0f ? g1 / sum : 0.5f;
    float x = ratio * 2.0f - 1.0f + walkValue;

    if (x > 1.0f)
        x = 2.0f - x;
    else if (x < 0.0f)
        x = -x;

    const auto position = (size_t) loopPosition;

    if (storedCount < memorySize)
    {
        remembered[position] = x;
        ++storedCount;
    }
    else if (matrix->getRandom().next() >= memoryChance)
    {
        remembered[position] = x;
    }
    else
    {
        x = remembered[position];
    }

    const auto loopLength = std::min ((std::uint64_t) length, (std::uint64_t) memorySize);
    loopPosition = loopPosition + 1 < loopLength ? loopPosition + 1 : 0;

    smoother.setTargetValue (x);
}

void RandomSource::completeBlock()
{
    if (blockLength > 0)
        pushDisplayValues (blockLength - displayedUpTo);

    displayQueue->addToFifo (displayValues);
}
