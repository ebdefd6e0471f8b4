#pragma once

#include "modulation/ModulationSource.h"

class ClockTrigger;

#include <juce_audio_basics/juce_audio_basics.h>

/** The note's loudness contour, the "Amp Envelope" module's source.

    Started by the clock's trigger events, it runs attack, decay, sustain and release along
    curved segments whose times are fractions of the clock step, and releases once the event's
    gate has passed so that the level reaches silence at the next boundary of its own unswung
    grid. Curve points are computed every fourth sample, four samples ahead, and the value moves
    linearly between them. The output glides through a 200-sample linear ramp, which hides the
    jump of a restarted note and takes the level to 0 while the gate of the block is closed.

    At rest (idle, or holding its sustain with the ramp settled) nothing but its counters moves
    until the next trigger or the end of the gate: it tells the matrix to skip it until then, and
    catches the counters up when it next runs. That counts on the gate standing still within a
    block, as the block road sets it before the matrix runs the block.
*/
class AmpEnvelope : public ModulationSource
{
public:
    AmpEnvelope (juce::String name, int number, ModMatrix* matrix, int infoIndex);
    ~AmpEnvelope() override = default;

    /** Clears the envelope position, value and curve counters; the state is kept. */
    void reset() override;
    void prepareToPlay (double sampleRate, int blockSize) override;
    void prepareBlock (TempoClock& clock, int numSamples) override;
    void processSample() override;

    /** Counts the samples the matrix skipped at the end of the block. */
    void completeBlock() override;

    enum State
    {
        attack = 0,
        decay = 1,
        sustain = 2,
        release = 3,
        idle = 4
    };

    TargetReader attackGetter;
    TargetReader decayGetter;
    TargetReader sustainGetter;
    TargetReader curveGetter;

    int state = idle;
    juce::int64 sampleIndex = 0;
    float stepLengthInBeats = 1.0f;
    float pointIncrement = 0.0f;
    float curvePoint = 0.0f;
    int pointCounter = 0;
    float attackTime = 0.0f;
    float decayTime = 0.0f;
    float sustainLevel = 0.0f;
    float attackNormaliser = 1.0f;
    float decayFloor = 0.0f;
    float segmentRate = 0.0f;
    float releaseStep = 0.0f;
    float x = 0.0f;
    float envelopeValue = 0.0f;
    float releaseLevel = 0.0f;
    float attackShape = 1.0f;
    float decayShape = 1.0f;
    int samplesSinceTrigger = 0;
    int gateSamples = 0;
    float triggerLength = 0.0f;

private:
    void startRelease (float level) noexcept;
    void catchUp (juce::int64 sample) noexcept;
    void takeRates() noexcept;
    int nextWorkAtRest (int sample) const noexcept;
    [[gnu::noinline]] void takeAttackPoint() noexcept;
    [[gnu::noinline]] void takeDecayPoint() noexcept;

    // The attack's and the decay's step per sample, divided only when the increment or a
    // segment's length changes.
    float attackRate = 0.0f;
    float decayRate = 0.0f;

    bool clockRunning = false;
    const ClockTrigger* triggerClock = nullptr;
    // The phase is needed only where a release starts: it is run on to the sample there, from
    // the sample it stands at.
    juce::int64 phaseIndex = 0;
    int blockLength = 0;
    // The first sample of the block at which the clock may have written a trigger: the lookup
    // waits for it, in every state, as the rest does.
    juce::int64 triggerCheckSample = 0;

    // The output's linear ramp, a juce::SmoothedValue written out: in attack and decay its target
    // moves every sample, and the restart then takes a known countdown. The same operations in
    // the same order give the same floats. At a countdown of 0 the value is the target.
    static constexpr int rampSamples = 200;
    float rampTarget = 0.0f;
    float rampValue = 0.0f;
    float rampStep = 0.0f;
    int rampCountdown = 0;
};
