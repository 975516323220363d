#pragma once

#include <algorithm>
#include <cmath>
#include <utility>

namespace vantorel
{
// Equal-power pan gains (left, right) for pan -1..1. The centre is exactly unity on both sides
// rather than the law's rounded cos/sin, so a centred source passes bit for bit; the sides
// reach sqrt(2). Out-of-range pans are clamped; NaN reads as the centre.
inline std::pair<float, float> equalPowerPan (float pan) noexcept
{
    if (pan == 0.0f || std::isnan (pan))
        return { 1.0f, 1.0f };

    constexpr float quarterPi = 0.785398163f;
    constexpr float sqrt2 = 1.41421356f;
    const float theta = (std::clamp (pan, -1.0f, 1.0f) + 1.0f) * quarterPi;
    return { sqrt2 * std::cos (theta), sqrt2 * std::sin (theta) };
}
} // namespace vantorel
