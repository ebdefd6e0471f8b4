#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

/** The magnitude below which a value in an effect's feedback path or filter state is taken as
    exactly 0: far below anything audible (-160 dBFS) and far above the denormal range, which a
    dying tail then never reaches.

    Without it a tail can circle for ever instead of ending: rounding holds a comb or a feedback
    loop on a fixed point, and a filter whose updates fall below its state's precision (or are
    flushed as denormals) freezes with a tiny state that keeps its output off zero. An effect whose
    input and state are exactly 0 has nothing to do, and skips its work.
*/
inline constexpr float tailFloor = 1.0e-8f;

/** x, or +0 where its magnitude is below tailFloor (or it is a NaN). */
inline float flushedTail (float x) noexcept
{
    return std::abs (x) >= tailFloor ? x : 0.0f;
}

/** Whether every one of the samples is +0 (a -0 is not: its sign can reach the output). */
inline bool isSilentBlock (const float* samples, int numSamples) noexcept
{
    std::uint32_t bits = 0;
    int i = 0;

#if defined(__SSE2__) || defined(_M_X64)
    // Sixteen samples a step: every skipping effect asks this of a whole block.
    auto lanes = _mm_setzero_si128();

    for (; i + 16 <= numSamples; i += 16)
    {
        const auto a = _mm_or_si128 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (samples + i)),
                                     _mm_loadu_si128 (reinterpret_cast<const __m128i*> (samples + i + 4)));
        const auto b = _mm_or_si128 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (samples + i + 8)),
                                     _mm_loadu_si128 (reinterpret_cast<const __m128i*> (samples + i + 12)));
        lanes = _mm_or_si128 (lanes, _mm_or_si128 (a, b));
    }

    if (_mm_movemask_epi8 (_mm_cmpeq_epi32 (lanes, _mm_setzero_si128())) != 0xffff)
        return false;
#endif

    for (; i < numSamples; ++i)
    {
        std::uint32_t b;
        std::memcpy (&b, samples + i, sizeof b);
        bits |= b;
    }

    return bits == 0;
}
