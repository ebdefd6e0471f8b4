#include "engine/Verb.h"

#include "engine/TailFloor.h"

#include "parameters/params.h"
#include "modulation/ModMatrix.h"

Verb::Verb (ModMatrix& m) : matrix (&m) {}

void Verb::prepare (const juce::dsp::ProcessSpec& spec)
{
    spaceGetter = matrix->getModulatedParameterGetter (REVERB_SPACE.getParamID());
    mixGetter = matrix->getModulatedParameterGetter (REVERB_MIX.getParamID());

    setSampleRate (spec.sampleRate);
    reset();
    setParameters (spaceGetter(), mixGetter());
    reset();
}

void Verb::beginBlock() noexcept
{
    spaceGetter.beginBlock();
    mixGetter.beginBlock();
    sampleIndex = 0;
}

void Verb::processSample (float& left, float& right) noexcept
{
    const auto i = sampleIndex++;
    const auto space = spaceGetter.at (i);
    const auto mix = mixGetter.at (i);
    core.setParameters (space, mix);
    core.processSample (left, right);
}

bool Verb::skipSilentBlock (const float* left, const float* right, int numSamples) noexcept
{
    if (! (core.isSilent() && isSilentBlock (left, numSamples) && isSilentBlock (right, numSamples)))
        return false;

    // The parameters are read at every sample as processing reads them; the ramps step up to
    // each change and on to the end.
    int stepped = 0;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto space = spaceGetter.at (sampleIndex + i);
        const auto mix = mixGetter.at (sampleIndex + i);

        if (! core.hasParameters (space, mix))
        {
            core.skip (i - stepped);
            stepped = i;
            core.setParameters (space, mix);
        }
    }

    core.skip (numSamples - stepped);
    sampleIndex += numSamples;
    return true;
}
