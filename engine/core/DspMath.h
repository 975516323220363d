#pragma once

#include <algorithm>

// The small maths helpers the engine shares; each is defined here and nowhere else.

namespace vantorel
{
constexpr double twoPi = 6.283185307179586476925286766559;
constexpr float twoPiF = 6.28318530717958647692f; // the float nearest 2 pi, also 2 * (float) pi
static_assert (twoPi == 6.283185307179586 && twoPi == 2.0 * 3.14159265358979323846,
               "the shorter spellings the effects once used name the same double");

// Limits to 0..1; NaN passes through (std::clamp).
inline float clamp01 (float x) noexcept
{
    return std::clamp (x, 0.0f, 1.0f);
}

inline double clamp01 (double x) noexcept
{
    return std::clamp (x, 0.0, 1.0);
}

// Limits to 0..1 with NaN (and -0) read as 0: for values that must land inside the range.
inline float clampUnit (float x) noexcept
{
    return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f;
}
} // namespace vantorel
