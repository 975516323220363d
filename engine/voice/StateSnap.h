#pragma once

#include <cmath>

namespace vantorel
{
// Owners call this on their filter state blocks at block end, so decaying tails settle at an
// exact zero instead of crawling through denormals.
inline void snapStateToZero (float* values) noexcept
{
    for (int i = 0; i < 4; ++i)
        if (std::abs (values[i]) < 1.0e-15f)
            values[i] = 0.0f;
}
} // namespace vantorel
