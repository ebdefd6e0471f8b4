// FloatPair must give, lane by lane, what the scalar expression it stands for gives, on either
// implementation: the morph filter's blend relies on max/min/compare keeping their exact NaN and
// signed-zero rules, and the lanes must never trade places by accident.

#include <gtest/gtest.h>

#include "engine/FloatPair.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
// Equality on the float values would take 0.0f and -0.0f as the same and a NaN as unlike itself,
// so the lanes are compared by their bits instead.
std::uint32_t bitsOf (float v)
{
    std::uint32_t bits;
    std::memcpy (&bits, &v, sizeof bits);
    return bits;
}

constexpr float inf = std::numeric_limits<float>::infinity();

// 1.0e-40f lies below the smallest normal float, so the pair's arithmetic must treat subnormals as
// the scalar code does. 3.0e38f is finite, but added to itself it overflows to infinity.
const float values[] = { 0.0f, -0.0f, 1.0f, -1.0f, 0.3f, 1.0e-40f, -1.0e-40f, 3.0e38f, inf, -inf,
                         std::numeric_limits<float>::quiet_NaN() };
} // namespace

TEST (FloatPair, EachLaneFollowsTheScalarRules)
{
    const auto count = std::size (values);

    // Every ordered couple of values in the left lane, with another couple in the right lane.
    for (size_t i = 0; i < count * count; ++i)
    {
        // `i` counts in base 11: at i = 25, a is values[2] = 1.0 and b is values[3] = -1.0.
        const auto a = values[i / count], b = values[i % count];
        // The multipliers share no factor with 11, so c and d each visit every value as b does. At
        // i = 25 they are values[2] = 1.0 and values[5] = 1.0e-40, unlike the left lane's couple.
        const auto c = values[(i * 7 + 3) % count], d = values[(i * 5 + 1) % count];
        SCOPED_TRACE (testing::Message() << a << ", " << b << " | " << c << ", " << d);

        const FloatPair x (a, c), y (b, d);
        const FloatPair ones (1.0f), twos (2.0f);
        // Turns a mask into 1 where a lane holds and 2 where it does not, so comparisons can be
        // checked through the same float lanes.
        const auto pick = [&] (FloatPair::Mask m) { return FloatPair::select (m, ones, twos); };
        const auto expectLanes = [] (FloatPair p, float left, float right, const char* what) {
            EXPECT_EQ (bitsOf (p.left()), bitsOf (left)) << what;
            EXPECT_EQ (bitsOf (p.right()), bitsOf (right)) << what;
        };

        // A false comparison yields the second operand, so the order matters: a NaN against 1
        // gives 1, 1 against a NaN gives the NaN, and 0.0f against -0.0f gives -0.0f.
        expectLanes (FloatPair::max (x, y), a > b ? a : b, c > d ? c : d, "max");
        expectLanes (FloatPair::min (x, y), a < b ? a : b, c < d ? c : d, "min");
        expectLanes (pick (x > y), a > b ? 1.0f : 2.0f, c > d ? 1.0f : 2.0f, ">");
        expectLanes (pick (x >= y), a >= b ? 1.0f : 2.0f, c >= d ? 1.0f : 2.0f, ">=");
        expectLanes (pick (x <= y), a <= b ? 1.0f : 2.0f, c <= d ? 1.0f : 2.0f, "<=");
        expectLanes (pick ((x <= y) & (y <= x)), a == b ? 1.0f : 2.0f, c == d ? 1.0f : 2.0f, "&");
        // This is not a != b: with a NaN both comparisons are false and the lane must pick 2.
        expectLanes (pick ((x > y) | (y > x)), a < b || a > b ? 1.0f : 2.0f, c < d || c > d ? 1.0f : 2.0f, "|");

        // The selected bits pass through untouched, NaN and signed zeros included.
        expectLanes (FloatPair::select (x > y, x, y), a > b ? a : b, c > d ? c : d, "select");

        // The sum is NaN for a NaN operand or for infinities of opposite sign; such a couple in
        // either lane skips the arithmetic for both.
        if (! std::isnan (a + b) && ! std::isnan (c + d))
        {
            expectLanes (x + y, a + b, c + d, "+");
            expectLanes (x - y, a - b, c - d, "-");
            expectLanes (x * y, a * b, c * d, "*");
        }
    }
}

