#include "engine/voice/SteadySourceRoutes.h"

#include "engine/voice/PlainSlotReads.h"
#include "engine/voice/TransposeEight.h"
#include "engine/voice/VoiceStretch.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define VANTOREL_WIDE_ROUTES 1
#include <immintrin.h>
#else
#define VANTOREL_WIDE_ROUTES 0
#endif

namespace vantorel
{
#if VANTOREL_WIDE_ROUTES
namespace
{
#define VANTOREL_WIDE __attribute__ ((target ("avx2")))

// Which of the sources run the pre-filter.
enum FilteredSources
{
    noneFiltered,
    someFiltered,
    allFiltered,
    allFilteredFully // and every mix is 1: (s - l) x 1 is s - l, the product is left out
};

// The gained samples of the sources (pre-filter, pan gain, mix gain) into rows of their own and
// their peaks. Source j's channels are chains 2j and 2j + 1 of the pre-filter's lanes; a source
// without the pre-filter runs in its lanes with zero coefficients and its results are not used.
// Direct: there is one sum and every source adds to it once; the gained samples go into it
// from the registers, in the sources' order, and gained is not written.
// Kept out of line: each variant gets its own register allocation.
template <int Count, FilteredSources Filtered, bool Direct>
__attribute__ ((noinline)) VANTOREL_WIDE void gainSources (SteadyRouteSource* s, float (*gained)[2][maxVoiceStretch],
                                                           const SteadyRouteSum* direct, int length) noexcept
{
    alignas (32) float as[8]{}, qs[8]{}, ss[8]{};
    bool filtered[maxSteadyRouteSources]{};
    for (int j = 0; j < Count; ++j)
    {
        filtered[j] = s[j].filtered;
        if (filtered[j])
            for (int c = 0; c < 2; ++c)
            {
                as[2 * j + c] = s[j].coefficient;
                qs[2 * j + c] = s[j].mix;
                ss[2 * j + c] = s[j].state[c];
            }
    }
    const __m256 a = _mm256_load_ps (as), q = _mm256_load_ps (qs);
    __m256 state = _mm256_load_ps (ss);
    const __m256 signBits = _mm256_set1_ps (-0.0f);
    // Local copies: the sums' stores cannot change them, so they stay in registers.
    __m256 peak[maxSteadyRouteSources], pan[maxSteadyRouteSources][2], gain[maxSteadyRouteSources][2];
    __m256 scale[maxSteadyRouteSources];
    const float* in[maxSteadyRouteSources][2];
    for (int j = 0; j < Count; ++j)
    {
        for (int c = 0; c < 2; ++c)
        {
            in[j][c] = s[j].in[c];
            pan[j][c] = _mm256_set1_ps (s[j].pan[c]);
            gain[j][c] = _mm256_set1_ps (s[j].gain[c]);
        }
        peak[j] = _mm256_set1_ps (s[j].peak);
        scale[j] = _mm256_set1_ps (Direct ? direct->scale[j] : 0.0f);
    }
    float* out[2] = {Direct ? direct->out[0] : nullptr, Direct ? direct->out[1] : nullptr};
    const bool zero = Direct && direct->zero;

    int n = 0;
    for (; n + 8 <= length; n += 8)
    {
        __m256 x[maxSteadyRouteSources][2];
        if constexpr (Filtered != noneFiltered)
        {
            __m256 r[8];
            for (int j = 0; j < 4; ++j)
                for (int c = 0; c < 2; ++c)
                    r[2 * j + c] = j < Count ? _mm256_loadu_ps (in[j][c] + n) : _mm256_setzero_ps();
            transposeEight (r);
            for (auto& row : r)
            {
                const __m256 l = row;
                state = _mm256_add_ps (state, _mm256_mul_ps (_mm256_sub_ps (l, state), a));
                if constexpr (Filtered == allFilteredFully)
                    row = _mm256_add_ps (l, _mm256_sub_ps (state, l));
                else
                    row = _mm256_add_ps (l, _mm256_mul_ps (_mm256_sub_ps (state, l), q));
            }
            transposeEight (r);
            for (int j = 0; j < Count; ++j)
                for (int c = 0; c < 2; ++c)
                    x[j][c] = Filtered != someFiltered || filtered[j] ? r[2 * j + c]
                                                                     : _mm256_loadu_ps (in[j][c] + n);
        }
        else
        {
            for (int j = 0; j < Count; ++j)
                for (int c = 0; c < 2; ++c)
                    x[j][c] = _mm256_loadu_ps (in[j][c] + n);
        }

        for (int j = 0; j < Count; ++j)
            for (int c = 0; c < 2; ++c)
            {
                const __m256 g = _mm256_mul_ps (_mm256_mul_ps (x[j][c], pan[j][c]), gain[j][c]);
                peak[j] = _mm256_max_ps (_mm256_andnot_ps (signBits, g), peak[j]); // NaN: keeps the peak
                if constexpr (Direct)
                    x[j][c] = g;
                else
                    _mm256_store_ps (gained[j][c] + n, g);
            }

        if constexpr (Direct)
            for (int c = 0; c < 2; ++c)
            {
                __m256 acc = zero ? _mm256_setzero_ps() : _mm256_loadu_ps (out[c] + n);
                for (int j = 0; j < Count; ++j)
                    acc = _mm256_add_ps (acc, _mm256_mul_ps (x[j][c], scale[j]));
                _mm256_storeu_ps (out[c] + n, acc);
            }
    }

    _mm256_store_ps (ss, state);
    for (int j = 0; j < Count; ++j)
    {
        alignas (32) float eight[8];
        _mm256_store_ps (eight, peak[j]);
        for (const float e : eight)
            s[j].peak = std::max (s[j].peak, e);
    }

    // The tail sample by sample, in the same order.
    for (; n < length; ++n)
    {
        float g[maxSteadyRouteSources][2];
        for (int j = 0; j < Count; ++j)
        {
            for (int c = 0; c < 2; ++c)
            {
                float y = in[j][c][n];
                if (filtered[j])
                {
                    const float l = y;
                    float& v = ss[2 * j + c];
                    v += (l - v) * s[j].coefficient;
                    y = l + (v - l) * s[j].mix;
                }
                g[j][c] = y * s[j].pan[c] * s[j].gain[c];
                if constexpr (!Direct)
                    gained[j][c][n] = g[j][c];
            }
            s[j].peak = std::max (s[j].peak, std::abs (g[j][0])); // NaN: keeps the peak
            s[j].peak = std::max (s[j].peak, std::abs (g[j][1]));
        }
        if constexpr (Direct)
            for (int c = 0; c < 2; ++c)
            {
                float acc = direct->out[c][n];
                for (int j = 0; j < Count; ++j)
                    acc += g[j][c] * direct->scale[j];
                direct->out[c][n] = acc;
            }
    }

    for (int j = 0; j < Count; ++j)
        if (filtered[j])
            for (int c = 0; c < 2; ++c)
                s[j].state[c] = ss[2 * j + c];
}

// out[n] = (start[n] + g[0][n] x v[0]) + g[1][n] x v[1] ..., start 0 or out itself.
template <int Terms>
VANTOREL_WIDE void addTerms (float* out, bool zero, const float* const* g, const float* v, int length) noexcept
{
    __m256 scale[maxSteadyRouteSources];
    for (int t = 0; t < Terms; ++t)
        scale[t] = _mm256_set1_ps (v[t]);
    int n = 0;
    for (; n + 8 <= length; n += 8)
    {
        __m256 acc = zero ? _mm256_setzero_ps() : _mm256_loadu_ps (out + n);
        for (int t = 0; t < Terms; ++t)
            acc = _mm256_add_ps (acc, _mm256_mul_ps (_mm256_load_ps (g[t] + n), scale[t]));
        _mm256_storeu_ps (out + n, acc);
    }
    for (; n < length; ++n)
    {
        float acc = out[n];
        for (int t = 0; t < Terms; ++t)
            acc += g[t][n] * v[t];
        out[n] = acc;
    }
}

// Any repeats: one pass per addition (a sum that holds zeros is read like any other).
VANTOREL_WIDE void addRepeatedTerms (float* out, const float* const* g, const float* v, const int* repeats,
                                     int terms, int length) noexcept
{
    for (int t = 0; t < terms; ++t)
        for (int repeat = 0; repeat < repeats[t]; ++repeat)
        {
            const __m256 scale = _mm256_set1_ps (v[t]);
            int n = 0;
            for (; n + 8 <= length; n += 8)
                _mm256_storeu_ps (out + n, _mm256_add_ps (_mm256_loadu_ps (out + n),
                                                          _mm256_mul_ps (_mm256_load_ps (g[t] + n), scale)));
            for (; n < length; ++n)
                out[n] += g[t][n] * v[t];
        }
}

template <int Count, FilteredSources Filtered>
VANTOREL_WIDE void routeWide (SteadyRouteSource* s, const SteadyRouteSum* sums, int sumCount, int length) noexcept
{
    bool direct = sumCount == 1;
    for (int j = 0; j < Count && direct; ++j)
        direct = sums[0].repeats[j] == 1;
    if (direct)
    {
        gainSources<Count, Filtered, true> (s, nullptr, sums, length);
        return;
    }

    alignas (32) float gained[maxSteadyRouteSources][2][maxVoiceStretch];
    gainSources<Count, Filtered, false> (s, gained, nullptr, length);

    for (int k = 0; k < sumCount; ++k)
    {
        const auto& sum = sums[k];
        for (int c = 0; c < 2; ++c)
        {
            const float* g[maxSteadyRouteSources];
            float v[maxSteadyRouteSources];
            int repeats[maxSteadyRouteSources];
            int terms = 0;
            bool once = true;
            for (int j = 0; j < Count; ++j)
                if (sum.repeats[j] > 0)
                {
                    g[terms] = gained[j][c];
                    v[terms] = sum.scale[j];
                    repeats[terms++] = sum.repeats[j];
                    once = once && sum.repeats[j] == 1;
                }
            if (!once)
                addRepeatedTerms (sum.out[c], g, v, repeats, terms, length);
            else if (terms == 1)
                addTerms<1> (sum.out[c], sum.zero, g, v, length);
            else if (terms == 2)
                addTerms<2> (sum.out[c], sum.zero, g, v, length);
            else if (terms == 3)
                addTerms<3> (sum.out[c], sum.zero, g, v, length);
        }
    }
}

template <int Count>
void routeCount (SteadyRouteSource* s, const SteadyRouteSum* sums, int sumCount, int length) noexcept
{
    int filtered = 0;
    bool fully = true;
    for (int j = 0; j < Count; ++j)
    {
        filtered += s[j].filtered ? 1 : 0;
        fully = fully && s[j].mix == 1.0f;
    }
    if (filtered == Count && fully)
        routeWide<Count, allFilteredFully> (s, sums, sumCount, length);
    else if (filtered == Count)
        routeWide<Count, allFiltered> (s, sums, sumCount, length);
    else if (filtered > 0)
        routeWide<Count, someFiltered> (s, sums, sumCount, length);
    else
        routeWide<Count, noneFiltered> (s, sums, sumCount, length);
}
#undef VANTOREL_WIDE
} // namespace
#endif

namespace
{
std::atomic<bool> routesOn{true};
std::atomic<std::uint64_t> routesRun{0};
} // namespace

bool steadySourceRoutesOn() noexcept
{
#if VANTOREL_WIDE_ROUTES
    return wideSlotReadsOn() && routesOn.load (std::memory_order_relaxed);
#else
    return false;
#endif
}

void setSteadySourceRoutes (bool on) noexcept
{
    routesOn.store (on, std::memory_order_relaxed);
}

std::uint64_t steadySourceRoutesRun() noexcept
{
    return routesRun.load (std::memory_order_relaxed);
}

void routeSteadySources (SteadyRouteSource* sources, int sourceCount, const SteadyRouteSum* sums, int sumCount,
                         int length) noexcept
{
#if VANTOREL_WIDE_ROUTES
    routesRun.fetch_add ((std::uint64_t)sourceCount, std::memory_order_relaxed);
    switch (sourceCount)
    {
        case 1: routeCount<1> (sources, sums, sumCount, length); break;
        case 2: routeCount<2> (sources, sums, sumCount, length); break;
        case 3: routeCount<3> (sources, sums, sumCount, length); break;
        default: break;
    }
#else
    (void)sources, (void)sourceCount, (void)sums, (void)sumCount, (void)length;
#endif
}
} // namespace vantorel
