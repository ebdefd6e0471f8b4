#pragma once

#include "engine/QuadRamp.h"
#include "engine/SetterRange.h"
#include "engine/TailFloor.h"
#include "engine/TanhClipper.h"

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

        const auto d = dcBlocker.processSample (y / (feedback + 1.0f));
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

    /** The high-pass that takes the fold's DC away: the high-pass output of TptFilter (and so of
        juce::dsp::StateVariableTPTFilter<float>) on one channel, operation for operation, with
        the sum of its two coefficients that the step uses taken once when they are set. */
    struct DcBlocker
    {
        /** Takes the rate, the cutoff and the resonance, as TptFilter's setters do. */
        void prepare (double newSampleRate, float cutoff, float resonance) noexcept
        {
            sampleRate = newSampleRate;
            g = static_cast<float> (std::tan (juce::MathConstants<double>::pi * cutoff / sampleRate));
            R2 = static_cast<float> (1.0 / resonance);
            h = static_cast<float> (1.0 / (1.0 + R2 * g + g * g));
            gPlusR2 = g + R2;
        }

        void reset() noexcept { s1 = s2 = 0.0f; }

        forcedinline float processSample (float input) noexcept
        {
            const auto yHP = h * (input - s1 * gPlusR2 - s2);
            const auto yBP = yHP * g + s1;
            s1 = yHP * g + yBP;
            const auto yLP = yBP * g + s2;
            s2 = yBP * g + yLP;
            return yHP;
        }

        void settle() noexcept
        {
            s1 = flushedTail (s1);
            s2 = flushedTail (s2);
        }

        bool isSilent() const noexcept { return FloatPair::isPositiveZero (s1) && FloatPair::isPositiveZero (s2); }

        double sampleRate = 44100.0;
        float g = 0.0f, h = 0.0f, R2 = 0.0f, gPlusR2 = 0.0f;
        float s1 = 0.0f, s2 = 0.0f;
    };

    static constexpr float feedback = 0.9f;

    // The lanes of the four 200-sample ramps.
    static constexpr size_t inputGain = 0, saturation = 1, foldFrequency = 2, wet = 3;

    float sampleRate = 44100.0f;
    float lastOutput = 0.0f;
    QuadRamp ramps;
    TanhClipper clipper;
    DcBlocker dcBlocker;
    float lastShape = std::numeric_limits<float>::quiet_NaN(); // the shape the targets were taken from
    float maxFoldFrequency = 15000.0f;
    float logMaxFoldFrequency = std::log10 (15000.0f);
};
