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
// A stage's response picked from its outputs.
template <int Response> VANTOREL_ALWAYS_INLINE __m128 pickResponse (__m128 lp, __m128 bp, __m128 hp) noexcept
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
VANTOREL_ALWAYS_INLINE __m128 laneStage (__m128 x, __m128& s1, __m128& s2, __m128 g, __m128 gk, __m128 a1) noexcept
{
    const __m128 hp = _mm_mul_ps (_mm_sub_ps (_mm_sub_ps (x, _mm_mul_ps (gk, s1)), s2), a1);
    const __m128 v1 = _mm_mul_ps (g, hp);
    const __m128 bp = _mm_add_ps (v1, s1);
    s1 = _mm_add_ps (bp, v1);
    const __m128 v2 = _mm_mul_ps (g, bp);
    const __m128 lp = _mm_add_ps (v2, s2);
    s2 = _mm_add_ps (lp, v2);
    return pickResponse<Response> (lp, bp, hp);
}

// The cascade's stage states in lanes, channel 0 in lane 0 and channel 1 in lane 1, and back.
template <int Stages>
VANTOREL_ALWAYS_INLINE void loadStageLanes (const FilterNodeState& n, __m128* s1, __m128* s2) noexcept
{
    for (int s = 0; s < Stages; ++s)
    {
        s1[s] = _mm_setr_ps (n.stage[s].state[0], n.stage[s].state[2], 0.0f, 0.0f);
        s2[s] = _mm_setr_ps (n.stage[s].state[1], n.stage[s].state[3], 0.0f, 0.0f);
    }
}

template <int Stages>
VANTOREL_ALWAYS_INLINE void storeStageLanes (FilterNodeState& n, const __m128* s1, const __m128* s2) noexcept
{
    for (int s = 0; s < Stages; ++s)
    {
        float a[4], b[4];
        _mm_storeu_ps (a, s1[s]);
        _mm_storeu_ps (b, s2[s]);
        n.stage[s].state[0] = a[0];
        n.stage[s].state[1] = b[0];
        n.stage[s].state[2] = a[1];
        n.stage[s].state[3] = b[1];
    }
}

// The side pair's states in lanes: side 0 runs channel 0, side 1 channel 1.
VANTOREL_ALWAYS_INLINE void loadSideLanes (const FilterNodeState& n, __m128& side1, __m128& side2) noexcept
{
    side1 = _mm_setr_ps (n.side[0].state[0], n.side[1].state[2], 0.0f, 0.0f);
    side2 = _mm_setr_ps (n.side[0].state[1], n.side[1].state[3], 0.0f, 0.0f);
}

VANTOREL_ALWAYS_INLINE void storeSideLanes (FilterNodeState& n, __m128 side1, __m128 side2) noexcept
{
    float a[4], b[4];
    _mm_storeu_ps (a, side1);
    _mm_storeu_ps (b, side2);
    n.side[0].state[0] = a[0];
    n.side[0].state[1] = b[0];
    n.side[1].state[2] = a[1];
    n.side[1].state[3] = b[1];
}

// The main ramp's coefficients in lanes, and the gain a divide-by-Q mix applies.
VANTOREL_ALWAYS_INLINE void rampLanes (const SvfRamp& ramp, __m128& g, __m128& a1, __m128& gk, __m128& qGain) noexcept
{
    g = _mm_set1_ps (ramp.g);
    a1 = _mm_set1_ps (ramp.a1);
    gk = _mm_set1_ps (ramp.g + ramp.k);
    qGain = _mm_set1_ps (ramp.k < 1.0e4f ? ramp.k : 1.0e4f);
}

// The side pair's two coefficient sets in lanes, side 0 in lane 0.
VANTOREL_ALWAYS_INLINE void sideCoefficientLanes (const FilterNodeState& n, __m128& g, __m128& gk, __m128& a1) noexcept
{
    const auto& a = n.sideCoefficients[0];
    const auto& b = n.sideCoefficients[1];
    g = _mm_setr_ps (a.g, b.g, 0.0f, 0.0f);
    gk = _mm_setr_ps (a.g + a.k, b.g + b.k, 0.0f, 0.0f);
    a1 = _mm_setr_ps (a.a1, b.a1, 0.0f, 0.0f);
}

// The larger of the two channels' lanes.
VANTOREL_ALWAYS_INLINE float peakOfLanes (__m128 p) noexcept
{
    float lanes[4];
    _mm_storeu_ps (lanes, p);
    return std::max (lanes[0], lanes[1]);
}
#endif
} // namespace vantorel::filtersteps
