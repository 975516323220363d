#pragma once

#include "engine/core/AlwaysInline.h"
#include "engine/voice/FilterNode.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "engine/core/SimdLayer.h"

// Steps the filter node's per-sample kernel and its span paths share, so every path keeps the
// kernel's arithmetic.
namespace vantorel::filtersteps
{
// One sample of the per-note sweep's decay, cut to 0 below 1e-4.
VANTOREL_ALWAYS_INLINE void decaySweep (float& sweep, float decay) noexcept
{
    if (sweep > 0.0f)
    {
        sweep = decay > 0.0f ? sweep * decay : 0.0f;
        if (sweep < 1.0e-4f)
            sweep = 0.0f;
    }
}

inline float lossGainFor (FilterNodeVoicing& v, float cutoffHz) noexcept
{
    if (cutoffHz != v.lossHz)
    {
        v.lossHz = cutoffHz;
        v.lossGain = lowCutoffLossGain (v.model, cutoffHz);
    }
    return v.lossGain;
}

// The side set for tangent g and main k, rebuilt only when either moved.
VANTOREL_ALWAYS_INLINE void setSideCoefficients (SvfRamp& set, float g, float k) noexcept
{
    if (g != set.g || k != set.k)
    {
        set.g = set.gTarget = g;
        set.k = set.kTarget = k;
        set.a1 = 1.0f / (1.0f + g * k + g * g);
    }
}

// The side pair's coefficients for channel c: the tangent follows the swept, detuned side
// frequency only past the retune threshold, and the set is rebuilt only when g or the main k
// moved.
VANTOREL_ALWAYS_INLINE void updateSideCoefficients (FilterNodeState& n, int c, float sweepRatio, float k,
                                                    double sampleRate) noexcept
{
    const auto& v = n.voicing;
    auto& set = n.sideCoefficients[c];
    const auto hz = limitFilterCutoff (n.cutoffHz * v.sideRatio[c] * sweepRatio, sampleRate);

    auto g = set.g;
    if (std::abs (hz - n.sideHz[c]) > filterRetuneThreshold * n.sideHz[c])
    {
        n.sideHz[c] = hz;
        g = filterTangent (hz, sampleRate);
    }

    setSideCoefficients (set, g, k);
}

// After a span that ran samples: the cutoff it ran at, and the drives it bypassed following
// their last inputs, so a drive switched on later starts from them.
inline void finishSpanDrives (FilterNodeState& n, const float* lastIn, const float* lastOut) noexcept
{
    n.lastHz = n.cutoffHz;
    for (int c = 0; c < 2; ++c)
    {
        if (n.voicing.pre.bypassed)
            adaa::bypass (lastIn[c], n.preDrive[c].saturator);
        if (n.voicing.post.bypassed)
            adaa::bypass (lastOut[c], n.postDrive[c].saturator);
    }
}

// run called with the response as a compile-time constant (std::integral_constant): band-pass,
// high-pass, or low-pass for any other, as the span kernels take it.
template <typename Run>
VANTOREL_ALWAYS_INLINE int withResponse (int response, Run&& run) noexcept
{
    if (response == filterBandPass)
        return run (std::integral_constant<int, filterBandPass>{});
    if (response == filterHighPass)
        return run (std::integral_constant<int, filterHighPass>{});
    return run (std::integral_constant<int, filterLowPass>{});
}

#if VANTOREL_SSE2_BUILD
using simd::F4;

// A stage's response picked from its outputs.
template <int Response> VANTOREL_ALWAYS_INLINE F4 pickResponse (F4 lp, F4 bp, F4 hp) noexcept
{
    if constexpr (Response == filterBandPass)
        return bp;
    else if constexpr (Response == filterHighPass)
        return hp;
    else
        return lp;
}

// One sample of a stage on both channels' lanes, the stage tick's arithmetic.
template <int Response>
VANTOREL_ALWAYS_INLINE F4 laneStage (F4 x, F4& s1, F4& s2, F4 g, F4 gk, F4 a1) noexcept
{
    const F4 hp = (x - gk * s1 - s2) * a1;
    const F4 v1 = g * hp;
    const F4 bp = v1 + s1;
    s1 = bp + v1;
    const F4 v2 = g * bp;
    const F4 lp = v2 + s2;
    s2 = lp + v2;
    return pickResponse<Response> (lp, bp, hp);
}

// Channel 0 in lane 0 and channel 1 in lane 1, as the span kernels hold them.
VANTOREL_ALWAYS_INLINE F4 lanesOf (float l, float r) noexcept
{
    return unpackLow (F4::single (l), F4::single (r));
}

// The cascade's stage states in lanes, channel 0 in lane 0 and channel 1 in lane 1, and back.
template <int Stages>
VANTOREL_ALWAYS_INLINE void loadStageLanes (const FilterNodeState& n, F4* s1, F4* s2) noexcept
{
    for (int s = 0; s < Stages; ++s)
    {
        s1[s] = F4::setr (n.stage[s].state[0], n.stage[s].state[2], 0.0f, 0.0f);
        s2[s] = F4::setr (n.stage[s].state[1], n.stage[s].state[3], 0.0f, 0.0f);
    }
}

template <int Stages>
VANTOREL_ALWAYS_INLINE void storeStageLanes (FilterNodeState& n, const F4* s1, const F4* s2) noexcept
{
    for (int s = 0; s < Stages; ++s)
    {
        float a[4], b[4];
        s1[s].storeu (a);
        s2[s].storeu (b);
        n.stage[s].state[0] = a[0];
        n.stage[s].state[1] = b[0];
        n.stage[s].state[2] = a[1];
        n.stage[s].state[3] = b[1];
    }
}

// The side pair's states in lanes: side 0 runs channel 0, side 1 channel 1.
VANTOREL_ALWAYS_INLINE void loadSideLanes (const FilterNodeState& n, F4& side1, F4& side2) noexcept
{
    side1 = F4::setr (n.side[0].state[0], n.side[1].state[2], 0.0f, 0.0f);
    side2 = F4::setr (n.side[0].state[1], n.side[1].state[3], 0.0f, 0.0f);
}

VANTOREL_ALWAYS_INLINE void storeSideLanes (FilterNodeState& n, F4 side1, F4 side2) noexcept
{
    float a[4], b[4];
    side1.storeu (a);
    side2.storeu (b);
    n.side[0].state[0] = a[0];
    n.side[0].state[1] = b[0];
    n.side[1].state[2] = a[1];
    n.side[1].state[3] = b[1];
}

// The main ramp's coefficients in lanes, and the gain a divide-by-Q mix applies.
VANTOREL_ALWAYS_INLINE void rampLanes (const SvfRamp& ramp, F4& g, F4& a1, F4& gk, F4& qGain) noexcept
{
    g = F4::splat (ramp.g);
    a1 = F4::splat (ramp.a1);
    gk = F4::splat (ramp.g + ramp.k);
    qGain = F4::splat (ramp.k < 1.0e4f ? ramp.k : 1.0e4f);
}

// The side pair's two coefficient sets in lanes, side 0 in lane 0.
VANTOREL_ALWAYS_INLINE void sideCoefficientLanes (const FilterNodeState& n, F4& g, F4& gk, F4& a1) noexcept
{
    const auto& a = n.sideCoefficients[0];
    const auto& b = n.sideCoefficients[1];
    g = F4::setr (a.g, b.g, 0.0f, 0.0f);
    gk = F4::setr (a.g + a.k, b.g + b.k, 0.0f, 0.0f);
    a1 = F4::setr (a.a1, b.a1, 0.0f, 0.0f);
}

// The larger of the two channels' lanes.
VANTOREL_ALWAYS_INLINE float peakOfLanes (F4 p) noexcept
{
    float lanes[4];
    p.storeu (lanes);
    return std::max (lanes[0], lanes[1]);
}

// The peak after a sample: the decayed peak or the sample's magnitude, lane for lane.
VANTOREL_ALWAYS_INLINE F4 nextPeak (F4 peak, F4 decay, F4 x) noexcept
{
    return max (peak * decay, andNot (F4::splat (-0.0f), x));
}
#endif
} // namespace vantorel::filtersteps
