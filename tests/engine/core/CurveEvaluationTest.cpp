/*
 * Checks how a list of curve points becomes a level: the bend of one segment, the level at a
 * position, and the offsets that node slots add. The first three tests compare with values worked
 * out by formula. The last two compare the faster ways, a remembered segment and a run over many
 * positions, with the plain call bit for bit, so they lean on the earlier tests for the plain call
 * being right. A point is written as x, level, curve and slot, where slot -1 takes no offsets.
 */
#include "engine/core/CurveEvaluation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vantorel
{
TEST (CurveEvaluation, ShapeCurveFollowsEachBranch)
{
    // The curve picks the formula. At -100 and below it is 1 - 10^(-3t), so -100 and -250 give the
    // same result: at t 0.4 that is 1 - 10^-1.2, about 0.937.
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
    // An empty list gives 0, the middle of the bipolar range, and the null pointer is accepted
    // with it.
    EXPECT_EQ (evaluateCurvePoints (nullptr, 0, 0.5f, nullptr, nullptr), 0.0f);

    // The stored level 0.75 comes out as 0.75 x 2 - 1 = 0.5, also for an x before the point.
    const CurvePoint single[] = { { 0.5f, 0.75f, 0.0f, -1 } };
    EXPECT_FLOAT_EQ (evaluateCurvePoints (single, 1, 0.1f, nullptr, nullptr), 0.5f);

    // Stored levels run from 0 to 1 and results from -1 to 1. A segment takes its bend from the
    // point at its end: at x 0.8, t is 0.5 and curve 1 gives 0.5^4 = 0.0625, so the level is 1 -
    // 0.5 x 0.0625 = 0.96875 and the result 0.9375.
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

    // From 1 down to 0.2, half way is 0.6, which comes out as 0.2. The curve offset of slot 3 has
    // no effect here, because its point starts the segment and does not end it.
    const CurvePoint points[] = { { 0.0f, 0.8f, 0.0f, 3 }, { 1.0f, 0.2f, 0.0f, -1 } };
    // Start level 0.8 + 0.4 clamps to 1; the end point has no slot, so no bend.
    EXPECT_NEAR (evaluateCurvePoints (points, 2, 0.5f, levels, curves),
                 (1.0f + (0.2f - 1.0f) * 0.5f) * 2.0f - 1.0f, 1e-6f);

    // Now the bound point ends the segment, so the bend applies with the exponent 3 x 3 + 1 = 10.
    // Its level of 1 + 0.4 is clamped back to 1.
    const CurvePoint bent[] = { { 0.0f, 0.0f, 0.0f, -1 }, { 1.0f, 1.0f, 0.0f, 3 } };
    EXPECT_NEAR (evaluateCurvePoints (bent, 2, 0.5f, levels, curves), std::pow (0.5f, 10.0f) * 2.0f - 1.0f,
                 1e-6f);
    // Without offsets the same points are straight.
    EXPECT_NEAR (evaluateCurvePoints (bent, 2, 0.5f, nullptr, nullptr), 0.0f, 1e-6f);
}

TEST (CurveEvaluation, SegmentHintGivesTheScansBits)
{
    float levels[numNodeSlots] {};
    float curves[numNodeSlots] {};
    levels[2] = 0.3f;
    curves[2] = -1.5f;

    // The lists cover both answers of the order check: rising x, three points sharing one x,
    // falling x, mixed order, a single point, and a segment with the exponential curve.
    const std::vector<std::vector<CurvePoint>> lists = {
        { { 0.0f, 0.0f, 0.0f, -1 }, { 0.3f, 1.0f, 1.0f, -1 }, { 0.7f, 0.2f, -2.0f, 2 }, { 1.0f, 0.6f, 0.5f, -1 } },
        { { 0.1f, 0.2f, 0.0f, -1 }, { 0.4f, 0.9f, 0.0f, -1 }, { 0.4f, 0.1f, 1.0f, 2 }, { 0.4f, 0.5f, 0.0f, -1 },
          { 0.8f, 0.7f, -1.0f, -1 } }, // equal x: a step
        { { 1.0f, 0.0f, 0.0f, -1 }, { 0.6f, 1.0f, 0.0f, -1 }, { 0.2f, 0.3f, 2.0f, -1 } }, // descending
        { { 0.5f, 0.1f, 0.0f, -1 }, { 0.2f, 0.8f, 0.0f, 2 }, { 0.9f, 0.4f, -3.0f, -1 }, { 0.3f, 1.0f, 1.0f, -1 } },
        { { 0.5f, 0.75f, 0.0f, 2 } }, // one point
        { { 0.25f, 0.0f, 0.0f, -1 }, { 0.75f, 1.0f, -100.0f, -1 } },
    };

    // Forward and backward sweeps run between -0.1 and 1.1, so they pass both ends of the lists.
    // The wrapping one moves like a looping phase and falls from just below 1 to near 0 twice. The
    // last jumps about and includes a NaN.
    std::vector<std::vector<float>> sweeps;
    std::vector<float> forward, wrapping, backward;
    for (int i = 0; i <= 400; ++i)
        forward.push_back (-0.1f + 1.2f * (float) i / 400.0f);
    for (int i = 0; i < 600; ++i)
        wrapping.push_back (std::fmod (0.6f + 0.0037f * (float) i, 1.0f));
    for (int i = 400; i >= 0; --i)
        backward.push_back (-0.1f + 1.2f * (float) i / 400.0f);
    sweeps.push_back (forward);
    sweeps.push_back (wrapping);
    sweeps.push_back (backward);
    sweeps.push_back ({ 0.9f, 0.1f, 0.4f, 0.4f, 0.3999f, 0.7f, 0.0f, 1.0f, 2.0f, -1.0f, std::nanf (""), 0.5f });

    // Comparing bits is stricter than comparing values: it tells 0 from -0, and lets a NaN equal
    // the same NaN.
    auto bits = [] (float v)
    {
        std::uint32_t u;
        std::memcpy (&u, &v, sizeof u);
        return u;
    };

    for (size_t l = 0; l < lists.size(); ++l)
    {
        const auto& points = lists[l];
        const int count = (int) points.size();
        const bool ascending = curvePointsAscending (points.data(), count);
        for (const float* nodeLevels : { (const float*) nullptr, (const float*) levels })
            for (size_t w = 0; w < sweeps.size(); ++w)
            {
                // One hint serves the whole sweep, so the segment left by one x is what the next x
                // starts from. The value -1 means that no segment is known yet.
                int hint = -1;
                for (const float x : sweeps[w])
                {
                    // Level and curve offsets are given together or not at all, so each sweep runs
                    // once without and once with both.
                    const float* nodeCurves = nodeLevels != nullptr ? curves : nullptr;
                    const float plain = evaluateCurvePoints (points.data(), count, x, nodeLevels, nodeCurves);
                    const float hinted =
                        evaluateCurvePoints (points.data(), count, x, nodeLevels, nodeCurves, ascending, hint);
                    ASSERT_EQ (bits (hinted), bits (plain)) << "list " << l << " sweep " << w << " x " << x;
                }
            }
        // A hint given without the order check is never trusted.
        int stale = count - 1;
        EXPECT_EQ (bits (evaluateCurvePoints (points.data(), count, 0.35f, nullptr, nullptr, false, stale)),
                   bits (evaluateCurvePoints (points.data(), count, 0.35f, nullptr, nullptr)))
            << "list " << l;
    }
    // Equal neighbours still count as ascending, as the three points at 0.4 in list 1 show.
    EXPECT_TRUE (curvePointsAscending (lists[1].data(), (int) lists[1].size()));
    EXPECT_FALSE (curvePointsAscending (lists[2].data(), (int) lists[2].size()));
    EXPECT_FALSE (curvePointsAscending (lists[3].data(), (int) lists[3].size()));
}

// A run over many x keeps each segment's fields for the samples in it; it must give the plain
// scan's bits everywhere, also for level segments with a bend (where the bend is skipped), for
// NaN and out-of-range x, with node offsets, and when a sweep is cut into runs that carry the hint.
TEST (CurveEvaluation, RunsGiveTheScansBits)
{
    float levels[numNodeSlots] {};
    float curves[numNodeSlots] {};
    levels[2] = 0.3f;
    curves[2] = -1.5f;
    levels[3] = -0.4f; // takes the level point below zero: clamped

    // With offsets, slot 2 lifts the point at 0.9 in the last list from 0 to 0.3, the level of the
    // point after it, so a rising segment becomes level only in that pass.
    const std::vector<std::vector<CurvePoint>> lists = {
        { { 0.0f, 0.0f, 0.0f, -1 }, { 0.3f, 1.0f, 1.0f, -1 }, { 0.7f, 0.2f, -2.0f, 2 }, { 1.0f, 0.6f, 0.5f, -1 } },
        { { 0.1f, 0.2f, 0.0f, -1 }, { 0.4f, 0.9f, 0.0f, -1 }, { 0.4f, 0.1f, 1.0f, 2 }, { 0.4f, 0.5f, 0.0f, -1 },
          { 0.8f, 0.7f, -1.0f, -1 } },
        { { 1.0f, 0.0f, 0.0f, -1 }, { 0.6f, 1.0f, 0.0f, -1 }, { 0.2f, 0.3f, 2.0f, -1 } },
        { { 0.5f, 0.1f, 0.0f, -1 }, { 0.2f, 0.8f, 0.0f, 2 }, { 0.9f, 0.4f, -3.0f, -1 }, { 0.3f, 1.0f, 1.0f, -1 } },
        { { 0.5f, 0.75f, 0.0f, 2 } },
        { { 0.25f, 0.0f, 0.0f, -1 }, { 0.75f, 1.0f, -100.0f, -1 } },
        // Level segments, bent and straight, and one made level by a node offset.
        { { 0.0f, 0.4f, 0.0f, -1 }, { 0.25f, 0.4f, 2.0f, -1 }, { 0.5f, 0.4f, 0.0f, -1 }, { 0.5f, 0.0f, -1.0f, 3 },
          { 0.75f, 0.0f, -2.5f, -1 }, { 0.9f, 0.0f, 1.5f, 2 }, { 1.0f, 0.3f, 0.7f, -1 } },
    };

    std::vector<std::vector<float>> sweeps;
    std::vector<float> forward, wrapping, backward;
    for (int i = 0; i <= 400; ++i)
        forward.push_back (-0.1f + 1.2f * (float) i / 400.0f);
    for (int i = 0; i < 600; ++i)
        wrapping.push_back (std::fmod (0.6f + 0.0037f * (float) i, 1.0f));
    for (int i = 400; i >= 0; --i)
        backward.push_back (-0.1f + 1.2f * (float) i / 400.0f);
    sweeps.push_back (forward);
    sweeps.push_back (wrapping);
    sweeps.push_back (backward);
    sweeps.push_back ({ 0.9f, 0.1f, 0.4f, 0.4f, 0.3999f, 0.7f, 0.0f, 1.0f, 2.0f, -1.0f, std::nanf (""), 0.5f, 0.25f,
                        0.25f, std::nanf (""), std::nanf (""), 0.6f });

    auto bits = [] (float v)
    {
        std::uint32_t u;
        std::memcpy (&u, &v, sizeof u);
        return u;
    };

    for (size_t l = 0; l < lists.size(); ++l)
    {
        const auto& points = lists[l];
        const int count = (int) points.size();
        const bool ascending = curvePointsAscending (points.data(), count);
        for (const float* nodeLevels : { (const float*) nullptr, (const float*) levels })
            for (size_t w = 0; w < sweeps.size(); ++w)
                for (const int piece : { 1, 7, 64, 1000 })
                {
                    const float* nodeCurves = nodeLevels != nullptr ? curves : nullptr;
                    const auto& x = sweeps[w];
                    std::vector<float> run (x.size());
                    // Declared outside the loop over the pieces, so each run starts with the hint
                    // the run before it left.
                    int hint = -1;
                    // The last run is cut to what remains: 401 samples in pieces of 64 make six
                    // full runs and one of 17. A piece of 1000 takes each of these sweeps whole.
                    for (size_t i = 0; i < x.size(); i += (size_t) piece)
                        evaluateCurveRun (points.data(), count, x.data() + i, run.data() + i,
                                          (int) std::min ((size_t) piece, x.size() - i), nodeLevels, nodeCurves, ascending,
                                          hint);
                    for (size_t i = 0; i < x.size(); ++i)
                        ASSERT_EQ (bits (run[i]), bits (evaluateCurvePoints (points.data(), count, x[i], nodeLevels, nodeCurves)))
                            << "list " << l << " sweep " << w << " piece " << piece << " x " << x[i];
                }
    }
}
} // namespace vantorel
