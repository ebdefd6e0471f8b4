#include "engine/Delay.h"

#include "engine/TailFloor.h"

#include "parameters/params.h"
#include "modulation/ModMatrix.h"
#include "modulation/Rates.h"

namespace
{
constexpr int refreshPeriod = 8;
static_assert ((refreshPeriod & (refreshPeriod - 1)) == 0);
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
    refreshCounter = 0;
    sampleIndex = 0;

    for (auto* reader : { &syncGetter, &rateGetter, &morphGetter, &cutoffGetter, &timeGetter, &feedbackGetter, &mixGetter, &typeGetter })
        reader->beginBlock();
}

float Delay::refreshTargets (int i) noexcept
{
    const auto sync = syncGetter.at (i);
    float seconds;

    if (std::isfinite (sync) && int (sync) == 0)
        seconds = timeGetter.at (i) * 0.001f;
    else
        seconds = inverseBpm * tableEntry (delayRates, rateGetter.at (i));

    core.setDelayTime (seconds);
    core.setFilterMorph (morphGetter.at (i));
    core.setFeedback (feedbackGetter.at (i));
    core.setMix (mixGetter.at (i));
    return cutoffGetter.at (i);
}

void Delay::processSample (float& left, float& right) noexcept
{
    const auto i = sampleIndex++;
    readType (i);

    if (refreshCounter == 0)
        core.setFilterCutoff (refreshTargets (i));

    core.processSample (left, right);

    // The counter never goes negative, so masking is the modulo, without a signed division.
    refreshCounter = (refreshCounter + 1) & (refreshPeriod - 1);
}

bool Delay::skipSilentBlock (const float* left, float* right, int numSamples) noexcept
{
    if (! (core.isSilent() && isSilentBlock (left, numSamples)))
        return false;

    // The refreshes at their samples, and between them the ramps' steps. The morph filter's
    // coefficients act on nothing but +0 meanwhile: the last cutoff read decides them.
    auto cutoff = std::numeric_limits<float>::quiet_NaN();

    for (int i = 0; i < numSamples;)
    {
        if (refreshCounter == 0)
        {
            readType (sampleIndex);

            if (const auto c = refreshTargets (sampleIndex); std::isfinite (c))
                cutoff = c;
        }

        const auto steps = std::min (numSamples - i, refreshPeriod - refreshCounter);
        core.skip (steps);
        sampleIndex += steps;
        refreshCounter = (refreshCounter + steps) & (refreshPeriod - 1);
        i += steps;
    }

    if (numSamples > 0)
        readType (sampleIndex - 1);

    core.setFilterCutoff (cutoff);

    // Both channels leave as the left input's +0.
    std::fill (right, right + numSamples, 0.0f);
    return true;
}
