#pragma once

#include "engine/LinearRamp.h"
#include "engine/TanhClipper.h"
#include "modulation/TargetParameterInfo.h"
#include "engine/TptFilter.h"

#include <juce_dsp/juce_dsp.h>

class ModMatrix;

/** The distortion: a sine wavefolder with tanh saturation and a feedback of its own last value.

    One "Shape" value drives it: from 0 to 0.4 the folded signal fades in over the dry one, from
    0.4 to 1 the fold frequency rises from 200 Hz to its ceiling (15 kHz, or half the sample rate
    where that is lower), and from 0.7 to 1 the tanh share and the input gain grow. The targets
    are recomputed every 16th sample and at each block start; 200-sample ramps hide the steps.
    Both channels leave equal: the distortion reads the left input only, which the voice made
    equal to the right.
*/
class Wavefolder
{
public:
    explicit Wavefolder (ModMatrix& matrix);

    /** Returns the highest fold frequency the "Shape" control reaches at the prepared rate. */
    float getMaxFoldFrequency() const noexcept { return maxFoldFrequency; }

    /** Binds "Shape", takes the sample rate and settles the ramps. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Takes the block's reading of "Shape" and makes the next sample re-read it. */
    void beginBlock() noexcept;

    /** Folds the left value and writes the result to both channels. */
    void processSample (float& left, float& right) noexcept;

    /** processSample on each of numSamples samples of both channels, in place, then
        finishBlock; or, once the input and the state are +0, skipSilentBlock. */
    void processBlock (float* left, float* right, int numSamples) noexcept;

    /** When the state and the block's input are +0, the distortion has nothing to do: the block
        keeps its +0 samples and only the parameter reads and ramps move on, as processing would
        move them; returns true. Otherwise changes nothing and returns false. */
    bool skipSilentBlock (const float* left, float* right, int numSamples) noexcept;

    /** After processSample has run each sample of a block: sets the state below tailFloor to 0,
        so that a tail ends. */
    void finishBlock (int numSamples) noexcept;

    /** Whether the whole state is +0, so that a +0 input gives +0 and leaves it so. */
    bool isSilent() const noexcept;

private:
    // One sample, inlined into both the block loop and processSample.
    void processOne (float& left, float& right) noexcept;

    void refreshTargets (float shape) noexcept;
    void skipBlock (float* right, int numSamples) noexcept;

    TargetReader shape;
    ModMatrix* matrix;
    float sampleRate = 44100.0f;
    float lastOutput = 0.0f;
    int refreshCounter = 0;
    int sampleIndex = 0;
    LinearRamp foldFrequency, wet, saturation, inputGain;
    TanhClipper clipper;
    TptFilter dcBlocker;
    float feedback = 0.9f;
    float maxFoldFrequency = 15000.0f;
    float logMaxFoldFrequency = std::log10 (15000.0f);
};
