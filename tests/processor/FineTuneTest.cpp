/*
 * Checks that percentFromNormalised turns a normalised value into whole semitones, cutting the
 * fraction toward zero and keeping out-of-range input within -100 to 100.
 */
#include "processor/FineTune.h"

#include <gtest/gtest.h>

#include <limits>

namespace vantorel
{
namespace
{
// The normalised value whose reading is t ten-thousandths of a semitone.
float valueFor (int t)
{
    return (float) ((t + 1009900.0) / 2019800.0);
}

TEST (FineTune, WholeSemitonesDropTheFractionTowardZero)
{
    struct Case
    {
        float x;
        int semitones;
    };

    // -1.45 semitones must give -1, where rounding down would give -2. NaN lands on the low end.
    const Case cases[] = {
        { 0.5f, 0 },
        { 1.0f, 100 },
        { 0.0f, -100 },
        { valueFor (70000), 7 },
        { valueFor (9999), 0 },
        { valueFor (-9999), 0 },
        { valueFor (-4500), 0 },
        { valueFor (-14500), -1 },
        { valueFor (1009899), 100 },
        { 5.0f, 100 },
        { -5.0f, -100 },
        { std::numeric_limits<float>::quiet_NaN(), -100 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (percentFromNormalised (c.x), c.semitones) << "x=" << c.x;
}
} // namespace
} // namespace vantorel
