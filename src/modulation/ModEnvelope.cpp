/*
 * Generates an attack-decay modulation signal, with a short path for plain samples and a full one
 * for the rest. The block start settles the phase, takes the new increment and derives from it how
 * far the level moves per sample. Free running with an unbent curve, samples inside a segment just
 * add or subtract that amount; synced samples, bent curves and changes of state go through
 * processTurn. Both paths share the level, the state and the display countdown, and free-running
 * samples are counted as phase debt that the next block start pays off.
 */
#include "modulation/ModEnvelope.h"

#include "parameters/params.h"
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
    rateGetter = matrix->getModulatedParameterGetter (instanceId ({ &ENV1_RATE, &ENV2_RATE }, number));
    syncGetter = matrix->getModulatedParameterGetter (instanceId ({ &ENV1_SYNC, &ENV2_SYNC }, number));
    probabilityGetter = matrix->getModulatedParameterGetter (instanceId ({ &ENV1_PROBABILITY, &ENV2_PROBABILITY }, number));
    attackGetter = matrix->getModulatedParameterGetter (instanceId ({ &ENV1_ATTACK, &ENV2_ATTACK }, number));
    decayGetter = matrix->getModulatedParameterGetter (instanceId ({ &ENV1_DECAY, &ENV2_DECAY }, number));
    curveGetter = matrix->getModulatedParameterGetter (instanceId ({ &ENV1_ENVELOPE_CURVE, &ENV2_ENVELOPE_CURVE }, number));

    displayQueue = matrix->getDisplay().getInfoQueue ("Envelope" + n);
}

void ModEnvelope::prepareBlock (TempoClock& clock, int)
{
    const float rate = rateGetter.live();
    sync = (int) syncGetter.live();

    // The order matters: owed samples belong to the old increment, beginBlock then replaces it,
    // and the segment rates are derived from the new one.
    runPhaseOn();
    StepPhasor::beginBlock (phase, phaseIncrement, sync != 0, rate, clock, StepPhasor::Grid::swung);
    takeRates();

    // Synced, an idle envelope waits for a step; free running, nothing else would take it out of
    // idle.
    if (sync == 0 && state == idle)
        state = start;
}

void ModEnvelope::runPhaseOn() noexcept
{
    // The debt is 64-bit but runAhead is passed an int, so it is paid in pieces of at most 2^30
    // samples.
    while (phaseSamplesOwed > 0)
        phaseSamplesOwed -= StepPhasor::runAhead (phase, previousPhase, phaseIncrement, (int) std::min (phaseSamplesOwed, (juce::int64) 1 << 30));
}

// With an increment of 0.001 and an attack of 0.25, x rises by 0.004 a sample and needs about 250
// samples to reach 1.
void ModEnvelope::takeRates() noexcept
{
    // An attack of 0 makes the rate infinite: x reaches 1 in one sample.
    attackRate = phaseIncrement / attack;
    decayRate = phaseIncrement / decay;
}

void ModEnvelope::processSample()
{
    // Free running and unbent, a sample inside the attack or the decay only moves x: it is
    // done here, without the registers that the draws and the power of the other samples need.
    if (sync == 0 && curve == 0.5f)
    {
        float next;

        if (state == attackState)
            next = x + attackRate;
        else if (state == decayState)
            next = x - decayRate;
        else
            next = -1.0f;

        // A sample that would end its segment fails this test with x still untouched, so
        // processTurn can make the same move and change the state. The -1 sends start and idle
        // there too, and so does a NaN, which fails either comparison.
        if (state == attackState ? next < 1.0f : next > 0.0f)
        {
            x = next;
            ++phaseSamplesOwed;
            output = heard ? next : 0.0f;

            if (--samplesToDisplay == 0)
                pushDisplayValue();

            return;
        }
    }

    processTurn();
}

void ModEnvelope::pushDisplayValue() noexcept
{
    samplesToDisplay = 50;

    if (infoIndex != -1)
        displayValues.push ((int) (output * 10000.0f));
}

void ModEnvelope::processTurn() noexcept
{
    // The phase is compared only when synced, because free running leaves it behind by the samples
    // owed.
    if (sync != 0 && StepPhasor::isStepStart (std::abs (previousPhase - phase)))
    {
        const float p = probabilityGetter.live();
        const float u = matrix->getRandom().next();
        state = p > u ? start : idle;
    }

    switch (state)
    {
        case start:
            attack = attackGetter.live();
            decay = decayGetter.live();
            curve = curveGetter.live();
            exponent = curveExponent (curve);

            if (sync != 0 && attack + decay > 1.0f)
            {
                const float total = attack + decay;
                attack /= total;
                decay /= total;
            }

            // Must follow the scaling above, since the rates divide by the final lengths. Until a
            // first cycle has started, the rates come from zero lengths, but no state that uses
            // them has been reached.
            takeRates();
            state = attackState;
            x = 0.0f;
            [[fallthrough]];

        case attackState:
            x += attackRate;

            if (x >= 1.0f)
            {
                x = 1.0f;
                state = decayState;
            }
            break;

        case decayState:
            x -= decayRate;

            // Negated so that a NaN level also ends the cycle instead of staying in decay.
            if (! (x > 0.0f))
            {
                x = 0.0f;

                if (sync != 0)
                {
                    state = idle;
                }
                else
                {
                    // This sample gives 0; the next one takes the controls anew and already makes
                    // the first attack move.
                    state = start;
                    const float u = matrix->getRandom().next();
                    const float p = probabilityGetter.live();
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

    if (sync != 0)
    {
        // Keeps the phase this sample used, so the next sample, even one after a block start, can
        // detect a step by the difference.
        previousPhase = phase;
        phase = StepPhasor::advance (phase, phaseIncrement);
    }
    else
    {
        ++phaseSamplesOwed;
    }

    // Synced, a failed draw has already forced x to 0, so the free-running mute flag is ignored.
    output = (sync != 0 || heard) ? y : 0.0f;

    if (--samplesToDisplay == 0)
        pushDisplayValue();
}

void ModEnvelope::completeBlock()
{
    if (infoIndex == -1)
        return;

    // Values that do not fit stay in the private ring for a later block, while the cell just takes
    // the block's last output, 0.5 being stored as 5000.
    displayQueue->addToFifo (displayValues);
    matrix->getDisplay().setInfoValue (infoIndex, (int) (output * 10000.0f));
}
