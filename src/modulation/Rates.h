#pragma once

#include <array>
#include <cstddef>

/*  Tables that turn a normalised control value v (0 to 1) into a musical quantity.

    A reader of an N-entry table takes entry int (v * (N - 1)) with the product formed in single
    precision and truncated toward zero, so v = 1 selects the last entry and the first entry covers
    0 <= v < 1 / (N - 1). The name tables share the index of their value tables.

    All of them are constant-initialised, so they may be read from any thread and from other files'
    static initialisers.
*/

/** The entry of `table` a control value v selects: int (v * (N - 1)) in single precision. Values
    past either end (and NaN) select the nearest end's entry, never memory outside the table. */
template <typename Entry, std::size_t N>
const Entry& tableEntry (const std::array<Entry, N>& table, float v) noexcept
{
    const float scaled = v * (float) (N - 1);
    const std::size_t index = scaled >= (float) (N - 1) ? N - 1 : (scaled > 0.0f ? (std::size_t) (int) scaled : 0);
    return table[index];
}

/** One Euclidean pattern of `pulses` hits spread over `steps` steps. */
struct EuclideanPattern
{
    int pulses;
    int steps;

    /** The clock and the accent both ask this of their step numbers, so the two agree on
        which steps a pattern marks. */
    bool isHit (int step) const noexcept { return ((step % steps) * pulses) % steps < pulses; }
};

/** Length of one step of the clock and of every synced source, in beats (4 beats to a bar). */
extern const std::array<float, 13> rates;
extern const std::array<const char*, 13> rate_names;

/** The phaser's synced LFO rate in hertz per beat per minute: entry k is (16 / 60) / 2^k. */
extern const std::array<float, 10> phaserRates;
extern const std::array<const char*, 10> phaser_rate_names;

/** The synced delay time: entry * 1000 / tempo (in beats per minute) gives milliseconds. */
extern const std::array<float, 15> delayRates;
extern const std::array<const char*, 15> delay_rate_names;

/** The clock's Euclidean patterns; entry 0, (1, 1), fires on every step. */
extern const std::array<EuclideanPattern, 21> patterns;

/** The accent's Euclidean patterns; entry 0, (1, 1), accents every step. */
extern const std::array<EuclideanPattern, 29> accent_patterns;
