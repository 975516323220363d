/*
 * Checks equalPowerPan, which turns a pan from -1 to 1 into a left and a right gain, against gains
 * worked out in double precision. One test walks the curve and its clamped ends within a
 * tolerance; the other demands exactly 1.0 on both sides at the centre, where a rounded sine or
 * cosine could miss by a bit.
 */
#include "engine/effects/EqualPowerPan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vantorel
{
namespace
{
TEST (EqualPowerPan, FollowsTheSineCosineLaw)
{
    const double root2 = std::sqrt (2.0);
    const double pi = 3.14159265358979323846;

    struct Case
    {
        float pan;
        double left, right;
    };

    // The expected angle is (pan + 1) x pi / 4, so pan 0.5 gives 3 pi / 8. A pan of 1e-6 moves
    // each gain by about 0.8e-6, within the 2e-6 tolerance, so 1.0 serves for both sides.
    const Case cases[] = {
        { -1.0f, root2, 0.0 },
        { 1.0f, 0.0, root2 },
        { 0.5f, root2 * std::cos (3.0 * pi / 8.0), root2 * std::sin (3.0 * pi / 8.0) },
        { -0.5f, root2 * std::cos (pi / 8.0), root2 * std::sin (pi / 8.0) },
        { 0.25f, root2 * std::cos (1.25 * pi / 4.0), root2 * std::sin (1.25 * pi / 4.0) },
        { 1.0e-6f, 1.0, 1.0 },
        // Clamped to the ends.
        { -2.0f, root2, 0.0 },
        { 7.0f, 0.0, root2 },
        { -std::numeric_limits<float>::infinity(), root2, 0.0 },
    };

    for (const auto& c : cases)
    {
        const auto [left, right] = equalPowerPan (c.pan);
        EXPECT_NEAR (left, c.left, 2.0e-6) << "pan " << c.pan;
        EXPECT_NEAR (right, c.right, 2.0e-6) << "pan " << c.pan;
        // Constant power: the squares always sum to that of the centre.
        EXPECT_NEAR ((double) left * left + (double) right * right, 2.0, 1.0e-5) << "pan " << c.pan;
    }

    EXPECT_FLOAT_EQ (equalPowerPan (-1.0f).first, 1.41421354f);
    // Exact equality, not nearness: a pan past an end gives the very same pair as the end itself.
    EXPECT_EQ (equalPowerPan (-2.0f), equalPowerPan (-1.0f));
    EXPECT_EQ (equalPowerPan (2.0f), equalPowerPan (1.0f));
}

TEST (EqualPowerPan, CentreIsExactlyUnity)
{
    EXPECT_EQ (equalPowerPan (0.0f), std::make_pair (1.0f, 1.0f));
    EXPECT_EQ (equalPowerPan (-0.0f), std::make_pair (1.0f, 1.0f));
    // NaN would poison every sample it scales; it reads as the centre.
    EXPECT_EQ (equalPowerPan (std::numeric_limits<float>::quiet_NaN()), std::make_pair (1.0f, 1.0f));
}
} // namespace
} // namespace vantorel
