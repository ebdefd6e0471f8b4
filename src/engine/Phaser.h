#pragma once

#include "engine/PhaserCore.h"
#include "modulation/TargetParameterInfo.h"

#include <juce_dsp/juce_dsp.h>

class ModMatrix;

/** The phaser as the engine runs it: PhaserCore driven by "Phaser Center", "Phaser Amount",
    "Phaser Feedback" and "Phaser Mix" and by the tempo.

    The parameters are read once per block, after the core has taken the block's sweep, so a
    change reaches the sweep one block later. "Phaser Amount" sets both the sweep depth and,
    through the tempo-synced rate table, the sweep rate. A centre, amount or tempo that is not a
    finite number keeps the last good value.
*/
class Phaser
{
public:
    explicit Phaser (ModMatrix& matrix);

    /** Hands the stored rate, depth, feedback and mix to the sweep oscillator and the ramps. */
    void update();

    /** Returns the highest stage frequency at the prepared rate. */
    float getMaxFrequency() const noexcept { return core.getMaxFrequency(); }

    /** Returns the cutoff the stages hold now. */
    float getStageFrequency() const noexcept { return core.getStageFrequency(); }

    /** Returns the sweep rate in hertz that the last parameter read chose. */
    float getRate() const noexcept { return rate; }

    /** Binds the four getters, sizes the sweep, reads the parameters and clears every state. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Computes this block's sweep, then reads the parameters for the next one. */
    void beginBlock (float newBpm, int blockLength) noexcept;

    /** Runs both channels through the stages and mixes them with the input. */
    void processSample (float& left, float& right) noexcept;

    /** processSample on each of numSamples samples, in place. */
    void processBlock (float* left, float* right, int blockLength) noexcept { core.process (left, right, blockLength); }

    /** When the state and the block's input are +0, the phaser has nothing to do: the block keeps
        its +0 samples and only the sweep and the ramps move on, as processing would move them;
        returns true. Otherwise changes nothing and returns false. */
    bool skipSilentBlock (const float* left, const float* right, int blockLength) noexcept;

    /** skipSilentBlock for a caller that knows the block's input to be +0 on both channels. */
    bool skipSilentBlock (int blockLength) noexcept;

    /** Closes a block, processed or skipped: the state below tailFloor becomes 0, so that a tail
        ends, and the 4-sample grid carries over to the next block. */
    void endBlock (int blockLength) noexcept { core.endBlock (blockLength); }

    /** Whether the whole state is +0, so that a +0 input gives +0 and leaves it so. */
    bool isSilent() const noexcept { return core.isSilent(); }

private:
    void readParameters() noexcept;

    TargetReader centreGetter, amountGetter, feedbackGetter, mixGetter;
    ModMatrix* matrix;
    PhaserCore core;
    int numSamples = 0;
    float rate = 1.0f, depth = 0.5f, feedback = 0.0f, mix = 0.5f, centre = 1300.0f;
    float bpm = 120.0f;
};
