#pragma once

#include <cmath>

namespace vantorel
{
// sin(2 pi phase) by a folded odd polynomial: cheap enough for per-sample LFOs, error ~1e-6.
inline float rackSin2Pi (float phase) noexcept
{
    float f = phase - std::floor (phase + 0.5f);
    if (f > 0.25f)
        f = 0.5f - f;
    else if (f < -0.25f)
        f = -0.5f - f;
    const float x = 6.28318531f * f;
    const float x2 = x * x;
    return x * (0.9999966f - x2 * (0.16664830f - x2 * (0.0083063403f - x2 * 0.00018364f)));
}

inline float wrapPhase (float phase) noexcept
{
    phase -= std::floor (phase);
    return phase >= 1.0f ? 0.0f : phase;
}

// Linear interpolation of a ring at write - d, wrapped into the ring.
inline float readRing (const float* ring, int length, int write, float d) noexcept
{
    float position = (float) write - d;
    while (position < 0.0f)
        position += (float) length;
    const int i0 = (int) position;
    const float frac = position - (float) i0;
    // position lies in [0, length]: a wrap by subtraction instead of two divisions per read.
    const int a = i0 < length ? i0 : i0 - length;
    const int b = a + 1 < length ? a + 1 : 0;
    return ring[a] + (ring[b] - ring[a]) * frac;
}
} // namespace vantorel
