#pragma once

#include "engine/VerbCore.h"
#include "modulation/TargetParameterInfo.h"

#include <juce_dsp/juce_dsp.h>

class ModMatrix;

/** The reverb as the engine runs it: VerbCore driven by "Reverb Space" and "Reverb Mix", each
    handed to the core at every sample where a slot modulates it, else once a block.
*/
class Verb
{
public:
    static constexpr int numCombs = VerbCore::numCombs;
    static constexpr int numAllPasses = VerbCore::numAllPasses;

    explicit Verb (ModMatrix& matrix);

    /** Maps "Reverb Space" and "Reverb Mix" (both 0..1) to the parameters and ramp targets. */
    void setParameters (float space, float mix) noexcept { core.setParameters (space, mix); }

    /** Returns the length of comb i of a channel, in samples. */
    int getCombLength (int channel, int index) const noexcept { return core.getCombLength (channel, index); }

    /** Returns the length of all-pass i of a channel, in samples. */
    int getAllPassLength (int channel, int index) const noexcept { return core.getAllPassLength (channel, index); }

    /** Binds the two getters, sizes every filter for the rate, clears them and takes the values. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Sizes every filter for the rate, clears them and sets the ramp lengths. */
    void setSampleRate (double sampleRate) { core.setSampleRate (sampleRate); }

    /** Clears every comb buffer and held value and every all-pass buffer. */
    void reset() { core.reset(); }

    /** Takes the block's readings of the two parameters. */
    void beginBlock() noexcept;

    /** Runs one stereo sample. */
    void processSample (float& left, float& right) noexcept;

    /** When every filter and the block's input are +0, the reverb has nothing to do: the block
        keeps its +0 samples and only the parameter reads, the ramps and the filters' positions
        move on, as processing would move them; returns true. Otherwise changes nothing and
        returns false. */
    bool skipSilentBlock (const float* left, const float* right, int numSamples) noexcept;

    /** Closes a block, processed or skipped: whether the filters took anything but +0 counts
        toward isSilent. */
    void endBlock (int numSamples) noexcept { core.endBlock (numSamples); }

    /** Whether every filter holds only +0 (see ReverbTank::isSilent). */
    bool isSilent() const noexcept { return core.isSilent(); }

private:
    forcedinline void readParameters (int i) noexcept
    {
        if (spaceMoves)
            spaceNow = spaceGetter.at (i);

        if (mixMoves)
            mixNow = mixGetter.at (i);

        core.setParameters (spaceNow, mixNow);
    }

    TargetReader spaceGetter, mixGetter;
    int sampleIndex = 0;

    // Whether each reading may move within the block, and the last readings. Until the first
    // block starts, both are read at every sample (live, as a unit run alone reads them).
    bool spaceMoves = true, mixMoves = true;
    float spaceNow = 0.0f, mixNow = 0.0f;
    ModMatrix* matrix;
    VerbCore core;

    JUCE_DECLARE_NON_COPYABLE (Verb)
};
