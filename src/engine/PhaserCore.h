#pragma once

#include "engine/FloatPair.h"
#include "engine/LinearRamp.h"
#include "engine/SetterRange.h"
#include "engine/TailFloor.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

/** The phaser's arithmetic: six first-order all-passes with feedback on both channels, swept by
    a sine around a centre frequency, mixed with the dry signal.

    It works in blocks: beginBlock computes the block's sweep once, at a quarter of the sample
    rate, and the stages take a new cutoff every 4th sample from it; a counter carries that
    4-sample grid across blocks (endBlock). A setter's value reaches the sweep at the next
    beginBlock and the feedback and mix ramps (0.05 s) at once. Stage frequencies stay within
    20 Hz..min(0.49 x rate, 20000 Hz). The sweep holds (prepared block size) / 4 + 2 values: a
    longer block keeps the last cutoff for its excess. Allocates only in prepare.
*/
class PhaserCore
{
public:
    PhaserCore();

    /** Sets the sweep rate in hertz, 0 to an eighth of the sample rate (the sweep oscillator's
        own Nyquist limit: it runs at a quarter of the rate). */
    void setRate (float newRateHz) noexcept
    {
        jassert (inRangeOrNaN (newRateHz, 0.0f, (float) (sampleRate / 8.0)));
        sweepRate.setTargetValue (newRateHz);
    }

    /** Sets the sweep depth, 0..1 (1 sweeps half the logarithmic range each way). */
    void setDepth (float newDepth) noexcept
    {
        jassert (inRangeOrNaN (newDepth, 0.0f, 1.0f));
        depthRamp.setTargetValue (newDepth * 0.5f);
    }

    /** Sets the centre of the sweep in hertz (above 0). */
    void setCentreFrequency (float newCentreHz) noexcept
    {
        jassert (newCentreHz > 0.0f);

        // The wrapper hands the centre over every block, mostly unchanged: the logs are taken
        // again only when it or the range's top moved (a NaN never matches, so it is passed on).
        if (newCentreHz == centre && maxFrequency == normCentreTop)
            return;

        centre = newCentreHz;
        normCentreTop = maxFrequency;
        normCentre = (std::log10 (centre) - log10Of20) / (std::log10 (maxFrequency) - log10Of20);
    }

    /** Sets the share of the wet output fed back into the stages, 0..1. */
    void setFeedback (float newFeedback) noexcept
    {
        jassert (inRangeOrNaN (newFeedback, 0.0f, 1.0f));
        feedbackRamp.setTargetValue (newFeedback);
        takeRampsAtRest();
    }

    /** Sets the wet share of the output, 0 (dry) to 1 (wet). */
    void setMix (float newMix) noexcept
    {
        jassert (inRangeOrNaN (newMix, 0.0f, 1.0f));
        mixRamp.setTargetValue (newMix);
        takeRampsAtRest();
    }

    /** Returns the highest stage frequency at the prepared rate. */
    float getMaxFrequency() const noexcept { return maxFrequency; }

    /** Returns the prepared sample rate. */
    double getSampleRate() const noexcept { return sampleRate; }

    /** Returns the cutoff the stages hold now. */
    float getStageFrequency() const noexcept { return stageFrequency; }

    /** Takes the sample rate and block size and sizes the sweep; reset() then clears the state. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Clears the stages and the feedback, restarts the sweep and the 4-sample grid, and ends
        every ramp at its target. */
    void reset() noexcept;

    /** Computes the sweep of a block of numSamples samples. */
    void beginBlock (int numSamples) noexcept;

    /** Runs one stereo sample through the stages and mixes it with the input. */
    forcedinline void processSample (float& left, float& right) noexcept
    {
        if (counter == 0)
        {
            // An unchanged cutoff gives the same coefficient; only a moving one costs a tan.
            if (sweepIndex < sweepCount)
                if (const auto f = sweepFrequency (sweepIndex); f != stageFrequency)
                    setStageFrequency (f);

            ++sweepIndex;
        }

        // Both channels through the same six stages, side by side.
        const FloatPair u (left, right);
        const auto G = stageCoefficients;
        auto wet = u - FloatPair::load (lastOutput);

        for (auto& stage : stages)
            wet = stage.processPair (wet, G);

        // At rest a ramp gives its target every sample: the pair taken when it came to rest.
        if (rampsMoving)
            stepRamps();

        const auto y = u + (wet - u) * mixNow;
        left = y.left();
        right = y.right();

        (wet * feedbackNow).store (lastOutput);

        // The counter never goes negative, so masking is the modulo, without a signed division.
        counter = (counter + 1) & 3;
    }

    /** processSample on each of numSamples stereo samples, in place: between two sweep points
        the stages' states stay in registers. */
    void process (float* left, float* right, int numSamples) noexcept;

