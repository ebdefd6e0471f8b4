#include "modulation/LFO.h"

#include "parameters/params.h"
#include "modulation/ModMatrix.h"
#include "modulation/Rates.h"
#include "modulation/ShapeLFO.h"
#include "modulation/StepPhasor.h"

LFO::LFO (juce::String sourceName, int number, ModMatrix* owner, int displayIndex)
    : ModulationSource (std::move (sourceName), owner, displayIndex)
{
    rateGetter = matrix->getModulatedParameterGetter (instanceId ({ &LFO1_RATE, &LFO2_RATE }, number));
    syncGetter = matrix->getModulatedParameterGetter (instanceId ({ &LFO1_SYNC, &LFO2_SYNC }, number));
    shapeGetter = matrix->getModulatedParameterGetter (instanceId ({ &LFO1_SHAPE, &LFO2_SHAPE }, number));
    dutyGetter = matrix->getModulatedParameterGetter (instanceId ({ &LFO1_DUTY, &LFO2_DUTY }, number));
    slopeGetter = matrix->getModulatedParameterGetter (instanceId ({ &LFO1_SLOPE, &LFO2_SLOPE }, number));
    phaseOffsetGetter = matrix->getModulatedParameterGetter (instanceId ({ &LFO1_PHASE, &LFO2_PHASE }, number));
}

void LFO::prepareToPlay (double newSampleRate, int blockSize)
{
    ModulationSource::prepareToPlay (newSampleRate, blockSize);
    leaveBlock();
    blockWave.assign ((size_t) std::max (0, blockSize), 0.0f);
}

void LFO::prepareBlock (TempoClock& clock, int numSamples)
{
    // A block the matrix ran short leaves the phase where its samples took it.
    leaveBlock();

    for (auto* reader : { &shapeGetter, &dutyGetter, &slopeGetter, &phaseOffsetGetter })
        reader->beginBlock();

    waveSteady = ! (shapeGetter.isModulated() || dutyGetter.isModulated() || slopeGetter.isModulated()
                    || phaseOffsetGetter.isModulated());

    if (waveSteady)
        wave = LFOWave (shapeGetter(), dutyGetter(), slopeGetter(), phaseOffsetGetter());

    const int sync = (int) syncGetter.live();
    const float rate = rateGetter.live();
    StepPhasor::beginBlock (phase, phaseIncrement, sync != 0, rate, clock, StepPhasor::Grid::swung);

    sampleInBlock = 0;

    if (waveSteady && numSamples > 0 && (size_t) numSamples <= blockWave.size())
        fillBlock (numSamples);
}

namespace
{
// The samples' own sums in the samples' own order, only without a call and the readers around
// each of them; returns the phase after the last.
template <typename WaveAt>
float runWave (float* out, int numSamples, float phase, float increment, WaveAt waveAt) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        out[i] = waveAt (phase);
        phase = StepPhasor::advance (phase, increment);
    }

    return phase;
}

// Out of line: the plain waves' runs keep their settings in registers around a call they never
// make unless the ramp is not finite.
[[gnu::noinline, gnu::cold]] float waveOutOfLine (const LFOWave& wave, float phase) noexcept { return wave (phase); }
} // namespace

void LFO::fillBlock (int numSamples) noexcept
{
    const auto w = wave;
    auto* out = blockWave.data();

    if (w.isPlainTriangle())
    {
        blockEndPhase = runWave (out, numSamples, phase, phaseIncrement, [&w] (float ph) {
            const float h = w.ramp (w.position (ph));
            return std::isfinite (h) ? LFOWave::level (h) : waveOutOfLine (w, ph);
        });
    }
    else if (w.isPlainSquare())
    {
        blockEndPhase = runWave (out, numSamples, phase, phaseIncrement, [&w] (float ph) {
            const float p = w.position (ph);
            return std::isfinite (w.ramp (p)) ? LFOWave::level (w.square (p)) : waveOutOfLine (w, ph);
        });
    }
    else
    {
        blockEndPhase = runWave (out, numSamples, phase, phaseIncrement, w);
    }

    blockReady = numSamples;
    blockHandedOut = 0;
}

void LFO::leaveBlock() noexcept
{
    if (blockReady == 0)
        return;

    // The phase as the samples handed out so far would have left it.
    if (blockHandedOut == blockReady)
    {
        phase = blockEndPhase;
    }
    else
    {
        for (int i = 0; i < blockHandedOut; ++i)
            phase = StepPhasor::advance (phase, phaseIncrement);
    }

    blockReady = 0;
    blockHandedOut = 0;
}

void LFO::processSample()
{
    const auto i = sampleInBlock++;

    if (i == blockHandedOut && i < blockReady)
    {
        output = blockWave[(size_t) i];

        if (++blockHandedOut == blockReady)
            leaveBlock();

        return;
    }

    processOneByOne();
}

void LFO::processOneByOne() noexcept
{
    // A source that stopped part-way through a block and is run again in a later one without a
    // block start (a route made mid-block) asks out of turn: from there on its samples are
    // worked out one by one again.
    leaveBlock();

    if (waveSteady)
    {
        output = wave (phase);
    }
    else
    {
        const float shape = shapeGetter();
        const float duty = dutyGetter();
        const float slope = slopeGetter();
        const float phaseOffset = phaseOffsetGetter();

        output = generateLFO (phase, shape, duty, slope, phaseOffset);
    }

    phase = StepPhasor::advance (phase, phaseIncrement);
}
