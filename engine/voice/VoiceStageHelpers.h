#pragma once

#include "engine/core/EngineState.h"
#include "engine/modulation/Graph.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/core/SimdLayer.h"

// Small helpers the voice's stage files share.

namespace vantorel::voicestages
{
constexpr float pi = 3.14159265358979323846f;

inline bool switchOn (ParamPtr p) noexcept
{
    return p != nullptr && p->load (std::memory_order_relaxed) > 0.5f;
}

// One of the three filter modules of the signal graph.
inline bool isFilterModule (int m) noexcept
{
    return m >= moduleFilter1 && m < moduleFilter1 + 3;
}

// A filter's wet rows with its dry input mixed back where the mix is below full: wet = in +
// (wet - in) x mix. Mix: a stretch value (a step of 0 holds its first value).
template <typename Mix>
inline void mixInDry (const Mix& mix, const float* inL, const float* inR, float* wetL, float* wetR,
                      int length) noexcept
{
    if (mix.step == 0)
    {
        const float m = mix.at (0);
        if (m < 0.9999f)
            for (int n = 0; n < length; ++n)
            {
                wetL[n] = inL[n] + (wetL[n] - inL[n]) * m;
                wetR[n] = inR[n] + (wetR[n] - inR[n]) * m;
            }
        return;
    }
    for (int n = 0; n < length; ++n)
    {
        const float m = mix.at (n);
        if (m < 0.9999f)
        {
            wetL[n] = inL[n] + (wetL[n] - inL[n]) * m;
            wetR[n] = inR[n] + (wetR[n] - inR[n]) * m;
        }
    }
}

// max (start, |x[0]|, |x[1]|, ...), NaNs passed over as std::max passes them: the order of the
// maxima does not change the result, so four lanes take them at once.
inline float peakMagnitude (const float* x, int length, float start) noexcept
{
    int n = 0;
    float peak = start;
#if VANTOREL_SSE2_BUILD
    using simd::F4;
    const F4 signBits = F4::splat (-0.0f);
    F4 lanes = F4::splat (start);
    for (; n + 4 <= length; n += 4)
        lanes = max (andNot (signBits, F4::loadu (x + n)), lanes); // NaN: keeps lanes
    float four[4];
    lanes.storeu (four);
    peak = std::max (std::max (four[0], four[1]), std::max (four[2], four[3]));
#endif
    for (; n < length; ++n)
        peak = std::max (peak, std::abs (x[n]));
    return peak;
}
} // namespace vantorel::voicestages
