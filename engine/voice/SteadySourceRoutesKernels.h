#pragma once

#include "engine/voice/SteadySourceRoutes.h"

#include "engine/core/SimdLayer.h"
#if VANTOREL_WIDE_BUILD
#include "engine/core/AlwaysInline.h"
#include "engine/voice/VoiceStretch.h"

#include <cstddef>

// The pieces of the one-pass routing that its files share: the shapes of jobs, the small
// register steps, and the kernels each file defines for the others (their instances are made
// where they are defined).
// Indices and lengths inside the kernels are unsigned: the sample loops hold many index sums,
// and signed ones would each carry an overflow check in a sanitized build, which slows its
// compile by tens of times.

namespace vantorel::steadyRoutes
{
using Index = std::size_t;
constexpr Index stretch = (Index)maxVoiceStretch;
constexpr Index maxSources = (Index)maxSteadyRouteSources;

// Which of the sources run the pre-filter.
enum FilteredSources
{
    noneFiltered,
    someFiltered,
    allFiltered,
    allFilteredFully // and every mix is 1: (s - l) x 1 is s - l, the product is left out
};

// How alike a job's channels are over a stretch, see gainTogether.
enum JobChannels
{
    stereoJob,
    monoJob,
    twinJob
};

// Jobs with alike channels and a direct sum or sums of their own, more than four side by side,
// one per lane (gainInVoiceLanes); stereo jobs with a direct sum, up to four side by side, a
// lane per channel (gainInVoiceLanes too); the others, and four or fewer alike ones, up to
// four side by side (gainTogether).
constexpr int maxAlikeLanes = 8;
constexpr int maxStereoLanes = maxAlikeLanes / 2;
constexpr int maxTogether = 4;

// How a job's sources feed its sums: one sum fed once by each source (direct), each source once
// into a sum of its own, or any other way.
enum JobSums
{
    directSum,
    ownSums,
    otherSums
};

// A job's gained samples: source, channel, sample.
using GainedRows = float[maxSteadyRouteSources][2][maxVoiceStretch];

using simd::F4;
using simd::F8;
using simd::I8;

// In each half of the register, four rows of four into four columns (its own inverse): rows j
// holding four samples of chain j (low half) and chain j + 4 (high half) become rows n holding
// sample n of chains 0..7, lane by chain as in transposeEight.
VANTOREL_WIDE VANTOREL_ALWAYS_INLINE void transposeFours (F8* r) noexcept
{
    const F8 t0 = unpackLow (r[0], r[1]), t1 = unpackHigh (r[0], r[1]);
    const F8 t2 = unpackLow (r[2], r[3]), t3 = unpackHigh (r[2], r[3]);
    r[0] = simd::shuffle<0, 1, 0, 1> (t0, t2);
    r[1] = simd::shuffle<2, 3, 2, 3> (t0, t2);
    r[2] = simd::shuffle<0, 1, 0, 1> (t1, t3);
    r[3] = simd::shuffle<2, 3, 2, 3> (t1, t3);
}

// One pre-filter step of the chains in the lanes of l: the new state, and the filtered sample.
template <typename Lanes>
VANTOREL_WIDE VANTOREL_ALWAYS_INLINE Lanes preFilterStep (FilteredSources filtered, Lanes l, Lanes& state, Lanes a,
                                                          Lanes q) noexcept
{
    state = state + (l - state) * a;
    return filtered == allFilteredFully ? l + (state - l) : l + (state - l) * q;
}

// Four pre-filter chains over eight samples: r[l] holds eight samples of chain l on the way in
// and the filtered ones on the way out, the chains' states in the lanes of state.
template <FilteredSources Filtered>
VANTOREL_WIDE VANTOREL_ALWAYS_INLINE void stepFourChains (F8* r, F4& state, F4 a, F4 q) noexcept
{
    transposeFours (r); // r[t]: sample t of the chains, and sample t + 4 in the high half
    F4 y[8];
    for (Index t = 0; t < 8; ++t)
    {
        const F4 l = t < 4 ? simd::low (r[t]) : simd::high (r[t - 4]);
        y[t] = preFilterStep (Filtered, l, state, a, q);
    }
    for (Index t = 0; t < 4; ++t)
        r[t] = simd::combine (y[t], y[t + 4]);
    transposeFours (r); // back: r[j] eight samples of chain j
}

// The running peaks with the magnitudes of x, lane for lane (a NaN lane keeps the peak).
VANTOREL_WIDE VANTOREL_ALWAYS_INLINE F8 peakWith (F8 x, F8 peak) noexcept
{
    return max (andNot (F8::splat (-0.0f), x), peak);
}

// The largest of a register's lanes and peak (NaN lanes leave it as it is).
VANTOREL_WIDE inline float maxOfLanes (float peak, F8 lanes) noexcept
{
    alignas (32) float eight[8];
    lanes.store (eight);
    for (const float e : eight)
        peak = peak < e ? e : peak;
    return peak;
}

// A job's sources from sample n on, for the samples a side-by-side pass leaves.
template <int Count>
inline void sourcesFrom (const SteadyRouteJob& job, int n, SteadyRouteSource* rest) noexcept
{
    for (int j = 0; j < Count; ++j)
    {
        rest[j] = job.sources[j];
        rest[j].in[0] += n;
        rest[j].in[1] += n;
    }
}

// SteadySourceRoutesGains.cpp
VANTOREL_WIDE JobChannels sourceChannels (const SteadyRouteSource* sources, int count, int length) noexcept;

template <int Count, FilteredSources Filtered, bool Direct>
__attribute__ ((noinline)) VANTOREL_WIDE void gainSources (SteadyRouteSource* s,
                                                           float (*gained)[2][maxVoiceStretch],
                                                           const SteadyRouteSum* direct, int length) noexcept;

template <int Count, FilteredSources Filtered>
VANTOREL_WIDE void gainSourcesFrom (SteadyRouteSource* sources, const SteadyRouteSum& direct, int n,
                                    int length) noexcept;

template <int Count, FilteredSources Filtered, JobChannels Channels>
__attribute__ ((noinline)) VANTOREL_WIDE int
gainAlikeSources (SteadyRouteSource* s, const SteadyRouteSum* direct, int length) noexcept;

template <int Count>
VANTOREL_WIDE void addSums (const float (*gained)[2][maxVoiceStretch], const SteadyRouteSum* sums,
                            int sumCount, int length) noexcept;

// SteadySourceRoutesTogether*.cpp
template <int Count, FilteredSources Filtered, JobChannels Channels, bool Direct>
VANTOREL_WIDE void routeTogether (SteadyRouteJob* const* jobs, int voices, int length) noexcept;

// SteadySourceRoutesLanes*.cpp
template <int Count, FilteredSources Filtered, JobChannels Channels, bool Own>
__attribute__ ((noinline)) VANTOREL_WIDE int gainInVoiceLanes (SteadyRouteJob* const* jobs, int voices,
                                                               int length) noexcept;
} // namespace vantorel::steadyRoutes
#endif
