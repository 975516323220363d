#pragma once

#include <cstdint>
#include <cstring>

// Tests for infinities and NaNs by their exponent bits, so they hold under any floating-point
// flags, and without an early exit, so the loop vectorises.

namespace vantorel
{
inline bool allFinite (const float* x, int n) noexcept
{
    std::uint32_t bad = 0;
    for (int i = 0; i < n; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, x + i, sizeof bits);
        bad |= (std::uint32_t) ((bits & 0x7f800000u) == 0x7f800000u);
    }
    return bad == 0;
}
} // namespace vantorel
