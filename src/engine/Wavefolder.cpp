#include "engine/Wavefolder.h"

#include "engine/TailFloor.h"

#include "parameters/params.h"
#include "modulation/ModMatrix.h"

namespace
{
constexpr int refreshPeriod = 16;
static_assert ((refreshPeriod & (refreshPeriod - 1)) == 0);
} // namespace

Wavefolder::Wavefolder (ModMatrix& m) : matrix (&m) {}

void Wavefolder::prepare (const juce::dsp::ProcessSpec& spec)
{
    shape = matrix->getModulatedParameterGetter (DISTORTION_SHAPE.getParamID());
    core.prepare (spec);
    refreshCounter = 0;
}

void Wavefolder::beginBlock() noexcept
{
    shape.beginBlock();
    refreshCounter = 0;
    sampleIndex = 0;
}

void Wavefolder::processSample (float& left, float& right) noexcept
{
    if (refreshCounter == 0)
        core.setShape (shape.at (sampleIndex));

    ++sampleIndex;
    left = right = core.processSample (left);

    // The counter never goes negative, so masking is the modulo, without a signed division.
    refreshCounter = (refreshCounter + 1) & (refreshPeriod - 1);
}

void Wavefolder::processBlock (float* left, float* right, int numSamples) noexcept
{
    for (int i = 0; i < numSamples;)
    {
        if (refreshCounter == 0)
            core.setShape (shape.at (sampleIndex));

        const auto run = std::min (numSamples - i, refreshPeriod - refreshCounter);

        for (const auto end = i + run; i < end; ++i)
            left[i] = right[i] = core.processSample (left[i]);

        sampleIndex += run;
        refreshCounter = (refreshCounter + run) & (refreshPeriod - 1);
    }
}

bool Wavefolder::skipSilentBlock (const float* left, float* right, int numSamples) noexcept
{
    if (! (core.isSilent() && isSilentBlock (left, numSamples)))
        return false;

    // The reads at their samples, and between them the ramps' steps. A read that changes nothing
    // leaves the steps before and after it to be taken together, in one run.
    int stepped = 0;

    for (int i = (refreshPeriod - refreshCounter) & (refreshPeriod - 1); i < numSamples; i += refreshPeriod)
    {
        if (const auto value = shape.at (sampleIndex + i); ! core.hasShape (value))
        {
            core.skip (i - stepped);
            stepped = i;
            core.setShape (value);
        }
    }

    core.skip (numSamples - stepped);
    sampleIndex += numSamples;
    refreshCounter = (refreshCounter + numSamples) & (refreshPeriod - 1);

    // Both channels leave equal, as the left input's +0; the voice mostly made the right so.
    if (! isSilentBlock (right, numSamples))
        std::fill (right, right + numSamples, 0.0f);

    return true;
}
