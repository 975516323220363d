#include "engine/voice/SteadySourceRoutes.h"

#include "engine/voice/PlainSlotReads.h"
#include "engine/voice/SteadySourceRoutesKernels.h"

#include <algorithm>
#include <cstdint>

// Which kernel routes a job, or a group of jobs of one shape side by side; the kernels are in
// SteadySourceRoutesGains.cpp (one job), SteadySourceRoutesTogether*.cpp (up to four jobs
// side by side) and SteadySourceRoutesLanes*.cpp (up to eight alike jobs, one per lane, or
// four stereo ones, a lane per channel).

namespace vantorel
{
#if VANTOREL_WIDE_BUILD
namespace steadyRoutes
{
namespace
{
// Returns how alike the channels it ran on one chain were (stereoJob: not at all).
template <int Count, FilteredSources Filtered>
VANTOREL_WIDE JobChannels routeWide (SteadyRouteSource* s, const SteadyRouteSum* sums, int sumCount,
                                     int length) noexcept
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
                const int n = channels == twinJob
                                  ? gainAlikeSources<Count, Filtered, twinJob> (s, sums, length)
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

// Jobs of one shape: up to maxAlikeLanes with alike channels and a direct sum or sums of their
// own, up to maxStereoLanes stereo ones with a direct sum, else up to maxTogether. Up to
// maxTogether alike ones run in gainTogether too: in lanes of their own they would leave half
// the lanes or more spare.
template <int Count, FilteredSources Filtered, JobChannels Channels, JobSums Sums>
VANTOREL_WIDE void routeAlike (SteadyRouteJob* const* jobs, int voices, int length) noexcept
{
    constexpr bool stereoDirect = Channels == stereoJob && Sums == directSum;
    const bool inLanes = stereoDirect || (Channels != stereoJob && Sums != otherSums && voices > maxTogether);
    if (!inLanes)
    {
        // With other sums, twin sources run as mono ones (stereo direct jobs never come here).
        constexpr JobChannels channels = Channels == twinJob && Sums != directSum ? monoJob : Channels;
        if constexpr (!stereoDirect)
            routeTogether<Count, Filtered, channels, Sums == directSum> (jobs, voices, length);
    }
    else if constexpr (Sums == directSum)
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
    case 0:
        routeAlike<1, allFiltered, Channels, Sums> (jobs, voices, length);
        break;
    case 1:
        routeAlike<1, allFilteredFully, Channels, Sums> (jobs, voices, length);
        break;
    case 2:
        routeAlike<2, allFiltered, Channels, Sums> (jobs, voices, length);
        break;
    case 3:
        routeAlike<2, allFilteredFully, Channels, Sums> (jobs, voices, length);
        break;
    case 4:
        routeAlike<3, allFiltered, Channels, Sums> (jobs, voices, length);
        break;
    case 5:
        routeAlike<3, allFilteredFully, Channels, Sums> (jobs, voices, length);
        break;
    default:
        break;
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
} // namespace steadyRoutes
using namespace steadyRoutes;
#endif

bool steadySourceRoutesAvailable() noexcept
{
#if VANTOREL_WIDE_BUILD
    return wideSlotReadsAvailable();
#else
    return false;
#endif
}

void routeSteadySources (SteadyRouteSource* sources, int sourceCount, const SteadyRouteSum* sums,
                         int sumCount, int length, VoicePathCounts* counts) noexcept
{
#if VANTOREL_WIDE_BUILD
    JobChannels channels = stereoJob;
    switch (sourceCount)
    {
    case 1:
        channels = routeCount<1> (sources, sums, sumCount, length);
        break;
    case 2:
        channels = routeCount<2> (sources, sums, sumCount, length);
        break;
    case 3:
        channels = routeCount<3> (sources, sums, sumCount, length);
        break;
    default:
        break;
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
            counts->routedSources += (std::uint64_t) (voices * (form / 2 + 1));
            counts->sideBySideRoutes += (std::uint64_t)voices;
            if (kind != stereoDirect && kind != stereoSums)
                counts->monoRoutes += (std::uint64_t)voices;
            if (kind == twinDirect || kind == twinOwn)
                counts->twinRoutes += (std::uint64_t)voices;
        }
        auto* group = alike[shape];
        switch (kind)
        {
        case stereoDirect:
            routeAlikeShape<stereoJob, directSum> (form, group, voices, length);
            break;
        case monoDirect:
            routeAlikeShape<monoJob, directSum> (form, group, voices, length);
            break;
        case twinDirect:
            routeAlikeShape<twinJob, directSum> (form, group, voices, length);
            break;
        case stereoSums:
            routeAlikeShape<stereoJob, otherSums> (form, group, voices, length);
            break;
        case monoSums:
            routeAlikeShape<monoJob, otherSums> (form, group, voices, length);
            break;
        case monoOwn:
            routeAlikeShape<monoJob, ownSums> (form, group, voices, length);
            break;
        case twinOwn:
            routeAlikeShape<twinJob, ownSums> (form, group, voices, length);
            break;
        default:
            break;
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
        const int most = inLanes ? maxAlikeLanes : (kind == stereoDirect ? maxStereoLanes : maxTogether);
        if (alikeCount[shape] == most)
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
            routeSteadySources (jobs[k]->sources, jobs[k]->sourceCount, jobs[k]->sums, jobs[k]->sumCount,
                                length, counts);
        }
#endif
}
} // namespace vantorel
