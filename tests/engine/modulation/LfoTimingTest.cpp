/*
 * Checks the conversions from 0..1 control values to LFO rates, delays, rise times and smoothing,
 * with expected numbers worked out by hand. Free-running values follow a curve, while synced
 * values pick a row of a division table and scale its beats by the tempo. Row lookups clamp, so
 * out-of-range input lands on the first or last row.
 */
#include "engine/modulation/LfoTiming.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vantorel
{
namespace
{
TEST (LfoTiming, RatesFreeAndSynced)
{
    // Zero stops the LFO outright; above it the free rate follows 0.01 * 6000^x, giving 60 Hz at
    // 1.
    EXPECT_EQ (lfoRateHz (0.0f, false, 120.0), 0.0);
    EXPECT_NEAR (lfoRateHz (1.0f, false, 120.0), 60.0, 1e-9);
    EXPECT_NEAR (lfoRateHz (0.5f, false, 120.0), 0.01 * std::sqrt (6000.0), 1e-9);

    // Row 11 "1/4" at 120 BPM: 2 Hz; row 0 "8 bar": 1/16 Hz; the top of the range is "1/64".
    EXPECT_NEAR (lfoRateHz (11.5f / 24.0f, true, 120.0), 2.0, 1e-9);
    EXPECT_NEAR (lfoRateHz (0.0f, true, 120.0), 1.0 / 16.0, 1e-12);
    EXPECT_NEAR (lfoRateHz (1.0f, true, 120.0), 1.0 / (0.0625 * 0.5), 1e-9);
    EXPECT_NEAR (lfoRateHz (11.5f / 24.0f, true, 0.0), 1.0 / 60.0, 1e-12); // tempo at least 1
}

TEST (LfoTiming, DelayRiseAndSmoothing)
{
    EXPECT_NEAR (delaySecondsFromValue (0.0f), 0.001f, 1e-7f);
    EXPECT_NEAR (delaySecondsFromValue (1.0f), 4.0f, 1e-4f);
    EXPECT_NEAR (riseSecondsFromValue (1.0f, false, 120.0), 32.0, 1e-3);
    // Synced rise: row min(floor(12x), 11); "1 BAR" is 4 beats, 2 s at 120 BPM.
    EXPECT_NEAR (riseSecondsFromValue (4.5f / 12.0f, true, 120.0), 2.0, 1e-12);
    // The last row is 32 bars, 128 beats at half a second each.
    EXPECT_NEAR (riseSecondsFromValue (1.0f, true, 120.0), 64.0, 1e-12);

    const float c = lfoSmoothingCoefficient (1.0f, 1.0f / 48000.0f);
    EXPECT_NEAR (c, 1.0f - std::exp (-(1.0f / 48000.0f) / 0.25f), 1e-7f);
    EXPECT_NEAR (lfoSmoothingCoefficient (0.0f, 1.0f / 48000.0f), 1.0f - std::exp (-(1.0f / 48000.0f) / 0.0005f), 1e-6f);
}

TEST (LfoTiming, DivisionReadouts)
{
    EXPECT_EQ (syncDivisionIndex (-1.0f), 0);
    EXPECT_EQ (syncDivisionIndex (1.0f), 23);
    EXPECT_EQ (syncDivisionName (11), "1/4");
    EXPECT_EQ (syncDivisionBeats (-3), 32.0);
    EXPECT_EQ (syncDivisionBeats (99), 0.0625);
    EXPECT_STREQ (lengthDivisions[11].name, "32 BAR");
}
} // namespace
} // namespace vantorel
