/*
 * Checks bar lengths in ticks for each time signature index and the rate multiplier for a control
 * value, including inputs outside their ranges.
 */
#include "engine/voice/MusicalKernels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace vantorel
{
namespace
{
TEST (MusicalKernels, TicksPerBarFollowTheSignatureTable)
{
    struct Case
    {
        int signature;
        const char* name;
        int ticks;
    };

    // A bar is its quarters times 5040, so 7/4 gives 7 x 5040 = 35280; 6/8 is six eighths of 2520,
    // the same 15120 as 3/4.
    const Case cases[] = {
        { 0, "3/4", 15120 }, { 1, "4/4", 20160 }, { 2, "5/4", 25200 },
        { 3, "7/4", 35280 }, { 4, "6/8", 15120 },
    };

    EXPECT_EQ (ticksPerQuarter, 5040);

    for (const auto& c : cases)
    {
        EXPECT_STREQ (timeSignatures[c.signature].name, c.name);
        EXPECT_EQ (ticksPerBar (c.signature), c.ticks) << c.name;
    }

    // Out-of-table indices are clamped to the first and last rows.
    EXPECT_EQ (ticksPerBar (-1), 15120);
    EXPECT_EQ (ticksPerBar (5), 15120);
    EXPECT_EQ (ticksPerBar (std::numeric_limits<int>::max()), 15120);
}

TEST (MusicalKernels, RateMultiplierSpansAQuarterToFourTimes)
{
    struct Case
    {
        float x;
        double multiplier;
    };

    // The expected values follow 2^(4x - 2): 0.75 gives 2^1 = 2. Inputs beyond 0..1 take the
    // nearest end, and NaN must give the lowest rate, 0.25.
    const Case cases[] = {
        { 0.0f, 0.25 }, { 0.25f, 0.5 },  { 0.5f, 1.0 },  { 0.75f, 2.0 },
        { 1.0f, 4.0 },  { -3.0f, 0.25 }, { 2.0f, 4.0 },  { std::numeric_limits<float>::quiet_NaN(), 0.25 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (rateMultiplierFromValue (c.x), c.multiplier, 1.0e-12) << "x=" << c.x;
}
} // namespace
} // namespace vantorel
