#pragma once

#include "engine/voice/SteadySourceRoutesKernels.h"
#if VANTOREL_WIDE_BUILD
#include <algorithm>
#include <cstdint>

// Jobs of one shape side by side (routeTogether), included by the files that make its
// instances, a source count each, so that they compile in parallel.

namespace vantorel::steadyRoutes
{
// How gainTogether packs the jobs' pre-filter chains: chain k is job k / perVoice's source
// source (k) and channel channel (k), eight chains to a register.
template <int Voices, int Count, JobChannels Channels> struct TogetherLayout
{
    static constexpr Index voices = (Index)Voices, count = (Index)Count;
    static constexpr Index channels = Channels == stereoJob ? 2 : 1, perVoice = channels * count;
    static constexpr Index chains = perVoice * voices, sets = (chains + 7) / 8, tile = 64;
    // A last register of four chains or fewer runs in four lanes (see filterTile); the others in eight.
    static constexpr bool narrow = chains % 8 != 0 && chains % 8 <= 4;
    static constexpr Index wide = narrow ? sets - 1 : sets;
    static constexpr Index source (Index k) noexcept { return (k / channels) % count; }
    static constexpr Index channel (Index k) noexcept { return k % channels; }
};

// Where the chains' samples are read. Laid: every job's inputs sit as in a voice's work area
// (see the header), read from one pointer per job at fixed offsets, since the chains' own
// pointers do not fit the registers.
template <class Layout, bool Laid> struct ChainInputs
{
    const float* in[Layout::chains];
    const float* base[Layout::voices];

    VANTOREL_ALWAYS_INLINE const float* at (Index k, Index n) const noexcept
    {
        if constexpr (Laid)
            return base[k / Layout::perVoice] +
                   (Layout::source (k) + Layout::channel (k) * maxSources) * stretch + n;
        else
            return in[k] + n;
    }
};

// The chains' coefficients, mixes and states, eight lanes a register; the last register's also
// in four lanes, for a narrow layout.
template <class Layout> struct ChainFilters
{
    F8 a[Layout::sets], q[Layout::sets], state[Layout::sets];
    F4 lastA, lastQ, lastState;
};

// The chains' filtered samples from..to (whole eights) into rows, a tile per chain.
template <class Layout, FilteredSources Filtered, bool Laid>
VANTOREL_WIDE VANTOREL_ALWAYS_INLINE void filterTile (const ChainInputs<Layout, Laid>& inputs,
                                                      ChainFilters<Layout>& f, float* rows, Index from,
                                                      Index to) noexcept
{
    constexpr Index chains = Layout::chains, tile = Layout::tile;
    for (Index n8 = from; n8 < to; n8 += 8)
    {
        // Four samples at a time: four rows per register stay in registers, eight would not.
        for (Index n = n8; n < n8 + 8; n += 4)
        {
            F8 r[Layout::sets][4];
            for (Index m = 0; m < Layout::wide; ++m)
            {
                for (Index l = 0; l < 4; ++l)
                {
                    const Index low = 8 * m + l, high = low + 4;
                    const F4 x = low < chains ? F4::loadu (inputs.at (low, n)) : F4::zero();
                    // Spare chains are zeros (a load of the low half clears the high one).
                    r[m][l] = high < chains ? simd::combine (x, F4::loadu (inputs.at (high, n))) : simd::zeroExtend (x);
                }
                transposeFours (r[m]);
            }
            for (Index t = 0; t < 4; ++t)
                for (Index m = 0; m < Layout::wide; ++m)
                    r[m][t] = preFilterStep (Filtered, r[m][t], f.state[m], f.a[m], f.q[m]);
            for (Index m = 0; m < Layout::wide; ++m)
            {
                transposeFours (r[m]);
                for (Index l = 0; l < 4; ++l)
                {
                    const Index low = 8 * m + l, high = low + 4;
                    if (low < chains)
                        simd::low (r[m][l]).store (rows + low * tile + (n - from));
                    if (high < chains)
                        simd::high (r[m][l]).store (rows + high * tile + (n - from));
                }
            }
        }
        if constexpr (Layout::narrow)
        {
            // The last register's chains in four lanes, eight samples a step: rows of eight
            // in and out, the steps' samples in the halves of four registers.
            constexpr Index first = 8 * Layout::wide;
            F8 r[4];
            for (Index l = 0; l < 4; ++l)
                r[l] = first + l < chains ? F8::loadu (inputs.at (first + l, n8)) : F8::zero();
            stepFourChains<Filtered> (r, f.lastState, f.lastA, f.lastQ);
            for (Index l = 0; first + l < chains; ++l)
                r[l].store (rows + (first + l) * tile + (n8 - from));
        }
    }
}

// One job's gains, peaks and sum over a tile of its filtered rows (own: its first chain's).
// Mono: each source ran one chain (its left) and both channels' gains read its row. Twin:
// besides, each source's pan and mix gains are the same in both channels, so are its gained
// samples and their shares of the sum: made once for both. Not Direct: the gained samples go
// to the job's rows in gained, for addSums.
template <class Layout, JobChannels Channels, bool Direct>
VANTOREL_WIDE VANTOREL_ALWAYS_INLINE void gainTile (const SteadyRouteJob& job, GainedRows* gained,
                                                    F8* peak, const float* own, Index from, Index to) noexcept
{
    constexpr Index count = Layout::count, channels = Layout::channels, tile = Layout::tile;
    const SteadyRouteSource* s = job.sources;
    const SteadyRouteSum& direct = job.sums[0];
    F8 pan[count][2], gain[count][2], scale[count], p[count];
    for (Index j = 0; j < count; ++j)
    {
        for (Index c = 0; c < 2; ++c)
        {
            pan[j][c] = F8::splat (s[j].pan[c]);
            gain[j][c] = F8::splat (s[j].gain[c]);
        }
        scale[j] = F8::splat (direct.scale[j]);
        p[j] = peak[j];
    }
    float* out[2] = {direct.out[0], direct.out[1]};
    const bool zero = direct.zero;
    // Source j's channel c, gained, at sample n (of the tile from `from` on), and its peak.
    const auto gainedAt = [&] (Index j, Index c, Index n) VANTOREL_NOEXCEPT_WITH (VANTOREL_WIDE)
    {
        const F8 row = F8::load (own + (channels * j + c % channels) * tile + (n - from));
        const F8 g = row * pan[j][c] * gain[j][c];
        p[j] = peakWith (g, p[j]);
        return g;
    };
    if constexpr (!Direct)
        for (Index n = from; n < to; n += 8)
            for (Index j = 0; j < count; ++j)
                for (Index c = 0; c < 2; ++c)
                    gainedAt (j, c, n).store ((*gained)[j][c] + n);
    else if constexpr (Channels == twinJob)
        for (Index n = from; n < to; n += 8)
        {
            F8 share[count];
            for (Index j = 0; j < count; ++j)
                share[j] = gainedAt (j, 0, n) * scale[j];
            // A sum known to hold zeros gets the same in both channels.
            for (Index c = 0; c < (zero ? 1u : 2u); ++c)
            {
                F8 acc = zero ? F8::zero() : F8::loadu (out[c] + n);
                for (Index j = 0; j < count; ++j)
                    acc += share[j];
                acc.storeu (out[c] + n);
                if (zero)
                    acc.storeu (out[1] + n);
            }
        }
    else
        for (Index n = from; n < to; n += 8)
        {
            F8 x[count][2];
            for (Index j = 0; j < count; ++j)
                for (Index c = 0; c < 2; ++c)
                    x[j][c] = gainedAt (j, c, n);
            for (Index c = 0; c < 2; ++c)
            {
                F8 acc = zero ? F8::zero() : F8::loadu (out[c] + n);
                for (Index j = 0; j < count; ++j)
                    acc += x[j][c] * scale[j];
                acc.storeu (out[c] + n);
            }
        }
    for (Index j = 0; j < count; ++j)
        peak[j] = p[j];
}

// Direct jobs of one shape side by side: gainSources<Count, Filtered, true> of each. The
// jobs' pre-filter chains are packed eight to a register (TogetherLayout), the registers
// stepped row by row in turn so that their recursions overlap, and the filtered rows kept for a
// tile; then each job's gains, peaks and sum over the tile. Returns where the whole eights end;
// the states and peaks so far are in the jobs' sources.
// Mono: every source's channels start from the same state and read the same bits, so their
// chains would give the same bits: each source runs one chain (see gainTile).
// Not Direct: any sums; each job's gained samples go to its rows in gained (as gainSources
// writes them), for addSums.
template <int Voices, int Count, FilteredSources Filtered, bool Laid, JobChannels Channels, bool Direct>
__attribute__ ((noinline)) VANTOREL_WIDE int gainTogether (SteadyRouteJob* const* jobs, GainedRows* gained,
                                                           int length) noexcept
{
    static_assert (Filtered == allFiltered || Filtered == allFilteredFully);
    static_assert (Direct || Channels != twinJob);
    using Layout = TogetherLayout<Voices, Count, Channels>;
    constexpr Index chains = Layout::chains, sets = Layout::sets, tile = Layout::tile;
    constexpr Index voices = Layout::voices, count = Layout::count, perVoice = Layout::perVoice;
    ChainInputs<Layout, Laid> inputs;
    ChainFilters<Layout> f;
    for (Index v = 0; v < voices; ++v)
        inputs.base[v] = jobs[v]->sources[0].in[0];
    {
        alignas (32) float as[sets][8]{}, qs[sets][8]{}, ss[sets][8]{};
        for (Index k = 0; k < chains; ++k)
        {
            const auto& s = jobs[k / perVoice]->sources[Layout::source (k)];
            as[k / 8][k % 8] = s.coefficient;
            qs[k / 8][k % 8] = s.mix;
            ss[k / 8][k % 8] = s.state[Layout::channel (k)];
            inputs.in[k] = s.in[Layout::channel (k)];
        }
        for (Index m = 0; m < sets; ++m)
        {
            f.a[m] = F8::load (as[m]);
            f.q[m] = F8::load (qs[m]);
            f.state[m] = F8::load (ss[m]);
        }
    }
    f.lastA = simd::low (f.a[sets - 1]);
    f.lastQ = simd::low (f.q[sets - 1]);
    f.lastState = simd::low (f.state[sets - 1]);
    F8 peak[voices][count];
    for (Index v = 0; v < voices; ++v)
        for (Index j = 0; j < count; ++j)
            peak[v][j] = F8::splat (jobs[v]->sources[j].peak);
    alignas (32) float rows[chains * tile];

    const Index whole = (Index)(length - length % 8);
    for (Index from = 0; from < whole; from += tile)
    {
        const Index to = std::min (from + tile, whole);
        filterTile<Layout, Filtered, Laid> (inputs, f, rows, from, to);
        for (Index v = 0; v < voices; ++v)
            gainTile<Layout, Channels, Direct> (*jobs[v], Direct ? nullptr : gained + v, peak[v],
                                                rows + perVoice * v * tile, from, to);
    }

    alignas (32) float ss[sets][8];
    for (Index m = 0; m < Layout::wide; ++m)
        f.state[m].store (ss[m]);
    if constexpr (Layout::narrow)
        f.lastState.store (ss[sets - 1]);
    for (Index k = 0; k < chains; ++k)
    {
        auto& s = jobs[k / perVoice]->sources[Layout::source (k)];
        s.state[Layout::channel (k)] = ss[k / 8][k % 8];
        if constexpr (Channels != stereoJob)
            s.state[1] = s.state[0];
    }
    for (Index v = 0; v < voices; ++v)
        for (Index j = 0; j < count; ++j)
        {
            auto& s = jobs[v]->sources[j];
            s.peak = maxOfLanes (s.peak, peak[v][j]);
        }
    return (int)whole;
}

// Whether every job's inputs sit as in a voice's work area (ChainInputs).
template <int Count> inline bool inputsLaid (SteadyRouteJob* const* jobs, int voices) noexcept
{
    bool laid = true;
    for (int v = 0; v < voices; ++v)
    {
        const auto* s = jobs[v]->sources;
        const auto first = (std::uintptr_t)s[0].in[0];
        for (Index j = 0; j < (Index)Count; ++j)
            for (Index c = 0; c < 2; ++c)
                laid = laid &&
                       (std::uintptr_t)s[j].in[c] == first + (j + c * maxSources) * stretch * sizeof (float);
    }
    return laid;
}

// Up to maxTogether jobs of one shape in gainTogether; the samples after the whole eights go
// through gainSources, whose tail does them as it would have; not direct, then each job's sums.
template <int Count, FilteredSources Filtered, JobChannels Channels, bool Direct>
VANTOREL_WIDE void routeTogether (SteadyRouteJob* const* jobs, int voices, int length) noexcept
{
    const bool laid = inputsLaid<Count> (jobs, voices);
    const auto together = [&] (GainedRows* gained) noexcept
    {
        switch (voices * 2 + (laid ? 1 : 0))
        {
        case 4:
            return gainTogether<2, Count, Filtered, false, Channels, Direct> (jobs, gained, length);
        case 5:
            return gainTogether<2, Count, Filtered, true, Channels, Direct> (jobs, gained, length);
        case 6:
            return gainTogether<3, Count, Filtered, false, Channels, Direct> (jobs, gained, length);
        case 7:
            return gainTogether<3, Count, Filtered, true, Channels, Direct> (jobs, gained, length);
        case 8:
            return gainTogether<4, Count, Filtered, false, Channels, Direct> (jobs, gained, length);
        case 9:
            return gainTogether<4, Count, Filtered, true, Channels, Direct> (jobs, gained, length);
        default:
            return 0;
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

// The instances of one source count, for its file.
#define VANTOREL_STEADY_ROUTES_TOGETHER(Count)                                                               \
    template void routeTogether<Count, allFiltered, monoJob, true> (SteadyRouteJob* const*, int,             \
                                                                    int) noexcept;                           \
    template void routeTogether<Count, allFiltered, twinJob, true> (SteadyRouteJob* const*, int,             \
                                                                    int) noexcept;                           \
    template void routeTogether<Count, allFiltered, stereoJob, false> (SteadyRouteJob* const*, int,          \
                                                                       int) noexcept;                        \
    template void routeTogether<Count, allFiltered, monoJob, false> (SteadyRouteJob* const*, int,            \
                                                                     int) noexcept;                          \
    template void routeTogether<Count, allFilteredFully, monoJob, true> (SteadyRouteJob* const*, int,        \
                                                                         int) noexcept;                      \
    template void routeTogether<Count, allFilteredFully, twinJob, true> (SteadyRouteJob* const*, int,        \
                                                                         int) noexcept;                      \
    template void routeTogether<Count, allFilteredFully, stereoJob, false> (SteadyRouteJob* const*, int,     \
                                                                            int) noexcept;                   \
    template void routeTogether<Count, allFilteredFully, monoJob, false> (SteadyRouteJob* const*, int,       \
                                                                          int) noexcept;
} // namespace vantorel::steadyRoutes
#endif
