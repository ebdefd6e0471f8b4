#include "engine/Phaser.h"

#include "engine/TailFloor.h"

#include "parameters/params.h"
#include "modulation/ModMatrix.h"
#include "modulation/Rates.h"

Phaser::Phaser (ModMatrix& m) : matrix (&m) {}

void Phaser::update()
{
    core.setRate (rate);
    core.setDepth (depth);
    core.setFeedback (feedback);
    core.setMix (mix);
}

void Phaser::prepare (const juce::dsp::ProcessSpec& spec)
{
    centreGetter = matrix->getModulatedParameterGetter (PHASER_CENTER.getParamID());
    amountGetter = matrix->getModulatedParameterGetter (PHASER_AMOUNT.getParamID());
    feedbackGetter = matrix->getModulatedParameterGetter (PHASER_FEEDBACK.getParamID());
    mixGetter = matrix->getModulatedParameterGetter (PHASER_MIX.getParamID());

    core.prepare (spec);
    readParameters();
    core.reset();
}

void Phaser::readParameters() noexcept
{
    const auto newCentre = centreGetter();
    const auto amount = amountGetter();
    const auto newFeedback = feedbackGetter();
    const auto newMix = mixGetter();

    // A non-finite centre, amount or tempo keeps the last good value, so nothing that is not a
    // number reaches the stage coefficients. The sweep rate is also held below the sweep
    // oscillator's own Nyquist limit (it runs at a quarter of the rate): JUCE's phase wrap takes
    // off one turn per pass and never ends for an infinite or huge increment.
    if (std::isfinite (newCentre) && newCentre > 0.0f)
        centre = newCentre;

    core.setCentreFrequency (centre);

    if (std::isfinite (amount))
    {
        depth = amount;
        const auto newRate = bpm * tableEntry (phaserRates, amount);

        if (std::isfinite (newRate))
            rate = juce::jlimit (0.0f, (float) (core.getSampleRate() / 8.0), newRate);
    }

    feedback = newFeedback;
    mix = newMix;
    update();
}

void Phaser::beginBlock (float newBpm, int blockLength) noexcept
{
    bpm = newBpm;
    numSamples = blockLength;
    core.beginBlock (blockLength);

    for (auto* reader : { &centreGetter, &amountGetter, &feedbackGetter, &mixGetter })
        reader->beginBlock();

    readParameters();
}

void Phaser::processSample (float& left, float& right) noexcept
{
    core.processSample (left, right);
}

bool Phaser::skipSilentBlock (const float* left, const float* right, int blockLength) noexcept
{
    if (! (isSilentBlock (left, blockLength) && isSilentBlock (right, blockLength)))
        return false;

    return skipSilentBlock (blockLength);
}

bool Phaser::skipSilentBlock (int blockLength) noexcept
{
    if (! core.isSilent())
        return false;

    core.skip (blockLength);
    return true;
}
