#pragma once

#include "engine/QuadRamp.h"
#include "engine/SetterRange.h"
#include "engine/TailFloor.h"
#include "engine/TanhClipper.h"
#include "engine/TptFilter.h"

#include <juce_dsp/juce_dsp.h>

/** The distortion's arithmetic: a sine wavefolder with tanh saturation and a feedback of its own
    last value, on one signal that leaves on both channels alike.

    One shape value (0..1) drives it: from 0 to 0.4 the folded signal fades in over the dry one,
    from 0.4 to 1 the fold frequency rises from 200 Hz to its ceiling (15 kHz, or half the sample
    rate where that is lower), and from 0.7 to 1 the tanh share and the input gain grow. setShape
    gives the four 200-sample ramps their targets; how often it is called is the owner's choice.
    Allocates nothing; the tanh table is shared by every clipper.
*/
class WavefolderCore
{
public:
    /** Sets the shape, 0..1: the targets of the fold frequency, wet share, saturation and input
        gain. */
    void setShape (float shape) noexcept;

    /** Whether setShape (shape) would change nothing: the shape the targets were taken from. */
    bool hasShape (float shape) const noexcept { return shape == lastShape; }

    /** Returns the highest fold frequency the shape reaches at the prepared rate. */
    float getMaxFoldFrequency() const noexcept { return maxFoldFrequency; }

    /** Takes the sample rate, prepares the high-pass and settles the ramps on their targets. The
        last folded value is kept. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Clears the high-pass. */
    void reset() noexcept { dcBlocker.reset(); }

    /** Folds one sample; the result is both channels' value. */
    forcedinline float processSample (float input) noexcept
    {
        ramps.next();
        const auto x = input * ramps.value (inputGain);
        const auto c = ramps.value (saturation);
        const auto fold = ramps.value (foldFrequency);

        const auto y = c * clipper.processSample (x) + (1.0f - c) * x + feedback * clipper.processSample (lastOutput)
                       - 0.4f * std::sin (juce::MathConstants<float>::twoPi * fold * x / sampleRate);
        lastOutput = y;

        const auto d = dcBlocker.processSample (0, y / (feedback + 1.0f));
        const auto w = ramps.value (wet);
        return d * w + x * (1.0f - w);
    }

    /** Moves the ramps on by numSamples steps: what processing that many samples of +0 does to
        a silent state. */
    void skip (int numSamples) noexcept { ramps.advance (numSamples); }

    /** Sets the state below tailFloor to 0, so that a tail ends; once per block. */
    void endBlock (int) noexcept
    {
        lastOutput = flushedTail (lastOutput);
        dcBlocker.settle();
    }

    /** Whether the whole state is +0, so that a +0 input gives +0 and leaves it so. */
    bool isSilent() const noexcept { return FloatPair::isPositiveZero (lastOutput) && dcBlocker.isSilent(); }

private:
    static constexpr float log10Of200 = 2.30103f;

    static constexpr float feedback = 0.9f;

    // The lanes of the four 200-sample ramps.
    static constexpr size_t inputGain = 0, saturation = 1, foldFrequency = 2, wet = 3;

    float sampleRate = 44100.0f;
    float lastOutput = 0.0f;
    QuadRamp ramps;
    TanhClipper clipper;
    TptFilter dcBlocker;
    float lastShape = std::numeric_limits<float>::quiet_NaN(); // the shape the targets were taken from
    float maxFoldFrequency = 15000.0f;
    float logMaxFoldFrequency = std::log10 (15000.0f);
};
