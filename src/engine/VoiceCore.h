#pragma once

#include "engine/Filter.h"
#include "engine/Osc.h"
#include "engine/SetterRange.h"
#include "engine/TanhClipper.h"
#include "engine/TptFilter.h"

#include <juce_dsp/juce_dsp.h>

#include <limits>

/** The voice's arithmetic: two morphing oscillators into a tanh saturator, a 5 Hz high-pass and a
    24 dB ladder low-pass, scaled by a level and a gain.

    The accent lifts the ladder's cutoff as it is now; the drive and the high-pass's input follow
    the accent held at the last trigger (processSample's argument). The pitch is a note number
    truncated to a whole note, the second oscillator's offset in semitones added before the
    truncation. Frequencies, detune factors and ladder settings are worked out again only when
    their inputs change; the results are the same floats either way. The gain ramps over 10 ms.
    Allocates only in prepare.
*/
class VoiceCore
{
public:
    VoiceCore() = default;

    /** Sets the two oscillators' wave positions, 0 (saw) to 1 (square). */
    void setWaves (float wave1, float wave2) noexcept
    {
        jassert (inRangeOrNaN (wave1, 0.0f, 1.0f) && inRangeOrNaN (wave2, 0.0f, 1.0f));
        osc1.setWave (wave1);
        osc2.setWave (wave2);
    }

    /** Sets the note (0..127) and the second oscillator's offset from it in semitones. */
    void setPitch (float note, float osc2Offset) noexcept
    {
        jassert (inRangeOrNaN (note, 0.0f, 127.0f) && inRangeOrNaN (osc2Offset, -24.0f, 24.0f));

        if (note != lastNote)
        {
            lastNote = note;
            frequency1 = noteFrequency (note);
        }

        const auto note2 = note + osc2Offset;

        if (note2 != lastNote2)
        {
            lastNote2 = note2;
            frequency2 = noteFrequency (note2);
        }
    }

    /** Sets the two oscillators' detune in cents, -50..50. */
    void setDetune (float cents1, float cents2) noexcept
    {
        jassert (inRangeOrNaN (cents1, -50.0f, 50.0f) && inRangeOrNaN (cents2, -50.0f, 50.0f));

        if (cents1 != lastDetune1)
        {
            lastDetune1 = cents1;
            detuneFactor1 = std::pow (semitone, cents1 * 0.01f);
        }

        if (cents2 != lastDetune2)
        {
            lastDetune2 = cents2;
            detuneFactor2 = std::pow (semitone, cents2 * 0.01f);
        }
    }

    /** Sets the second oscillator's level in the mix, 0..1. */
    void setOsc2Gain (float newGain) noexcept
    {
        jassert (inRangeOrNaN (newGain, 0.0f, 1.0f));
        osc2Gain = newGain;
    }

    /** Sets the drive into the saturator, 1..5. */
    void setDrive (float newDrive) noexcept
    {
        jassert (inRangeOrNaN (newDrive, 1.0f, 5.0f));
        drive = newDrive;
    }

    /** Sets the ladder's cutoff in hertz before the accent's lift, 20..8000. */
    void setCutoffFrequency (float newCutoffHz) noexcept
    {
        jassert (inRangeOrNaN (newCutoffHz, 20.0f, 8000.0f));

        // NaN differs from itself, so a NaN is taken every time, as the formula would.
        if (newCutoffHz != cutoff)
        {
            cutoff = newCutoffHz;
            ladderCutoff = liftedCutoff();
        }
    }

    /** Sets the resonance, 0.1..3; the ladder takes a fifth of it. */
    void setResonance (float newResonance) noexcept
    {
        jassert (inRangeOrNaN (newResonance, 0.1f, 3.0f));

        if (newResonance != resonance)
        {
            resonance = newResonance;
            ladderResonance = juce::jlimit (0.0f, 1.0f, resonance / 5.0f);
        }
    }

