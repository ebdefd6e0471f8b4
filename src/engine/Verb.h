#pragma once

#include "engine/ParameterReader.h"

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
    static constexpr int numCombs = 8;
    static constexpr int numAllPasses = 4;

    explicit Verb (ModMatrix& matrix);

    /** Maps "Reverb Space" and "Reverb Mix" (both 0..1) to the parameters and ramp targets. */
    void setParameters (float space, float mix) noexcept;

    /** Returns the length of comb i of a channel, in samples. */
    int getCombLength (int channel, int index) const noexcept { return combs[(size_t) index].size[(size_t) channel]; }

    /** Returns the length of all-pass i of a channel, in samples. */
    int getAllPassLength (int channel, int index) const noexcept { return allPasses[(size_t) index].size[(size_t) channel]; }

    /** Binds the two getters, sizes every filter for the rate, clears them and takes the values. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Sizes every filter for the rate, clears them and sets the ramp lengths. */
    void setSampleRate (double sampleRate);

    /** Clears every comb buffer and held value and every all-pass buffer. */
    void reset();

    /** Runs one stereo sample. */
    void processSample (float& left, float& right) noexcept;

private:
    /** Filter i of both channels. The right one is longer, so each channel has its own ring, but
        both do the same arithmetic and step together in one FloatPair. */
    struct RingPair
    {
        std::array<std::vector<float>, 2> buffer;
        std::array<int, 2> size {}, index {};
        std::array<float*, 2> cursor {};
    };

    void rewindCursors() noexcept;

    ParameterReader spaceGetter, mixGetter;
    ModMatrix* matrix;
    float roomSize = 0.0f, damping = 0.0f, wetLevel = 0.0f, dryLevel = 0.0f, width = 0.0f;
    float gain = 0.015f;
    std::array<RingPair, numCombs> combs;
    std::array<RingPair, numAllPasses> allPasses;

    // The combs' held values, left then right in each row.
    std::array<std::array<float, 2>, numCombs> held {};

    // Every ring moves on by one slot a sample. Instead of stepping and wrapping 24 indices each
    // sample, the cursors stay put and one shared offset grows until the first ring reaches its
    // end; only then are the indices moved on and wrapped.
    int offset = 0, stepsToWrap = 1;

    juce::SmoothedValue<float> dampingRamp, feedbackRamp, dryGain, wetGain1, wetGain2;
    float lastSpace = -1.0f, lastMix = -1.0f;

    // The cursors point into this object's own buffers.
    JUCE_DECLARE_NON_COPYABLE (Verb)
};
