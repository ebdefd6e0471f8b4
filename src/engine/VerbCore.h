#pragma once

#include "engine/FloatPair.h"
#include "engine/LinearRamp.h"
#include "engine/ReverbTank.h"
#include "engine/SetterRange.h"

#include <juce_dsp/juce_dsp.h>

/** The reverb's five level ramps, value for value what LinearRamp gives, each held as the lanes
    the filters take it in (the same value in every lane), so that a sample uses them as they
    stand.

    While ramps move, the span up to the nearest landing on a target is one phase: a sample of
    it only adds each moving ramp's step, and the phase's end lands the ramps that are due. A
    lane adds its step with the very addition LinearRamp makes, so the values are the same floats.
*/
class VerbRamps
{
public:
    enum Index
    {
        damping,
        feedback,
        dry,
        wet1,
        wet2,
        count
    };

    /** Sets the ramp length in steps; every value jumps to its target. */
    void reset (int numSteps) noexcept
    {
        settle();
        stepsToTarget = numSteps;

        for (int r = 0; r < count; ++r)
            jump (r, targets[r]);

        startPhase();
    }

    /** LinearRamp::setTargetValue on ramp r. */
    void setTargetValue (int r, float newValue) noexcept
    {
        if (newValue == targets[r])
            return;

        settle();

        if (stepsToTarget <= 0)
        {
            jump (r, newValue);
        }
        else
        {
            targets[r] = newValue;
            countdowns[r] = stepsToTarget;
            setStep (r, (newValue - currentValue (r)) / (float) stepsToTarget);
        }

        startPhase();
    }

    /** Whether any ramp is still moving. */
    bool isMoving() const noexcept { return phaseLeft > 0; }

    /** One step of every ramp (getNextValue of each). */
    forcedinline void step() noexcept
    {
        if (--phaseLeft == 0)
        {
            land();
            return;
        }

        addSteps();
    }

    /** numSteps steps of every ramp, with the same additions. */
    void advance (int numSteps) noexcept
    {
        while (numSteps > 0 && phaseLeft > 0)
        {
            // The steps before the phase's last add, gathered in scalars the way LinearRamp
            // adds them; the last one lands.
            const auto adds = std::min (numSteps, phaseLeft - 1);

            if (adds > 0)
            {
                addStepsTimes (adds);
                phaseLeft -= adds;
                numSteps -= adds;
            }

            if (numSteps > 0)
            {
                step();
                --numSteps;
            }
        }
    }

    float getTargetValue (int r) const noexcept { return targets[r]; }

    // The ramps' values: damping and feedback in all four lanes, the gains in both of a pair.
    FloatQuad keep { 0.0f }, pass { 1.0f }, feedbackLanes { 0.0f };
    FloatPair dryLanes, wet1Lanes, wet2Lanes;

private:
    float currentValue (int r) const noexcept
    {
        switch (r)
        {
            case damping: return keep.low().left();
            case feedback: return feedbackLanes.low().left();
            case dry: return dryLanes.left();
            case wet1: return wet1Lanes.left();
            default: return wet2Lanes.left();
        }
    }

    void setValue (int r, float v) noexcept
    {
        switch (r)
        {
            case damping:
                keep = FloatQuad (v);
                pass = FloatQuad (1.0f - v);
                break;
            case feedback: feedbackLanes = FloatQuad (v); break;
            case dry: dryLanes = FloatPair (v); break;
            case wet1: wet1Lanes = FloatPair (v); break;
            default: wet2Lanes = FloatPair (v); break;
        }
    }

    void setStep (int r, float v) noexcept
    {
        switch (r)
        {
            case damping: keepStep = FloatQuad (v); break;
            case feedback: feedbackStep = FloatQuad (v); break;
            case dry: dryStep = FloatPair (v); break;
            case wet1: wet1Step = FloatPair (v); break;
            default: wet2Step = FloatPair (v); break;
        }
    }

    void jump (int r, float v) noexcept
    {
        targets[r] = v;
        countdowns[r] = 0;
        setValue (r, v);
    }