TEST (FloatPair, LanesKeepTheirPlaceThroughLoadsStoresAndSwaps)
{
    const std::array<float, 2> adjacent { 1.5f, -2.25f };
    // The zeros between the two ends would show up in the right lane if the two-pointer load read
    // neighbouring floats.
    const float apart[] = { 3.0f, 0.0f, 0.0f, -7.0f };

    for (const auto& p : { FloatPair::load (adjacent), FloatPair::load (adjacent.data()), FloatPair::load (&apart[0], &apart[3]) })
    {
        const auto swapped = p.swapped();
        EXPECT_EQ (swapped.left(), p.right());
        EXPECT_EQ (swapped.right(), p.left());

        std::array<float, 2> out {};
        p.store (out);
        EXPECT_EQ (out[0], p.left());
        EXPECT_EQ (out[1], p.right());

        // The middle 9 must survive, which shows that the store writes its two targets and not
        // what lies between them.
        float separate[] = { 9.0f, 9.0f, 9.0f };
        swapped.store (&separate[0], &separate[2]);
        EXPECT_EQ (separate[0], p.right());
        EXPECT_EQ (separate[1], 9.0f);
        EXPECT_EQ (separate[2], p.left());
    }

    // The loop compares each pair only with itself, so a load that traded the lanes would pass
    // there; these literals fix which value belongs on the right.
    EXPECT_EQ (FloatPair::load (adjacent).right(), -2.25f);
    EXPECT_EQ (FloatPair::load (&apart[0], &apart[3]).right(), -7.0f);
    EXPECT_EQ (FloatPair (4.0f).right(), 4.0f);
    EXPECT_EQ (FloatPair().left(), 0.0f);
}

TEST (FloatQuad, LanesKeepTheirPlaceAndFollowTheScalarRules)
{
    // Four values apart in, arithmetic lane by lane, four apart out; the halves are pairs with
    // lanes 0, 1 and 2, 3.
    float in[] = { 1.5f, -2.25f, 0.0f, 3.0f, -0.0f, 7.0f, 9.5f };
    const auto x = FloatQuad::load (&in[0], &in[1], &in[3], &in[6]);
    // The pair fills both halves, giving 0.5, -4, 0.5, -4.
    const auto y = FloatQuad::twice (FloatPair (0.5f, -4.0f));
    const float xs[] = { in[0], in[1], in[3], in[6] };
    const float ys[] = { 0.5f, -4.0f, 0.5f, -4.0f };

    const auto check = [&] (FloatQuad q, auto op, const char* what) {
        float out[] = { 8.0f, 8.0f, 8.0f, 8.0f, 8.0f, 8.0f };
        // The targets are out of order, so a store that ignored its pointers' order would be
        // caught; slots 2 and 4 are no target and must keep their 8.
        q.store (&out[5], &out[0], &out[3], &out[1]);
        const float lanes[] = { out[5], out[0], out[3], out[1] };
        EXPECT_EQ (out[2], 8.0f) << what;
        EXPECT_EQ (out[4], 8.0f) << what;

        float adjacent[4];
        q.store (adjacent);

        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ (bitsOf (lanes[i]), bitsOf (op (xs[i], ys[i]))) << what << " lane " << i;
            EXPECT_EQ (bitsOf (adjacent[i]), bitsOf (lanes[i])) << what << " lane " << i;
        }

        EXPECT_EQ (bitsOf (q.low().left()), bitsOf (lanes[0])) << what;
        EXPECT_EQ (bitsOf (q.low().right()), bitsOf (lanes[1])) << what;
        EXPECT_EQ (bitsOf (q.high().left()), bitsOf (lanes[2])) << what;
        EXPECT_EQ (bitsOf (q.high().right()), bitsOf (lanes[3])) << what;
    };

    // With these inputs the sums are 2, -6.25, 3.5 and 5.5, all different, so a traded lane cannot
    // go unnoticed.
    check (
        x + y, [] (float a, float b) { return a + b; }, "+");
    check (
        x - y, [] (float a, float b) { return a - b; }, "-");
    check (
        x * y, [] (float a, float b) { return a * b; }, "*");
    // Covers the load from four adjacent floats and the one-value constructor; the second operand
    // here is zero and not `y`, so the lambda ignores its second argument.
    check (
        FloatQuad::load (xs) + FloatQuad (0.0f), [] (float a, float) { return a + 0.0f; }, "load");
}
