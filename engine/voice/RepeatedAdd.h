#pragma once

#include <cstdint>
#include <cstring>
#include <limits>

// A float advanced by the same step count times, one rounding per add, bit for bit as the loop
// leaves it, without the loop where that is safe: between two powers of two every add moves by
// the step rounded to the spacing there (half-way, to the even multiple: from an even value one
// move), so there the sum is exact. An add that leaves its binade, and subnormal, zero or odd
// values, take a plain add.

namespace vantorel
{
namespace repeatedadd
{
inline double powerOfTwo (int k) noexcept // normal doubles only
{
    const std::uint64_t bits = (std::uint64_t)(k + 1023) << 52;
    double d;
    std::memcpy (&d, &bits, sizeof d);
    return d;
}
} // namespace repeatedadd

inline float addRepeatedly (float value, float step, int count) noexcept
{
    constexpr float largest = std::numeric_limits<float>::max();
    float v = value;
    int left = count;
    while (left > 0)
    {
        int run = 0;
        double move = 0.0;
        if (v >= std::numeric_limits<float>::min() && v <= largest && step > 0.0f && step <= largest)
        {
            std::uint32_t bits;
            std::memcpy (&bits, &v, sizeof bits);
            const int biased = (int)((bits >> 23) & 0xffu); // v in [2^(biased-127), 2^(biased-126))
            const double spacing = repeatedadd::powerOfTwo (biased - 150);
            const double top = repeatedadd::powerOfTwo (biased - 126);
            const double q = (double)step / spacing;
            if (q < 16777216.0)
            {
                const auto whole = (std::int64_t)q;
                const double part = q - (double)whole;
                const bool halfWay = part == 0.5;
                if (!halfWay || (bits & 1u) == 0)
                {
                    const bool up = halfWay ? (whole & 1) != 0 : part > 0.5;
                    move = (double)(up ? whole + 1 : whole) * spacing;
                    const double room = move > 0.0 ? (top - (double)v) / move : (double)left;
                    run = room < (double)left ? (int)room : left;
                    while (run > 0 && (double)v + (double)run * move >= top)
                        --run;
                }
            }
        }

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
