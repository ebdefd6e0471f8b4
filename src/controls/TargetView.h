#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class ModMatrix;
class TargetParameterInfo;

/** A control's window onto one modulation target, for the message thread.

    Every read goes through the target holder's atomics (modulated value, route count, writing
    flag) or the host parameter's own atomic value, so a control never waits for the audio thread
    and never sees a torn value. A target the matrix does not know (or no matrix) reads as 0 and
    is never written. The holder is looked up once: the matrix never adds or removes targets
    after the processor is built.
*/
class TargetView
{
public:
    TargetView() = default;
    TargetView (ModMatrix* matrix, const juce::String& id);

    bool exists() const noexcept { return holder != nullptr; }
    /** The host parameter; none for a pseudo target or an unknown one. */
    juce::RangedAudioParameter* hostParameter() const noexcept;

    /** The host parameter's normalised value; without one, the modulated value. */
    float parameterValue() const noexcept;
    /** The modulated value, normalised ("Midi Pitch" holds a note / 127). */
    float modulatedValue() const noexcept;
    /** What the engine reads at this moment, in parameter units: the modulated value while a route drives
        the target, else the parameter's; a pseudo target gives its note, truncated. */
    float valueInUnits() const noexcept;
    /** Number of slots that hold the target. */
    int routeCount() const noexcept;
    /** True while the audio thread is inside this target's write window. */
    bool isBeingWritten() const noexcept;

    /** Opens a change gesture on the host parameter (nothing without one). */
    void beginGesture() const;
    /** Writes a normalised value to the host parameter (nothing without one). */
    void setValue (float normalised) const;
    /** Closes a change gesture on the host parameter (nothing without one). */
    void endGesture() const;
    /** One complete user edit: gesture, value, end of gesture. */
    void writeEdit (float normalised) const;

private:
    const TargetParameterInfo* holder = nullptr;
};
