#pragma once

/** The LFO's wave at one phase: a skewed triangle that morphs through a sine into a square,
    bent by a power curve.

    Pure and stateless, so the LFO source on the audio thread and the wave preview on the message
    thread can call it at the same time. All five arguments are 0..1; the result is always a
    number in 0..1. Only 99% of the cycle is ever drawn: the phase is scaled by 0.99 before the
    offset is added.
*/
float generateLFO (float phase, float shape, float duty, float slope, float phaseOffset) noexcept;

/** The power-curve exponent shared by the LFO's slope and the modulation envelope's curve:
    0.1 at 0 rising to 1 just below 0.5, and 1 to 10 above 0.5. At exactly 0.5 callers skip the
    power altogether, which is why this is only asked for the other values.
*/
float curveExponent (float curve) noexcept;
