#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

// Defining VELLUMBRA_FLOAT_PAIR_SCALAR (to 1) forces the plain two-float version, so that it can
// be built and checked on a machine that has SSE2.
#ifndef VELLUMBRA_FLOAT_PAIR_SCALAR
#define VELLUMBRA_FLOAT_PAIR_SCALAR 0
#endif

#if ! VELLUMBRA_FLOAT_PAIR_SCALAR && (defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2))
#define VELLUMBRA_FLOAT_PAIR_SSE2 1
#include <emmintrin.h>
#else
#define VELLUMBRA_FLOAT_PAIR_SSE2 0
#endif

/** A left and a right float that step together.

    Where both channels of an effect do identical arithmetic, the two lanes of one SSE2 register
    carry them for the cost of one: every operation here is the single IEEE single-precision
    operation of each lane, so a pair gives bit for bit what two scalar passes give. Targets
    without SSE2 (ARM64, for one) get two plain floats doing the same operations per lane.

    On SSE2 the register's two unused lanes only ever hold zeros or what a broadcast put there,
    never leftover bits that could be a slow denormal.
*/
class FloatPair
{
public:
    /** Per-lane result of a comparison: all bits set where it holds, none where it does not. */
    class Mask
    {
    public:
#if VELLUMBRA_FLOAT_PAIR_SSE2
        explicit Mask (__m128 m) noexcept : bits (m)
        {}
#else
        Mask (bool l, bool r) noexcept : left (l), right (r)
        {}
#endif

        friend Mask operator& (Mask a, Mask b) noexcept
        {
#if VELLUMBRA_FLOAT_PAIR_SSE2
            return Mask (_mm_and_ps (a.bits, b.bits));
#else
            return Mask (a.left && b.left, a.right && b.right);
#endif
        }

        friend Mask operator| (Mask a, Mask b) noexcept
        {
#if VELLUMBRA_FLOAT_PAIR_SSE2
            return Mask (_mm_or_ps (a.bits, b.bits));
#else
            return Mask (a.left || b.left, a.right || b.right);
#endif
        }

        /** Whether it holds in both lanes. */
        bool both() const noexcept
        {
#if VELLUMBRA_FLOAT_PAIR_SSE2
            return (_mm_movemask_ps (bits) & 3) == 3;
#else
            return left && right;
#endif
        }

    private:
        friend class FloatPair;

#if VELLUMBRA_FLOAT_PAIR_SSE2
        __m128 bits;
#else
        bool left, right;
#endif
    };

    /** Both lanes 0. */
    FloatPair() noexcept : FloatPair (0.0f, 0.0f) {}

    FloatPair (float left, float right) noexcept
#if VELLUMBRA_FLOAT_PAIR_SSE2
        : v (_mm_setr_ps (left, right, 0.0f, 0.0f))
#else
        : l (left), r (right)
#endif
    {}

    /** The same value in both lanes. */
    explicit FloatPair (float both) noexcept
#if VELLUMBRA_FLOAT_PAIR_SSE2
        : v (_mm_set1_ps (both))
#else
        : l (both), r (both)
#endif
    {}

    /** Reads two adjacent floats, left first. */
    static FloatPair load (const float* leftThenRight) noexcept
    {
#if VELLUMBRA_FLOAT_PAIR_SSE2
        return FloatPair (_mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (leftThenRight)));
#else
        return { leftThenRight[0], leftThenRight[1] };
#endif
    }

    static FloatPair load (const std::array<float, 2>& values) noexcept { return load (values.data()); }

    /** Reads two floats that lie apart. */
    static FloatPair load (const float* left, const float* right) noexcept
    {
#if VELLUMBRA_FLOAT_PAIR_SSE2
        return FloatPair (_mm_unpacklo_ps (_mm_load_ss (left), _mm_load_ss (right)));
#else
        return { *left, *right };
#endif
    }

    /** Writes the lanes to two adjacent floats, left first. */
    void store (float* leftThenRight) const noexcept
    {
#if VELLUMBRA_FLOAT_PAIR_SSE2
        _mm_storel_pi (reinterpret_cast<__m64*> (leftThenRight), v);
#else
        leftThenRight[0] = l;
        leftThenRight[1] = r;
#endif
    }

    void store (std::array<float, 2>& values) const noexcept { store (values.data()); }

    /** Writes the lanes to two floats that lie apart. */
    void store (float* left, float* right) const noexcept
    {
#if VELLUMBRA_FLOAT_PAIR_SSE2
        _mm_store_ss (left, v);
        _mm_store_ss (right, _mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1)));
