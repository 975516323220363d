#include "engine/voice/SteadySourceRoutes.h"

#include "engine/core/AlwaysInline.h"
#include "engine/core/SameBits.h"
#include "engine/voice/PlainSlotReads.h"
#include "engine/voice/TransposeEight.h"
#include "engine/voice/VoiceStretch.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "engine/core/SimdLayer.h"

namespace vantorel
{
#if VANTOREL_WIDE_BUILD
namespace
{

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

// Four pre-filter chains over eight samples: r[l] holds eight samples of chain l on the way in
// and the filtered ones on the way out, the chains' states in the lanes of state.
template <FilteredSources Filtered>
VANTOREL_WIDE VANTOREL_ALWAYS_INLINE void stepFourChains (__m256* r, __m128& state, __m128 a, __m128 q) noexcept
{
    transposeFours (r); // r[t]: sample t of the chains, and sample t + 4 in the high half
    __m128 y[8];
    for (int t = 0; t < 8; ++t)
    {
        const __m128 l = t < 4 ? _mm256_castps256_ps128 (r[t]) : _mm256_extractf128_ps (r[t - 4], 1);
        state = _mm_add_ps (state, _mm_mul_ps (_mm_sub_ps (l, state), a));
        if constexpr (Filtered == allFilteredFully)
            y[t] = _mm_add_ps (l, _mm_sub_ps (state, l));
        else
            y[t] = _mm_add_ps (l, _mm_mul_ps (_mm_sub_ps (state, l), q));
    }
    for (int t = 0; t < 4; ++t)
        r[t] = _mm256_insertf128_ps (_mm256_castps128_ps256 (y[t]), y[t + 4], 1);
    transposeFours (r); // back: r[j] eight samples of chain j
}

// Whether a source's channels are the same bits over the stretch, inputs and pre-filter states
// (compared as integers: -0 is not +0 and NaNs differ by their payloads), so that its channels'
// pre-filters give the same bits.
VANTOREL_WIDE bool channelsAlike (const SteadyRouteSource& s, int length) noexcept
{
    if (!sameBits (s.state[0], s.state[1]))
        return false;
    const float* left = s.in[0];
    const float* right = s.in[1];
    if (s.alike || left == right)
        return true;
    const auto differs = [=] (int n) VANTOREL_NOEXCEPT_WITH (VANTOREL_WIDE)
    {
        return _mm256_xor_si256 (_mm256_loadu_si256 ((const __m256i*)(left + n)),
                                 _mm256_loadu_si256 ((const __m256i*)(right + n)));
    };
    __m256i differ = _mm256_setzero_si256(), differMore = _mm256_setzero_si256();
    int n = 0;
    for (; n + 32 <= length; n += 32)
    {
        differ = _mm256_or_si256 (differ, _mm256_or_si256 (differs (n), differs (n + 8)));
        differMore = _mm256_or_si256 (differMore, _mm256_or_si256 (differs (n + 16), differs (n + 24)));
    }
    for (; n + 8 <= length; n += 8)
        differ = _mm256_or_si256 (differ, differs (n));
    differ = _mm256_or_si256 (differ, differMore);
    if (!_mm256_testz_si256 (differ, differ))
        return false;
    return n == length || std::memcmp (left + n, right + n, (std::size_t)(length - n) * sizeof (float)) == 0;
}

// How alike the channels of the sources are over the stretch.
JobChannels sourceChannels (const SteadyRouteSource* sources, int count, int length) noexcept
{
    bool twin = true;
    for (int j = 0; j < count; ++j)
    {
        const auto& s = sources[j];
        if (!channelsAlike (s, length))
            return stereoJob;
        twin = twin && sameBits (s.pan[0], s.pan[1]) && sameBits (s.gain[0], s.gain[1]);
    }
    return twin ? twinJob : monoJob;
}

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

// gainSources<Count, Filtered, true> of a direct job's samples from n on.
template <int Count, FilteredSources Filtered>
VANTOREL_WIDE void gainSourcesFrom (SteadyRouteSource* sources, const SteadyRouteSum& direct, int n, int length) noexcept
{
    SteadyRouteSource rest[maxSteadyRouteSources];
    for (int j = 0; j < Count; ++j)
    {
        rest[j] = sources[j];
        rest[j].in[0] += n;
        rest[j].in[1] += n;
    }
    SteadyRouteSum sum = direct;
    sum.out[0] += n;
    sum.out[1] += n;
    gainSources<Count, Filtered, true> (rest, nullptr, &sum, length - n);
    for (int j = 0; j < Count; ++j)
    {
        sources[j].peak = rest[j].peak;
        sources[j].state[0] = rest[j].state[0];
        sources[j].state[1] = rest[j].state[1];
    }
}

// gainSources<Count, Filtered, true> over the whole eights for sources whose channels are
// alike (JobChannels): each source's one chain in a lane of a four-lane register, eight
// samples a step; twin: one gained row and share per source for both channels. Returns where
// the whole eights end; the states and peaks so far are in the sources.
template <int Count, FilteredSources Filtered, JobChannels Channels>
__attribute__ ((noinline)) VANTOREL_WIDE int gainAlikeSources (SteadyRouteSource* s, const SteadyRouteSum* direct,
                                                              int length) noexcept
{
    static_assert ((Filtered == allFiltered || Filtered == allFilteredFully) && Channels != stereoJob);
    alignas (16) float as[4]{}, qs[4]{}, ss[4]{};
    for (int j = 0; j < Count; ++j)
    {
        as[j] = s[j].coefficient;
        qs[j] = s[j].mix;
        ss[j] = s[j].state[0];
    }
    const __m128 a = _mm_load_ps (as), q = _mm_load_ps (qs);
    __m128 state = _mm_load_ps (ss);
    const __m256 signBits = _mm256_set1_ps (-0.0f);
    __m256 peak[maxSteadyRouteSources], pan[maxSteadyRouteSources][2], gain[maxSteadyRouteSources][2];
    __m256 scale[maxSteadyRouteSources];
    const float* in[maxSteadyRouteSources];
    for (int j = 0; j < Count; ++j)
    {
        in[j] = s[j].in[0];
        for (int c = 0; c < 2; ++c)
        {
            pan[j][c] = _mm256_set1_ps (s[j].pan[c]);
            gain[j][c] = _mm256_set1_ps (s[j].gain[c]);
        }
        peak[j] = _mm256_set1_ps (s[j].peak);
        scale[j] = _mm256_set1_ps (direct->scale[j]);
    }
    float* out[2] = {direct->out[0], direct->out[1]};
    const bool zero = direct->zero;

    int n = 0;
    for (; n + 8 <= length; n += 8)
    {
        __m256 r[4];
        for (int j = 0; j < 4; ++j)
            r[j] = j < Count ? _mm256_loadu_ps (in[j] + n) : _mm256_setzero_ps();
        stepFourChains<Filtered> (r, state, a, q);

        if constexpr (Channels == twinJob)
        {
            __m256 acc = zero ? _mm256_setzero_ps() : _mm256_loadu_ps (out[0] + n);
            __m256 accRight = zero ? acc : _mm256_loadu_ps (out[1] + n);
            for (int j = 0; j < Count; ++j)
            {
                const __m256 g = _mm256_mul_ps (_mm256_mul_ps (r[j], pan[j][0]), gain[j][0]);
                peak[j] = _mm256_max_ps (_mm256_andnot_ps (signBits, g), peak[j]); // NaN: keeps the peak
                const __m256 share = _mm256_mul_ps (g, scale[j]);
                acc = _mm256_add_ps (acc, share);
                if (!zero)
                    accRight = _mm256_add_ps (accRight, share);
            }
            _mm256_storeu_ps (out[0] + n, acc);
            _mm256_storeu_ps (out[1] + n, zero ? acc : accRight);
        }
        else
            for (int c = 0; c < 2; ++c)
            {
                __m256 acc = zero ? _mm256_setzero_ps() : _mm256_loadu_ps (out[c] + n);
                for (int j = 0; j < Count; ++j)
                {
                    const __m256 g = _mm256_mul_ps (_mm256_mul_ps (r[j], pan[j][c]), gain[j][c]);
                    peak[j] = _mm256_max_ps (_mm256_andnot_ps (signBits, g), peak[j]); // NaN: keeps the peak
                    acc = _mm256_add_ps (acc, _mm256_mul_ps (g, scale[j]));
                }
                _mm256_storeu_ps (out[c] + n, acc);
            }
    }

    _mm_store_ps (ss, state);
    for (int j = 0; j < Count; ++j)
    {
        s[j].state[0] = s[j].state[1] = ss[j];
        alignas (32) float eight[8];
        _mm256_store_ps (eight, peak[j]);
        for (const float e : eight)
            s[j].peak = std::max (s[j].peak, e);
    }
    return n;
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

template <int Count>
VANTOREL_WIDE void addSums (const float (*gained)[2][maxVoiceStretch], const SteadyRouteSum* sums, int sumCount,
                            int length) noexcept;

// Returns how alike the channels it ran on one chain were (stereoJob: not at all).
template <int Count, FilteredSources Filtered>
VANTOREL_WIDE JobChannels routeWide (SteadyRouteSource* s, const SteadyRouteSum* sums, int sumCount, int length) noexcept
{
    bool direct = sumCount == 1;
    for (int j = 0; j < Count && direct; ++j)
        direct = sums[0].repeats[j] == 1;
    if (direct)
    {
        if constexpr (Filtered == allFiltered || Filtered == allFilteredFully)
        {
            // Alike channels: the whole eights on one chain per source, the rest as before.
            const JobChannels channels = sourceChannels (s, Count, length);
            if (channels != stereoJob)
            {
                const int n = channels == twinJob ? gainAlikeSources<Count, Filtered, twinJob> (s, sums, length)
                                                  : gainAlikeSources<Count, Filtered, monoJob> (s, sums, length);
                if (n < length)
                    gainSourcesFrom<Count, Filtered> (s, sums[0], n, length);
                return channels;
            }
        }
        gainSources<Count, Filtered, true> (s, nullptr, sums, length);
        return stereoJob;
    }

    alignas (32) float gained[maxSteadyRouteSources][2][maxVoiceStretch];
    gainSources<Count, Filtered, false> (s, gained, nullptr, length);
    addSums<Count> (gained, sums, sumCount, length);
    return stereoJob;
}

// Each sum gets the gained samples of the sources routed to it, as routeWide adds them.
template <int Count>
VANTOREL_WIDE void addSums (const float (*gained)[2][maxVoiceStretch], const SteadyRouteSum* sums, int sumCount,
                            int length) noexcept
{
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

// Direct jobs of one shape side by side: gainSources<Count, Filtered, true> of each. The
// jobs' pre-filter chains are packed eight to a register (chain k: job k / perVoice, its
// source and channel), the registers stepped row by row in turn so that their recursions
// overlap, and the filtered rows kept for a tile; then each job's gains, peaks and sum over the
// tile. Returns where the whole eights end; the states and peaks so far are in the jobs' sources.
// Laid: every job's inputs sit as in a voice's work area (see the header), read from
// one pointer per job at fixed offsets, since the chains' own pointers do not fit the registers.
// Mono: every source's channels start from the same state and read the same bits, so their
// chains would give the same bits: each source runs one chain (its left) and both channels'
// gains read its row. Twin: besides, each source's pan and mix gains are the same in both
// channels, so are its gained samples and their shares of the sum: made once for both.
// Not Direct: any sums; each job's gained samples go to its rows in gained (as gainSources
// writes them), for addSums.
template <int Voices, int Count, FilteredSources Filtered, bool Laid, JobChannels Channels, bool Direct>
__attribute__ ((noinline)) VANTOREL_WIDE int gainTogether (SteadyRouteJob* const* jobs, GainedRows* gained,
                                                           int length) noexcept
{
    static_assert (Filtered == allFiltered || Filtered == allFilteredFully);
    static_assert (Direct || Channels != twinJob);
    constexpr int channels = Channels == stereoJob ? 2 : 1, perVoice = channels * Count;
    constexpr int chains = perVoice * Voices, sets = (chains + 7) / 8, tile = 64;
    // A last register of four chains or fewer runs in four lanes (see below); the others in eight.
    constexpr bool narrow = chains % 8 != 0 && chains % 8 <= 4;
    constexpr int wide = narrow ? sets - 1 : sets;
    constexpr auto voices = (std::size_t)Voices, count = (std::size_t)Count;
    constexpr auto rowCount = (std::size_t)chains, registers = (std::size_t)sets, tileLength = (std::size_t)tile;
    __m256 a[registers], q[registers], state[registers];
    const float* in[rowCount];
    const float* base[voices];
    for (int v = 0; v < Voices; ++v)
        base[v] = jobs[v]->sources[0].in[0];
    const auto chainAt = [&] (int k, int n) noexcept -> const float*
    {
        const int j = (k / channels) % Count, c = k % channels;
        if constexpr (Laid)
            return base[k / perVoice] + (j + c * maxSteadyRouteSources) * maxVoiceStretch + n;
        else
            return in[k] + n;
    };
    {
        alignas (32) float as[registers][8]{}, qs[registers][8]{}, ss[registers][8]{};
        for (int k = 0; k < chains; ++k)
        {
            const auto& s = jobs[k / perVoice]->sources[(k / channels) % Count];
            as[k / 8][k % 8] = s.coefficient;
            qs[k / 8][k % 8] = s.mix;
            ss[k / 8][k % 8] = s.state[k % channels];
            in[k] = s.in[k % channels];
        }
        for (int m = 0; m < sets; ++m)
        {
            a[m] = _mm256_load_ps (as[m]);
            q[m] = _mm256_load_ps (qs[m]);
            state[m] = _mm256_load_ps (ss[m]);
        }
    }
    __m128 lastA = _mm256_castps256_ps128 (a[sets - 1]), lastQ = _mm256_castps256_ps128 (q[sets - 1]);
    __m128 lastState = _mm256_castps256_ps128 (state[sets - 1]);
    __m256 peak[voices][count];
    for (int v = 0; v < Voices; ++v)
        for (int j = 0; j < Count; ++j)
            peak[v][j] = _mm256_set1_ps (jobs[v]->sources[j].peak);
    const __m256 signBits = _mm256_set1_ps (-0.0f);
    alignas (32) float rows[rowCount][tileLength];

    const int whole = length - length % 8;
    for (int from = 0; from < whole; from += tile)
    {
        const int to = std::min (from + tile, whole);
        for (int n8 = from; n8 < to; n8 += 8)
        {
            // Four samples at a time: four rows per register stay in registers, eight would not.
            for (int n = n8; n < n8 + 8; n += 4)
            {
                __m256 r[registers][4];
                for (int m = 0; m < wide; ++m)
                {
                    for (int l = 0; l < 4; ++l)
                    {
                        const int low = 8 * m + l, high = low + 4;
                        const __m128 x = low < chains ? _mm_loadu_ps (chainAt (low, n)) : _mm_setzero_ps();
                        // Spare chains are zeros (a load of the low half clears the high one).
                        r[m][l] = high < chains ? _mm256_insertf128_ps (_mm256_castps128_ps256 (x),
                                                                        _mm_loadu_ps (chainAt (high, n)), 1)
                                                : _mm256_zextps128_ps256 (x);
                    }
                    transposeFours (r[m]);
                }
                for (int t = 0; t < 4; ++t)
                    for (int m = 0; m < wide; ++m)
                    {
                        const __m256 l = r[m][t];
                        state[m] = _mm256_add_ps (state[m], _mm256_mul_ps (_mm256_sub_ps (l, state[m]), a[m]));
                        if constexpr (Filtered == allFilteredFully)
                            r[m][t] = _mm256_add_ps (l, _mm256_sub_ps (state[m], l));
                        else
                            r[m][t] = _mm256_add_ps (l, _mm256_mul_ps (_mm256_sub_ps (state[m], l), q[m]));
                    }
                for (int m = 0; m < wide; ++m)
                {
                    transposeFours (r[m]);
                    for (int l = 0; l < 4; ++l)
                    {
                        const int low = 8 * m + l, high = low + 4;
                        if (low < chains)
                            _mm_store_ps (rows[low] + (n - from), _mm256_castps256_ps128 (r[m][l]));
                        if (high < chains)
                            _mm_store_ps (rows[high] + (n - from), _mm256_extractf128_ps (r[m][l], 1));
                    }
                }
            }
            if constexpr (narrow)
            {
                // The last register's chains in four lanes, eight samples a step: rows of eight
                // in and out, the steps' samples in the halves of four registers.
                constexpr int first = 8 * wide;
                __m256 r[4];
                for (int l = 0; l < 4; ++l)
                    r[l] = first + l < chains ? _mm256_loadu_ps (chainAt (first + l, n8)) : _mm256_setzero_ps();
                stepFourChains<Filtered> (r, lastState, lastA, lastQ);
                for (int l = 0; first + l < chains; ++l)
                    _mm256_store_ps (rows[first + l] + (n8 - from), r[l]);
            }
        }
        for (int v = 0; v < Voices; ++v)
        {
            const SteadyRouteSource* s = jobs[v]->sources;
            const SteadyRouteSum& direct = jobs[v]->sums[0];
            __m256 pan[count][2], gain[count][2], scale[count], p[count];
            for (int j = 0; j < Count; ++j)
            {
                for (int c = 0; c < 2; ++c)
                {
                    pan[j][c] = _mm256_set1_ps (s[j].pan[c]);
                    gain[j][c] = _mm256_set1_ps (s[j].gain[c]);
                }
                scale[j] = _mm256_set1_ps (direct.scale[j]);
                p[j] = peak[v][j];
            }
            float* out[2] = {direct.out[0], direct.out[1]};
            const bool zero = direct.zero;
            const float* own = rows[perVoice * v];
            if constexpr (!Direct)
                for (int n = from; n < to; n += 8)
                    for (int j = 0; j < Count; ++j)
                        for (int c = 0; c < 2; ++c)
                        {
                            const __m256 g = _mm256_mul_ps (
                                _mm256_mul_ps (_mm256_load_ps (own + (channels * j + c % channels) * tile + (n - from)),
                                               pan[j][c]),
                                gain[j][c]);
                            p[j] = _mm256_max_ps (_mm256_andnot_ps (signBits, g), p[j]); // NaN: keeps the peak
                            _mm256_store_ps (gained[v][j][c] + n, g);
                        }
            else if constexpr (Channels == twinJob)
                for (int n = from; n < to; n += 8)
                {
                    __m256 share[count];
                    for (int j = 0; j < Count; ++j)
                    {
                        const __m256 g =
                            _mm256_mul_ps (_mm256_mul_ps (_mm256_load_ps (own + j * tile + (n - from)), pan[j][0]),
                                           gain[j][0]);
                        p[j] = _mm256_max_ps (_mm256_andnot_ps (signBits, g), p[j]); // NaN: keeps the peak
                        share[j] = _mm256_mul_ps (g, scale[j]);
                    }
                    // A sum known to hold zeros gets the same in both channels.
                    for (int c = 0; c < (zero ? 1 : 2); ++c)
                    {
                        __m256 acc = zero ? _mm256_setzero_ps() : _mm256_loadu_ps (out[c] + n);
                        for (int j = 0; j < Count; ++j)
                            acc = _mm256_add_ps (acc, share[j]);
                        _mm256_storeu_ps (out[c] + n, acc);
                        if (zero)
                            _mm256_storeu_ps (out[1] + n, acc);
                    }
                }
            else
            for (int n = from; n < to; n += 8)
            {
                __m256 x[count][2];
                for (int j = 0; j < Count; ++j)
                    for (int c = 0; c < 2; ++c)
                    {
                        const __m256 g = _mm256_mul_ps (
                            _mm256_mul_ps (_mm256_load_ps (own + (channels * j + c % channels) * tile + (n - from)),
                                           pan[j][c]),
                            gain[j][c]);
                        p[j] = _mm256_max_ps (_mm256_andnot_ps (signBits, g), p[j]); // NaN: keeps the peak
                        x[j][c] = g;
                    }
                for (int c = 0; c < 2; ++c)
                {
                    __m256 acc = zero ? _mm256_setzero_ps() : _mm256_loadu_ps (out[c] + n);
                    for (int j = 0; j < Count; ++j)
                        acc = _mm256_add_ps (acc, _mm256_mul_ps (x[j][c], scale[j]));
                    _mm256_storeu_ps (out[c] + n, acc);
                }
            }
            for (int j = 0; j < Count; ++j)
                peak[v][j] = p[j];
        }
    }

    alignas (32) float ss[registers][8];
    for (int m = 0; m < wide; ++m)
        _mm256_store_ps (ss[m], state[m]);
    if constexpr (narrow)
        _mm_store_ps (ss[sets - 1], lastState);
    for (int k = 0; k < chains; ++k)
    {
        auto& s = jobs[k / perVoice]->sources[(k / channels) % Count];
        s.state[k % channels] = ss[k / 8][k % 8];
        if constexpr (Channels != stereoJob)
            s.state[1] = s.state[0];
    }
    for (int v = 0; v < Voices; ++v)
        for (int j = 0; j < Count; ++j)
        {
            auto& s = jobs[v]->sources[j];
            alignas (32) float eight[8];
            _mm256_store_ps (eight, peak[v][j]);
            for (const float e : eight)
                s.peak = std::max (s.peak, e);
        }
    return whole;
}

// Jobs whose channels are alike (mono or twin), up to eight side by side with one register
// per source and one lane per job: lane v of source j's register is job v's chain of source j,
// and of its gains, peak and share of a sum, so the whole per-sample route (pre-filter, pan and
// mix gains, peak, the shares added in the sources' order) runs lane for lane as gainSources
// runs it for one job; only the inputs and the sums are transposed, four samples at a time.
// Own: each source into a sum of its own (ownSums), each sum getting its one share; else
// direct: one sum fed once by each source. Spare lanes read zeros and write a row nobody
// reads. Returns where the whole eights end; the states and peaks so far are in the jobs'
// sources.
template <int Count, FilteredSources Filtered, JobChannels Channels, bool Own>
__attribute__ ((noinline)) VANTOREL_WIDE int gainInVoiceLanes (SteadyRouteJob* const* jobs, int voices,
                                                               int length) noexcept
{
    static_assert ((Filtered == allFiltered || Filtered == allFilteredFully) && Channels != stereoJob);
    constexpr int lanes = maxAlikeLanes, sinks = Own ? Count : 1;
    constexpr auto count = (std::size_t)Count, sinkCount = (std::size_t)sinks;
    // Laid out for spare lanes too: sources' rows and sums' right rows a stretch apart.
    alignas (32) static const float zeros[count * maxVoiceStretch]{};
    alignas (32) float spare[2 * maxVoiceStretch];
    alignas (32) float as[count][lanes]{}, qs[count][lanes]{}, ss[count][lanes]{}, ps[count][lanes]{};
    alignas (32) float pans[count][2][lanes]{}, gains[count][2][lanes]{}, scales[count][lanes]{};
    const float* in[count][lanes];
    const float* from[sinkCount][2][lanes]; // the sums' starts: a sum known to hold zeros reads zeros
    float* out[sinkCount][2][lanes];
    bool allZero = true;
    for (int v = 0; v < lanes; ++v)
    {
        const bool used = v < voices;
        for (int j = 0; j < Count; ++j)
        {
            in[j][v] = zeros + j * maxVoiceStretch;
            if (!used)
                continue;
            const auto& job = *jobs[v];
            const auto& s = job.sources[j];
            in[j][v] = s.in[0];
            as[j][v] = s.coefficient;
            qs[j][v] = s.mix;
            ss[j][v] = s.state[0];
            ps[j][v] = s.peak;
            for (int c = 0; c < 2; ++c)
            {
                pans[j][c][v] = s.pan[c];
                gains[j][c][v] = s.gain[c];
            }
            int k = 0;
            if constexpr (Own)
                while (job.sums[k].repeats[j] == 0)
                    ++k;
            scales[j][v] = job.sums[k].scale[j];
        }
        for (int j = 0; j < sinks; ++j)
        {
            const SteadyRouteSum* sum = nullptr;
            if (used)
            {
                sum = jobs[v]->sums;
                if constexpr (Own)
                    while (sum->repeats[j] == 0)
                        ++sum;
            }
            for (int c = 0; c < 2; ++c)
            {
                out[j][c][v] = used ? sum->out[c] : spare + c * maxVoiceStretch;
                from[j][c][v] = used && !sum->zero ? sum->out[c] : zeros;
            }
            allZero = allZero && (!used || sum->zero);
        }
    }
    __m256 a[count], q[count], state[count], peak[count];
    for (int j = 0; j < Count; ++j)
    {
        a[j] = _mm256_load_ps (as[j]);
        q[j] = _mm256_load_ps (qs[j]);
        state[j] = _mm256_load_ps (ss[j]);
        peak[j] = _mm256_load_ps (ps[j]);
    }
    const __m256 signBits = _mm256_set1_ps (-0.0f);
    // Rows v and v + 4 of four samples into the halves of r[v], then samples into registers.
    const auto loadFour = [] (const float* const* rows, int n, __m256* r) VANTOREL_NOEXCEPT_WITH (VANTOREL_WIDE)
    {
        for (int l = 0; l < 4; ++l)
            r[l] = _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_loadu_ps (rows[l] + n)),
                                         _mm_loadu_ps (rows[l + 4] + n), 1);
        transposeFours (r);
    };
    // Back: the halves of r[v] (transposed already) into rows v and v + 4.
    const auto storeFour = [] (float* const* rows, int n, const __m256* r) VANTOREL_NOEXCEPT_WITH (VANTOREL_WIDE)
    {
        for (int l = 0; l < 4; ++l)
        {
            _mm_storeu_ps (rows[l] + n, _mm256_castps256_ps128 (r[l]));
            _mm_storeu_ps (rows[l + 4] + n, _mm256_extractf128_ps (r[l], 1));
        }
    };
    // Laid: every lane's source rows a stretch apart from its first (as a voice's work area
    // holds its oscillators' left rows) and its sums' right rows a stretch after the left ones:
    // read and written from one pointer each at fixed offsets, since the row pointers do not
    // fit the registers.
    bool laid = true;
    for (int v = 0; v < lanes; ++v)
    {
        for (int j = 0; j < Count; ++j)
            laid = laid && in[j][v] == in[0][v] + j * maxVoiceStretch;
        for (int k = 0; k < sinks; ++k)
            laid = laid && out[k][1][v] == out[k][0][v] + maxVoiceStretch;
    }
    const int whole = length - length % 8;
    // From zeros: every sum starts from zeros (twin: then one sum for both channels).
    const auto run = [&] (auto fromZeros, auto isLaid) VANTOREL_NOEXCEPT_WITH (VANTOREL_WIDE)
    {
        // Twin: one share per source for both channels.
        constexpr int gained = Channels == twinJob ? 1 : 2;
        constexpr int sums = Channels == twinJob && fromZeros ? 1 : 2;
        for (int n = 0; n < whole; n += 4)
        {
            __m256 x[count][4];
            for (int j = 0; j < Count; ++j)
                if constexpr (isLaid)
                    loadFour (in[0], n + j * maxVoiceStretch, x[j]);
                else
                    loadFour (in[j], n, x[j]);
            __m256 acc[sinkCount][(std::size_t)sums][4];
            for (int k = 0; k < sinks; ++k)
                for (int c = 0; c < sums; ++c)
                {
                    if constexpr (fromZeros)
                        for (auto& r : acc[k][c])
                            r = _mm256_setzero_ps();
                    else
                        loadFour (from[k][c], n, acc[k][c]);
                }
#pragma GCC unroll 4
            for (int t = 0; t < 4; ++t)
                for (int j = 0; j < Count; ++j)
                {
                    const int k = Own ? j : 0;
                    const __m256 l = x[j][t];
                    state[j] = _mm256_add_ps (state[j], _mm256_mul_ps (_mm256_sub_ps (l, state[j]), a[j]));
                    const __m256 y = Filtered == allFilteredFully
                                         ? _mm256_add_ps (l, _mm256_sub_ps (state[j], l))
                                         : _mm256_add_ps (l, _mm256_mul_ps (_mm256_sub_ps (state[j], l), q[j]));
                    for (int c = 0; c < gained; ++c)
                    {
                        const __m256 g = _mm256_mul_ps (_mm256_mul_ps (y, _mm256_load_ps (pans[j][c])),
                                                        _mm256_load_ps (gains[j][c]));
                        peak[j] = _mm256_max_ps (_mm256_andnot_ps (signBits, g), peak[j]); // NaN: keeps the peak
                        const __m256 share = _mm256_mul_ps (g, _mm256_load_ps (scales[j]));
                        if constexpr (Channels == twinJob)
                            for (int d = 0; d < sums; ++d)
                                acc[k][d][t] = _mm256_add_ps (acc[k][d][t], share);
                        else
                            acc[k][c][t] = _mm256_add_ps (acc[k][c][t], share);
                    }
                }
            for (int k = 0; k < sinks; ++k)
            {
                for (int c = 0; c < sums; ++c)
                    transposeFours (acc[k][c]);
                storeFour (out[k][0], n, acc[k][0]);
                if constexpr (isLaid)
                    storeFour (out[k][0], n + maxVoiceStretch, acc[k][sums - 1]);
                else
                    storeFour (out[k][1], n, acc[k][sums - 1]);
            }
        }
    };
    if (allZero && laid)
        run (std::true_type{}, std::true_type{});
    else if (allZero)
        run (std::true_type{}, std::false_type{});
    else if (laid)
        run (std::false_type{}, std::true_type{});
    else
        run (std::false_type{}, std::false_type{});

    for (int j = 0; j < Count; ++j)
    {
        _mm256_store_ps (ss[j], state[j]);
        _mm256_store_ps (ps[j], peak[j]);
    }
    for (int v = 0; v < voices; ++v)
        for (int j = 0; j < Count; ++j)
        {
            auto& s = jobs[v]->sources[j];
            s.state[0] = s.state[1] = ss[j][v];
            s.peak = ps[j][v];
        }
    return whole;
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

// Up to maxTogether jobs of one shape in gainTogether; the samples after the whole eights go
// through gainSources, whose tail does them as it would have; not direct, then each job's sums.
template <int Count, FilteredSources Filtered, JobChannels Channels, bool Direct>
VANTOREL_WIDE void routeTogether (SteadyRouteJob* const* jobs, int voices, int length) noexcept
{
    bool laid = true;
    for (int v = 0; v < voices; ++v)
    {
        const auto* s = jobs[v]->sources;
        const auto first = (std::uintptr_t)s[0].in[0];
        for (int j = 0; j < Count; ++j)
            for (int c = 0; c < 2; ++c)
                laid = laid && (std::uintptr_t)s[j].in[c]
                                   == first + (std::uintptr_t)((j + c * maxSteadyRouteSources) * maxVoiceStretch)
                                                  * sizeof (float);
    }
    const auto together = [&] (GainedRows* gained) noexcept
    {
        switch (voices * 2 + (laid ? 1 : 0))
        {
            case 4: return gainTogether<2, Count, Filtered, false, Channels, Direct> (jobs, gained, length);
            case 5: return gainTogether<2, Count, Filtered, true, Channels, Direct> (jobs, gained, length);
            case 6: return gainTogether<3, Count, Filtered, false, Channels, Direct> (jobs, gained, length);
            case 7: return gainTogether<3, Count, Filtered, true, Channels, Direct> (jobs, gained, length);
            case 8: return gainTogether<4, Count, Filtered, false, Channels, Direct> (jobs, gained, length);
            case 9: return gainTogether<4, Count, Filtered, true, Channels, Direct> (jobs, gained, length);
            default: return 0;
        }
    };
    if constexpr (Direct)
    {
        const int n = together (nullptr);
        if (n < length)
            for (int v = 0; v < voices; ++v)
                gainSourcesFrom<Count, Filtered> (jobs[v]->sources, jobs[v]->sums[0], n, length);
    }
    else
    {
        alignas (32) GainedRows gained[maxTogether];
        const int n = together (gained);
        for (int v = 0; v < voices; ++v)
        {
            auto& job = *jobs[v];
            if (n < length)
            {
                SteadyRouteSource rest[maxSteadyRouteSources];
                sourcesFrom<Count> (job, n, rest);
                alignas (32) GainedRows tail;
                gainSources<Count, Filtered, false> (rest, tail, nullptr, length - n);
                for (int j = 0; j < Count; ++j)
                {
                    job.sources[j].peak = rest[j].peak;
                    for (int c = 0; c < 2; ++c)
                    {
                        job.sources[j].state[c] = rest[j].state[c];
                        std::copy (tail[j][c], tail[j][c] + (length - n), gained[v][j][c] + n);
                    }
                }
            }
            addSums<Count> (gained[v], job.sums, job.sumCount, length);
        }
    }
}

// Jobs of one shape: up to maxAlikeLanes with alike channels and a direct sum or sums of their
// own, else up to maxTogether. Up to maxTogether alike ones run in gainTogether too: in lanes of
// their own they would leave half the lanes or more spare.
template <int Count, FilteredSources Filtered, JobChannels Channels, JobSums Sums>
VANTOREL_WIDE void routeAlike (SteadyRouteJob* const* jobs, int voices, int length) noexcept
{
    const bool inLanes = Channels != stereoJob && Sums != otherSums && voices > maxTogether;
    if (!inLanes)
    {
        // With other sums, twin sources run as mono ones.
        constexpr JobChannels channels = Channels == twinJob && Sums != directSum ? monoJob : Channels;
        routeTogether<Count, Filtered, channels, Sums == directSum> (jobs, voices, length);
    }
    else if constexpr (Sums == directSum && Channels != stereoJob)
    {
        const int n = gainInVoiceLanes<Count, Filtered, Channels, false> (jobs, voices, length);
        if (n < length)
            for (int v = 0; v < voices; ++v)
                gainSourcesFrom<Count, Filtered> (jobs[v]->sources, jobs[v]->sums[0], n, length);
    }
    else if constexpr (Sums == ownSums && Channels != stereoJob)
    {
        const int n = gainInVoiceLanes<Count, Filtered, Channels, true> (jobs, voices, length);
        if (n < length)
            for (int v = 0; v < voices; ++v)
            {
                // The rest into rows of its own, then into the sums from n on.
                auto& job = *jobs[v];
                SteadyRouteSource rest[maxSteadyRouteSources];
                SteadyRouteSum sums[maxSteadyRouteSums];
                sourcesFrom<Count> (job, n, rest);
                for (int k = 0; k < job.sumCount; ++k)
                {
                    sums[k] = job.sums[k];
                    sums[k].out[0] += n;
                    sums[k].out[1] += n;
                }
                alignas (32) GainedRows tail;
                gainSources<Count, Filtered, false> (rest, tail, nullptr, length - n);
                for (int j = 0; j < Count; ++j)
                {
                    job.sources[j].peak = rest[j].peak;
                    job.sources[j].state[0] = rest[j].state[0];
                    job.sources[j].state[1] = rest[j].state[1];
                }
                addSums<Count> (tail, sums, job.sumCount, length - n);
            }
    }
}

template <JobChannels Channels, JobSums Sums>
void routeAlikeShape (int shape, SteadyRouteJob* const* jobs, int voices, int length) noexcept
{
    switch (shape)
    {
        case 0: routeAlike<1, allFiltered, Channels, Sums> (jobs, voices, length); break;
        case 1: routeAlike<1, allFilteredFully, Channels, Sums> (jobs, voices, length); break;
        case 2: routeAlike<2, allFiltered, Channels, Sums> (jobs, voices, length); break;
        case 3: routeAlike<2, allFilteredFully, Channels, Sums> (jobs, voices, length); break;
        case 4: routeAlike<3, allFiltered, Channels, Sums> (jobs, voices, length); break;
        case 5: routeAlike<3, allFilteredFully, Channels, Sums> (jobs, voices, length); break;
        default: break;
    }
}

// The shapes of side-by-side jobs of one JobChannels and directness: by source count and full mix.
constexpr int shapesPerKind = 2 * maxSteadyRouteSources;

template <int Count>
JobChannels routeCount (SteadyRouteSource* s, const SteadyRouteSum* sums, int sumCount, int length) noexcept
{
    int filtered = 0;
    bool fully = true;
    for (int j = 0; j < Count; ++j)
    {
        filtered += s[j].filtered ? 1 : 0;
        fully = fully && s[j].mix == 1.0f;
    }
    if (filtered == Count && fully)
        return routeWide<Count, allFilteredFully> (s, sums, sumCount, length);
    if (filtered == Count)
        return routeWide<Count, allFiltered> (s, sums, sumCount, length);
    if (filtered > 0)
        return routeWide<Count, someFiltered> (s, sums, sumCount, length);
    return routeWide<Count, noneFiltered> (s, sums, sumCount, length);
}
} // namespace
#endif

bool steadySourceRoutesAvailable() noexcept
{
#if VANTOREL_WIDE_BUILD
    return wideSlotReadsAvailable();
#else
    return false;
#endif
}

void routeSteadySources (SteadyRouteSource* sources, int sourceCount, const SteadyRouteSum* sums, int sumCount,
                         int length, VoicePathCounts* counts) noexcept
{
#if VANTOREL_WIDE_BUILD
    JobChannels channels = stereoJob;
    switch (sourceCount)
    {
        case 1: channels = routeCount<1> (sources, sums, sumCount, length); break;
        case 2: channels = routeCount<2> (sources, sums, sumCount, length); break;
        case 3: channels = routeCount<3> (sources, sums, sumCount, length); break;
        default: break;
    }
    if (counts != nullptr)
    {
        counts->routedSources += (std::uint64_t)std::clamp (sourceCount, 0, maxSteadyRouteSources);
        counts->monoRoutes += channels != stereoJob ? 1u : 0u;
        counts->twinRoutes += channels == twinJob ? 1u : 0u;
    }
#else
    (void)sources, (void)sourceCount, (void)sums, (void)sumCount, (void)length, (void)counts;
#endif
}

void routeSteadySourcesTogether (SteadyRouteJob* const* jobs, int count, int length, bool sideBySide,
                                 VoicePathCounts* counts) noexcept
{
#if VANTOREL_WIDE_BUILD
    // The alike ones, every source filtered, by source count, full mix, how alike the channels
    // are and whether there is one sum fed once by each source (direct) or any others.
    enum Kind
    {
        stereoDirect,
        monoDirect,
        twinDirect,
        stereoSums,
        monoSums,
        monoOwn,
        twinOwn,
        kinds
    };
    constexpr int shapes = kinds * shapesPerKind;
    static_assert (shapes <= 64);
    SteadyRouteJob* alike[shapes][maxAlikeLanes];
    int alikeCount[shapes]{};
    std::uint64_t held = 0; // the shapes that got jobs
    const auto flush = [&] (int shape)
    {
        const int voices = alikeCount[shape];
        alikeCount[shape] = 0;
        if (voices == 1)
        {
            auto& job = *alike[shape][0];
            routeSteadySources (job.sources, job.sourceCount, job.sums, job.sumCount, length, counts);
            return;
        }
        const int kind = shape / shapesPerKind, form = shape % shapesPerKind;
        if (counts != nullptr)
        {
            counts->routedSources += (std::uint64_t)(voices * (form / 2 + 1));
            counts->sideBySideRoutes += (std::uint64_t)voices;
            if (kind != stereoDirect && kind != stereoSums)
                counts->monoRoutes += (std::uint64_t)voices;
            if (kind == twinDirect || kind == twinOwn)
                counts->twinRoutes += (std::uint64_t)voices;
        }
        auto* group = alike[shape];
        switch (kind)
        {
            case stereoDirect: routeAlikeShape<stereoJob, directSum> (form, group, voices, length); break;
            case monoDirect: routeAlikeShape<monoJob, directSum> (form, group, voices, length); break;
            case twinDirect: routeAlikeShape<twinJob, directSum> (form, group, voices, length); break;
            case stereoSums: routeAlikeShape<stereoJob, otherSums> (form, group, voices, length); break;
            case monoSums: routeAlikeShape<monoJob, otherSums> (form, group, voices, length); break;
            case monoOwn: routeAlikeShape<monoJob, ownSums> (form, group, voices, length); break;
            case twinOwn: routeAlikeShape<twinJob, ownSums> (form, group, voices, length); break;
            default: break;
        }
    };
    for (int k = 0; k < count; ++k)
    {
        auto& job = *jobs[k];
        if (!job.pending)
            continue;
        job.pending = false;
        bool alikeShape = sideBySide && job.sourceCount > 0;
        bool direct = job.sumCount == 1, fully = true;
        for (int j = 0; j < job.sourceCount && alikeShape; ++j)
        {
            alikeShape = job.sources[j].filtered;
            direct = direct && job.sums[0].repeats[j] == 1;
            fully = fully && job.sources[j].mix == 1.0f;
        }
        if (!alikeShape)
        {
            routeSteadySources (job.sources, job.sourceCount, job.sums, job.sumCount, length, counts);
            continue;
        }
        const JobChannels channels = sourceChannels (job.sources, job.sourceCount, length);
        // Each source once into a sum of its own.
        bool own = !direct && job.sumCount == job.sourceCount && channels != stereoJob;
        unsigned fed = 0;
        for (int m = 0; m < job.sumCount && own; ++m)
            for (int j = 0; j < job.sourceCount && own; ++j)
                if (job.sums[m].repeats[j] != 0)
                {
                    own = job.sums[m].repeats[j] == 1 && (fed & (1u << m)) == 0 && (fed & (8u << j)) == 0;
                    fed |= (1u << m) | (8u << j);
                }
        own = own && fed == ((1u << job.sumCount) - 1) * 9u;
        // With other sums, twin sources run as mono ones.
        const int kind = direct ? stereoDirect + channels
                                : (own ? (channels == twinJob ? twinOwn : monoOwn)
                                       : (channels == stereoJob ? stereoSums : monoSums));
        const int shape = 2 * (job.sourceCount - 1) + (fully ? 1 : 0) + shapesPerKind * kind;
        alike[shape][alikeCount[shape]++] = &job;
        held |= std::uint64_t{1} << shape;
        const bool inLanes = kind == monoDirect || kind == twinDirect || kind == monoOwn || kind == twinOwn;
        if (alikeCount[shape] == (inLanes ? maxAlikeLanes : maxTogether))
            flush (shape);
    }
    for (; held != 0; held &= held - 1)
    {
        const int shape = __builtin_ctzll (held);
        if (alikeCount[shape] > 0)
            flush (shape);
    }
#else
    (void)sideBySide;
    for (int k = 0; k < count; ++k)
        if (jobs[k]->pending)
        {
            jobs[k]->pending = false;
            routeSteadySources (jobs[k]->sources, jobs[k]->sourceCount, jobs[k]->sums, jobs[k]->sumCount, length,
                                counts);
        }
#endif
}
} // namespace vantorel
