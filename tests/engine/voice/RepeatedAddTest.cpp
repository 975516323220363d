/*
 * Checks that addRepeatedly returns, bit for bit, the float that adding the step one at a time
 * would give. A plain loop supplies the expected value, and both results are compared as integers.
 * A fixed table covers chosen rounding and range edges, then seeded random inputs cover the ground
 * between them.
 */
#include "engine/voice/RepeatedAdd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

using vantorel::addRepeatedly;

namespace
{
// With a count of zero or less the loop is skipped and value comes back unchanged.
float loopSum (float value, float step, int count)
{
    volatile float v = value; // one rounding per add, never folded
    for (int n = 0; n < count; ++n)
        v = v + step;
    return v;
}

// Comparing bits is stricter than comparing floats, since 0.0f == -0.0f holds although their bits
// differ.
std::uint32_t bitsOf (float x)
{
    std::uint32_t b;
    std::memcpy (&b, &x, sizeof b);
    return b;
}
} // namespace

TEST (RepeatedAdd, GivesTheLoopsBits)
{
    struct Case
    {
        float value, step;
        int count;
    };
    // The gap between neighbouring floats in [1, 2). Adding 1.5 gaps to 1.0 lands midway between 1
    // and 2 gaps above it, and the tie goes to the even one, 2 gaps up.
    const float spacingAtOne = std::ldexp (1.0f, -23);
    const Case cases[] = {
        {0.0f, 1.0f / 48000.0f, 256},                  // starts at zero
        {1.0e-5f, 1.0f / 48000.0f, 256},               // crosses several binades
        {0.5f, 1.0f / 48000.0f, 256},
        {0.99999f, 1.0f / 44100.0f, 256},              // crosses into [1, 2)
        {1.0f, 1.0f / 48000.0f, 1},
        {1.5f, 1.0f / 96000.0f, 4096},
        {3.99f, 1.0f / 192000.0f, 256},
        {1000.3f, 1.0f / 48000.0f, 256},
        {1048576.0f, 1.0f / 48000.0f, 256},            // below half a spacing: no add moves it
        {1.0f, 1.5f * spacingAtOne, 300},              // exactly half-way: ties to even
        {1.0f, 2.5f * spacingAtOne, 7},
        {1.0f + spacingAtOne, 1.5f * spacingAtOne, 300},  // half-way from an odd value
        {1.0f + spacingAtOne, 2.5f * spacingAtOne, 7},
        {1.0f + spacingAtOne, 0.5f * spacingAtOne, 9},
        {2.0f - spacingAtOne, 0.5f * spacingAtOne, 5},    // half-way, odd, onto the next binade
        {1.0f, 0.5f * spacingAtOne, 9},
        {1.0f, 0.75f * spacingAtOne, 9},
        {1.9999999f, 1.0f / 8000.0f, 256},
        {std::ldexp (1.0f, -130), 1.0e-40f, 50},       // subnormal
        {3.0e38f, 1.0e38f, 3},                         // overflows to infinity
        {1.0f, 3.0e38f, 2},
        {0.25f, 1.0f, 5},                              // a step larger than the value
        {2.0f, 1.0f / 48000.0f, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ (bitsOf (addRepeatedly (c.value, c.step, c.count)), bitsOf (loopSum (c.value, c.step, c.count)))
            << c.value << " + " << c.step << " x " << c.count;

    std::mt19937 random (7);
    std::uniform_real_distribution<float> exponent (-20.0f, 12.0f), stepExponent (-24.0f, -6.0f);
    std::uniform_int_distribution<int> count (1, 700);
    for (int i = 0; i < 20000; ++i)
    {
        // Drawing the exponent rather than the value spreads the cases evenly over the binades
        // from 2^-20 to 2^12.
        const float value = std::exp2 (exponent (random));
        const float step = std::exp2 (stepExponent (random));
        const int n = count (random);
        // Stops at the first mismatch, where the table above reports each failing case.
        ASSERT_EQ (bitsOf (addRepeatedly (value, step, n)), bitsOf (loopSum (value, step, n)))
            << value << " + " << step << " x " << n;
    }
}