#else
        *left = l;
        *right = r;
#endif
    }

    float left() const noexcept
    {
#if VELLUMBRA_FLOAT_PAIR_SSE2
        return _mm_cvtss_f32 (v);
#else
        return l;
#endif
    }

    float right() const noexcept
    {
#if VELLUMBRA_FLOAT_PAIR_SSE2
        return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1)));
#else
        return r;
#endif
    }

    /** The right value in the left lane and the left value in the right lane. */
    FloatPair swapped() const noexcept
    {
#if VELLUMBRA_FLOAT_PAIR_SSE2
        return FloatPair (_mm_shuffle_ps (v, v, _MM_SHUFFLE (3, 2, 0, 1)));
#else
        return { r, l };
#endif
    }

    friend FloatPair operator+ (FloatPair a, FloatPair b) noexcept
    {
#if VELLUMBRA_FLOAT_PAIR_SSE2
        return FloatPair (_mm_add_ps (a.v, b.v));
#else
        return { a.l + b.l, a.r + b.r };
#endif
    }

    friend FloatPair operator- (FloatPair a, FloatPair b) noexcept
    {
#if VELLUMBRA_FLOAT_PAIR_SSE2
        return FloatPair (_mm_sub_ps (a.v, b.v));
#else
        return { a.l - b.l, a.r - b.r };
#endif
    }

    friend FloatPair operator* (FloatPair a, FloatPair b) noexcept
    {
#if VELLUMBRA_FLOAT_PAIR_SSE2
        return FloatPair (_mm_mul_ps (a.v, b.v));
#else
        return { a.l * b.l, a.r * b.r };
#endif
    }

    // Comparisons are false on a lane holding a NaN.
    friend Mask operator> (FloatPair a, FloatPair b) noexcept
    {
#if VELLUMBRA_FLOAT_PAIR_SSE2
        return Mask (_mm_cmpgt_ps (a.v, b.v));
#else
        return { a.l > b.l, a.r > b.r };
#endif
    }

    friend Mask operator>= (FloatPair a, FloatPair b) noexcept
    {
#if VELLUMBRA_FLOAT_PAIR_SSE2
        return Mask (_mm_cmpge_ps (a.v, b.v));
#else
        return { a.l >= b.l, a.r >= b.r };
#endif
    }

    friend Mask operator<= (FloatPair a, FloatPair b) noexcept
    {
#if VELLUMBRA_FLOAT_PAIR_SSE2
        return Mask (_mm_cmple_ps (a.v, b.v));
#else
        return { a.l <= b.l, a.r <= b.r };
#endif
    }

    /** Per lane a > b ? a : b, as the SSE instruction has it: b whenever either is a NaN, and
        b when they are zeros of either sign (std::max would return a for those). */
    static FloatPair max (FloatPair a, FloatPair b) noexcept
    {
#if VELLUMBRA_FLOAT_PAIR_SSE2
        return FloatPair (_mm_max_ps (a.v, b.v));
#else
        return { a.l > b.l ? a.l : b.l, a.r > b.r ? a.r : b.r };
#endif
    }

    /** Per lane a < b ? a : b, with the same NaN and zero rules as max. */
    static FloatPair min (FloatPair a, FloatPair b) noexcept
    {
#if VELLUMBRA_FLOAT_PAIR_SSE2
        return FloatPair (_mm_min_ps (a.v, b.v));
#else
        return { a.l < b.l ? a.l : b.l, a.r < b.r ? a.r : b.r };
#endif
    }

    /** Per lane the bits of ifTrue where the mask is set, else those of ifFalse. */
    static FloatPair select (Mask mask, FloatPair ifTrue, FloatPair ifFalse) noexcept
    {
#if VELLUMBRA_FLOAT_PAIR_SSE2
        return FloatPair (_mm_or_ps (_mm_and_ps (mask.bits, ifTrue.v), _mm_andnot_ps (mask.bits, ifFalse.v)));
#else
        return { mask.left ? ifTrue.l : ifFalse.l, mask.right ? ifTrue.r : ifFalse.r };
#endif
    }

    /** Per lane the value, or +0 where its magnitude is below `magnitude` or it is a NaN. */
    FloatPair flushedBelow (float magnitude) const noexcept
    {
#if VELLUMBRA_FLOAT_PAIR_SSE2
        const auto size = _mm_andnot_ps (_mm_set1_ps (-0.0f), v);
        return FloatPair (_mm_and_ps (_mm_cmpge_ps (size, _mm_set1_ps (magnitude)), v));
#else
        return { std::abs (l) >= magnitude ? l : 0.0f, std::abs (r) >= magnitude ? r : 0.0f };
#endif
    }

    /** The union of the two pairs' bits, lane by lane: all zero only where both are +0. */
    static FloatPair unionOfBits (FloatPair a, FloatPair b) noexcept
    {
#if VELLUMBRA_FLOAT_PAIR_SSE2
        return FloatPair (_mm_or_ps (a.v, b.v));
#else
        return { bitsUnion (a.l, b.l), bitsUnion (a.r, b.r) };
#endif
    }

    /** Whether both lanes are +0. */
    bool isPositiveZero() const noexcept
    {
#if VELLUMBRA_FLOAT_PAIR_SSE2
        return (_mm_movemask_ps (_mm_castsi128_ps (_mm_cmpeq_epi32 (_mm_castps_si128 (v), _mm_setzero_si128()))) & 3) == 3;
#else
        return isPositiveZero (l) && isPositiveZero (r);
#endif
    }

    /** Whether x is +0 (not -0, whose sign a later sum can keep). */
    static bool isPositiveZero (float x) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof bits);
        return bits == 0;
    }

    /** A float with the union of the two floats' bits. */
    static float bitsUnion (float a, float b) noexcept
    {
        std::uint32_t x, y;
        std::memcpy (&x, &a, sizeof x);
        std::memcpy (&y, &b, sizeof y);
        x |= y;
        float result;
        std::memcpy (&result, &x, sizeof result);
        return result;
    }

