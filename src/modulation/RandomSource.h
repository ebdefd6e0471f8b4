#pragma once

#include "modulation/InfoQueue.h"
#include "modulation/ModulationSource.h"
#include "modulation/TargetParameterInfo.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

/** The source of the "Random 1" and "Random 2" modules: a stepped random walk in 0..1.

    On every step of its rate (free, or on the plain tempo grid) the walk moves by a symmetric
    random amount whose spread "Random Spread" sets, reflecting at 0 and 1. A loop of up to 32
    remembered values lets "Random Memory" replay earlier steps, so a phrase of "Random Length"
    steps can repeat; "Random Smooth" glides linearly from one value to the next. Every 50th
    output goes to the display queue "Random" + instance number for the scrolling graph.

    The remembered values and the walk persist for the life of the source. All draws come from
    the matrix's shared generator, so the audio thread is the only caller.
*/
class RandomSource : public ModulationSource
{
public:
    static constexpr int memorySize = 32;

    RandomSource (juce::String name, int number, ModMatrix* matrix, int infoIndex);

    void prepareBlock (TempoClock& clock, int numSamples) override;
    void processSample() override;
    void completeBlock() override;

    bool isNoteSource() const override { return true; }
    bool generatesTriggers() const override { return false; }

private:
    void scheduleSteps (int numSamples) noexcept;
    void advancePhase() noexcept;
    int findStep (int from) noexcept;
    void takeStep();
    void finishSample() noexcept;
    void pushDisplayValues (int numSamples) noexcept;

    // Inline readers that take an unmodulated value once per block.
    TargetReader spreadGetter, memoryGetter, lengthGetter, smoothGetter;

    std::array<float, memorySize> remembered {};
    std::uint64_t loopPosition = 0;
    int storedCount = 0;

    InfoQueue* displayQueue = nullptr;
    IntQueue<2048> displayValues;
    // Samples until the next display value: every 50th sample, the first at the 50th. A
    // countdown rather than a running count, whose 64-bit remainder would be worked out in every
    // sample.
    int samplesToDisplay = 50;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> smoother;

    float lastSmooth = 0.0f;
    int glideLength = 0;
    // Samples run ahead in this block (0 while a glide makes every sample's output its own),
    // and the first sample whose display value is not pushed yet.
    int blockLength = 0;
    int displayedUpTo = 0;
    // Equal to the starting phase, so that a free walk takes its first step where its phase
    // first wraps rather than at once and again one sample later.
    float previousPhase = 1.0f;
    float walkValue = 0.0f;
    float lastPhaseDrop = 0.0f;
    float rateValue = 0.0f;
};
