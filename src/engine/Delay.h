#pragma once

#include "engine/LinearRamp.h"
#include "engine/MorphFilter.h"
#include "engine/RingDelay.h"
#include "engine/TanhClipper.h"
#include "engine/TptFilter.h"
#include "modulation/TargetParameterInfo.h"

#include <juce_dsp/juce_dsp.h>

#include <functional>

class ModMatrix;

/** A stereo delay with a saturated, high-passed feedback path and a morphing filter in its return.

    Its time is free (milliseconds) or synced to the tempo. "Delay Type" 0 runs two lines of equal
    time, each fed back into itself; type 1 is a ping-pong in which the left channel reads at the
    time T and the right at 2T, both fed from the right line, so the echoes alternate left at T,
    3T, 5T... and right at 2T, 4T... The line holds 8 seconds; longer times are held at that, and
    every delay is at least one sample because the line is read before this sample's write. The
    time, morph, feedback, mix and cutoff are refreshed every 8th sample and at each block start,
    the type every sample. The unit is stereo: it reads the left input only, which the effects
    before it made equal to the right. The line and the two fixed filters are inline twins of
    JUCE's linear delay line and state-variable filter, equal to them value for value.
*/
class Delay
{
public:
    explicit Delay (ModMatrix& matrix);

    /** Returns the longest delay the line holds, in samples. */
    int getMaximumDelayInSamples() const noexcept { return maxDelay; }

    /** Returns the delays (left, right) in samples that the line was last read at. */
    float getDelayInSamples (int channel) const noexcept { return lastDelay[channel]; }

    /** Returns the cutoff the morphing filter holds. */
    float getFilterCutoff() const noexcept { return morphFilter.getCutoffFrequency(); }

    /** Binds the eight getters, sizes and clears the line and the filters, settles the ramps. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Takes the block's tempo and readings and makes the next sample refresh the parameters. */
    void beginBlock (float bpm) noexcept;

    /** Runs one stereo sample; the input is the left value. */
    void processSample (float& left, float& right) noexcept;

    /** processSample on each of numSamples samples of both channels, in place, then
        finishBlock; or, once the input, the filters and the whole line are +0, skipSilentBlock. */
    void processBlock (float* left, float* right, int numSamples) noexcept;

    /** When the filters, the whole line and the block's input are +0, the delay has nothing to
        do: the block keeps its +0 samples and only the parameter reads, the ramps and the line's
        positions move on, as processing would move them; returns true. Otherwise changes
        nothing and returns false. */
    bool skipSilentBlock (const float* left, float* right, int numSamples) noexcept;

    /** After processSample has run each sample of a block: sets the filter states below
        tailFloor to 0 (the line takes nothing below it anyway), so that a tail ends, and counts
        what the line took toward isSilent. */
    void finishBlock (int numSamples) noexcept;

    /** Whether the filters and the whole line are +0 (the line has taken nothing but +0 for as
        long as it is, as finishBlock counts), so that a +0 input gives +0 and leaves them so. */
    bool isSilent() const noexcept;

private:
    // One sample, inlined into both the block loop and processSample.
    void processOne (float& left, float& right) noexcept;

    void refresh (int i) noexcept;
    float refreshTargets (int i) noexcept;
    void holdCutoff (float cutoff) noexcept;
    void skipBlock (float* right, int numSamples) noexcept;

    // "Delay Time" twice: in milliseconds, and normalised, where it picks the synced rate.
    TargetReader syncGetter, rateGetter, morphGetter, cutoffGetter, timeGetter, feedbackGetter, mixGetter, typeGetter;
    ModMatrix* matrix;
    float sampleRate = 44100.0f;
    float inverseBpm = 1.0f / 120.0f;
    int refreshCounter = 0;
    int sampleIndex = 0;
    int type = 0;
    RingDelay line;
    LinearRamp time0, time1, morph, feedback, mix;
    TanhClipper clipper;
    TptFilter dcBlocker, tone;
    MorphFilter morphFilter;
    int maxDelay = 0;
    float maxCutoff = 20000.0f;
    float lastDelay[2] = { 0.0f, 0.0f };

    // The union of the bits written to the line since the last block end, and for how many
    // samples running the line has taken nothing but +0.
    FloatPair written;
    int silentWrites = 0;
};
