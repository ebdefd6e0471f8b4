#include "engine/Delay.h"

#include "engine/TailFloor.h"

#include "parameters/params.h"
#include "modulation/ModMatrix.h"
#include "modulation/Rates.h"

Delay::Delay (ModMatrix& m) : matrix (&m) {}

void Delay::prepare (const juce::dsp::ProcessSpec& spec)
{
    syncGetter = matrix->getModulatedParameterGetter (DELAY_SYNC.getParamID());
    rateGetter = matrix->getModulatedParameterGetter (DELAY_TIME_MS.getParamID(), true);
    morphGetter = matrix->getModulatedParameterGetter (DELAY_FILT_MORPH.getParamID());
    cutoffGetter = matrix->getModulatedParameterGetter (DELAY_FILT_CUTOFF.getParamID());
    timeGetter = matrix->getModulatedParameterGetter (DELAY_TIME_MS.getParamID());
    feedbackGetter = matrix->getModulatedParameterGetter (DELAY_FEEDBACK.getParamID());
    mixGetter = matrix->getModulatedParameterGetter (DELAY_MIX.getParamID());
    typeGetter = matrix->getModulatedParameterGetter (DELAY_TYPE.getParamID());

    core.prepare (spec);
}

void Delay::beginBlock (float bpm) noexcept
{
    inverseBpm = 1.0f / bpm;
    sampleIndex = 0;

    for (auto* reader : { &syncGetter, &rateGetter, &morphGetter, &cutoffGetter, &timeGetter, &feedbackGetter, &mixGetter, &typeGetter })
        reader->beginBlock();

    typeMoves = typeGetter.isModulated();
    // The right time follows the type when it is refreshed, so a moving type refreshes the time.
    timeMoves = typeMoves || syncGetter.isModulated() || rateGetter.isModulated() || timeGetter.isModulated();
    morphMoves = morphGetter.isModulated();
    feedbackMoves = feedbackGetter.isModulated();
    mixMoves = mixGetter.isModulated();
    cutoffMoves = cutoffGetter.isModulated();
    anyMoves = timeMoves || morphMoves || feedbackMoves || mixMoves || cutoffMoves;

    // What the first sample's refresh would hand over, for the readers that hold still; the
    // refreshes after it would hand over the same again. The type goes first: the time reads it.
    if (! typeMoves)
        readType (0);

    if (! timeMoves)
        core.setDelayTime (readDelayTime (0));

    if (! morphMoves)
        core.setFilterMorph (morphGetter.at (0));

    if (! feedbackMoves)
        core.setFeedback (feedbackGetter.at (0));

    if (! mixMoves)
        core.setMix (mixGetter.at (0));

    if (! cutoffMoves)
        core.setFilterCutoff (cutoffGetter.at (0));
}

float Delay::readDelayTime (int i) noexcept
{
    if (const auto sync = syncGetter.at (i); std::isfinite (sync) && int (sync) == 0)
        return timeGetter.at (i) * 0.001f;

    return inverseBpm * tableEntry (delayRates, rateGetter.at (i));
}

void Delay::refreshMovingReaders (int i, bool withCutoff) noexcept
{
    if (timeMoves)
        core.setDelayTime (readDelayTime (i));

    if (morphMoves)
        core.setFilterMorph (morphGetter.at (i));

    if (feedbackMoves)
        core.setFeedback (feedbackGetter.at (i));

    if (mixMoves)
        core.setMix (mixGetter.at (i));

    if (withCutoff && cutoffMoves)
        core.setFilterCutoff (cutoffGetter.at (i));
}

bool Delay::skipSilentBlock (const float* left, float* right, int numSamples) noexcept
{
    if (! (core.isSilent() && isSilentBlock (left, numSamples)))
        return false;

    // The refreshes at their samples, and between them the ramps' steps. Between refreshes the
    // type decides nothing but what is written, which is +0 either way.
    if (timeMoves || morphMoves || feedbackMoves || mixMoves)
    {
        for (int i = 0; i < numSamples;)
        {
            const auto phase = sampleIndex & (refreshPeriod - 1);

            if (phase == 0)
            {
                if (typeMoves)
                    readType (sampleIndex);

                refreshMovingReaders (sampleIndex, false);
            }

            const auto steps = std::min (numSamples - i, refreshPeriod - phase);
            core.skip (steps);
            sampleIndex += steps;
            i += steps;
        }
    }
    else
    {
        core.skip (numSamples);
        sampleIndex += numSamples;
    }

    if (typeMoves && numSamples > 0)
        readType (sampleIndex - 1);

    // The morph filter's coefficients act on nothing but +0 meanwhile: the last finite cutoff
    // read decides them. A reading changes nothing in its reader but what the next reading of
    // the same value finds, so the readings before the last finite one need not be taken.
    if (cutoffMoves)
    {
        const auto first = sampleIndex - numSamples;

        for (auto i = (sampleIndex - 1) & ~(refreshPeriod - 1); i >= first; i -= refreshPeriod)
        {
            if (const auto c = cutoffGetter.at (i); std::isfinite (c))
            {
                core.setFilterCutoff (c);
                break;
            }
        }
    }

    // Both channels leave as the left input's +0.
    std::fill (right, right + numSamples, 0.0f);
    return true;
}
