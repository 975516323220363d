/*
 * Checks the vector wrappers lane by lane: each test builds vectors whose lanes hold distinct
 * numbers, applies an operation, and compares the result, copied to a plain array or reduced to
 * sign bits, with values worked out by hand. The four-lane tests and the eight-lane ones are built
 * under separate macros. The eight-lane checks sit in functions marked VANTOREL_WIDE, which the
 * TEST bodies enter only after wideSimdAvailable() has said yes, so a processor without AVX2 skips
 * them.
 */
#include "engine/core/SimdLayer.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

// The lane orders of the layer's moves, the compares' NaN rules and the masked store's tail: the
// places where a wrapper can be wrong and every kernel built on it still looks plausible.

namespace
{
using namespace vantorel;
using namespace vantorel::simd;

#if VANTOREL_SSE2_BUILD
std::array<float, 4> lanesOf (F4 x)
{
    std::array<float, 4> out {};
    x.storeu (out.data());
    return out;
}

TEST (SimdLayer, FourLaneMovesKeepTheirOrder)
{
    const F4 a = F4::setr (0.0f, 1.0f, 2.0f, 3.0f), b = F4::setr (10.0f, 11.0f, 12.0f, 13.0f);
    using L = std::array<float, 4>;
    EXPECT_EQ (lanesOf (a), (L { 0.0f, 1.0f, 2.0f, 3.0f }));
    // The first two indices pick from a and the last two from b: a[3], a[0], b[1], b[2].
    EXPECT_EQ (lanesOf (simd::shuffle<3, 0, 1, 2> (a, b)), (L { 3.0f, 0.0f, 11.0f, 12.0f }));
    EXPECT_EQ (lanesOf (unpackLow (a, b)), (L { 0.0f, 10.0f, 1.0f, 11.0f }));
    EXPECT_EQ (lanesOf (unpackHigh (a, b)), (L { 2.0f, 12.0f, 3.0f, 13.0f }));
    // The upper pair of b lands in the lower lanes, while the upper pair of a stays where it was.
    EXPECT_EQ (lanesOf (moveHighToLow (a, b)), (L { 12.0f, 13.0f, 2.0f, 3.0f }));
    EXPECT_EQ (lanesOf (addFirst (a, b)), (L { 10.0f, 1.0f, 2.0f, 3.0f }));
    EXPECT_EQ (lanesOf (F4::single (5.0f)), (L { 5.0f, 0.0f, 0.0f, 0.0f }));
    // movemask gathers sign bits, with lane 0 in the lowest bit. Negative zero has its sign set,
    // so lanes 0 and 2 give 0b0101.
    EXPECT_EQ (movemask (F4::setr (-1.0f, 1.0f, -0.0f, 0.0f)), 0b0101);

    F4 r[4];
    for (int j = 0; j < 4; ++j)
        r[j] = F4::setr (4.0f * j, 4.0f * j + 1.0f, 4.0f * j + 2.0f, 4.0f * j + 3.0f);
    // Row j held 4j to 4j + 3, so afterwards lane i of row j is 4i + j: row 1 reads 1, 5, 9, 13.
    transpose (r[0], r[1], r[2], r[3]);
    for (int j = 0; j < 4; ++j)
        EXPECT_EQ (lanesOf (r[j]), (L { (float) j, 4.0f + j, 8.0f + j, 12.0f + j })) << "row " << j;
}

TEST (SimdLayer, ComparesFollowTheirNaNRules)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Lane 0 has its NaN on the left, lane 1 on the right, lane 2 is equal and lane 3 is greater,
    // so one pair of vectors covers every row of the table below.
    const F4 a = F4::setr (nan, 1.0f, 2.0f, 3.0f), b = F4::setr (0.0f, nan, 2.0f, 1.0f);
    // Lanes 0..3 of each mask as bits: NaN fails every ordered compare, passes != and "not <=".
    struct Case
    {
        const char* name;
        F4 mask;
        int bits;
    };
    // "not <=" differs from ">" just in the NaN lanes: both hold in lane 3, but only "not <=" also
    // holds in lanes 0 and 1, hence 0b1011 against 0b1000.
    const Case cases[] = {
        { "==", a == b, 0b0100 }, { "!=", a != b, 0b1011 }, { "<", a < b, 0b0000 },
        { "<=", a <= b, 0b0100 }, { ">", a > b, 0b1000 },   { ">=", a >= b, 0b1100 },
        { "not <=", notLessEqual (a, b), 0b1011 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (movemask (c.mask), c.bits) << c.name;
    // min and max answer with their second operand where a lane is NaN.
    EXPECT_EQ (lanesOf (min (a, b))[0], 0.0f);
    // Here the NaN is the second operand and comes through; in the min above it is the first, and
    // the 0 of b wins.
    EXPECT_TRUE (std::isnan (lanesOf (max (a, b))[1]));
    // The first operand is the mask whose bits are cleared from the second, so a mask of negative
    // zeros strips the sign and leaves the absolute value. With the operands swapped the result
    // would be 0.
    EXPECT_EQ (lanesOf (andNot (F4::splat (-0.0f), F4::splat (-2.5f)))[2], 2.5f);
}
#endif

#if VANTOREL_WIDE_BUILD
using L8 = std::array<float, 8>;

VANTOREL_WIDE L8 lanesOf (F8 x)
{
    L8 out {};
    x.storeu (out.data());
    return out;
}

VANTOREL_WIDE void checkEightLaneMoves()
{
    const F8 a = F8::setr (0, 1, 2, 3, 4, 5, 6, 7), b = F8::setr (10, 11, 12, 13, 14, 15, 16, 17);
    // The pattern repeats within each half of four lanes and never crosses between them: 1, 0, 13,
    // 12 from the lower halves, then 5, 4, 17, 16 from the upper.
    EXPECT_EQ (lanesOf (simd::shuffle<1, 0, 3, 2> (a, b)), (L8 { 1, 0, 13, 12, 5, 4, 17, 16 }));
    EXPECT_EQ (lanesOf (unpackLow (a, b)), (L8 { 0, 10, 1, 11, 4, 14, 5, 15 }));
    EXPECT_EQ (lanesOf (unpackHigh (a, b)), (L8 { 2, 12, 3, 13, 6, 16, 7, 17 }));
    // The halves are numbered 0 and 1 for a's low and high, 2 and 3 for b's, and the first index
    // fills the low half of the result.
    EXPECT_EQ (lanesOf (simd::pickHalves<0, 2> (a, b)), (L8 { 0, 1, 2, 3, 10, 11, 12, 13 }));
    EXPECT_EQ (lanesOf (simd::pickHalves<1, 3> (a, b)), (L8 { 4, 5, 6, 7, 14, 15, 16, 17 }));
    EXPECT_EQ (lanesOf (simd::pickHalves<3, 0> (a, b)), (L8 { 14, 15, 16, 17, 0, 1, 2, 3 }));
    // Neighbouring pairs are summed half by half, so a and b alternate: 0+1, 2+3, 10+11, 12+13,
    // then 4+5, 6+7, 14+15, 16+17.
    EXPECT_EQ (lanesOf (horizontalAdd (a, b)), (L8 { 1, 5, 21, 25, 9, 13, 29, 33 }));
    EXPECT_EQ (lanesOf (simd::combine (simd::high (a), simd::low (b))), (L8 { 4, 5, 6, 7, 10, 11, 12, 13 }));
    EXPECT_EQ (lanesOf (simd::zeroExtend (simd::high (b))), (L8 { 14, 15, 16, 17, 0, 0, 0, 0 }));
    // The sign bit of the mask chooses b, not its value: -0.0f in lane 2 takes 12 from b, while 0
    // in lane 3 keeps 3 from a.
    EXPECT_EQ (lanesOf (simd::blend (a, b, F8::setr (-1, 1, -0.0f, 0, -1, -1, 1, 1))),
               (L8 { 10, 1, 12, 3, 14, 15, 6, 7 }));

    alignas (32) double d[4];
    D4::setr (1.0, 2.0, 3.0, 4.0).store (d);
    EXPECT_EQ (d[0], 1.0);
    EXPECT_EQ (d[3], 4.0);
    // 1 << 40 does not fit in 32 bits, so a lane cut to an int would show. The bits travel as
    // doubles unchanged and are copied back with memcpy, which reads them as integers without
    // breaking aliasing rules.
    I8::setr64 (1, 2, 3, (std::int64_t) 1 << 40).asDoubles().store (d);
    std::int64_t q[4];
    std::memcpy (q, d, sizeof q);
    EXPECT_EQ (q[0], 1);
    EXPECT_EQ (q[3], (std::int64_t) 1 << 40);
    EXPECT_EQ (movemask (D4::setr (1.0, 2.0, 3.0, 4.0) >= D4::splat (2.5)), 0b1100);
}

// A tail of n lanes, masked the way the kernels mask theirs, writes lanes 0..n-1 and leaves the
// rest of the memory as it was.
VANTOREL_WIDE void checkMaskedStoreTails()
{
    // Both ends are included: n = 0 must write nothing and n = 8 the whole vector.
    for (int n = 0; n <= 8; ++n)
    {
        L8 out;
        // -1 is not among the stored values 0 to 7, so an untouched lane can be told from a
        // written one.
        out.fill (-1.0f);
        // Lane i is selected where n > i; n = 3 selects lanes 0, 1 and 2.
        const I8 mask = I8::splat (n) > I8::setr (0, 1, 2, 3, 4, 5, 6, 7);
        F8::setr (0, 1, 2, 3, 4, 5, 6, 7).storeMasked (out.data(), mask);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ (out[(size_t) i], i < n ? (float) i : -1.0f) << n << " lanes, lane " << i;
    }
}

TEST (SimdLayer, EightLaneMovesKeepTheirOrder)
{
    if (! wideSimdAvailable())
        GTEST_SKIP() << "no AVX2 on this processor";
    checkEightLaneMoves();
}

TEST (SimdLayer, MaskedStoreWritesOnlyTheTail)
{
    if (! wideSimdAvailable())
        GTEST_SKIP() << "no AVX2 on this processor";
    checkMaskedStoreTails();
}
#endif
} // namespace