    forcedinline void addSteps() noexcept
    {
        if ((moving & (1u << damping)) != 0)
        {
            keep = keep + keepStep;
            pass = FloatQuad (1.0f) - keep;
        }

        if ((moving & (1u << feedback)) != 0)
            feedbackLanes = feedbackLanes + feedbackStep;

        if ((moving & (1u << dry)) != 0)
            dryLanes = dryLanes + dryStep;

        if ((moving & (1u << wet1)) != 0)
            wet1Lanes = wet1Lanes + wet1Step;

        if ((moving & (1u << wet2)) != 0)
            wet2Lanes = wet2Lanes + wet2Step;
    }

    void addStepsTimes (int numSteps) noexcept
    {
        float values[count], steps[count];

        for (int r = 0; r < count; ++r)
        {
            values[r] = currentValue (r);
            steps[r] = stepOf (r);
        }

        for (int i = 0; i < numSteps; ++i)
            for (int r = 0; r < count; ++r)
                values[r] += steps[r];

        for (int r = 0; r < count; ++r)
            if ((moving & (1u << r)) != 0)
                setValue (r, values[r]);
    }

    float stepOf (int r) const noexcept
    {
        switch (r)
        {
            case damping: return keepStep.low().left();
            case feedback: return feedbackStep.low().left();
            case dry: return dryStep.left();
            case wet1: return wet1Step.left();
            default: return wet2Step.left();
        }
    }

    // The last step of a phase: the ramps due land on their targets, the others add their step.
    void land() noexcept
    {
        for (int r = 0; r < count; ++r)
        {
            if ((moving & (1u << r)) == 0)
                continue;

            countdowns[r] -= phaseLength;

            if (countdowns[r] == 0)
            {
                setValue (r, targets[r]);
                continue;
            }

            switch (r)
            {
                case damping:
                    keep = keep + keepStep;
                    pass = FloatQuad (1.0f) - keep;
                    break;
                case feedback: feedbackLanes = feedbackLanes + feedbackStep; break;
                case dry: dryLanes = dryLanes + dryStep; break;
                case wet1: wet1Lanes = wet1Lanes + wet1Step; break;
                default: wet2Lanes = wet2Lanes + wet2Step; break;
            }
        }

        phaseLength = 0;
        startPhase();
    }

    // Brings every countdown up to date within the running phase.
    void settle() noexcept
    {
        const auto elapsed = phaseLength - phaseLeft;

        for (int r = 0; r < count; ++r)
            if ((moving & (1u << r)) != 0)
                countdowns[r] -= elapsed;

        phaseLength = phaseLeft = 0;
    }

    // A phase from settled countdowns: it ends at the nearest landing.
    void startPhase() noexcept
    {
        moving = 0;
        int nearest = 0;

        for (int r = 0; r < count; ++r)
        {
            if (countdowns[r] > 0)
            {
                moving |= 1u << r;
                nearest = nearest == 0 ? countdowns[r] : std::min (nearest, countdowns[r]);
            }
        }

        phaseLength = phaseLeft = nearest;
    }

    FloatQuad keepStep { 0.0f }, feedbackStep { 0.0f };
    FloatPair dryStep, wet1Step, wet2Step;
    float targets[count] {};
    int countdowns[count] {};
    unsigned moving = 0;
    int phaseLength = 0, phaseLeft = 0, stepsToTarget = 0;
};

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
        if (ramps.isMoving())
            ramps.step();

        const auto x = tank.processSample ((left + right) * gain, ramps.pass, ramps.keep, ramps.feedbackLanes);
        const auto y = (FloatPair (left, right) * ramps.dryLanes + x * ramps.wet1Lanes) + x.swapped() * ramps.wet2Lanes;
        left = y.left();
        right = y.right();
    }

    /** Moves on by numSamples samples without processing them: the ramps as processing that
        many samples of +0 leaves them on a silent state. The filters hold only +0 then, which
        processing them leaves as they are wherever they stand. */
    void skip (int numSamples) noexcept { ramps.advance (numSamples); }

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
    VerbRamps ramps;

    JUCE_DECLARE_NON_COPYABLE (VerbCore)
};
