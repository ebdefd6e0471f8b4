#pragma once

#include "engine/FloatPair.h"
#include "engine/LinearRamp.h"
#include "modulation/TargetParameterInfo.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

class ModMatrix;

/** A six-stage all-pass phaser with feedback, swept by a tempo-synced sine.

    The sweep is computed once per block at a quarter of the sample rate, and the stages take a
    new cutoff every 4th sample from it; the update counter carries that 4-sample grid across
    blocks. "Phaser Amount" sets both the sweep depth and, through the tempo-synced rate table,
    the sweep rate. Parameters are read once per block, after the sweep, so a change reaches the
    sweep one block later. Stage frequencies stay within 20 Hz..min(0.49 x rate, 20000 Hz). The
    sweep holds (prepared block size) / 4 + 2 values: a longer block keeps the last cutoff for
    its excess.
*/
class Phaser
{
public:
    explicit Phaser (ModMatrix& matrix);

    /** Hands the stored rate, depth, feedback and mix to the sweep oscillator and the ramps. */
    void update();

    /** Returns the highest stage frequency at the prepared rate. */
    float getMaxFrequency() const noexcept { return maxFrequency; }

    /** Returns the cutoff the stages hold now. */
    float getStageFrequency() const noexcept { return stageFrequency; }

    /** Returns the sweep rate in hertz that the last parameter read chose. */
    float getRate() const noexcept { return rate; }

    /** Binds the four getters, sizes the sweep, reads the parameters and clears every state. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Computes this block's sweep, then reads the parameters for the next one. */
    void beginBlock (float newBpm, int blockLength) noexcept;

    /** Runs both channels through the stages and mixes them with the input. */
    void processSample (float& left, float& right) noexcept;

    /** processSample on each of numSamples samples of both channels, in place, then
        finishBlock; or, once the input and the state are +0, skipSilentBlock. */
    void processBlock (float* left, float* right, int blockLength) noexcept;

    /** When the state and the block's input are +0, the phaser has nothing to do: the block keeps
        its +0 samples and only the sweep and the ramps move on, as processing would move them;
        returns true. Otherwise changes nothing and returns false. */
    bool skipSilentBlock (const float* left, const float* right, int blockLength) noexcept;

    /** After processSample has run each sample of a block: sets the state below tailFloor to 0,
        so that a tail ends. */
    void finishBlock (int blockLength) noexcept;

    /** Whether the whole state is +0, so that a +0 input gives +0 and leaves it so. */
    bool isSilent() const noexcept;

    /** Carries the 4-sample grid over to the next block. */
    void endBlock (int blockLength) noexcept { updateCounter = (updateCounter + blockLength) % 4; }

private:
    // One sample, inlined into both the block loop and processSample.
    void processOne (float& left, float& right) noexcept;

    static constexpr int numStages = 6;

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

    void readParameters() noexcept;
    void setStageFrequency (float frequency) noexcept;
    float sweepFrequency (int index) const noexcept;
    void skipBlock (int blockLength) noexcept;

    TargetReader centreGetter, amountGetter, feedbackGetter, mixGetter;
    ModMatrix* matrix;
    juce::dsp::Oscillator<float> lfo { [] (float x) { return std::sin (x); } };
    std::array<AllPassStage, numStages> stages;
    float stageCoefficient = 0.0f;
    LinearRamp depthRamp, feedbackRamp, mixRamp;
    std::array<float, 2> lastOutput {};
    juce::AudioBuffer<float> sweep;
    float normCentre = 0.5f;
    float sweepCentre = 0.5f; // normCentre as the block's sweep was taken
    double sampleRate = 44100.0;
    float maxFrequency = 20000.0f;
    float stageFrequency = 1000.0f;
    int counter = 0, updateCounter = 0, sweepIndex = 0, sweepCount = 0;
    int numSamples = 0;
    float rate = 1.0f, depth = 0.5f, feedback = 0.0f, mix = 0.5f, centre = 1300.0f;
    float bpm = 120.0f;
};
