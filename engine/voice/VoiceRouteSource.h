/*
 * Applies the source-mix gains to one stereo sample, takes its peak, then adds it to the filter
 * inputs, the dry lanes and the buses. The slot's routing must already be prepared for the
 * stretch. Each sum written is marked touched, since clearStretchSums clears by those marks.
 * routeStretch comes here sample by sample when a send moves within the stretch.
 */
#pragma once

#include "engine/voice/VantorelVoice.h"

#include <algorithm>
#include <cmath>

// One sample of a source into the stretch sums of the destinations it is routed to; inline for
// the per-sample loops of the source stages.

namespace vantorel
{
inline void VantorelVoice::routeSource (int slot, int n, float left, float right) noexcept
{
    auto& chunk = *area;
    const float* gains = engine->sourceMixGains;
    if (gains != nullptr)
    {
        left *= gains[slot];
        right *= gains[slot + numSignalSources];
    }

    sourcePeaks[slot] = std::max (sourcePeaks[slot], std::max (std::abs (left), std::abs (right)));

    const auto& r = chunk.routing.sourceRouting[slot];
    for (int f = 0; f < 3; ++f)
    {
        if (r.filterRoutes[f] == 0)
            continue;
        const float v = r.send[f].at (n);
        // Negated so that a NaN send is skipped too.
        if (!(v > 0.0f))
            continue;
        // Must precede the adds: copyEarlierSums overwrites a filter's whole input, so a copy
        // still pending would erase this sample.
        settleInputCopies();
        // Parallel plan routes add up: two routes at send 0.5 add the full sample.
        for (int k = 0; k < r.filterRoutes[f]; ++k)
        {
            chunk.filterIn[f][0][n] += left * v;
            chunk.filterIn[f][1][n] += right * v;
        }
        chunk.filterInTouched[f] = true;
    }

    // prepareSourceRouting sets dry only when one of these flags is set.
    if (r.toSerial || r.toMaster || r.toDirect)
    {
        // What the filter sends leave: sends of 0.5, 0.25 and 0 give 0.25.
        const float dry = r.dry.at (n);
        if (dry > 0.0f)
        {
            const float l = left * dry, rr = right * dry;
            if (r.toSerial)
            {
                chunk.serialDirect[0][n] += l;
                chunk.serialDirect[1][n] += rr;
                chunk.serialDirectTouched = true;
            }
            if (r.toMaster)
            {
                chunk.lanes[voiceLaneMaster][0][n] += l;
                chunk.lanes[voiceLaneMaster][1][n] += rr;
                chunk.laneTouched[voiceLaneMaster] = true;
            }
            if (r.toDirect)
            {
                chunk.lanes[voiceLaneDirect][0][n] += l;
                chunk.lanes[voiceLaneDirect][1][n] += rr;
                chunk.laneTouched[voiceLaneDirect] = true;
            }
        }
    }

    // Bus sends come on top and do not reduce the dry share.
    const float a = r.busA.at (n);
    if (a > 1.0e-4f)
    {
        chunk.lanes[voiceLaneBusA][0][n] += left * a;
        chunk.lanes[voiceLaneBusA][1][n] += right * a;
        chunk.laneTouched[voiceLaneBusA] = true;
    }
    const float b = r.busB.at (n);
    if (b > 1.0e-4f)
    {
        chunk.lanes[voiceLaneBusB][0][n] += left * b;
        chunk.lanes[voiceLaneBusB][1][n] += right * b;
        chunk.laneTouched[voiceLaneBusB] = true;
    }
}
} // namespace vantorel
