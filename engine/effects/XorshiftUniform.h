#pragma once

#include <cstdint>

namespace vantorel
{
// 32-bit xorshift step; returns the top 24 bits as a value in [0, 1). A zero state stays zero.
inline float xorshiftUniform (std::uint32_t& state) noexcept
{
    std::uint32_t s = state;
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    state = s;
    return (float) (s >> 8) * (1.0f / 16777216.0f);
}
} // namespace vantorel
