#pragma once

#include "engine/voice/SteadySourceRoutesKernels.h"
#if VANTOREL_WIDE_BUILD
// Jobs whose channels are alike (mono or twin), up to eight side by side with one register
// per source and one lane per job: lane v of source j's register is job v's chain of source j,
// and of its gains, peak and share of a sum, so the whole per-sample route (pre-filter, pan and
// mix gains, peak, the shares added in the sources' order) runs lane for lane as gainSources
// runs it for one job; only the inputs and the sums are transposed, four samples at a time.
// Stereo jobs, up to four, take a lane per channel: lane 2v + c is job v's channel c, with that
// channel's gains and sum; the two lanes' peaks are joined at the end (a NaN never enters a
// peak, so the order of the maxima does not matter).
// Own: each source into a sum of its own (ownSums), each sum getting its one share; else
// direct: one sum fed once by each source. Spare lanes read zeros and write a row nobody reads.
// Included by the files that make its instances, a source count each.

namespace vantorel::steadyRoutes
{
// The lanes' values and rows, lane by job (stereo: by job's channel).
template <int Count, bool Own, bool Stereo> struct VoiceLanes
{
    static_assert (!(Own && Stereo));
    static constexpr Index lanes = (Index)maxAlikeLanes, count = (Index)Count, sinks = Own ? count : 1;
    // Stereo: a lane per job's channel, and one row of each sum per lane.
    static constexpr Index perJob = Stereo ? 2 : 1, channels = Stereo ? 1 : 2;
    alignas (32) float as[count][lanes]{}, qs[count][lanes]{}, ss[count][lanes]{}, ps[count][lanes]{};
    alignas (32) float pans[count][2][lanes]{}, gains[count][2][lanes]{}, scales[count][lanes]{};
    const float* in[count][lanes];
    const float* from[sinks][2][lanes]; // the sums' starts: a sum known to hold zeros reads zeros
    float* out[sinks][2][lanes];
    bool allZero = true; // every sum starts from zeros
    // Every lane's source rows a stretch apart from its first (as a voice's work area holds its
    // oscillators' left rows) and its sums' right rows a stretch after the left ones: read and
    // written from one pointer each at fixed offsets, since the row pointers do not fit the
    // registers.
    bool laid = true;

    // Spare lanes read zeros (count rows a stretch apart) and write spare (two rows).
    void fill (SteadyRouteJob* const* jobs, Index voices, const float* zeros, float* spare) noexcept
    {
        for (Index v = 0; v < lanes; ++v)
        {
            // Lane v's job and, stereo, channel.
            const Index w = v / perJob, lc = v % perJob;
            const bool used = w < voices;
            for (Index j = 0; j < count; ++j)
            {
                in[j][v] = zeros + j * stretch;
                if (!used)
                    continue;
                const auto& job = *jobs[w];
                const auto& s = job.sources[j];
                in[j][v] = s.in[lc];
                as[j][v] = s.coefficient;
                qs[j][v] = s.mix;
                ss[j][v] = s.state[lc];
                ps[j][v] = s.peak;
                for (Index c = 0; c < channels; ++c)
                {
                    pans[j][c][v] = s.pan[c + lc];
                    gains[j][c][v] = s.gain[c + lc];
                }
                Index k = 0;
                if constexpr (Own)
                    while (job.sums[k].repeats[j] == 0)
                        ++k;
                scales[j][v] = job.sums[k].scale[j];
            }
            for (Index j = 0; j < sinks; ++j)
            {
                const SteadyRouteSum* sum = nullptr;
                if (used)
                {
                    sum = jobs[w]->sums;
                    if constexpr (Own)
                        while (sum->repeats[j] == 0)
                            ++sum;
                }
                for (Index c = 0; c < channels; ++c)
                {
                    out[j][c][v] = used ? sum->out[c + lc] : spare + c * stretch;
                    from[j][c][v] = used && !sum->zero ? sum->out[c + lc] : zeros;
                }
                allZero = allZero && (!used || sum->zero);
            }
        }
        for (Index v = 0; v < lanes; ++v)
        {
            for (Index j = 0; j < count; ++j)
                laid = laid && in[j][v] == in[0][v] + j * stretch;
            for (Index k = 0; k < sinks && !Stereo; ++k)
                laid = laid && out[k][1][v] == out[k][0][v] + stretch;
        }
    }
};

// Rows v and v + 4 of four samples into the halves of r[v], then samples into registers.
VANTOREL_WIDE VANTOREL_ALWAYS_INLINE void loadFour (const float* const* rows, Index n, F8* r) noexcept
{
    for (Index l = 0; l < 4; ++l)
        r[l] = simd::combine (F4::loadu (rows[l] + n), F4::loadu (rows[l + 4] + n));
    transposeFours (r);
}

// Back: the halves of r[v] (transposed already) into rows v and v + 4.
VANTOREL_WIDE VANTOREL_ALWAYS_INLINE void storeFour (float* const* rows, Index n, const F8* r) noexcept
{
    for (Index l = 0; l < 4; ++l)
    {
        simd::low (r[l]).storeu (rows[l] + n);
        simd::high (r[l]).storeu (rows[l + 4] + n);
    }
}

// The whole eights up to whole, four samples a step. FromZeros: every sum starts from zeros
// (twin: then one sum for both channels). Laid: see VoiceLanes.
template <int Count, FilteredSources Filtered, JobChannels Channels, bool Own, bool FromZeros, bool Laid>
VANTOREL_WIDE VANTOREL_ALWAYS_INLINE void
stepLanes (const VoiceLanes<Count, Own, Channels == stereoJob>& lanes, F8* state, const F8* a, const F8* q,
           F8* peak, Index whole) noexcept
{
    using Lanes = VoiceLanes<Count, Own, Channels == stereoJob>;
    constexpr Index count = Lanes::count, sinks = Lanes::sinks;
    // Twin: one share per source for both channels; stereo: one per lane, its channel's.
    constexpr Index gained = Channels == monoJob ? 2 : 1;
    constexpr Index sums = Channels == stereoJob || (Channels == twinJob && FromZeros) ? 1 : 2;
    for (Index n = 0; n < whole; n += 4)
    {
        F8 x[count][4];
        for (Index j = 0; j < count; ++j)
            if constexpr (Laid)
                loadFour (lanes.in[0], n + j * stretch, x[j]);
            else
                loadFour (lanes.in[j], n, x[j]);
        F8 acc[sinks][sums][4];
        for (Index k = 0; k < sinks; ++k)
            for (Index c = 0; c < sums; ++c)
            {
                if constexpr (FromZeros)
                    for (auto& r : acc[k][c])
                        r = F8::zero();
                else
                    loadFour (lanes.from[k][c], n, acc[k][c]);
            }
#pragma GCC unroll 4
        for (Index t = 0; t < 4; ++t)
            for (Index j = 0; j < count; ++j)
            {
                const Index k = Own ? j : 0;
                const F8 y = preFilterStep (Filtered, x[j][t], state[j], a[j], q[j]);
                for (Index c = 0; c < gained; ++c)
                {
                    const F8 g = y * F8::load (lanes.pans[j][c]) * F8::load (lanes.gains[j][c]);
                    peak[j] = peakWith (g, peak[j]);
                    const F8 share = g * F8::load (lanes.scales[j]);
                    if constexpr (Channels == twinJob)
                        for (Index d = 0; d < sums; ++d)
                            acc[k][d][t] += share;
                    else
                        acc[k][c][t] += share;
                }
            }
        for (Index k = 0; k < sinks; ++k)
        {
            for (Index c = 0; c < sums; ++c)
                transposeFours (acc[k][c]);
            storeFour (lanes.out[k][0], n, acc[k][0]);
            if constexpr (Channels == stereoJob)
                continue;
            else if constexpr (Laid)
                storeFour (lanes.out[k][0], n + stretch, acc[k][sums - 1]);
            else
                storeFour (lanes.out[k][1], n, acc[k][sums - 1]);
        }
    }
}
// Returns where the whole eights end; the states and peaks so far are in the jobs' sources.
template <int Count, FilteredSources Filtered, JobChannels Channels, bool Own>
__attribute__ ((noinline)) VANTOREL_WIDE int gainInVoiceLanes (SteadyRouteJob* const* jobs, int voices,
                                                               int length) noexcept
{
    static_assert (Filtered == allFiltered || Filtered == allFilteredFully);
    using Lanes = VoiceLanes<Count, Own, Channels == stereoJob>;
    constexpr Index count = Lanes::count;
    // Laid out for spare lanes too: sources' rows and sums' right rows a stretch apart.
    alignas (32) static const float zeros[count * maxVoiceStretch]{};
    alignas (32) float spare[2 * maxVoiceStretch];
    Lanes lanes;
    lanes.fill (jobs, (Index)voices, zeros, spare);
    F8 a[count], q[count], state[count], peak[count];
    for (Index j = 0; j < count; ++j)
    {
        a[j] = F8::load (lanes.as[j]);
        q[j] = F8::load (lanes.qs[j]);
        state[j] = F8::load (lanes.ss[j]);
        peak[j] = F8::load (lanes.ps[j]);
    }
    const auto whole = (Index)(length - length % 8);
    if (lanes.allZero && lanes.laid)
        stepLanes<Count, Filtered, Channels, Own, true, true> (lanes, state, a, q, peak, whole);
    else if (lanes.allZero)
        stepLanes<Count, Filtered, Channels, Own, true, false> (lanes, state, a, q, peak, whole);
    else if (lanes.laid)
        stepLanes<Count, Filtered, Channels, Own, false, true> (lanes, state, a, q, peak, whole);
    else
        stepLanes<Count, Filtered, Channels, Own, false, false> (lanes, state, a, q, peak, whole);

    alignas (32) float ss[count][Lanes::lanes], ps[count][Lanes::lanes];
    for (Index j = 0; j < count; ++j)
    {
        state[j].store (ss[j]);
        peak[j].store (ps[j]);
    }
    for (Index v = 0; v < (Index)voices; ++v)
        for (Index j = 0; j < count; ++j)
        {
            auto& s = jobs[v]->sources[j];
            if constexpr (Channels == stereoJob)
            {
                s.state[0] = ss[j][2 * v];
                s.state[1] = ss[j][2 * v + 1];
                const float left = ps[j][2 * v], right = ps[j][2 * v + 1];
                s.peak = left < right ? right : left;
            }
            else
            {
                s.state[0] = s.state[1] = ss[j][v];
                s.peak = ps[j][v];
            }
        }
    return (int)whole;
}

// The instances of one source count and pre-filter mix, for its file.
#define VANTOREL_STEADY_ROUTES_LANES(Count, Filtered)                                                        \
    template int gainInVoiceLanes<Count, Filtered, monoJob, false> (SteadyRouteJob* const*, int,             \
                                                                    int) noexcept;                           \
    template int gainInVoiceLanes<Count, Filtered, monoJob, true> (SteadyRouteJob* const*, int,              \
                                                                   int) noexcept;                            \
    template int gainInVoiceLanes<Count, Filtered, twinJob, false> (SteadyRouteJob* const*, int,             \
                                                                    int) noexcept;                           \
    template int gainInVoiceLanes<Count, Filtered, twinJob, true> (SteadyRouteJob* const*, int,              \
                                                                   int) noexcept;                            \
    template int gainInVoiceLanes<Count, Filtered, stereoJob, false> (SteadyRouteJob* const*, int,           \
                                                                      int) noexcept;

} // namespace vantorel::steadyRoutes
#endif
