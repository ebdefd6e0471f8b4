#pragma once

#include "modulation/InfoQueue.h"
#include "modulation/ModulationSource.h"

/** The source of the "Envelope 1" and "Envelope 2" modules: an attack-decay envelope from 0 to 1
    and back, bent by a power curve.

    Synced, it starts on every step of the swung tempo grid when a draw against "Envelope
    Probability" succeeds (a failed draw silences a running envelope at once), and attack and
    decay are fractions of the step, scaled down together when they add up to more than one.
    Free, one cycle follows the next without a gap, attack and decay being fractions of the free
    period, and a draw at the end of each cycle decides whether the next one is heard. Attack,
    decay and curve are taken when a cycle starts. The output goes to the first display cell and,
    every 50th sample, to the display queue "Envelope" + instance number.
*/
class ModEnvelope : public ModulationSource
{
public:
    ModEnvelope (juce::String name, int number, ModMatrix* matrix, int infoIndex);

    void prepareBlock (TempoClock& clock, int numSamples) override;
    void processSample() override;
    void completeBlock() override;

    bool isNoteSource() const override { return true; }

private:
    enum State
    {
        start = 0,
        attackState = 1,
        decayState = 2,
        idle = 3
    };

    TargetReader probabilityGetter, attackGetter, decayGetter, curveGetter;

    [[gnu::noinline]] void processTurn() noexcept;
    [[gnu::noinline]] void pushDisplayValue() noexcept;
    void runPhaseOn() noexcept;
    void takeRates() noexcept;

    int state = idle;
    // What attack and decay move x by in a sample: the increment divided by their lengths,
    // divided again only when one of the three is taken anew.
    float attackRate = 0.0f;
    float decayRate = 0.0f;

    InfoQueue* displayQueue = nullptr;
    IntQueue<2048> displayValues;
    // Samples until the next display value: every 50th sample from the first one. A countdown
    // rather than a running count, whose 64-bit remainder would be worked out in every sample.
    int samplesToDisplay = 1;

    // Equal to the starting phase, so that a synced envelope whose transport starts on a step
    // boundary starts with it.
    float previousPhase = 1.0f;
    float x = 0.0f;
    bool heard = true;
    float attack = 0.0f;
    float decay = 0.0f;
    float curve = 0.5f;
    // The power-curve exponent of `curve`, worked out when the curve is taken rather than in
    // every sample.
    float exponent = 1.0f;
    int sync = 0;
    // Free running, nothing reads the phase within the block: the samples it owes are run at
    // the next block start, before its increment changes, with the same floats.
    juce::int64 phaseSamplesOwed = 0;
};
