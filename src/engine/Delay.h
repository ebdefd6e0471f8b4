#pragma once

#include "engine/DelayCore.h"
#include "modulation/Rates.h"
#include "modulation/TargetParameterInfo.h"

#include <juce_dsp/juce_dsp.h>

class ModMatrix;

/** The delay as the engine runs it: DelayCore driven by its eight getters and the tempo.

    Its time is free (milliseconds) or synced to the tempo. The time, morph, feedback, mix and
    cutoff are read every 8th sample and at each block start, the type every sample, and each is
    handed to the core at the sample it is read.
*/
class Delay
{
public:
    explicit Delay (ModMatrix& matrix);

    /** Returns the longest delay the line holds, in samples. */
    int getMaximumDelayInSamples() const noexcept { return core.getMaximumDelayInSamples(); }

    /** Returns the delays (left, right) in samples that the line was last read at. */
    float getDelayInSamples (int channel) const noexcept { return core.getDelayInSamples (channel); }

    /** Returns the cutoff the morphing filter holds. */
    float getFilterCutoff() const noexcept { return core.getFilterCutoff(); }

    /** Binds the eight getters, sizes and clears the line and the filters, settles the ramps. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Takes the block's tempo and readings and makes the next sample refresh the parameters. */
    void beginBlock (float bpm) noexcept;

    /** Runs one stereo sample; the input is the left value. */
    forcedinline void processSample (float& left, float& right) noexcept
    {
        const auto i = sampleIndex++;

        if (typeMoves)
            readType (i);

        if ((i & (refreshPeriod - 1)) == 0 && anyMoves)
            refreshMovingReaders (i);

        core.processSample (left, right);
    }

    /** When the filters, the whole line and the block's input are +0, the delay has nothing to
        do: the block keeps its +0 samples and only the parameter reads, the ramps and the line's
        positions move on, as processing would move them; returns true. Otherwise changes
        nothing and returns false. */
    bool skipSilentBlock (const float* left, float* right, int numSamples) noexcept;

    /** Closes a block, processed or skipped: the filter states below tailFloor become 0, so that
        a tail ends, and what the line took counts toward isSilent. */
    void endBlock (int numSamples) noexcept { core.endBlock (numSamples); }

    /** Whether the filters and the whole line are +0, so that a +0 input gives +0 and leaves them
        so. */
    bool isSilent() const noexcept { return core.isSilent(); }

private:
    void readType (int i) noexcept
    {
        if (const auto t = typeGetter.at (i); std::isfinite (t))
            core.setType (int (t));
    }

    float readDelayTime (int i) noexcept
    {
        const auto sync = syncMoves ? syncGetter.at (i) : 0.0f;

        if (syncMoves ? std::isfinite (sync) && int (sync) == 0 : freeTime)
            return timeGetter.at (i) * 0.001f;

        return inverseBpm * tableEntry (delayRates, rateGetter.at (i));
    }

    /** The refresh at sample i of the readers that move within the block. */
    void refreshMovingReaders (int i) noexcept;

    /** The same without the cutoff's, which a skipped block takes only at its end. */
    forcedinline void refreshMovingLevels (int i) noexcept
    {
        if (timeMoves)
            core.setDelayTime (readDelayTime (i));

        if (morphMoves)
            core.setFilterMorph (morphGetter.at (i));

        if (feedbackMoves)
            core.setFeedback (feedbackGetter.at (i));

        if (mixMoves)
            core.setMix (mixGetter.at (i));
    }

    static constexpr int refreshPeriod = 8;
    static_assert ((refreshPeriod & (refreshPeriod - 1)) == 0);

    // "Delay Time" twice: in milliseconds, and normalised, where it picks the synced rate.
    TargetReader syncGetter, rateGetter, morphGetter, cutoffGetter, timeGetter, feedbackGetter, mixGetter, typeGetter;
    ModMatrix* matrix;
    float inverseBpm = 1.0f / 120.0f;
    int sampleIndex = 0;

    // Which readers may change within the block. Before the first block start every reader
    // reads live, so all of them count as moving.
    bool syncMoves = true, typeMoves = true, timeMoves = true, morphMoves = true, feedbackMoves = true, mixMoves = true,
         cutoffMoves = true, anyMoves = true;

    // Whether a sync that holds still picks the free time in milliseconds.
    bool freeTime = true;
    DelayCore core;
};
