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
// one per lane (gainInVoiceLanes); the others, and four or fewer, up to four side by side
// (gainTogether).
constexpr int maxAlikeLanes = 8;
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

// In each half of the register, four rows of four into four columns (its own inverse): rows j
// holding four samples of chain j (low half) and chain j + 4 (high half) become rows n holding
// sample n of chains 0..7, lane by chain as in transposeEight.
VANTOREL_WIDE VANTOREL_ALWAYS_INLINE void transposeFours (__m256* r) noexcept
{
    const __m256 t0 = _mm256_unpacklo_ps (r[0], r[1]), t1 = _mm256_unpackhi_ps (r[0], r[1]);
    const __m256 t2 = _mm256_unpacklo_ps (r[2], r[3]), t3 = _mm256_unpackhi_ps (r[2], r[3]);
    r[0] = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (1, 0, 1, 0));
    r[1] = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (3, 2, 3, 2));
    r[2] = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (1, 0, 1, 0));
    r[3] = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (3, 2, 3, 2));
}

// One pre-filter step of the chains in the lanes of l: the new state, and the filtered sample.
VANTOREL_WIDE VANTOREL_ALWAYS_INLINE __m256 preFilterStep (FilteredSources filtered, __m256 l, __m256& state,
                                                           __m256 a, __m256 q) noexcept
{
    state = _mm256_add_ps (state, _mm256_mul_ps (_mm256_sub_ps (l, state), a));
    return filtered == allFilteredFully ? _mm256_add_ps (l, _mm256_sub_ps (state, l))
                                        : _mm256_add_ps (l, _mm256_mul_ps (_mm256_sub_ps (state, l), q));
}

VANTOREL_WIDE VANTOREL_ALWAYS_INLINE __m128 preFilterStep (FilteredSources filtered, __m128 l, __m128& state,
                                                           __m128 a, __m128 q) noexcept
{
    state = _mm_add_ps (state, _mm_mul_ps (_mm_sub_ps (l, state), a));
    return filtered == allFilteredFully ? _mm_add_ps (l, _mm_sub_ps (state, l))
                                        : _mm_add_ps (l, _mm_mul_ps (_mm_sub_ps (state, l), q));
}

// Four pre-filter chains over eight samples: r[l] holds eight samples of chain l on the way in
// and the filtered ones on the way out, the chains' states in the lanes of state.
template <FilteredSources Filtered>
VANTOREL_WIDE VANTOREL_ALWAYS_INLINE void stepFourChains (__m256* r, __m128& state, __m128 a,
                                                          __m128 q) noexcept
{
    transposeFours (r); // r[t]: sample t of the chains, and sample t + 4 in the high half
    __m128 y[8];
    for (Index t = 0; t < 8; ++t)
    {
        const __m128 l = t < 4 ? _mm256_castps256_ps128 (r[t]) : _mm256_extractf128_ps (r[t - 4], 1);
        y[t] = preFilterStep (Filtered, l, state, a, q);
    }
    for (Index t = 0; t < 4; ++t)
        r[t] = _mm256_insertf128_ps (_mm256_castps128_ps256 (y[t]), y[t + 4], 1);
    transposeFours (r); // back: r[j] eight samples of chain j
}

// The largest of a register's lanes and peak (NaN lanes leave it as it is).
VANTOREL_WIDE inline float maxOfLanes (float peak, __m256 lanes) noexcept
{
    alignas (32) float eight[8];
    _mm256_store_ps (eight, lanes);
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
