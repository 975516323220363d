#include "engine/core/CurveEvaluation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vantorel
{
TEST (CurveEvaluation, ShapeCurveFollowsEachBranch)
{
    const struct
    {
        float t, c, expected;
    } cases[] = {
        { 0.3f, 0.0f, 0.3f },
        { 0.5f, 1.0f, std::pow (0.5f, 4.0f) },         // t^(3c + 1)
        { 0.5f, -1.0f, 1.0f - std::pow (0.5f, 4.0f) }, // 1 - (1 - t)^(1 - 3c)
        { 0.25f, 3.0f, std::pow (0.25f, 10.0f) },
        { 0.4f, -100.0f, 1.0f - std::pow (10.0f, -1.2f) }, // exponential code
        { 0.4f, -250.0f, 1.0f - std::pow (10.0f, -1.2f) },
        { 1.0f, 2.0f, 1.0f },
        { 0.0f, -2.0f, 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (shapeCurve (c.t, c.c), c.expected, 1e-6f) << "t " << c.t << " c " << c.c;
}

TEST (CurveEvaluation, PointListsGiveBipolarLevels)
{
    EXPECT_EQ (evaluateCurvePoints (nullptr, 0, 0.5f, nullptr, nullptr), 0.0f);

    const CurvePoint single[] = { { 0.5f, 0.75f, 0.0f, -1 } };
    EXPECT_FLOAT_EQ (evaluateCurvePoints (single, 1, 0.1f, nullptr, nullptr), 0.5f);

    const CurvePoint line[] = { { 0.2f, 0.0f, 0.0f, -1 },
                                { 0.6f, 1.0f, 0.0f, -1 },
                                { 1.0f, 0.5f, 1.0f, -1 } };
    const struct
    {
        float x, expected;
    } cases[] = {
        { 0.0f, -1.0f }, // before the first point: its level
        { 0.4f, 0.0f },  // halfway up the straight segment
        { 0.6f, 1.0f },
        { 0.8f, (1.0f + (0.5f - 1.0f) * std::pow (0.5f, 4.0f)) * 2.0f - 1.0f }, // bent by the end point
        { 1.5f, 0.0f }, // past the last point: its level
    };
    for (const auto& c : cases)
        EXPECT_NEAR (evaluateCurvePoints (line, 3, c.x, nullptr, nullptr), c.expected, 1e-6f) << c.x;
}

TEST (CurveEvaluation, NodeOffsetsMoveOnlyBoundPoints)
{
    float levels[numNodeSlots] {};
    float curves[numNodeSlots] {};
    levels[3] = 0.4f;
    curves[3] = 5.0f; // the bend is clamped to 3

    const CurvePoint points[] = { { 0.0f, 0.8f, 0.0f, 3 }, { 1.0f, 0.2f, 0.0f, -1 } };
    // Start level 0.8 + 0.4 clamps to 1; the end point has no slot, so no bend.
    EXPECT_NEAR (evaluateCurvePoints (points, 2, 0.5f, levels, curves),
                 (1.0f + (0.2f - 1.0f) * 0.5f) * 2.0f - 1.0f, 1e-6f);

    const CurvePoint bent[] = { { 0.0f, 0.0f, 0.0f, -1 }, { 1.0f, 1.0f, 0.0f, 3 } };
    EXPECT_NEAR (evaluateCurvePoints (bent, 2, 0.5f, levels, curves), std::pow (0.5f, 10.0f) * 2.0f - 1.0f,
                 1e-6f);
    // Without offsets the same points are straight.
    EXPECT_NEAR (evaluateCurvePoints (bent, 2, 0.5f, nullptr, nullptr), 0.0f, 1e-6f);
}
} // namespace vantorel