    /** Moves on by numSamples samples without processing them: the cutoff, the ramps and the grid
        as processing that many samples of +0 leaves them on a silent state. */
    void skip (int numSamples) noexcept;

    /** Closes a block of numSamples samples: the state below tailFloor becomes 0, so that a tail
        ends, and the 4-sample grid carries over to the next block. */
    void endBlock (int numSamples) noexcept;

    /** Whether the whole state is +0, so that a +0 input gives +0 and leaves it so. */
    bool isSilent() const noexcept;

private:
    static constexpr int numStages = 6;
    static constexpr float log10Of20 = 1.30103f;
    static constexpr float minFrequency = 20.0f;

    /** A first-order all-pass in topology-preserving form, the same maths as JUCE's
        FirstOrderTPTFilter, both channels at once in the two lanes of a FloatPair. The six
        stages always share one cutoff, so the tan behind the coefficient is taken once per sweep
        value instead of once per stage. */
    struct AllPassStage
    {
        FloatPair processPair (FloatPair input, FloatPair G) noexcept
        {
            const auto s = FloatPair::load (state);
            const auto v = G * (input - s);
            const auto y = v + s;
            (y + v).store (state);
            return FloatPair (2.0f) * y - input;
        }

        std::array<float, 2> state {};
    };

    /** Puts the sweep oscillator back at phase 0 with its rate at rest. */
    void restartSweep() noexcept;

    /** Sets mixNow and feedbackNow to the ramps' values for the next sample where both rest, and
        rampsMoving where either still moves. */
    void takeRampsAtRest() noexcept
    {
        rampsMoving = mixRamp.isSmoothing() || feedbackRamp.isSmoothing();
        mixNow = FloatPair (mixRamp.getTargetValue());
        feedbackNow = FloatPair (feedbackRamp.getTargetValue());
    }

    /** One step of the moving ramps, their values for this sample in mixNow and feedbackNow. */
    void stepRamps() noexcept
    {
        mixNow = FloatPair (mixRamp.getNextValue());
        feedbackNow = FloatPair (feedbackRamp.getNextValue());
        rampsMoving = mixRamp.isSmoothing() || feedbackRamp.isSmoothing();
    }

    void setStageFrequency (float frequency) noexcept
    {
        stageFrequency = frequency;
        const auto g = static_cast<float> (std::tan (juce::MathConstants<double>::pi * frequency / sampleRate));
        stageCoefficient = g / (1 + g);
        stageCoefficients = FloatPair (stageCoefficient);
    }

    /** The stage frequency of the block's sweep point `index`. The sweep oscillator's phase and
        the depth were taken at beginBlock; the sine is taken here, where the point is applied, so
        that a skipped block takes only the one it ends with. */
    float sweepFrequency (int index) const noexcept
    {
        // As the oscillator adds its sine to an input of 0 and the sweep adds that to a cleared
        // value before scaling it by the depth.
        const auto oscillator = 0.0f + std::sin (sweepPhases[(size_t) index] - juce::MathConstants<float>::pi);
        const auto depth = sweepDepthMoved ? sweepDepths[(size_t) index] : sweepDepth;
        const auto value = (0.0f + oscillator) * depth;

        const auto range = maxFrequency / minFrequency;
        const auto frequency = minFrequency * std::pow (range, juce::jlimit (0.0f, 1.0f, value + sweepCentre));
        return frequency >= minFrequency ? std::min (frequency, maxFrequency) : minFrequency;
    }

    // The sweep oscillator: a sine whose phase steps by 2 pi rate / (rate of the sweep) and wraps
    // below 2 pi, its rate ramped over 0.05 s, with the very float operations of
    // juce::dsp::Oscillator, without the call through a std::function for every value.
    juce::SmoothedValue<float> sweepRate { 440.0f };
    float sweepPhase = 0.0f;
    float sweepSampleRate = 48000.0f;
    std::array<AllPassStage, numStages> stages;
    float stageCoefficient = 0.0f;
    FloatPair stageCoefficients; // stageCoefficient in both lanes
    LinearRamp depthRamp, feedbackRamp, mixRamp;
    std::array<float, 2> lastOutput {};
    FloatPair mixNow, feedbackNow;
    bool rampsMoving = false;
    std::vector<float> sweepPhases, sweepDepths; // the oscillator's phase and the depth at each point
    float sweepDepth = 0.0f; // the depth of every point while it rested for the whole block
    bool sweepDepthMoved = false;
    int sweepCapacity = 0;
    float centre = 1300.0f;
    float normCentre = 0.5f;
    float normCentreTop = 0.0f; // maxFrequency as normCentre was taken
    float sweepCentre = 0.5f; // normCentre as the block's sweep was taken
    double sampleRate = 44100.0;
    float maxFrequency = 20000.0f;
    float stageFrequency = 1000.0f;
    int counter = 0, updateCounter = 0, sweepIndex = 0, sweepCount = 0;
};
