#pragma once

#include "engine/core/AlwaysInline.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vantorel
{
// Equal as stored: -0 and +0 differ, and a NaN equals only a NaN with the same payload. Work
// done on bits that are the same gives the same bits, which a float compare cannot promise.
VANTOREL_ALWAYS_INLINE bool sameBits (float a, float b) noexcept
{
    std::uint32_t u, v;
    std::memcpy (&u, &a, sizeof u);
    std::memcpy (&v, &b, sizeof v);
    return u == v;
}

inline bool sameBits (const float* a, const float* b, int n) noexcept
{
    return n <= 0 || std::memcmp (a, b, sizeof (float) * (std::size_t) n) == 0;
}
} // namespace vantorel
