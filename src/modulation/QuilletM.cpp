#include "modulation/QuilletM.h"

#include "parameters/params.h"
#include "modulation/ModMatrix.h"
#include "modulation/Rates.h"
#include "modulation/StepPhasor.h"

QuilletM::QuilletM (juce::String sourceName, int number, ModMatrix* owner, int displayIndex)
    : ModulationSource (std::move (sourceName), owner, displayIndex)
{
    // The module exists once; its parameters are the instance-1 identifiers.
    jassert (number == 1);
    juce::ignoreUnused (number);

    rateGetter = matrix->getModulatedParameterGetter (CLOCK_RATE_1.getParamID());
    flipGetter = matrix->getModulatedParameterGetter (T1_FLIP.getParamID());
    changeGetter = matrix->getModulatedParameterGetter (T1_CHANGE.getParamID());
    lengthGetter = matrix->getModulatedParameterGetter (T1_SEQLEN.getParamID());

    shiftRegister = 1;
    length = 0;
    setSequenceLength ((unsigned long long) lengthGetter.live());

    if (infoIndex != -1)
        matrix->getDisplay().setInfoExtra (infoIndex, (int) (shiftRegister & 0xffffu));
}

QuilletM::~QuilletM() = default;

void QuilletM::setSequenceLength (unsigned long long n)
{
    // The parameter's range keeps n within 1..64; a zero length would make the feedback bit's
    // shift undefined, so out-of-range requests are held at the nearest end.
    jassert (n >= 1 && n <= 64);
    length = juce::jlimit (1ull, 64ull, n);
    mask = length < 64 ? (std::uint64_t (1) << length) - 1 : ~std::uint64_t (0);
}

void QuilletM::prepareBlock (TempoClock& clock, int numSamples)
{
    rateValue = rateGetter.live();
    flipValue = flipGetter.live();
    // Taken before the phase is re-derived, so a transport jump that drops the phase fires a
    // step at the first sample of the block. The machine always follows the plain grid.
    previousPhase = phase;
    StepPhasor::beginBlock (phase, phaseIncrement, true, rateValue, clock, StepPhasor::Grid::plain);

    // The output moves only at a step: the phase is run ahead to the first one.
    sampleInBlock = 0;
    blockLength = numSamples;
    nextWorkSample = findStep (0);
}

void QuilletM::advancePhase() noexcept
{
    previousPhase = phase;
    phase = StepPhasor::advance (phase, phaseIncrement);
    if (StepPhasor::isStepStart (previousPhase - phase))
        wrapPending = true;
}

int QuilletM::findStep (int from) noexcept
{
    // The per-sample recurrence of advancePhase, in registers.
    auto current = phase, previous = previousPhase;
    auto wrap = wrapPending;
    auto next = noMoreWork;

    for (int i = from; i < blockLength;)
    {
        if (wrap || StepPhasor::isStepStart (previous - current))
        {
            next = i;
            break;
        }

        i += StepPhasor::runAhead (current, previous, phaseIncrement, blockLength - i);

        wrap = StepPhasor::isStepStart (previous - current);
    }

    phase = current;
    previousPhase = previous;
    wrapPending = wrap;
    return next;
}

void QuilletM::processSample()
{
    const auto i = sampleInBlock++;

    // Within the block, the samples up to the next step have been run ahead already.
    if (i < blockLength)
    {
        if (i != nextWorkSample)
            return;

        takeStep();
        advancePhase();
        output = (float) value;
        nextWorkSample = findStep (i + 1);
        return;
    }

    if (wrapPending || StepPhasor::isStepStart (previousPhase - phase))
        takeStep();

    advancePhase();
    output = (float) value;
}

void QuilletM::takeStep()
{
    wrapPending = false;

    const auto n = (unsigned long long) lengthGetter.live();
    if (n != length)
        setSequenceLength (n);

    const auto change = changeGetter.live();
    auto feedback = (shiftRegister >> (length - 1)) & 1u;

    // u1 is drawn on every step, whatever the change value, so the shared generator's
    // sequence does not depend on this knob.
    const auto u1 = matrix->getRandom().next();
    if (change > u1)
    {
        const auto u2 = matrix->getRandom().next();
        feedback ^= (std::uint64_t) (int) (u2 + 0.5f);
    }

    shiftRegister = ((shiftRegister << 1) & mask) + feedback;

    const auto shown = flipValue > 0.5f ? (~shiftRegister & mask) : shiftRegister;
    value = (double) shown / (double) mask;
}

void QuilletM::completeBlock()
{
    if (infoIndex == -1)
        return;

    matrix->getDisplay().setInfoValue (infoIndex, (int) ((float) value * 10000.0f));
    matrix->getDisplay().setInfoExtra (infoIndex, (int) (shiftRegister & 0xffffu));
}
