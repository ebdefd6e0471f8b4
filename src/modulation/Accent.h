#pragma once

#include "modulation/ModulationSource.h"
#include "modulation/Rates.h"

#include <cstdint>
#include <random>

class ClockTrigger;

/** Accent pulses from the clock's triggers, the "Accent" module's source.

    A trigger whose step number is a hit of the chosen Euclidean accent pattern gets a full
    accent; the other triggers may get a weaker ghost accent whose strength comes from a slowly
    mutating shift register. Each accent is a short exponential decay whose length, counted in
    clock steps, grows with the clock rate. The register and the ghost draws use a generator of
    the accent's own; the chance draws use the matrix's shared one. Between the end of one decay
    and the next trigger its output holds, and the matrix skips it.
*/
class Accent : public ModulationSource
{
public:
    Accent (juce::String name, int number, ModMatrix* matrix, int infoIndex);
    ~Accent() override = default;

    void prepareToPlay (double sampleRate, int blockSize) override;
    void prepareBlock (TempoClock& clock, int numSamples) override;
    void processSample() override;
    void completeBlock() override {}

    /** The accent feeds the voice's accent modulation. */
    bool isAccentMod() const noexcept { return true; }

    /** Restarts the accent's own generator from a fixed seed, so that tests are repeatable. */
    void seedRandom (std::uint32_t seed);

    TargetReader amountGetter;
    TargetReader patternGetter;
    TargetReader chanceGetter;
    TargetReader ghostGetter;

    float stepLengthInBeats = 1.0f;
    float slowestStep = 64.0f;
    float fastestStep = 0.0625f;
    EuclideanPattern pattern { 1, 1 };
    int stepNumber = 0;
    int registerModulus = 2;
    float registerReciprocal = 0.5f;
    int accentRegister = 0;

    std::random_device randomDevice;
    std::mt19937 generator;
    std::uniform_real_distribution<float> uniform { 0.0f, 1.0f };

    float x = 0.0f;
    float decayRate = 0.0f;
    float accentValue = 0.0f;
    float peak = 0.0f;
    float decayLength = 0.0f;
    float k = 0.0f;
    float decayFloor = 0.0f;
    juce::int64 sampleIndex = 0;
    bool hit = false;

private:
    bool clockRunning = false;
    const ClockTrigger* triggerClock = nullptr;
};
