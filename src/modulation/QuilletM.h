#pragma once

#include "modulation/ModulationSource.h"

#include <cstdint>

/** The looping shift-register sequencer of the "Quillet" module.

    A register of 1 to 64 bits rotates by one place on every clock step, its top bit coming back
    in at the bottom; with a chance of half the change value that returning bit is inverted, so
    the loop mutates slowly. The output is the register (or its complement within the length when
    flip is on) divided by its full-scale value. It steps on the clock's rate with an unswung
    grid and is a note source, by default feeding "Midi Pitch".

    The register is never reset: it lives as long as the source, untouched by state restores.
    Everything but construction runs on the audio thread.
*/
class QuilletM : public ModulationSource
{
public:
    QuilletM (juce::String name, int number, ModMatrix* matrix, int infoIndex);
    ~QuilletM() override;

    void prepareBlock (TempoClock& clock, int numSamples) override;
    void processSample() override;
    void completeBlock() override;
    bool isNoteSource() const override { return true; }

    /** Sets how many register bits are in use (1 to 64). Positions a longer length adds hold 0
        until bits shift into them; a shorter length drops the high bits at the next step. */
    void setSequenceLength (unsigned long long n);

    /** Number of register bits in use. */
    unsigned long long getSequenceLength() const noexcept { return length; }

    /** The raw register (never flipped). */
    std::uint64_t getRegister() const noexcept { return shiftRegister; }

private:
    void takeStep();
    void advancePhase() noexcept;
    int findStep (int from) noexcept;

    TargetReader flipGetter;
    TargetReader changeGetter;
    TargetReader lengthGetter;

    unsigned long long length = 0;
    std::uint64_t mask = 0;
    std::uint64_t shiftRegister = 1;
    double value = 0.0;
    float previousPhase = 1.0f;
    float rateValue = 0.0f;
    float flipValue = 0.0f;
    bool wrapPending = false;
    int blockLength = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuilletM)
};
