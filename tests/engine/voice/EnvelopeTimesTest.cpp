/*
 * Checks the mappings from control values to envelope times and curves, including out-of-range and
 * NaN inputs, against tables of expected results.
 */
#include "engine/voice/EnvelopeTimes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vantorel
{
namespace
{
const float nan = std::numeric_limits<float>::quiet_NaN();

TEST (EnvelopeTimes, FreeRateSpansHalfAMillisecondToOneHundredSeconds)
{
    struct Case
    {
        float v;
        double seconds;
    };

    // Above zero the time grows exponentially: 0.5 gives about 0.224 seconds. Zero, negative
    // values and NaN give no time at all, and values above 1 are held at 100 seconds.
    const Case cases[] = {
        { 0.0f, 0.0 },
        { -1.0f, 0.0 },
        { nan, 0.0 },
        { 0.0001f, 0.0005 * std::pow (199999.98, 0.0001) },
        { 0.5f, 0.0005 * std::sqrt (199999.98) },
        { 1.0f, 100.0 },
        { 7.0f, 100.0 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (freeRateFromValue (c.v), c.seconds, c.seconds * 1.0e-5 + 1.0e-9) << "v=" << c.v;
}

TEST (EnvelopeTimes, CurvesAreLinearAtTheMiddleAndStepToExponentialAtTheBottom)
{
    struct Case
    {
        float v;
        float curve;
        float envelopeCurve;
    };

    // Below the middle the curve is (v - 0.5) / 0.49, so 0.255 gives -0.5 and 0.01 gives -1. Under
    // 0.01 the plain curve continues to about -1.02, while the envelope's jumps to -100.
    const Case cases[] = {
        { 0.5f, 0.0f, 0.0f },
        { 0.75f, 0.5f, 0.5f },
        { 1.0f, 1.0f, 1.0f },
        { 3.0f, 1.0f, 1.0f },
        { 0.255f, -0.5f, -0.5f },
        { 0.01f, -1.0f, -1.0f },
        { 0.0099f, (0.0099f - 0.5f) / 0.49f, -100.0f },
        { 0.0f, -0.5f / 0.49f, -100.0f },
        { -2.0f, -0.5f / 0.49f, -100.0f },
        { nan, -0.5f / 0.49f, -100.0f },
    };

    for (const auto& c : cases)
    {
        EXPECT_NEAR (curveFromValue (c.v), c.curve, 1.0e-5f) << "v=" << c.v;
        EXPECT_NEAR (envelopeCurveFromValue (c.v), c.envelopeCurve, 1.0e-5f) << "v=" << c.v;
    }
}
} // namespace
} // namespace vantorel
