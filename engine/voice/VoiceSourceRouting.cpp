#include "engine/voice/VantorelVoice.h"

#include "engine/core/AlwaysInline.h"
#include "engine/voice/PlainSlotReads.h"
#include "engine/voice/SteadySourceRoutes.h"
#include "engine/voice/VoiceRouteSource.h"
#include "engine/voice/VoiceStageHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/SimdLayer.h"

// A source's stretch into the sums of the destinations it is routed to.

namespace vantorel
{
using namespace simd;

using namespace voicestages;

namespace
{
// Two sums that take the same sources at the same scales as often.
bool sameFeeds (const SteadyRouteSum& a, const SteadyRouteSum& b, int sources) noexcept
{
    for (int j = 0; j < sources; ++j)
        if (a.scale[j] != b.scale[j] || a.repeats[j] != b.repeats[j])
            return false;
    return true;
}

// The sums of a steady route in routeStretch's order of destinations: filters 1-3, the dry
// share's serial, master and direct lanes, bus A, bus B; each oscillator's scale and repeats on
// them.
enum { sumFilter1 = 0, sumSerial = 3, sumMaster, sumDirect, sumBusA, sumBusB, numSums };
static_assert (numSums <= maxSteadyRouteSums);

// A steady oscillator's source record: its post stage's rows and filter state, its pan and mix
// gains (none: unity) and its peak so far.
template <typename Post>
void fillSteadySource (SteadyRouteSource& s, const Post& post, const float (&pan)[2], const float* gains,
                       int slot, float peak) noexcept
{
    s.in[0] = post.left;
    s.in[1] = post.right;
    s.alike = post.alike;
    s.filtered = post.mix > 0.0f;
    s.coefficient = post.coefficient;
    s.mix = post.mix;
    s.state[0] = post.state[0];
    s.state[1] = post.state[1];
    s.pan[0] = pan[0];
    s.pan[1] = pan[1];
    s.gain[0] = gains != nullptr ? gains[slot] : 1.0f;
    s.gain[1] = gains != nullptr ? gains[slot + numSignalSources] : 1.0f;
    s.peak = peak;
}
} // namespace

#if VANTOREL_WIDE_BUILD
namespace
{
// The stretch loops of routeStretch eight samples to a register, lane for lane the arithmetic
// of the four-sample loops; the tails run as the scalar loops do.

VANTOREL_WIDE bool gainAndGateWide (const float* level, const float* left, const float* right, float gainL,
                                    float gainR, float* gainedL, float* gainedR, int length) noexcept
{
    const F8 threshold = F8::splat (1.0e-4f), gl = F8::splat (gainL), gr = F8::splat (gainR);
    F8 any = F8::zero();
    int n = 0;
    for (; n + 8 <= length; n += 8)
    {
        const F8 on = F8::loadu (level + n) > threshold;
        (on & (F8::loadu (left + n) * gl)).storeu (gainedL + n);
        (on & (F8::loadu (right + n) * gr)).storeu (gainedR + n);
        any |= on;
    }
    bool audible = movemask (any) != 0;
    for (; n < length; ++n)
    {
        const bool on = level[n] > 1.0e-4f;
        gainedL[n] = on ? left[n] * gainL : 0.0f;
        gainedR[n] = on ? right[n] * gainR : 0.0f;
        audible = audible || on;
    }
    return audible;
}

// max (start, |a[n]|, |b[n]|), NaNs passed over as peakMagnitude passes them: a maximum does
// not depend on the order of its terms.
VANTOREL_WIDE float peakOfPairWide (const float* a, const float* b, int length, float start) noexcept
{
    const F8 signBits = F8::splat (-0.0f);
    F8 lanes = F8::splat (start);
    int n = 0;
    for (; n + 8 <= length; n += 8)
    {
        lanes = max (andNot (signBits, F8::loadu (a + n)), lanes);
        lanes = max (andNot (signBits, F8::loadu (b + n)), lanes);
    }
    float eight[8];
    lanes.storeu (eight);
    float peak = start;
    for (const float v : eight)
        peak = std::max (peak, v);
    for (; n < length; ++n)
    {
        peak = std::max (peak, std::abs (a[n])); // NaN: keeps peak
        peak = std::max (peak, std::abs (b[n]));
    }
    return peak;
}

VANTOREL_WIDE void addScaledWide (float* sumL, float* sumR, const float* gainedL, const float* gainedR, float v,
                                  int length) noexcept
{
    const F8 scale = F8::splat (v);
    int n = 0;
    for (; n + 8 <= length; n += 8)
    {
        (F8::loadu (sumL + n) + F8::loadu (gainedL + n) * scale).storeu (sumL + n);
        (F8::loadu (sumR + n) + F8::loadu (gainedR + n) * scale).storeu (sumR + n);
    }
    for (; n < length; ++n)
    {
        sumL[n] += gainedL[n] * v;
        sumR[n] += gainedR[n] * v;
    }
}
} // namespace
#endif

namespace
{
bool sendsHoldStill (const VoiceRouting::SourceRouting& r) noexcept
{
    const bool marked = r.toSerial || r.toMaster || r.toDirect;
    return r.send[0].step == 0 && r.send[1].step == 0 && r.send[2].step == 0 && (!marked || r.dry.step == 0)
           && r.busA.step == 0 && r.busB.step == 0;
}

int oscillatorSlot (int oscillator) noexcept
{
    return oscillator == 0 ? sourceOsc1 : (oscillator == 1 ? sourceOsc2 : sourceOsc3);
}
} // namespace

// routeSource over a stretch, for the samples where the source is audible. With every send
// constant over the stretch the sums run as plain loops; a silent sample adds +0, which leaves
// a sum that started at +0 exactly as skipping it would.
void VantorelVoice::routeStretch (int slot, const float* left, const float* right, const float* level,
                                  int length) noexcept
{
    const auto& r = area->routing.sourceRouting[slot];
    const bool marked = r.toSerial || r.toMaster || r.toDirect;
    if (!sendsHoldStill (r))
    {
        for (int n = 0; n < length; ++n)
            if (level[n] > 1.0e-4f)
                routeSource (slot, n, left[n], right[n]);
        return;
    }

    auto& chunk = *area;
    const float* gains = engine->sourceMixGains;
    const float gainL = gains != nullptr ? gains[slot] : 1.0f;
    const float gainR = gains != nullptr ? gains[slot + numSignalSources] : 1.0f;

    // The gained signal and its audibility once, then one loop per destination. The peak is
    // taken in its own pass: a maximum does not depend on the order of its terms, and plain
    // loops vectorise.
    float gainedL[chunkSize], gainedR[chunkSize];
    bool audible = false;
#if VANTOREL_WIDE_BUILD
    const bool wide = wideOn();
    if (wide)
    {
        if (!gainAndGateWide (level, left, right, gainL, gainR, gainedL, gainedR, length))
            return;
        sourcePeaks[slot] = peakOfPairWide (gainedL, gainedR, length, sourcePeaks[slot]);
    }
    else
#endif
    {
        int first = 0;
#if VANTOREL_SSE2_BUILD
        {
            const F4 threshold = F4::splat (1.0e-4f), gl = F4::splat (gainL), gr = F4::splat (gainR);
            F4 any = F4::zero();
            for (; first + 4 <= length; first += 4)
            {
                const F4 on = F4::loadu (level + first) > threshold;
                (on & (F4::loadu (left + first) * gl)).storeu (gainedL + first);
                (on & (F4::loadu (right + first) * gr)).storeu (gainedR + first);
                any |= on;
            }
            audible = movemask (any) != 0;
        }
#endif
        for (int n = first; n < length; ++n)
        {
            const bool on = level[n] > 1.0e-4f;
            gainedL[n] = on ? left[n] * gainL : 0.0f;
            gainedR[n] = on ? right[n] * gainR : 0.0f;
            audible = audible || on;
        }
        if (!audible)
            return;
        sourcePeaks[slot] = peakMagnitude (gainedR, length, peakMagnitude (gainedL, length, sourcePeaks[slot]));
    }

    // Sends are clamped to 0..1, so a silent sample (gained +0) adds +0.
    const auto addScaled = [&] (float* sumL, float* sumR, float v) noexcept
    {
#if VANTOREL_WIDE_BUILD
        if (wide)
        {
            addScaledWide (sumL, sumR, gainedL, gainedR, v, length);
            return;
        }
#endif
        int n = 0;
#if VANTOREL_SSE2_BUILD
        const F4 scale = F4::splat (v);
        for (; n + 4 <= length; n += 4)
        {
            (F4::loadu (sumL + n) + F4::loadu (gainedL + n) * scale).storeu (sumL + n);
            (F4::loadu (sumR + n) + F4::loadu (gainedR + n) * scale).storeu (sumR + n);
        }
#endif
        for (; n < length; ++n)
        {
            sumL[n] += gainedL[n] * v;
            sumR[n] += gainedR[n] * v;
        }
    };

    for (int f = 0; f < 3; ++f)
    {
        const float v = r.send[f].at (0);
        if (r.filterRoutes[f] == 0 || !(v > 0.0f))
            continue;
        settleInputCopies();
        for (int k = 0; k < r.filterRoutes[f]; ++k)
            addScaled (chunk.filterIn[f][0], chunk.filterIn[f][1], v);
        chunk.filterInTouched[f] = true;
    }

    if (marked)
    {
        const float dry = r.dry.at (0);
        if (dry > 0.0f)
        {
            if (r.toSerial)
            {
                addScaled (chunk.serialDirect[0], chunk.serialDirect[1], dry);
                chunk.serialDirectTouched = true;
            }
            if (r.toMaster)
            {
                addScaled (chunk.lanes[voiceLaneMaster][0], chunk.lanes[voiceLaneMaster][1], dry);
                chunk.laneTouched[voiceLaneMaster] = true;
            }
            if (r.toDirect)
            {
                addScaled (chunk.lanes[voiceLaneDirect][0], chunk.lanes[voiceLaneDirect][1], dry);
                chunk.laneTouched[voiceLaneDirect] = true;
            }
        }
    }

    const float a = r.busA.at (0);
    if (a > 1.0e-4f)
    {
        addScaled (chunk.lanes[voiceLaneBusA][0], chunk.lanes[voiceLaneBusA][1], a);
        chunk.laneTouched[voiceLaneBusA] = true;
    }
    const float b = r.busB.at (0);
    if (b > 1.0e-4f)
    {
        addScaled (chunk.lanes[voiceLaneBusB][0], chunk.lanes[voiceLaneBusB][1], b);
        chunk.laneTouched[voiceLaneBusB] = true;
    }
}

// Every sum an oscillator's routeStretch would add to, with the oscillators' shares added in
// their order: each sample of a sum gets the same additions in the same order. A steady
// oscillator is audible at every sample, so no sample is gated.
bool VantorelVoice::routeSteadyOscillators (SteadyPost* steady, int count, int length) noexcept
{
    if (!steadyRoutesOn())
        return false;
    auto& chunk = *area;
    int slots[maxSteadyRouteSources];
    const VoiceRouting::SourceRouting* routings[maxSteadyRouteSources];
    for (int j = 0; j < count; ++j)
    {
        slots[j] = oscillatorSlot (steady[j].oscillator);
        routings[j] = &chunk.routing.sourceRouting[slots[j]];
        if (!sendsHoldStill (*routings[j]))
            return false;
    }

    float pans[3][2];
    steadyPanGains (steady, count, pans);

    // The sources and the used sums, moved to the front in the same order; returns their count.
    const auto build = [&] (SteadyRouteSource* sources, SteadyRouteSum* sums) VANTOREL_NOEXCEPT_WITH (__attribute__ ((always_inline)))
    {
        for (int j = 0; j < count; ++j)
            fillSteadySource (sources[j], steady[j], pans[j], engine->sourceMixGains, slots[j],
                              sourcePeaks[slots[j]]);

        bool used[numSums]{};
        const auto add = [&] (int k, int j, float v, int times)
        {
            if (!used[k])
            {
                sums[k] = SteadyRouteSum{};
                used[k] = true;
            }
            sums[k].scale[j] = v;
            sums[k].repeats[j] = times;
        };
        for (int j = 0; j < count; ++j)
        {
            const auto& r = *routings[j];
            for (int f = 0; f < 3; ++f)
                if (r.filterRoutes[f] != 0)
                {
                    const float v = r.send[f].at (0);
                    if (v > 0.0f)
                        add (sumFilter1 + f, j, v, r.filterRoutes[f]);
                }
            if (r.toSerial || r.toMaster || r.toDirect)
            {
                const float dry = r.dry.at (0);
                if (dry > 0.0f)
                {
                    if (r.toSerial)
                        add (sumSerial, j, dry, 1);
                    if (r.toMaster)
                        add (sumMaster, j, dry, 1);
                    if (r.toDirect)
                        add (sumDirect, j, dry, 1);
                }
            }
            const float a = r.busA.at (0);
            if (a > 1.0e-4f)
                add (sumBusA, j, a, 1);
            const float b = r.busB.at (0);
            if (b > 1.0e-4f)
                add (sumBusB, j, b, 1);
        }

        // A filter sum fed as an earlier one is, both from zeros over a whole stretch, comes out
        // the same row: it takes a copy of that row once routed (copySteadySums).
        steadySumCopy[1] = steadySumCopy[2] = -1; // the first takes none
        if (length == chunkSize && (used[sumFilter1 + 1] || used[sumFilter1 + 2]))
            for (int f = 1; f < 3; ++f)
                for (int e = 0; e < f && used[sumFilter1 + f]; ++e)
                    if (used[sumFilter1 + e] && steadySumCopy[e] < 0 && !chunk.filterInTouched[e]
                        && !chunk.filterInTouched[f]
                        && sameFeeds (sums[sumFilter1 + e], sums[sumFilter1 + f], count))
                    {
                        steadySumCopy[f] = (std::int8_t)e;
                        used[sumFilter1 + f] = false;
                        chunk.filterInTouched[f] = true;
                        chunk.filterInOwed[f] = false;
                    }

        // The used sums moved to the front, in the same order.
        int sumCount = 0;
        const auto addSum = [&] (int k, float* left, float* right, bool& touched, bool& owed)
        {
            if (!used[k])
                return;
            auto& sum = sums[sumCount++];
            if (&sum != &sums[k])
                sum = sums[k];
            sum.out[0] = left;
            sum.out[1] = right;
            if (owed)
            {
                // A zero sum is written from zeros in whole eights; a tail or a repeated share
                // reads it, so those still need it cleared.
                bool whole = length == chunkSize;
                for (const int times : sum.repeats)
                    whole = whole && times <= 1;
                if (!whole)
                {
                    std::memset (left, 0, sizeof (float) * (std::size_t)chunkSize);
                    std::memset (right, 0, sizeof (float) * (std::size_t)chunkSize);
                }
                owed = false;
            }
            sum.zero = !touched; // an unmarked sum holds zeros (or is owed them)
            touched = true;
        };
        for (int f = 0; f < 3; ++f)
            addSum (sumFilter1 + f, chunk.filterIn[f][0], chunk.filterIn[f][1], chunk.filterInTouched[f],
                    chunk.filterInOwed[f]);
        addSum (sumSerial, chunk.serialDirect[0], chunk.serialDirect[1], chunk.serialDirectTouched,
                chunk.serialDirectOwed);
        const int laneSums[][2] = {{sumMaster, voiceLaneMaster}, {sumDirect, voiceLaneDirect},
                                   {sumBusA, voiceLaneBusA}, {sumBusB, voiceLaneBusB}};
        for (const auto& [k, lane] : laneSums)
            addSum (k, chunk.lanes[lane][0], chunk.lanes[lane][1], chunk.laneTouched[lane],
                    chunk.laneOwed[lane]);
        return sumCount;
    };

    if (routeJob != nullptr)
    {
        // Handed over, built straight into the group's job: the group routes it with its other
        // voices' (finishSources takes the results).
        auto& job = *routeJob;
        job.sumCount = build (job.sources, job.sums);
        job.pending = true;
        job.sourceCount = count;
        for (int j = 0; j < count; ++j)
            job.oscillator[j] = steady[j].oscillator;
        routeHandedOver = true;
        return true;
    }
    SteadyRouteSource sources[maxSteadyRouteSources];
    SteadyRouteSum sums[numSums]; // plain records: only the used ones are filled
    const int sumCount = build (sources, sums);
    routeSteadySources (sources, count, sums, sumCount, length, engine->pathCounts);

    int oscillatorOf[maxSteadyRouteSources]{};
    for (int j = 0; j < count; ++j)
        oscillatorOf[j] = steady[j].oscillator;
    takeSteadyRoute (sources, oscillatorOf, count);
    copySteadySums();
    return true;
}

void VantorelVoice::copyEarlierSums() noexcept
{
    auto& chunk = *area;
    for (int f = 1; f < 3; ++f)
        if (((copiedInputs >> f) & 1u) != 0)
            for (int c = 0; c < 2; ++c)
                std::memcpy (chunk.filterIn[f][c], chunk.filterIn[steadySumCopy[f]][c],
                             sizeof (chunk.filterIn[f][c]));
    copiedInputs = 0;
}

void VantorelVoice::takeSteadyRoute (const SteadyRouteSource* sources, const int* oscillatorOf, int count) noexcept
{
    for (int j = 0; j < count; ++j)
    {
        sourcePeaks[oscillatorSlot (oscillatorOf[j])] = sources[j].peak;
        if (sources[j].filtered)
        {
            auto& p = post[oscillatorOf[j]];
            p.preFilter[0] = sources[j].state[0];
            p.preFilter[1] = sources[j].state[1];
        }
    }
}
} // namespace vantorel
