#include "engine/voice/VantorelVoice.h"

#include "engine/voice/VoiceRouteSource.h"
#include "engine/voice/VoiceStageHelpers.h"

#include <algorithm>
#include <cmath>

// A source's stretch into the sums of the destinations it is routed to.

namespace vantorel
{
using namespace voicestages;

// routeSource over a stretch, for the samples where the source is audible. With every send
// constant over the stretch the sums run as plain loops; a silent sample adds +0, which leaves
// a sum that started at +0 exactly as skipping it would.
void VantorelVoice::routeStretch (int slot, const float* left, const float* right, const float* level,
                                  int length) noexcept
{
    const auto& r = sourceRouting[slot];
    const bool marked = r.toSerial || r.toMaster || r.toDirect;
    const bool constantSends = r.send[0].step == 0 && r.send[1].step == 0 && r.send[2].step == 0
                               && (!marked || r.dry.step == 0) && r.busA.step == 0 && r.busB.step == 0;
    if (!constantSends)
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
    int first = 0;
#if defined(__SSE2__)
    {
        const __m128 threshold = _mm_set1_ps (1.0e-4f), gl = _mm_set1_ps (gainL), gr = _mm_set1_ps (gainR);
        __m128 any = _mm_setzero_ps();
        for (; first + 4 <= length; first += 4)
        {
            const __m128 on = _mm_cmpgt_ps (_mm_loadu_ps (level + first), threshold);
            _mm_storeu_ps (gainedL + first, _mm_and_ps (on, _mm_mul_ps (_mm_loadu_ps (left + first), gl)));
            _mm_storeu_ps (gainedR + first, _mm_and_ps (on, _mm_mul_ps (_mm_loadu_ps (right + first), gr)));
            any = _mm_or_ps (any, on);
        }
        audible = _mm_movemask_ps (any) != 0;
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

    // Sends are clamped to 0..1, so a silent sample (gained +0) adds +0.
    const auto addScaled = [&] (float* sumL, float* sumR, float v) noexcept
    {
        int n = 0;
#if defined(__SSE2__)
        const __m128 scale = _mm_set1_ps (v);
        for (; n + 4 <= length; n += 4)
        {
            _mm_storeu_ps (sumL + n, _mm_add_ps (_mm_loadu_ps (sumL + n), _mm_mul_ps (_mm_loadu_ps (gainedL + n), scale)));
            _mm_storeu_ps (sumR + n, _mm_add_ps (_mm_loadu_ps (sumR + n), _mm_mul_ps (_mm_loadu_ps (gainedR + n), scale)));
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
} // namespace vantorel