private:
    friend class FloatQuad;

#if VELLUMBRA_FLOAT_PAIR_SSE2
    explicit FloatPair (__m128 lanes) noexcept : v (lanes)
    {}
    __m128 v;
#else
    float l, r;
#endif
};

/** Two FloatPairs that step together: lanes 0 and 1 are the first pair's left and right, lanes
    2 and 3 the second's.

    Where a unit runs two stereo filters of identical arithmetic side by side (two of the
    reverb's combs), one SSE2 register carries all four lanes. As with FloatPair, every operation
    is the single IEEE single-precision operation of each lane, so the lanes give bit for bit what
    two pairs give.
*/
class FloatQuad
{
public:
    /** The same value in all four lanes. */
    explicit FloatQuad (float all) noexcept
#if VELLUMBRA_FLOAT_PAIR_SSE2
        : v (_mm_set1_ps (all))
#else
        : lanes { all, all, all, all }
#endif
    {}

    /** The pair in lanes 0 and 1 and again in lanes 2 and 3. */
    static FloatQuad twice (FloatPair pair) noexcept
    {
#if VELLUMBRA_FLOAT_PAIR_SSE2
        return FloatQuad (_mm_movelh_ps (pair.v, pair.v));
#else
        return FloatQuad (pair.l, pair.r, pair.l, pair.r);
#endif
    }

    /** Reads four adjacent floats. */
    static FloatQuad load (const float* four) noexcept
    {
#if VELLUMBRA_FLOAT_PAIR_SSE2
        return FloatQuad (_mm_loadu_ps (four));
#else
        return FloatQuad (four[0], four[1], four[2], four[3]);
#endif
    }

    /** Reads four floats that lie apart, lane 0 first. */
    static FloatQuad load (const float* a, const float* b, const float* c, const float* d) noexcept
    {
#if VELLUMBRA_FLOAT_PAIR_SSE2
        return FloatQuad (_mm_movelh_ps (_mm_unpacklo_ps (_mm_load_ss (a), _mm_load_ss (b)),
                                         _mm_unpacklo_ps (_mm_load_ss (c), _mm_load_ss (d))));
#else
        return FloatQuad (*a, *b, *c, *d);
#endif
    }

    /** Writes the lanes to four adjacent floats. */
    void store (float* four) const noexcept
    {
#if VELLUMBRA_FLOAT_PAIR_SSE2
        _mm_storeu_ps (four, v);
#else
        for (int i = 0; i < 4; ++i)
            four[i] = lanes[i];
#endif
    }

    /** Writes the lanes to four floats that lie apart, lane 0 first. */
    void store (float* a, float* b, float* c, float* d) const noexcept
    {
#if VELLUMBRA_FLOAT_PAIR_SSE2
        _mm_store_ss (a, v);
        _mm_store_ss (b, _mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1)));
        _mm_store_ss (c, _mm_movehl_ps (v, v));
        _mm_store_ss (d, _mm_shuffle_ps (v, v, _MM_SHUFFLE (3, 3, 3, 3)));
#else
        *a = lanes[0];
        *b = lanes[1];
        *c = lanes[2];
        *d = lanes[3];
