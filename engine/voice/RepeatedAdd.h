#pragma once

#include <cstdint>
#include <cstring>
#include <limits>

// A float advanced by the same step count times, one rounding per add, bit for bit as the loop
// leaves it, without the loop where that is safe: between two powers of two every add moves by
// the step rounded to the spacing there (unless it lies exactly half-way), so the sum is exact.
// Runs that leave their binade, half-way steps, subnormal, zero or odd values take the loop.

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
    if (count > 0 && value >= std::numeric_limits<float>::min() && value <= largest && step > 0.0f
        && step <= largest)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &value, sizeof bits);
        const int biased = (int)((bits >> 23) & 0xffu); // value in [2^(biased-127), 2^(biased-126))
        const double spacing = repeatedadd::powerOfTwo (biased - 150);
        const double q = (double)step / spacing;
        if (q < 16777216.0)
        {
            const double whole = (double)(std::int64_t)q;
            const double part = q - whole;
            if (part != 0.5)
            {
                const double move = (part < 0.5 ? whole : whole + 1.0) * spacing;
                const double end = (double)value + (double)count * move;
                if (end < repeatedadd::powerOfTwo (biased - 126))
                    return (float)end;
            }
        }
    }

    float v = value;
    for (int n = 0; n < count; ++n)
        v += step;
    return v;
}
} // namespace vantorel