    /** Sets the accent, 0..1: it lifts the cutoff by up to 5000 Hz (to 8000 at most) and, held
        at a trigger, the drive and the high-pass's input. */
    void setAccent (float newAccent) noexcept
    {
        jassert (inRangeOrNaN (newAccent, 0.0f, 1.0f));

        if (newAccent != accent)
        {
            accent = newAccent;
            ladderCutoff = liftedCutoff();
        }
    }

    /** Sets the output level, 0..1 (the amplitude envelope's). */
    void setLevel (float newLevel) noexcept
    {
        jassert (inRangeOrNaN (newLevel, 0.0f, 1.0f));
        level = newLevel;
    }

    /** Sets the gain (0..3) that the output ramps to over 10 ms. */
    void setGain (float newGain) noexcept
    {
        jassert (inRangeOrNaN (newGain, 0.0f, 3.0f));
        gain.setTargetValue (newGain);
    }

    /** Sets the rate of every unit, settles the gain on its target and clears the state. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Clears the oscillators and both filters; the held accent stays. */
    void reset() noexcept
    {
        osc1.reset();
        osc2.reset();
        filter.reset();
        dcBlocker.reset();
    }

    /** Renders one sample. A trigger at this sample takes the accent as the held one. */
    forcedinline float processSample (bool triggered) noexcept
    {
        const auto o1 = osc1.processSample (frequency1 * detuneFactor1);
        const auto o2 = osc2.processSample (frequency2 * detuneFactor2);

        if (ladderCutoff != lastCutoff)
        {
            lastCutoff = ladderCutoff;
            filter.setCutoffFrequencyHz (ladderCutoff);
        }

        if (ladderResonance != lastResonance)
        {
            lastResonance = ladderResonance;
            filter.setResonance (ladderResonance);
        }

        if (triggered)
        {
            heldAccent = accent;
            driveLift = 1.0f + 0.5f * heldAccent;
            highPassGain = 0.3f + 0.2f * heldAccent;
        }

        const auto x = drive * driveLift * (o1 + osc2Gain * o2) * 0.5f;
        const auto y = clipper.processSample (x);
        const auto h = dcBlocker.processSample (0, highPassGain * y);
        const auto z = filter.processSample (h);

        // 0.0f + makes a silent voice +0 rather than -0, so that the effects after it see silence.
        return 0.0f + z * level * gain.getNextValue();
    }

private:
    float liftedCutoff() const noexcept { return juce::jmin (cutoff + 5000.0f * accent, 8000.0f); }

    static float noteFrequency (float note) noexcept
    {
        return (float) (440.0 * std::pow (2.0, ((double) std::trunc (note) - 69.0) / 12.0));
    }

    float frequency1 = 0.0f, frequency2 = 0.0f;
    float detuneFactor1 = 1.0f, detuneFactor2 = 1.0f;
    float osc2Gain = 0.0f, drive = 1.0f, cutoff = 8000.0f, resonance = 0.1f, accent = 0.0f, level = 0.0f;

    Osc osc1, osc2;
    Filter filter;

    // The ladder's settings as the cutoff, accent and resonance last set them, and the factors
    // of the held accent, worked out when their inputs change rather than every sample.
    float ladderCutoff = 8000.0f, ladderResonance = 0.1f / 5.0f;
    float heldAccent = 0.0f, driveLift = 1.0f, highPassGain = 0.3f;
    const float semitone = 1.05946314f;

    TptFilter dcBlocker;
    TanhClipper clipper;

    juce::SmoothedValue<float> gain;

    // The inputs last turned into frequencies, detune factors or ladder settings; NaN, which no
    // value equals, until the first.
    float lastNote = std::numeric_limits<float>::quiet_NaN(), lastNote2 = lastNote;
    float lastDetune1 = lastNote, lastDetune2 = lastNote;
    float lastCutoff = lastNote, lastResonance = lastNote;

    JUCE_DECLARE_NON_COPYABLE (VoiceCore)
};
