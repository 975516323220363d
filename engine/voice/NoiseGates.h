#pragma once

#include "engine/core/SimdLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vantorel
{
// A layer's gains over a stretch (envelope x level x zone gain x the velocity blend, in that
// order), their peak folded into `peak` as peakMagnitude folds it, and how many pass the gate:
// one pass, four samples at a time. A level or velocity amount that holds reads its first value.
template <bool LevelMoves, bool AmountMoves>
inline int noiseGates (const float* env, const float* level, const float* amount, float zoneGain, float vel, int length,
                       float* gate, float& peak) noexcept
{
    int n = 0, count = 0;
    float top = peak;
#if VANTOREL_SSE2_BUILD
    using simd::F4;
    using simd::I4;
    const F4 signBits = F4::splat (-0.0f), threshold = F4::splat (1.0e-4f), one = F4::splat (1.0f);
    const F4 zone = F4::splat (zoneGain), v = F4::splat (vel), level0 = F4::splat (level[0]);
    const F4 amount0 = F4::splat (amount[0]), blend0 = one - amount0 + v * amount0;
    F4 lanes = F4::splat (peak);
    I4 counts = I4::splat (0);
    for (; n + 4 <= length; n += 4)
    {
        const F4 l = LevelMoves ? F4::loadu (level + n) : level0;
        F4 b = blend0;
        if constexpr (AmountMoves)
        {
            const F4 q = F4::loadu (amount + n);
            b = one - q + v * q;
        }
        const F4 g = F4::loadu (env + n) * l * zone * b;
        g.storeu (gate + n);
        lanes = max (andNot (signBits, g), lanes); // NaN: keeps lanes
        counts = counts - (g > threshold).asInts();
    }
    alignas (16) float four[4];
    lanes.store (four);
    top = std::max (std::max (four[0], four[1]), std::max (four[2], four[3]));
    alignas (16) std::int32_t passed[4];
    counts.storeu (passed);
    count = passed[0] + passed[1] + passed[2] + passed[3];
#endif
    for (; n < length; ++n)
    {
        const float q = AmountMoves ? amount[n] : amount[0];
        const float g = env[n] * (LevelMoves ? level[n] : level[0]) * zoneGain * (1.0f - q + vel * q);
        gate[n] = g;
        top = std::max (top, std::abs (g));
        count += g > 1.0e-4f ? 1 : 0;
    }
    peak = top;
    return count;
}
} // namespace vantorel
