/*
 * Checks how control values from 0 to 1 turn into envelope times, curve amounts, synced durations,
 * octave scales and skewed levels. Each table pairs inputs with expected results, and its loop
 * prints the input that failed. The synced rates rest on the division table, so one test fixes its
 * rows and a later one checks which row a value picks. NaN rows expect the same result as 0.
 */
#include "engine/core/EnvelopeTimes.h"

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

    // The law is 0.0005 x 199999.98^v, which nears 0.5 ms just above 0 and reaches 100 s at 1.
    // Zero is a separate case that gives 0 s.
    const Case cases[] = {
        {0.0f, 0.0},
        {-1.0f, 0.0},
        {nan, 0.0},
        {0.0001f, 0.0005 * std::pow (199999.98, 0.0001)},
        {0.5f, 0.0005 * std::sqrt (199999.98)},
        {1.0f, 100.0},
        {7.0f, 100.0},
    };

    // Relative tolerance suits results from 0.5 ms to 100 s; the added 1.0e-9 leaves some room
    // where 0 is expected.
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

    // Below the middle the divisor is 0.49, not 0.5, so -1 falls at 0.01: 0.255 gives -0.245 /
    // 0.49 = -0.5. Under 0.01 the envelope version jumps to -100 while the plain one runs on to
    // about -1.02.
    const Case cases[] = {
        {0.5f, 0.0f, 0.0f},
        {0.75f, 0.5f, 0.5f},
        {1.0f, 1.0f, 1.0f},
        {3.0f, 1.0f, 1.0f},
        {0.255f, -0.5f, -0.5f},
        {0.01f, -1.0f, -1.0f},
        {0.0099f, (0.0099f - 0.5f) / 0.49f, -100.0f},
        {0.0f, -0.5f / 0.49f, -100.0f},
        {-2.0f, -0.5f / 0.49f, -100.0f},
        {nan, -0.5f / 0.49f, -100.0f},
    };

    for (const auto& c : cases)
    {
        EXPECT_NEAR (curveFromValue (c.v), c.curve, 1.0e-5f) << "v=" << c.v;
        EXPECT_NEAR (envelopeCurveFromValue (c.v), c.envelopeCurve, 1.0e-5f) << "v=" << c.v;
    }
}

TEST (EnvelopeTimes, SyncDivisionsRunFromEightBarsToASixtyFourthNote)
{
    const SyncDivision expected[numSyncDivisions] = {
        {"8 bar", 32.0},     {"6 bar", 24.0},     {"4 bar", 16.0},       {"3 bar", 12.0},
        {"2 bar", 8.0},      {"1 bar", 4.0},      {"1/2D", 3.0},         {"1/1T", 8.0 / 3.0},
        {"1/2", 2.0},        {"1/4D", 1.5},       {"1/2T", 4.0 / 3.0},   {"1/4", 1.0},
        {"1/8D", 0.75},      {"1/4T", 2.0 / 3.0}, {"1/8", 0.5},          {"1/16D", 0.375},
        {"1/8T", 1.0 / 3.0}, {"1/16", 0.25},      {"1/32D", 0.1875},     {"1/16T", 1.0 / 6.0},
        {"1/32", 0.125},     {"1/64D", 0.09375},  {"1/32T", 1.0 / 12.0}, {"1/64", 0.0625},
    };

    for (int i = 0; i < numSyncDivisions; ++i)
    {
        EXPECT_STREQ (syncDivisions[i].name, expected[i].name) << i;
        EXPECT_DOUBLE_EQ (syncDivisions[i].beats, expected[i].beats) << i;
    }

    // Seconds are beats x 60 / bpm. Row -3 counts as row 0, 32 beats or 16 s at 120 bpm.
    EXPECT_DOUBLE_EQ (syncDivisionSeconds (11, 120.0), 0.5);
    EXPECT_DOUBLE_EQ (syncDivisionSeconds (-3, 120.0), 16.0);
    EXPECT_DOUBLE_EQ (syncDivisionSeconds (99, 60.0), 0.0625);
    EXPECT_DOUBLE_EQ (syncDivisionSeconds (11, 0.0), 60.0); // at least 1 bpm
}

TEST (EnvelopeTimes, RatesFollowTheDivisionTableWhenSynced)
{
    struct Case
    {
        float v;
        bool synced;
        double bpm;
        double seconds;
    };

    // Rising values climb the table from its short end, row = 23 - d, so 0 picks the last row and
    // 1 the first.
    const Case cases[] = {
        {0.0f, true, 120.0, 0.03125},             // "1/64"
        {1.0f, true, 120.0, 16.0},                // "8 bar"
        {1.0f, false, 120.0, 100.0},              // free
        {0.5f, true, 120.0, 0.5},                 // d = 12: row 11, "1/4"
        {0.5f, true, 90.0, 60.0 / 90.0},          // tempo scales it
        {11.5f / 24.0f, true, 150.0, 0.75 * 0.4}, // d = 11: row 12, "1/8D"
        {0.5f, false, 120.0, 0.0005 * std::sqrt (199999.98)},
        {0.5f, true, 0.0, 60.0}, // tempo below 1 counts as 1
        {-1.0f, true, 120.0, 0.03125},
        {nan, true, 120.0, 0.03125},
    };

    for (const auto& c : cases)
        EXPECT_NEAR (rateFromValue (c.v, c.synced, c.bpm), c.seconds, c.seconds * 1.0e-5)
            << "v=" << c.v << " synced=" << c.synced << " bpm=" << c.bpm;
}

TEST (EnvelopeTimes, OctaveScalesAndSkewedLevels)
{
    EXPECT_FLOAT_EQ (octaveScaleFromValue (0.0f), 0.125f);
    EXPECT_EQ (octaveScaleFromValue (0.5f), 1.0f);
    EXPECT_FLOAT_EQ (octaveScaleFromValue (1.0f), 8.0f);
    EXPECT_NEAR (octaveScaleFromValue (0.75f), std::sqrt (8.0f), 1.0e-5f);
    EXPECT_FLOAT_EQ (octaveScaleFromValue (4.0f), 8.0f);

    struct Case
    {
        float level, skew, expected;
    };

    // With d = 2 x skew - 1, positive d closes that share of the gap to 1 and negative d
    // multiplies the level by 1 + d. Level -0.5 is clamped to 0 first, then d = 0.5 lifts it to
    // 0.5.
    const Case cases[] = {
        {0.4f, 0.5f, 0.4f},                       // no skew
        {0.4f, 1.0f, 1.0f},                       // d = 1 pushes to the top
        {0.4f, 0.75f, 0.7f},                      // 0.4 + 0.6 x 0.5
        {0.4f, 0.25f, 0.2f},                      // 0.4 x 0.5
        {0.4f, 0.0f, 0.0f},   {1.5f, 0.5f, 1.0f}, // level clamped
        {-0.5f, 0.75f, 0.5f}, {0.4f, 2.0f, 1.0f}, // skew clamped
    };

    for (const auto& c : cases)
        EXPECT_NEAR (skewLevel (c.level, c.skew), c.expected, 1.0e-6f) << c.level << " " << c.skew;
}
} // namespace
} // namespace vantorel
