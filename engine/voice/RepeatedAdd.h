#pragma once

#include "engine/core/BinadeRun.h"

#include <limits>

// A float advanced by the same step count times, one rounding per add, bit for bit as the loop
// leaves it, without the loop where that is safe: between two powers of two every add moves by
// the step rounded to the spacing there (half-way, to the even multiple: from an even value one
// move), so there the sum is exact. An add that leaves its binade, and subnormal, zero or odd
// values, take a plain add.

namespace vantorel
{
inline float addRepeatedly (float value, float step, int count) noexcept
{
    constexpr float largest = std::numeric_limits<float>::max();
    float v = value;
    int left = count;
    while (left > 0)
    {
        double move = 0.0;
        const int run = v >= std::numeric_limits<float>::min() && v <= largest && step > 0.0f && step <= largest
                            ? binaderun::movesInBinade (v, (double)step, left, move)
                            : 0;
        if (run == 0)
        {
            v += step;
            --left;
            continue;
        }
        v = (float)((double)v + (double)run * move);
        left -= run;
    }
    return v;
}
} // namespace vantorel
