#pragma once

#include <vector>

/** The pitch a listener hears in a recording, tracked the way YIN does it (de Cheveigné and
    Kawahara, 2002): the cumulative-mean-normalised difference function over short frames, its
    first dip under a threshold as the period, refined by a parabola through the raw difference.
    It reads the sound, not the note an engine was asked for, so it hears a glide, a detune or a
    resonance that rings at its own frequency. Offline use only: every call allocates.
*/
namespace heard
{
/** Periods are looked for between these. */
constexpr double lowestHz = 40.0;
constexpr double highestHz = 2500.0;
/** A frame whose aperiodicity is above this has no pitch to speak of. */
constexpr double periodicBelow = 0.2;

/** One frame's pitch and how periodic it is. */
struct PitchFrame
{
    double hz = 0.0; // 0 when no period was found
    double aperiodicity = 1.0; // the normalised difference at the period: 0 for a pure tone, 1 for noise
};

/** Frames of `window` samples (the lag range of the period search comes on top) every `hop`
    samples, only whole ones; frame i reads from sample i * hop. */
std::vector<PitchFrame> trackPitch (const std::vector<float>& mono, double sampleRate, int window, int hop);

/** Distance in cents from the nearest equal-tempered semitone at a4 = 440 Hz, -50 to 50. */
double centsFromSemitone (double hz);

/** The pitch in cents above a4 = 440 Hz. */
double centsAboveA4 (double hz);
} // namespace heard
