/*
 * Looks a target up once by its id and serves a control from what it finds: reads come from the
 * holder or its host parameter, and edits go only to the host parameter.
 */
#include "controls/TargetView.h"

#include "modulation/ModMatrix.h"

// Without a matrix the holder stays null, which the checks below turn into zero readings and
// ignored edits.
TargetView::TargetView (ModMatrix* matrix, const juce::String& id)
    : holder (matrix != nullptr ? matrix->getTarget (id) : nullptr)
{
}

juce::RangedAudioParameter* TargetView::hostParameter() const noexcept
{
    return holder != nullptr ? holder->parameter : nullptr;
}

float TargetView::parameterValue() const noexcept
{
    if (holder == nullptr)
        return 0.0f;

    return holder->parameter != nullptr ? holder->getParameterValue() : modulatedValue();
}

float TargetView::modulatedValue() const noexcept
{
    return holder != nullptr ? holder->value.load (std::memory_order_relaxed) : 0.0f;
}

float TargetView::valueInUnits() const noexcept { return holder != nullptr ? holder->getInParameterUnits() : 0.0f; }

int TargetView::routeCount() const noexcept
{
    return holder != nullptr ? holder->routeCount.load (std::memory_order_relaxed) : 0;
}

bool TargetView::isBeingWritten() const noexcept { return holder != nullptr && holder->writing.load(); }

void TargetView::beginGesture() const
{
    if (auto* p = hostParameter())
        p->beginChangeGesture();
}

void TargetView::setValue (float normalised) const
{
    if (auto* p = hostParameter())
        p->setValueNotifyingHost (normalised);
}

void TargetView::endGesture() const
{
    if (auto* p = hostParameter())
        p->endChangeGesture();
}

// The value must fall between begin and end so that the host takes it as one edit. A drag instead
// calls beginGesture once, setValue per move and endGesture once.
void TargetView::writeEdit (float normalised) const
{
    beginGesture();
    setValue (normalised);
    endGesture();
}