#endif
    }

    /** Lanes 0 and 1. */
    FloatPair low() const noexcept
    {
#if VELLUMBRA_FLOAT_PAIR_SSE2
        return FloatPair (_mm_movelh_ps (v, _mm_setzero_ps()));
#else
        return { lanes[0], lanes[1] };
#endif
    }

    /** Lanes 2 and 3. */
    FloatPair high() const noexcept
    {
#if VELLUMBRA_FLOAT_PAIR_SSE2
        return FloatPair (_mm_movehl_ps (_mm_setzero_ps(), v));
#else
        return { lanes[2], lanes[3] };
#endif
    }

    friend FloatQuad operator+ (FloatQuad a, FloatQuad b) noexcept
    {
#if VELLUMBRA_FLOAT_PAIR_SSE2
        return FloatQuad (_mm_add_ps (a.v, b.v));
#else
        return { a.lanes[0] + b.lanes[0], a.lanes[1] + b.lanes[1], a.lanes[2] + b.lanes[2], a.lanes[3] + b.lanes[3] };
#endif
    }

    friend FloatQuad operator- (FloatQuad a, FloatQuad b) noexcept
    {
#if VELLUMBRA_FLOAT_PAIR_SSE2
        return FloatQuad (_mm_sub_ps (a.v, b.v));
#else
        return { a.lanes[0] - b.lanes[0], a.lanes[1] - b.lanes[1], a.lanes[2] - b.lanes[2], a.lanes[3] - b.lanes[3] };
#endif
    }

    friend FloatQuad operator* (FloatQuad a, FloatQuad b) noexcept
    {
#if VELLUMBRA_FLOAT_PAIR_SSE2
        return FloatQuad (_mm_mul_ps (a.v, b.v));
#else
        return { a.lanes[0] * b.lanes[0], a.lanes[1] * b.lanes[1], a.lanes[2] * b.lanes[2], a.lanes[3] * b.lanes[3] };
#endif
    }

    /** Per lane the value, or +0 where its magnitude is below `magnitude` or it is a NaN. */
    FloatQuad flushedBelow (float magnitude) const noexcept
    {
#if VELLUMBRA_FLOAT_PAIR_SSE2
        const auto size = _mm_andnot_ps (_mm_set1_ps (-0.0f), v);
        return FloatQuad (_mm_and_ps (_mm_cmpge_ps (size, _mm_set1_ps (magnitude)), v));
#else
        FloatQuad q (0.0f);

        for (int i = 0; i < 4; ++i)
            q.lanes[i] = std::abs (lanes[i]) >= magnitude ? lanes[i] : 0.0f;

        return q;
#endif
    }

    /** The union of the two quads' bits, lane by lane: all zero only where both are +0. */
    static FloatQuad unionOfBits (FloatQuad a, FloatQuad b) noexcept
    {
#if VELLUMBRA_FLOAT_PAIR_SSE2
        return FloatQuad (_mm_or_ps (a.v, b.v));
#else
        FloatQuad q (0.0f);

        for (int i = 0; i < 4; ++i)
            q.lanes[i] = FloatPair::bitsUnion (a.lanes[i], b.lanes[i]);

        return q;
#endif
    }

    /** The pair's bits in lanes 0 and 1, +0 in lanes 2 and 3. */
    static FloatQuad fromPair (FloatPair pair) noexcept
    {
#if VELLUMBRA_FLOAT_PAIR_SSE2
        return FloatQuad (_mm_movelh_ps (pair.v, _mm_setzero_ps()));
#else
        return FloatQuad (pair.l, pair.r, 0.0f, 0.0f);
#endif
    }

    /** Whether all four lanes are +0. */
    bool isPositiveZero() const noexcept
    {
#if VELLUMBRA_FLOAT_PAIR_SSE2
        return _mm_movemask_ps (_mm_castsi128_ps (_mm_cmpeq_epi32 (_mm_castps_si128 (v), _mm_setzero_si128()))) == 15;
#else
        return FloatPair::isPositiveZero (lanes[0]) && FloatPair::isPositiveZero (lanes[1])
               && FloatPair::isPositiveZero (lanes[2]) && FloatPair::isPositiveZero (lanes[3]);
#endif
    }

private:
#if VELLUMBRA_FLOAT_PAIR_SSE2
    explicit FloatQuad (__m128 four) noexcept : v (four)
    {}
    __m128 v;
#else
    FloatQuad (float a, float b, float c, float d) noexcept : lanes { a, b, c, d }
    {}
    float lanes[4];
#endif
};
