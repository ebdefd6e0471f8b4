#pragma once

#include "engine/FloatPair.h"
#include "engine/LinearRamp.h"
#include "engine/ReverbTank.h"
#include "engine/SetterRange.h"

#include <juce_dsp/juce_dsp.h>

/** The reverb's arithmetic: a stereo comb-and-all-pass reverberator.

    The sum of both channels feeds eight damped feedback combs and then four all-passes per
    channel; the right channel's filters are 23 samples longer than the left's, and the two wet
    outputs are cross-mixed by a width factor. The space (0..1) sets room size, damping and width
    together, the mix (0..1) the wet and dry levels; their targets ramp over 10 ms. The filters
    are whole-sample circular buffers sized from their lengths at 44100 Hz. Allocates only when
    the sample rate is set.
*/
class VerbCore
{
public:
    static constexpr int numCombs = ReverbTank::numCombs;
    static constexpr int numAllPasses = ReverbTank::numAllPasses;

    VerbCore() = default;

    /** Maps space and mix (both 0..1) to the parameters and the ramp targets. The values it
        already holds change nothing, so that it may be called every sample. */
    void setParameters (float newSpace, float newMix) noexcept
    {
        // The same two values map to the same targets, which the ramps ignore; skipping the
        // mapping then changes nothing.
        if (newSpace == space && newMix == mix)
            return;

        mapParameters (newSpace, newMix);
    }

    /** Whether setParameters was last given exactly these values. */
    bool hasParameters (float newSpace, float newMix) const noexcept { return newSpace == space && newMix == mix; }

    /** Returns the length of comb i of a channel, in samples. */
    int getCombLength (int channel, int index) const noexcept { return tank.getCombLength (channel, index); }

    /** Returns the length of all-pass i of a channel, in samples. */
    int getAllPassLength (int channel, int index) const noexcept { return tank.getAllPassLength (channel, index); }

    /** setSampleRate, then reset. */
    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        setSampleRate (spec.sampleRate);
        reset();
    }

    /** Sizes every filter for the rate, clears them and sets the ramp lengths. */
    void setSampleRate (double sampleRate);

    /** Clears every comb buffer and held value and every all-pass buffer. */
    void reset() { tank.reset(); }

    /** Runs one stereo sample. */
    forcedinline void processSample (float& left, float& right) noexcept
    {
        const auto dmp = dampingRamp.getNextValue();
        const FloatPair keep (dmp);
        const FloatPair pass (1.0f - dmp);
        const FloatPair fbk (feedbackRamp.getNextValue());
        const auto x = tank.processSample ((left + right) * gain, pass, keep, fbk);

        const FloatPair dry (dryGain.getNextValue());
        const FloatPair w1 (wetGain1.getNextValue());
        const FloatPair w2 (wetGain2.getNextValue());
        const auto y = (FloatPair (left, right) * dry + x * w1) + x.swapped() * w2;
        left = y.left();
        right = y.right();
    }

    /** Moves on by numSamples samples without processing them: the ramps and the filters'
        positions as processing that many samples of +0 leaves them on a silent state. */
    void skip (int numSamples) noexcept
    {
        LinearRamp::advanceTogether (numSamples, dampingRamp, feedbackRamp, dryGain, wetGain1, wetGain2);
        tank.skip (numSamples);
    }

    /** Closes a block of numSamples samples, processed or skipped: whether the filters took
        anything but +0 counts toward isSilent. */
    void endBlock (int numSamples) noexcept { tank.noteStretch (numSamples); }

    /** Whether every filter holds only +0 (see ReverbTank::isSilent). */
    bool isSilent() const noexcept { return tank.isSilent(); }

private:
    void mapParameters (float newSpace, float newMix) noexcept;

    // -1 is no value the setters take: the first setParameters maps whatever it is given.
    float space = -1.0f, mix = -1.0f;
    float roomSize = 0.0f, damping = 0.0f, wetLevel = 0.0f, dryLevel = 0.0f, width = 0.0f;
    float gain = 0.015f;
    ReverbTank tank;
    LinearRamp dampingRamp, feedbackRamp, dryGain, wetGain1, wetGain2;

    JUCE_DECLARE_NON_COPYABLE (VerbCore)
};
