#pragma once

#include <cstdint>
#include <cstring>

// Between two powers of two, every add of one step to a float or a double moves it by the same
// amount: the step rounded to the spacing there (half-way, to the even multiple, which from an
// even value is always the same move). So there n adds give value + n * move exactly, and a
// chain of adds can be written in closed form. An add that leaves the binade, or a half-way add
// from an odd value, is left to the caller as a plain add.

namespace vantorel::binaderun
{
inline double powerOfTwo (int k) noexcept // normal doubles only
{
    const std::uint64_t bits = (std::uint64_t)(k + 1023) << 52;
    double d;
    std::memcpy (&d, &bits, sizeof d);
    return d;
}

template <typename Float> struct Layout;
template <> struct Layout<float>
{
    using Bits = std::uint32_t;
    static constexpr int mantissa = 23, bias = 127;
    static constexpr unsigned exponentMask = 0xffu;
    static constexpr double stepsLimit = 16777216.0;
};
template <> struct Layout<double>
{
    using Bits = std::uint64_t;
    static constexpr int mantissa = 52, bias = 1023;
    static constexpr unsigned exponentMask = 0x7ffu;
    static constexpr double stepsLimit = 0x1p52;
};

// For a positive normal value: how many of the next `left` adds of step keep it inside its
// binade, each by `move`; 0 where the next add must be a plain one.
template <typename Float>
inline int movesInBinade (Float value, double step, int left, double& move) noexcept
{
    using L = Layout<Float>;
    typename L::Bits bits;
    std::memcpy (&bits, &value, sizeof bits);
    const int biased = (int)((bits >> L::mantissa) & L::exponentMask);
    const double top = powerOfTwo (biased - L::bias + 1);
    const double spacing = powerOfTwo (biased - L::bias - L::mantissa);
    const double q = step / spacing;
    if (!(q < L::stepsLimit))
        return 0;
    const auto whole = (std::int64_t)q;
    const double part = q - (double)whole;
    const bool halfWay = part == 0.5;
    if (halfWay && (bits & 1u) != 0)
        return 0;
    const bool up = halfWay ? (whole & 1) != 0 : part > 0.5;
    move = (double)(up ? whole + 1 : whole) * spacing;
    const double room = move > 0.0 ? (top - (double)value) / move : (double)left;
    int run = room < (double)left ? (int)room : left;
    while (run > 0 && (double)value + (double)run * move >= top)
        --run;
    return run;
}
} // namespace vantorel::binaderun
