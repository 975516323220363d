#pragma once

#include "engine/core/AlwaysInline.h"
#include "engine/voice/FilterNode.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#if defined(__SSE2__)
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
#endif
} // namespace vantorel::filtersteps
