#pragma once

#include <algorithm>
#include <cmath>

// The five waveshaping curves shared by DRIVE on the mix and per note: 0 "Soft", 1 "Hard",
// 2 "Asym", 3 "Tube", 4 "Tape". Any other type shapes as "Soft".

namespace vantorel
{
template <int Type>
inline float saturateAs (float g, float x) noexcept
{
    if constexpr (Type == 1)
        return std::clamp (g * x, -1.0f, 1.0f);
    else if constexpr (Type == 2)
        return x >= 0.0f ? std::tanh (g * x) : std::tanh (0.55f * g * x);
    else if constexpr (Type == 3)
        return std::tanh (g * x + 0.12f * x * x * x);
    else if constexpr (Type == 4)
        return std::atan (g * x) * 0.63661975f;
    else
        return std::tanh (g * x);
}

inline float saturate (int type, float g, float x) noexcept
{
    switch (type)
    {
        case 1: return saturateAs<1> (g, x);
        case 2: return saturateAs<2> (g, x);
        case 3: return saturateAs<3> (g, x);
        case 4: return saturateAs<4> (g, x);
        default: return saturateAs<0> (g, x);
    }
}
} // namespace vantorel
