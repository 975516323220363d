#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

// Building blocks of the frame generators: the oversampled rendering of a wave shape, the
// seeded random sequence that gives partials their fixed random phases and levels, and the
// wrap-around wave primitives. All arithmetic is in double precision.

namespace vantorel
{
// A wave shape: phase 0 <= phi < 1 -> value.
using WaveShape = std::function<double (double)>;

constexpr int oversampledCycleSize = 16384;

// Samples the shape at 16384 phases, keeps harmonics 1..1023 (no mean), resamples to a
// 2048-sample frame and normalises it. Harmonics above 8191 fold back before the cut.
std::vector<float> renderOversampledCycle (const WaveShape& shape);

// Linear congruential sequence modulo 2^31: state = 1103515245 * state + 12345.
inline std::int32_t nextRandom (std::int32_t& state) noexcept
{
    state = (std::int32_t) ((1103515245u * (std::uint32_t) state + 12345u) & 0x7fffffffu);
    return state;
}

// Advances the state and returns it divided by 2^31 - 1, in 0..1.
inline double randomUnit (std::int32_t& state) noexcept
{
    return (double) nextRandom (state) / 2147483647.0;
}

inline double frac (double x) noexcept
{
    return x - std::floor (x);
}

inline double sawShape (double x) noexcept
{
    return 2.0 * frac (x) - 1.0;
}

inline double triangleShape (double x) noexcept
{
    return 4.0 * std::abs (frac (x) - 0.5) - 1.0;
}

// A sine burst of the given number of cycles under a raised-cosine window that starts at the
// offset and lasts the fraction width of the period.
double formantGrain (double phase, double offset, double width, double cycles) noexcept;
} // namespace vantorel
