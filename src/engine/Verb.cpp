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

    // A reading that no slot modulates is the same at every sample of the block: it is handed to
    // the core once here, and the samples read only what may move.
    spaceMoves = spaceGetter.isModulated();
    mixMoves = mixGetter.isModulated();

    if (! spaceMoves)
        spaceNow = spaceGetter.at (0);

    if (! mixMoves)
        mixNow = mixGetter.at (0);

    if (! (spaceMoves || mixMoves))
        core.setParameters (spaceNow, mixNow);
}

void Verb::processSample (float& left, float& right) noexcept
{
    if (spaceMoves || mixMoves)
        readParameters (sampleIndex);

    ++sampleIndex;
    core.processSample (left, right);
}

bool Verb::skipSilentBlock (const float* left, const float* right, int numSamples) noexcept
{
    if (! (core.isSilent() && isSilentBlock (left, numSamples) && isSilentBlock (right, numSamples)))
        return false;

    // The parameters are read at every sample as processing reads them; the ramps step up to
    // each change and on to the end.
    int stepped = 0;

    if (spaceMoves || mixMoves)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            if (spaceMoves)
                spaceNow = spaceGetter.at (sampleIndex + i);

            if (mixMoves)
                mixNow = mixGetter.at (sampleIndex + i);

            if (! core.hasParameters (spaceNow, mixNow))
            {
                core.skip (i - stepped);
                stepped = i;
                core.setParameters (spaceNow, mixNow);
            }
        }
    }

    core.skip (numSamples - stepped);
    sampleIndex += numSamples;
    return true;
}
