#pragma once

#include "engine/WavefolderCore.h"
#include "modulation/TargetParameterInfo.h"

#include <juce_dsp/juce_dsp.h>

class ModMatrix;

/** The distortion as the engine runs it: WavefolderCore driven by "Shape".

    "Shape" is read every 16th sample and at each block start, and handed to the core at that
    sample; the core's 200-sample ramps hide the steps. Both channels leave equal: the distortion
    reads the left input only, which the voice made equal to the right.
*/
class Wavefolder
{
public:
    explicit Wavefolder (ModMatrix& matrix);

    /** Returns the highest fold frequency the "Shape" control reaches at the prepared rate. */
    float getMaxFoldFrequency() const noexcept { return core.getMaxFoldFrequency(); }

    /** Binds "Shape", takes the sample rate and settles the ramps. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Takes the block's reading of "Shape" and makes the next sample re-read it. */
    void beginBlock() noexcept;

    /** Folds the left value and writes the result to both channels. */
    void processSample (float& left, float& right) noexcept;

    /** processSample on each of numSamples samples, the block's own loop: the reads of "Shape"
        fall between runs of samples that take nothing but the core's step. */
    void processBlock (float* left, float* right, int numSamples) noexcept;

    /** When the state and the block's input are +0, the distortion has nothing to do: the block
        keeps its +0 samples and only the parameter reads and ramps move on, as processing would
        move them; returns true. Otherwise changes nothing and returns false. */
    bool skipSilentBlock (const float* left, float* right, int numSamples) noexcept;

    /** Closes a block of numSamples samples, processed or skipped: the state below tailFloor
        becomes 0, so that a tail ends. */
    void endBlock (int numSamples) noexcept { core.endBlock (numSamples); }

    /** Whether the whole state is +0, so that a +0 input gives +0 and leaves it so. */
    bool isSilent() const noexcept { return core.isSilent(); }

private:
    TargetReader shape;
    ModMatrix* matrix;
    int refreshCounter = 0;
    int sampleIndex = 0;
    WavefolderCore core;
};
