#pragma once

#include "modulation/ModulationSource.h"
#include "modulation/ShapeLFO.h"
#include "modulation/TargetParameterInfo.h"

#include <vector>

/** The source of the "LFO 1" and "LFO 2" modules: the wave of generateLFO, run free (64 beats
    down to 1/16 beat a cycle) or on the tempo grid with the clock's swing.

    Shape, duty, slope and phase offset are read every sample so that they can be modulated at
    audio rate; the rate and the sync switch are read once per block. Free mode keeps its phase
    across blocks and rate changes; synced mode takes the phase of the grid step that contains
    the block's start and runs on at that step's increment. The LFO publishes no display values:
    its panel draws the same function.

    While no slot moves the four wave controls, the whole block's wave is worked out at block
    start in one run, and the samples hand it out in turn; the phase stands at the block's start
    until the block is done or a sample is asked out of turn.
*/
class LFO : public ModulationSource
{
public:
    LFO (juce::String name, int number, ModMatrix* matrix, int infoIndex);

    void prepareToPlay (double sampleRate, int blockSize) override;
    void prepareBlock (TempoClock& clock, int numSamples) override;
    void processSample() override;
    void completeBlock() override {}

    bool isNoteSource() const override { return true; }
    bool generatesTriggers() const override { return false; }

private:
    // Read in every sample: inline readers that take an unmodulated value once per block.
    TargetReader shapeGetter, dutyGetter, slopeGetter, phaseOffsetGetter;

    // While no slot moves the four, the wave of their block values, whose settings-only work is
    // done once at block start rather than in every sample. Off until the first block start,
    // before which the readers read live.
    bool waveSteady = false;
    LFOWave wave;

    void fillBlock (int numSamples) noexcept;
    void leaveBlock() noexcept;
    [[gnu::noinline]] void processOneByOne() noexcept;

    // The block's wave while it is handed out: samples 0 to blockReady - 1, of which
    // blockHandedOut have been, and the phase after the last of them.
    std::vector<float> blockWave;
    int blockReady = 0;
    int blockHandedOut = 0;
    float blockEndPhase = 0.0f;
};
