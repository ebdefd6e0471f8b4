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
    /** The high-pass is one from the start, so that its step needs no test of its type. */
    VoiceCore() { dcBlocker.setType (juce::dsp::StateVariableTPTFilterType::highpass); }

    /** Sets the two oscillators' wave positions, 0 (saw) to 1 (square). */
    void setWaves (float wave1, float wave2) noexcept
    {
        setWave1 (wave1);
        setWave2 (wave2);
    }

    /** Sets the first oscillator's wave position, 0 (saw) to 1 (square). */
    void setWave1 (float wave) noexcept
    {
        jassert (inRangeOrNaN (wave, 0.0f, 1.0f));
        osc1.setWave (wave);
    }

    /** Sets the second oscillator's wave position, 0 (saw) to 1 (square). */
    void setWave2 (float wave) noexcept
    {
        jassert (inRangeOrNaN (wave, 0.0f, 1.0f));
        osc2.setWave (wave);
    }

    /** Sets the note (0..127) and the second oscillator's offset from it in semitones. */
    void setPitch (float newNote, float newOsc2Offset) noexcept
    {
        jassert (inRangeOrNaN (newNote, 0.0f, 127.0f) && inRangeOrNaN (newOsc2Offset, -24.0f, 24.0f));
        note = newNote;
        osc2Offset = newOsc2Offset;
        updateNote1();
        updateNote2();
    }

    /** Sets the note, 0..127. */
    void setNote (float newNote) noexcept
    {
        jassert (inRangeOrNaN (newNote, 0.0f, 127.0f));
        note = newNote;
        updateNote1();
        updateNote2();
    }

    /** Sets the second oscillator's offset from the note in semitones, -24..24. */
    void setOsc2Offset (float newOffset) noexcept
    {
        jassert (inRangeOrNaN (newOffset, -24.0f, 24.0f));
        osc2Offset = newOffset;
        updateNote2();
    }

    /** Sets the two oscillators' detune in cents, -50..50. */
    void setDetune (float cents1, float cents2) noexcept
    {
        setDetune1 (cents1);
        setDetune2 (cents2);
    }

    /** Sets the first oscillator's detune in cents, -50..50. */
    void setDetune1 (float cents) noexcept { takeDetune (cents, lastDetune1, detuneFactor1); }

    /** Sets the second oscillator's detune in cents, -50..50. */
    void setDetune2 (float cents) noexcept { takeDetune (cents, lastDetune2, detuneFactor2); }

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
            ladderMoved = true;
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
            ladderMoved = true;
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
            ladderMoved = true;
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
        if (frequenciesMoved)
            handFrequencies();

        const auto o1 = osc1.processSample();
        const auto o2 = osc2.processSample();

        if (ladderMoved)
            handLadderSettings();

        if (triggered)
        {
            heldAccent = accent;
            driveLift = 1.0f + 0.5f * heldAccent;
            highPassGain = 0.3f + 0.2f * heldAccent;
        }

        const auto x = drive * driveLift * (o1 + osc2Gain * o2) * 0.5f;
        const auto y = clipper.processSample (x);
        const auto h = dcBlocker.processHighPass (0, highPassGain * y);
        const auto z = filter.processSample (h);

        // 0.0f + makes a silent voice +0 rather than -0, so that the effects after it see silence.
        return 0.0f + z * level * gain.getNextValue();
    }

private:
    /** One oscillator's detune: its factor is worked out again only when the cents change. */
    void takeDetune (float cents, float& last, float& factor) noexcept
    {
        jassert (inRangeOrNaN (cents, -50.0f, 50.0f));

        if (cents != last)
        {
            last = cents;
            factor = std::pow (semitone, cents * 0.01f);
            frequenciesMoved = true;
        }
    }

    // The oscillators and the ladder take their settings only when an input moved, which is the
    // same as handing them over every sample: each compares with what it holds. A setting that
    // is not a number differs from itself, so it is handed over at every sample while it lasts,
    // as before (the glides restart at each).
    void handFrequencies() noexcept
    {
        const auto f1 = frequency1 * detuneFactor1;
        const auto f2 = frequency2 * detuneFactor2;
        osc1.setFrequency (f1);
        osc2.setFrequency (f2);
        frequenciesMoved = std::isnan (f1) || std::isnan (f2);
    }

    void handLadderSettings() noexcept
    {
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

        ladderMoved = std::isnan (ladderCutoff) || std::isnan (ladderResonance);
    }

    void updateNote1() noexcept
    {
        if (note != lastNote)
        {
            lastNote = note;
            frequency1 = noteFrequency (note);
            frequenciesMoved = true;
        }
    }

    void updateNote2() noexcept
    {
        const auto note2 = note + osc2Offset;

        if (note2 != lastNote2)
        {
            lastNote2 = note2;
            frequency2 = noteFrequency (note2);
            frequenciesMoved = true;
        }
    }

    float liftedCutoff() const noexcept { return juce::jmin (cutoff + 5000.0f * accent, 8000.0f); }

    static float noteFrequency (float noteNumber) noexcept
    {
        return (float) (440.0 * std::pow (2.0, ((double) std::trunc (noteNumber) - 69.0) / 12.0));
    }

    float note = 0.0f, osc2Offset = 0.0f;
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

    // Whether an oscillator frequency or a ladder setting may differ from what was handed over.
    bool frequenciesMoved = true, ladderMoved = true;

    JUCE_DECLARE_NON_COPYABLE (VoiceCore)
};
