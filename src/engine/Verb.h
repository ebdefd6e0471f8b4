#pragma once

#include "engine/LinearRamp.h"
#include "engine/ReverbTank.h"
#include "modulation/TargetParameterInfo.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

class ModMatrix;

/** A stereo comb-and-all-pass reverberator.

    The sum of both channels feeds eight damped feedback combs and then four all-passes per
    channel; the right channel's filters are 23 samples longer than the left's, and the two wet
    outputs are cross-mixed by a width factor. "Reverb Space" sets room size, damping and width
    together, "Reverb Mix" the wet and dry levels; both are read every sample and their targets
    ramp over 10 ms. The filters are whole-sample circular buffers sized at preparation from
    their lengths at 44100 Hz.
*/
class Verb
{
public:
    static constexpr int numCombs = ReverbTank::numCombs;
    static constexpr int numAllPasses = ReverbTank::numAllPasses;

    explicit Verb (ModMatrix& matrix);

    /** Maps "Reverb Space" and "Reverb Mix" (both 0..1) to the parameters and ramp targets. */
    void setParameters (float space, float mix) noexcept;

    /** Returns the length of comb i of a channel, in samples. */
    int getCombLength (int channel, int index) const noexcept { return tank.getCombLength (channel, index); }

    /** Returns the length of all-pass i of a channel, in samples. */
    int getAllPassLength (int channel, int index) const noexcept { return tank.getAllPassLength (channel, index); }

    /** Binds the two getters, sizes every filter for the rate, clears them and takes the values. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Sizes every filter for the rate, clears them and sets the ramp lengths. */
    void setSampleRate (double sampleRate);

    /** Clears every comb buffer and held value and every all-pass buffer. */
    void reset();

    /** Takes the block's readings of the two parameters. */
    void beginBlock() noexcept;

    /** Runs one stereo sample. */
    void processSample (float& left, float& right) noexcept;

    /** processSample on each of numSamples samples of both channels, in place, then
        finishBlock; or, once the input and every filter are +0, skipSilentBlock. */
    void processBlock (float* left, float* right, int numSamples) noexcept;

    /** When every filter and the block's input are +0, the reverb has nothing to do: the block
        keeps its +0 samples and only the parameter reads, the ramps and the filters' positions
        move on, as processing would move them; returns true. Otherwise changes nothing and
        returns false. */
    bool skipSilentBlock (const float* left, const float* right, int numSamples) noexcept;

    /** After processSample has run each sample of a block: counts what the filters took toward
        isSilent. */
    void finishBlock (int numSamples) noexcept { tank.noteStretch (numSamples); }

    /** Whether every filter holds only +0 (see ReverbTank::isSilent). */
    bool isSilent() const noexcept { return tank.isSilent(); }

private:
    // One sample, inlined into both the block loop and processSample.
    void processOne (float& left, float& right) noexcept;

    TargetReader spaceGetter, mixGetter;
    int sampleIndex = 0;
    ModMatrix* matrix;
    float roomSize = 0.0f, damping = 0.0f, wetLevel = 0.0f, dryLevel = 0.0f, width = 0.0f;
    float gain = 0.015f;
    ReverbTank tank;

    void skipBlock (int numSamples) noexcept;

    LinearRamp dampingRamp, feedbackRamp, dryGain, wetGain1, wetGain2;
    float lastSpace = -1.0f, lastMix = -1.0f;

    JUCE_DECLARE_NON_COPYABLE (Verb)
};
