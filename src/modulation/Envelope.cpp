/*
 * Generates an attack-decay modulation signal by moving a level x up to 1 and back to 0, then
 * bending it with a power curve. The block start sets the phase, the increment and the sync mode
 * that the following samples work with, so it has to come first. Synced, a jump in the phase
 * triggers a draw that starts or silences the envelope; free running, the end of one cycle leads
 * into the next. Display values gather in a private ring during the samples and cross to the
 * shared queue when the block completes.
 */
#include "modulation/Envelope.h"

#include "modulation/ModMatrix.h"
#include "modulation/Rates.h"
#include "modulation/ShapeLFO.h"
#include "modulation/StepPhasor.h"

#include <cmath>

ModEnvelope::ModEnvelope (juce::String sourceName, int number, ModMatrix* owner, int displayIndex)
    : ModulationSource (std::move (sourceName), owner, displayIndex)
{
    // Identifiers and the queue name are stored in states or shared with the panel: never change.
    // The probability has no "Mod " in front.
    const juce::String n (number);
    rateGetter = matrix->getModulatedParameterGetter ("Mod Envelope Rate " + n);
    syncGetter = matrix->getModulatedParameterGetter ("Mod Envelope Sync " + n);
    probabilityGetter = matrix->getModulatedParameterGetter ("Envelope Probability " + n);
    attackGetter = matrix->getModulatedParameterGetter ("Mod Envelope Attack " + n);
    decayGetter = matrix->getModulatedParameterGetter ("Mod Envelope Decay " + n);
    curveGetter = matrix->getModulatedParameterGetter ("Mod Envelope Curve " + n);

    displayQueue = matrix->getInfoQueue ("Envelope" + n);
}

void ModEnvelope::prepareBlock (TempoClock& clock, int)
{
    const float rate = rateGetter();
    sync = (int) syncGetter();

    if (sync != 0)
    {
        // The rate is truncated to a table entry: 0.5 gives 6, and 1.0 gives 12.
        const auto step = StepPhasor::swungSynced (rates[(size_t) (int) (rate * 12.0f)], clock, clock.swing);
        phase = step.phase;
        phaseIncrement = step.increment;
        return;
    }

    phaseIncrement = StepPhasor::freeIncrement (rate, clock);

    // Free running, no phase jump starts a cycle, so an envelope left idle by synced running is
    // woken here.
    if (state == idle)
        state = start;
}

void ModEnvelope::processSample()
{
    const float inc = phaseIncrement;

    // Taken before the phase advances, so a jump made by the block start counts too: from 0.98 to
    // 0.01 is 0.97, above the 0.8 limit.
    lastPhaseDrop = std::abs (previousPhase - phase);

    if (lastPhaseDrop > 0.8f && sync != 0)
    {
        const float p = probabilityGetter();
        const float u = matrix->getRandom().next();
        state = p > u ? start : idle;
    }

    switch (state)
    {
        case start:
            attack = attackGetter();
            decay = decayGetter();
            curve = curveGetter();
            exponent = curveExponent (curve);

            if (sync != 0 && attack + decay > 1.0f)
            {
                // Attack 0.75 and decay 0.5 add up to 1.25 and become 0.6 and 0.4, so both fit
                // into one step.
                const float total = attack + decay;
                attack /= total;
                decay /= total;
            }

            state = attackState;
            x = 0.0f;
            [[fallthrough]];

        case attackState:
            // An attack of 0 makes the rate infinite: x reaches 1 in this one sample.
            segmentRate = inc / attack;
            x += segmentRate;

            if (x >= 1.0f)
            {
                x = 1.0f;
                state = decayState;
            }
            break;

        case decayState:
            segmentRate = inc / decay;
            x -= segmentRate;

            // Negated so that NaN, as from 0 / 0 with no increment and no decay, also ends the
            // cycle.
            if (! (x > 0.0f))
            {
                x = 0.0f;

                if (sync != 0)
                {
                    state = idle;
                }
                else
                {
                    state = start;
                    const float u = matrix->getRandom().next();
                    const float p = probabilityGetter();
                    // A failed draw mutes the next cycle but lets it run, so the following draw
                    // still comes at its end.
                    heard = p > u;
                }
            }
            break;

        case idle:
        default:
            x = 0.0f;
            break;
    }

    const float y = curve == 0.5f ? x : curvePower (x, exponent);

    previousPhase = phase;
    phase = StepPhasor::advance (phase, phaseIncrement);

    output = (sync != 0 || heard) ? y : 0.0f;

    if (--samplesToDisplay == 0)
    {
        samplesToDisplay = 50;

        if (infoIndex != -1)
            displayValues.push ((int) (output * 10000.0f));
    }
}

void ModEnvelope::completeBlock()
{
    if (infoIndex == -1)
        return;

    displayQueue->addToFifo (displayValues);
    matrix->setInfoValue (infoIndex, (int) (output * 10000.0f));
}
