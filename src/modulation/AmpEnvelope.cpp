#include "modulation/AmpEnvelope.h"

#include "parameters/params.h"
#include "modulation/ClockTrigger.h"
#include "modulation/ModMatrix.h"
#include "modulation/Rates.h"
#include "modulation/StepPhasor.h"

#include <cmath>
#include <limits>

AmpEnvelope::AmpEnvelope (juce::String moduleName, int number, ModMatrix* owner, int displayIndex)
    : ModulationSource (std::move (moduleName), owner, displayIndex)
{
    rateGetter = matrix->getModulatedParameterGetter (instanceId ({ &CLOCK_RATE_1 }, number));
    attackGetter = matrix->getModulatedParameterGetter (AMP_ENV_ATTACK.getParamID());
    decayGetter = matrix->getModulatedParameterGetter (AMP_ENV_DECAY.getParamID());
    sustainGetter = matrix->getModulatedParameterGetter (AMP_ENV_SUSTAIN.getParamID());
    curveGetter = matrix->getModulatedParameterGetter (AMP_ENV_CURVE.getParamID());
}

void AmpEnvelope::reset()
{
    x = 0.0f;
    envelopeValue = 0.0f;
    curvePoint = 0.0f;
    pointCounter = 0;
}

void AmpEnvelope::prepareToPlay (double newSampleRate, int blockSize)
{
    ModulationSource::prepareToPlay (newSampleRate, blockSize);
    triggerClock = findTriggerClock (*matrix);
}

void AmpEnvelope::prepareBlock (TempoClock& clock, int numSamples)
{
    stepLengthInBeats = tableEntry (rates, rateGetter.live());
    const auto synced = StepPhasor::plainSynced (stepLengthInBeats, clock);
    phase = synced.phase;
    phaseIncrement = synced.increment;
    takeRates();
    sampleIndex = 0;
    phaseIndex = 0;
    sampleInBlock = 0;
    nextWorkSample = 0;
    triggerCheckSample = 0;
    blockLength = numSamples;
    // The point counter runs on across blocks: restarting it here put a curve point at every
    // block's first sample, and a point moves the value only a quarter of the way towards the
    // next, so blocks shorter than four samples lost most of the attack and decay.
    clockRunning = triggersRunThisBlock (*matrix);

    if (! clockRunning)
        clearTriggerLevels (*matrix);
}

void AmpEnvelope::completeBlock()
{
    // The counters run on across blocks, also through the rest the block ended in.
    if (sampleIndex < blockLength)
        catchUp (blockLength);
}

void AmpEnvelope::takeRates() noexcept
{
    attackRate = phaseIncrement / attackTime;
    decayRate = -phaseIncrement / decayTime;
}

void AmpEnvelope::catchUp (juce::int64 sample) noexcept
{
    // Skipped samples of rest: the same counts as running them one by one.
    const auto skipped = sample - sampleIndex;
    sampleIndex = sample;
    samplesSinceTrigger = (int) std::min ((juce::int64) samplesSinceTrigger + skipped, (juce::int64) std::numeric_limits<int>::max());
    pointCounter = (int) (((juce::int64) pointCounter + skipped) & 3);
}

int AmpEnvelope::nextWorkAtRest (int sample) const noexcept
{
    // Without the clock's triggers the rest lasts while the gate does.
    auto next = clockRunning ? (juce::int64) nextTriggerSample (triggerClock, sample) : (juce::int64) noMoreWork;

    if (state == sustain)
        next = std::min (next, (juce::int64) sample + 1 + std::max ((juce::int64) 0, (juce::int64) gateSamples - samplesSinceTrigger));

    return (int) next;
}

void AmpEnvelope::startRelease (float level) noexcept
{
    float previous = phase;

    while (phaseIndex < sampleIndex)
        phaseIndex += StepPhasor::runAhead (phase, previous, phaseIncrement, (int) std::min (sampleIndex - phaseIndex, (juce::int64) 1 << 30));

    releaseLevel = level;

    // The release ends at the end of the current step. A phase that float rounding left at 1
    // gives no samples at all; one sample ends the note at once and keeps 0 / 0 out of the level.
    const float samplesLeft = juce::jmax (1.0f, (1.0f - phase) / phaseIncrement);
    releaseStep = level / samplesLeft;
    state = release;
}

// The curve points are worked out away from the sample's own code, which then keeps its values
// in registers rather than saving them around the exponential's call.
void AmpEnvelope::takeAttackPoint() noexcept
{
    const float t = x + 4.0f * segmentRate;
    // (1 - t) - 1, not -t: the rounding of 1 - t is part of the attack's shape.
    const float y = (1.0f - std::exp ((1.0f - t - 1.0f) * attackShape)) / attackNormaliser;
    pointIncrement = (y - curvePoint) * 0.25f;
    curvePoint = y;
}

