#pragma once

#include "engine/FloatPair.h"
#include "engine/LinearRamp.h"
#include "engine/MorphFilter.h"
#include "engine/RampPair.h"
#include "engine/RingDelay.h"
#include "engine/SetterRange.h"
#include "engine/TailFloor.h"
#include "engine/TanhClipper.h"
#include "engine/TptFilter.h"

#include <juce_dsp/juce_dsp.h>

/** The delay's arithmetic: a two-channel line with a saturated, high-passed feedback path and a
    low-pass and a morphing filter in its return.

    Type 0 runs two lines of equal time, each fed back into itself; type 1 is a ping-pong in which
    the left channel reads at the time T and the right at 2T, both fed from the right line, so the
    echoes alternate left at T, 3T, 5T... and right at 2T, 4T... The line holds 8 seconds; longer
    times are held at that, and every delay is at least one sample because the line is read
    before this sample's write. The time ramps over 0.1 s, the morph, feedback and mix over
    0.03 s. It reads the left input only; both outputs start from it. The line and the two fixed
    filters are inline twins of JUCE's linear delay line and state-variable filter, equal to
    them value for value. Allocates only in prepare.
*/
class DelayCore
{
public:
    /** Sets the arrangement: 0 two lines, any other value the ping-pong. Takes effect on the
        next sample's writes, and on the right time at the next setDelayTime. */
    void setType (int newType) noexcept { type = newType; }

    /** Sets the delay time in seconds: the targets of the time ramps. A time below one sample is
        one sample; one that is not a number keeps the last targets. */
    void setDelayTime (float seconds) noexcept
    {
        const auto samples = std::max (seconds * sampleRate, 1.0f);

        if (! std::isnan (samples))
        {
            if (times.setTargetValues (std::min (samples, rampCeiling), std::min (type != 0 ? 2.0f * samples : samples, rampCeiling)))
                timeMoving = true;
        }
    }

    /** Sets the return filter's morph: 0 low-pass, 0.5 band-pass, 1 high-pass. */
    void setFilterMorph (float newMorph) noexcept
    {
        jassert (inRangeOrNaN (newMorph, 0.0f, 1.0f));
        setLevelTarget (morph, newMorph);
    }

    /** Sets the return filter's cutoff in hertz, held within 20 Hz..0.49 x rate; one that is not
        a finite number is ignored. */
    void setFilterCutoff (float cutoff) noexcept
    {
        // The same cutoff gives the same coefficients, so the tan behind them is taken only when
        // it moves.
        if (std::isfinite (cutoff))
            if (const auto held = juce::jlimit (minCutoff, maxCutoff, cutoff); held != morphFilter.getCutoffFrequency())
                morphFilter.setCutoffFrequency (held);
    }

    /** Sets the share of the return fed back into the line, 0..1. */
    void setFeedback (float newFeedback) noexcept
    {
        jassert (inRangeOrNaN (newFeedback, 0.0f, 1.0f));
        setLevelTarget (feedback, newFeedback);
    }

    /** Sets the wet share of the output, 0 (dry) to 1 (wet). */
    void setMix (float newMix) noexcept
    {
        jassert (inRangeOrNaN (newMix, 0.0f, 1.0f));
        setLevelTarget (mix, newMix);
    }

    /** Returns the prepared sample rate. */
    float getSampleRate() const noexcept { return sampleRate; }

    /** Returns the longest delay the line holds, in samples. */
    int getMaximumDelayInSamples() const noexcept { return maxDelay; }

    /** Returns the delays (left, right) in samples that the line was last read at. */
    float getDelayInSamples (int channel) const noexcept { return lastDelay[channel]; }

    /** Returns the cutoff the morphing filter holds. */
    float getFilterCutoff() const noexcept { return morphFilter.getCutoffFrequency(); }

    /** Sizes the line for 8 seconds, prepares the filters, clears everything and settles the
        ramps on their targets. The channel count must be 2 or more. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Clears the line and the filters. */
    void reset() noexcept;

    /** Runs one stereo sample; the input is the left value. */
    forcedinline void processSample (float& left, float& right) noexcept
    {
        const auto x = left;

        // A ramp at rest gives its target in every sample, so what is made of its values is
        // made again only while one moves or after a setter.
        if (timeMoving)
            stepTimes();

        if (levelsMoving)
            stepLevels();

        // Both channels run the same filters with the same settings, side by side in one FloatPair.
        const auto f = tone.processPair (line.readPair());
        const FloatPair in (x);
        const auto fed = in + feedbackNow * f;

        // What the line takes below tailFloor is 0: echoes fade out of it for good.
        if (type == 0)
        {
            const auto z = dcBlocker.processPair ({ clipper.processSample (fed.left()), clipper.processSample (fed.right()) })
                               .flushedBelow (tailFloor);
            line.pushPair (z);
            written = FloatPair::unionOfBits (written, z);
        }
        else
        {
            const FloatPair z (flushedTail (dcBlocker.processSample (1, clipper.processSample (fed.right()))));
            line.pushPair (z);
            written = FloatPair::unionOfBits (written, z);
        }

        const auto y = in + (morphFilter.processPair (f, blendNow) - in) * mixNow;
        left = y.left();
        right = y.right();
    }

