/*
 * Checks logProportion and timeToProportion against tables of expected positions, including values
 * beyond the axis, NaN, infinity and axes without a usable log ratio. The time test then goes the
 * other way, turning a position into a time with freeRateFromValue and back again.
 */
#include "processor/Proportions.h"

#include "engine/core/EnvelopeTimes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vantorel
{
namespace
{
const float nan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

TEST (Proportions, LogProportionLimitsToTheAxis)
{
    struct Case
    {
        float v, lo, hi;
        double proportion;
    };

    // On an axis from 20 to 18000, the value 1000 lies at log (1000 / 20) / log (18000 / 20),
    // about 0.575. NaN counts as the lower end.
    const Case cases[] = {
        { 20.0f, 20.0f, 18000.0f, 0.0 },
        { 18000.0f, 20.0f, 18000.0f, 1.0 },
        { 1000.0f, 20.0f, 18000.0f, std::log (50.0) / std::log (900.0) },
        { 5.0f, 20.0f, 18000.0f, 0.0 },
        { -5.0f, 20.0f, 18000.0f, 0.0 },
        { 1.0e9f, 20.0f, 18000.0f, 1.0 },
        { inf, 20.0f, 18000.0f, 1.0 },
        { nan, 20.0f, 18000.0f, 0.0 },
        // Degenerate axes.
        { 5.0f, 0.0f, 10.0f, 0.0 },
        { 5.0f, 1.0f, -10.0f, 0.0 },
        { 5.0f, 3.0f, 3.0f, 0.0 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (logProportion (c.v, c.lo, c.hi), c.proportion, 1.0e-6)
            << "v=" << c.v << " lo=" << c.lo << " hi=" << c.hi;
}

TEST (Proportions, TimeToProportionInvertsTheFreeEnvelopeTime)
{
    // The axis starts at 0.0005 s, and 0.0005 * 199999.98 is just under 100 s. So 2 s lies at log
    // (2 / 0.0005) / span, about 0.68.
    const double span = std::log (199999.98);

    struct Case
    {
        float t;
        double proportion;
    };

    const Case cases[] = {
        { 0.0f, 0.0 },          { -1.0f, 0.0 },   { nan, 0.0 },   { 0.0001f, 0.0 }, { 0.0005f, 0.0 },
        { 2.0f, std::log (4000.0) / span },       { 100.0f, 1.0 }, { 1000.0f, 1.0 }, { inf, 1.0 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (timeToProportion (c.t), c.proportion, 1.0e-6) << "t=" << c.t;

    for (const float v : { 0.0001f, 0.1f, 0.25f, 0.5f, 0.9f, 1.0f })
        EXPECT_NEAR (timeToProportion (freeRateFromValue (v)), v, 2.0e-6f) << "v=" << v;
}
} // namespace
} // namespace vantorel
