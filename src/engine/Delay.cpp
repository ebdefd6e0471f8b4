#include "engine/Delay.h"

#include "engine/TailFloor.h"

#include "parameters/params.h"
#include "modulation/ModMatrix.h"

namespace
{
/** isSilentBlock, four samples at a time. */
bool isSilentInput (const float* samples, int numSamples) noexcept
{
    auto bits = FloatQuad (0.0f);
    auto i = 0;

    for (; i + 4 <= numSamples; i += 4)
        bits = FloatQuad::unionOfBits (bits, FloatQuad::load (samples + i));

    return bits.isPositiveZero() && isSilentBlock (samples + i, numSamples - i);
}
} // namespace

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

    syncMoves = syncGetter.isModulated();
    typeMoves = typeGetter.isModulated();
    // The right time follows the type when it is refreshed, so a moving type refreshes the time.
    timeMoves = typeMoves || syncMoves || rateGetter.isModulated() || timeGetter.isModulated();

    if (! syncMoves)
    {
        const auto sync = syncGetter.at (0);
        freeTime = std::isfinite (sync) && int (sync) == 0;
    }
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

void Delay::refreshMovingReaders (int i) noexcept
{
    refreshMovingLevels (i);

    if (cutoffMoves)
        core.setFilterCutoff (cutoffGetter.at (i));
}

bool Delay::skipSilentBlock (const float* left, float* right, int numSamples) noexcept
{
    if (! (core.isSilent() && isSilentInput (left, numSamples)))
        return false;

    // The refreshes at their samples, and between them the ramps' steps. Between refreshes the
    // type decides nothing but what is written, which is +0 either way.
    if (timeMoves || morphMoves || feedbackMoves || mixMoves)
    {
        const auto start = sampleIndex;
        const auto phase = start & (refreshPeriod - 1);

        core.skip (numSamples, phase == 0 ? 0 : refreshPeriod - phase, refreshPeriod, [this, start] (int i) {
            if (typeMoves)
                readType (start + i);

            refreshMovingLevels (start + i);
        });
    }
    else
    {
        core.skip (numSamples);
    }

    sampleIndex += numSamples;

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
