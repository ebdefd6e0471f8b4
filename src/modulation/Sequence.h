#pragma once

#include "modulation/ModulationSource.h"

#include <array>

/** The source of the "Sequencer" module: steps through up to five stored values, free or on the
    plain tempo grid.

    "Seq Steps 1" (0..4) is the index of the last step played; on every step a draw against
    "Seq Probability 1" decides whether the output takes that step's value or keeps the one it
    has, and the step index moves on either way. A step's value is read when the step is played,
    so a knob change shows at its step's next turn. The step whose value was taken goes to the
    second display cell, the output to the first.
*/
class Sequence : public ModulationSource
{
public:
    static constexpr int numSteps = 5;

    Sequence (juce::String name, int number, ModMatrix* matrix, int infoIndex);

    void prepareBlock (TempoClock& clock, int numSamples) override;
    void processSample() override;
    void completeBlock() override;

    bool isNoteSource() const override { return true; }
    bool generatesTriggers() const override { return false; }

private:
    void takeStep();
    void advancePhase() noexcept;
    int findStep (int from) noexcept;

    // Identifiers are stored in states and must never change.
    juce::String syncId, rateId, stepsId, probabilityId;
    std::array<juce::String, numSteps> valueIds;

    // Bound once to the holders of the identifiers above, so that the audio thread never looks
    // a name up.
    TargetReader stepsGetter, probabilityGetter;
    std::array<TargetReader, numSteps> valueGetters;

    int currentStep = 0;
    float previousPhase = 0.0f;
    float value = 0.0f;
    float lastPhaseDrop = 0.0f;
    int lastStepIndex = 0;
    bool wrapPending = false;
    int blockLength = 0;
};