void AmpEnvelope::takeDecayPoint() noexcept
{
    const float s = sustainLevel;
    const float t = x + 4.0f * segmentRate;
    float y = std::exp ((t - 1.0f) * decayShape);

    if (s < 0.98f)
        y = (y - 1.0f) * (s - 1.0f) / (decayFloor - 1.0f) + 1.0f;

    pointIncrement = (y - curvePoint) * 0.25f;
    curvePoint = y;
}

void AmpEnvelope::processSample()
{
    // The matrix sets the sample it runs; run sample by sample, the count goes on by itself.
    if (const auto i = (juce::int64) sampleInBlock++; i > sampleIndex)
        catchUp (i);

    // The clock writes an event only at the samples it works at; between them the lookup would
    // find nothing.
    if (clockRunning && sampleIndex >= triggerCheckSample)
    {
        const auto& event = matrix->getTriggerBus().triggerAt ((int) sampleIndex);
        triggerCheckSample = nextTriggerSample (triggerClock, (int) sampleIndex);

        if (event.level > 0.0f)
        {
            state = attack;
            triggerLength = event.length;
            gateSamples = event.gateSamples;
            samplesSinceTrigger = 0;
            attackTime = attackGetter.live() * triggerLength;
            decayTime = decayGetter.live() * triggerLength;
            sustainLevel = sustainGetter.live();

            const float curve = curveGetter.live();
            attackShape = (1.0f - curve) * -4.0f + 5.0f;
            decayShape = (1.0f - curve) * -6.0f + 7.0f;
            attackNormaliser = 1.0f - std::exp (-attackShape);
            decayFloor = std::exp (decayShape * (sustainLevel - 1.0f));
            takeRates();
            reset();
        }
    }

    const float s = sustainLevel;
    const int stateRun = state;

    // Decay first: it holds most of a note's samples, and the others cost a comparison more.
    if (state == decay)
    {
        segmentRate = decayRate;

        if (pointCounter == 0)
            takeDecayPoint();

        envelopeValue += pointIncrement;
        x += segmentRate;

        if (s >= x)
        {
            x = s;
            state = s <= 0.0f ? idle : sustain;
        }
        else if (samplesSinceTrigger >= gateSamples)
        {
            startRelease (envelopeValue);
        }
    }
    else if (state == attack)
    {
        segmentRate = attackRate;

        if (pointCounter == 0)
            takeAttackPoint();

        envelopeValue += pointIncrement;
        x += segmentRate;

        if (x >= 1.0f)
        {
            x = 1.0f;
            curvePoint = 1.0f;

            if (samplesSinceTrigger < gateSamples)
            {
                pointCounter = 0;
                state = decay;
            }
            else
            {
                startRelease (envelopeValue);
            }
        }
    }
    else if (state == release)
    {
        envelopeValue = releaseLevel;
        releaseLevel -= releaseStep;

        if (releaseLevel < 0.00001f)
        {
            envelopeValue = 0.0f;
            state = idle;
        }
    }
    else if (state == sustain)
    {
        x = s;
        envelopeValue = s;

        if (samplesSinceTrigger >= gateSamples)
            startRelease (s);
    }
    else
    {
        x = 0.0f;
        envelopeValue = 0.0f;
    }

    if (const float target = matrix->getTriggerBus().isGateOpen() ? envelopeValue : 0.0f; target != rampTarget)
    {
        // A new target restarts the ramp, whose first step is taken at once.
        rampTarget = target;
        rampStep = (target - rampValue) / (float) rampSamples;
        rampValue += rampStep;
        rampCountdown = rampSamples - 1;
    }
    else if (rampCountdown > 0)
    {
        if (--rampCountdown > 0)
            rampValue += rampStep;
        else
            rampValue = rampTarget;
    }

    output = rampValue;

    const auto sample = (int) sampleIndex;
    ++sampleIndex;

    // Held for hours in sustain the count would overflow and never reach the gate again.
    if (samplesSinceTrigger < std::numeric_limits<int>::max())
        ++samplesSinceTrigger;

    pointCounter = (pointCounter + 1) & 3;

    // A sample that ran the idle or sustain branch once more, the ramp settled, is repeated as
    // it was by every sample up to the next trigger or the gate's end.
    const bool resting = (stateRun == idle || stateRun == sustain) && state == stateRun && rampCountdown == 0;
    nextWorkSample = resting ? nextWorkAtRest (sample) : 0;
}