    /** Moves on by numSamples samples without processing them: the ramps and the line's
        positions as processing that many samples of +0 leaves them on a silent state. */
    void skip (int numSamples) noexcept
    {
        skip (numSamples, numSamples, 1, [] (int) {});
    }

    /** skip, calling refresh (i) for every sample i of the numSamples from firstRefresh on, a
        period apart, where processing would call the setters it calls: before that sample's
        steps. */
    template <typename Refresh>
    void skip (int numSamples, int firstRefresh, int period, Refresh&& refresh) noexcept
    {
        auto done = 0;

        for (auto i = firstRefresh; i < numSamples; i += period)
        {
            advanceRamps (i - done);
            done = i;
            refresh (i);
        }

        advanceRamps (numSamples - done);

        // Times whose values were taken since their last change have not moved.
        if (timeMoving)
            limitedDelays (times.getCurrentValues()).store (lastDelay);

        line.skip (numSamples);
    }

    /** Closes a block of numSamples samples, processed or skipped: the filter states below
        tailFloor become 0 (the line takes nothing below it anyway), so that a tail ends, and what
        the line took counts toward isSilent. */
    void endBlock (int numSamples) noexcept;

    /** Whether the filters and the whole line are +0 (the line has taken nothing but +0 for as
        long as it is, as endBlock counts), so that a +0 input gives +0 and leaves them so. */
    bool isSilent() const noexcept
    {
        return silentWrites >= line.getSize() && tone.isSilent() && dcBlocker.isSilent() && morphFilter.isSilent();
    }

private:
    void setLevelTarget (LinearRamp& ramp, float target) noexcept
    {
        // The ramp's own test: the same target changes nothing.
        if (! (target == ramp.getTargetValue()))
        {
            ramp.setTargetValue (target);
            levelsMoving = true;
        }
    }

    void advanceRamps (int steps) noexcept
    {
        if (times.isSmoothing())
        {
            times.advance (steps);
            timeMoving = true;
        }

        if (feedback.isSmoothing() || mix.isSmoothing() || morph.isSmoothing())
        {
            LinearRamp::advanceTogether (steps, feedback, mix, morph);
            levelsMoving = true;
        }
    }

    void stepTimes() noexcept
    {
        // Limited here to what the line holds (its maximum is at least maxDelay), which also
        // records what it reads at, so the line need not limit it again.
        limitedDelays (times.getNextValues()).store (lastDelay);
        line.setLimitedDelays (lastDelay[0], lastDelay[1]);
        timeMoving = times.isSmoothing();
    }

    /** juce::jlimit (0, maxDelay, d) in each lane: max and min pick their first operand only
        when it compares greater or smaller, so a NaN or a -0 comes through as jlimit lets it. */
    FloatPair limitedDelays (FloatPair d) const noexcept
    {
        return FloatPair::max (FloatPair(), FloatPair::min (delayCeiling, d));
    }

    void stepLevels() noexcept
    {
        feedbackNow = FloatPair (feedback.getNextValue());
        mixNow = FloatPair (mix.getNextValue());
        blendNow = MorphFilter::Blend (morph.getNextValue());
        levelsMoving = feedback.isSmoothing() || mix.isSmoothing() || morph.isSmoothing();
    }

    static constexpr float minCutoff = 20.0f;

    // Delay targets stay finite and below this before they reach the ramps: an infinite target
    // (a tempo of 0) would turn the next ramp into inf - inf. Any real time lies far below it (480
    // seconds at 192 kHz is under 10^8 samples); the line itself holds anything above 8 seconds at
    // its maximum.
    static constexpr float rampCeiling = 1.0e9f;

    float sampleRate = 44100.0f;
    int type = 0;
    RingDelay line;
    RampPair times;
    LinearRamp morph, feedback, mix;
    TanhClipper clipper;
    TptFilter dcBlocker, tone;
    MorphFilter morphFilter;
    int maxDelay = 0;
    FloatPair delayCeiling;
    float maxCutoff = 20000.0f;
    float lastDelay[2] = { 0.0f, 0.0f };

    // The ramps' values of the last sample, while they rest the values of every sample; and
    // whether the next sample must take them anew.
    FloatPair feedbackNow, mixNow;
    MorphFilter::Blend blendNow;
    bool timeMoving = true, levelsMoving = true;

    // The union of the bits written to the line since the last block end, and for how many
    // samples running the line has taken nothing but +0.
    FloatPair written;
    int silentWrites = 0;
};
