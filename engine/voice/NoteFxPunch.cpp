#include "engine/voice/NoteFxKernels.h"

#include <algorithm>
#include <cmath>

namespace vantorel::notefx
{
namespace
{
using namespace simd;

constexpr int stretch = 64;
constexpr float lowestGain = 0.25118864f, highestGain = 3.98107171f;

// Punch::step's target gain from its three envelopes, as the sample loop computes it.
inline float targetGain (float fast, float slow, float hold, float sustainAmount, float attackAmount) noexcept
{
    const float t = std::max (fast - slow, 0.0f) / (fast + 1.0e-6f);
    const float g = (1.0f - t) * slow / (hold + 1.0e-6f) * sustainAmount + t * attackAmount * 3.0f + 1.0f;
    return std::clamp (g, lowestGain, highestGain);
}

// targetGain over a stretch, four at a time with the same operations: std::max (x, 0) keeps x
// unless x < 0, std::clamp keeps g unless it lies beyond a bound (NaN included).
void targetGains (const float* fast, const float* slow, const float* hold, float* target, int n,
                  float sustainAmount, float attackAmount) noexcept
{
    int i = 0;
#if VANTOREL_SSE2_BUILD
    const F4 zero = F4::zero(), one = F4::splat (1.0f), tiny = F4::splat (1.0e-6f), three = F4::splat (3.0f);
    const F4 sustain = F4::splat (sustainAmount), attack = F4::splat (attackAmount);
    const F4 low = F4::splat (lowestGain), high = F4::splat (highestGain);
    for (; i + 4 <= n; i += 4)
    {
        const F4 f = F4::loadu (fast + i), s = F4::loadu (slow + i), h = F4::loadu (hold + i);
        const F4 x = f - s;
        const F4 t = andNot (x < zero, x) / (f + tiny);
        const F4 g = (one - t) * s / (h + tiny) * sustain + t * attack * three + one;
        const F4 below = g < low, above = high < g;
        ((below & low) | andNot (below, (above & high) | andNot (above, g))).storeu (target + i);
    }
#endif
    for (; i < n; ++i)
        target[i] = targetGain (fast[i], slow[i], hold[i], sustainAmount, attackAmount);
}

// Both channels mixed with their punched copies, the ramp's mix at each sample.
void mixPunch (const MixRamp& ramp, int from, const float* gain, float* left, float* right, int n) noexcept
{
    int i = 0;
#if VANTOREL_SSE2_BUILD
    const F4 start = F4::splat (ramp.start), span = F4::splat (ramp.target - ramp.start);
    const F4 length = F4::splat ((float)ramp.length), one = F4::splat (1.0f);
    for (; i + 4 <= n; i += 4)
    {
        const int k = from + i + 1;
        const F4 mix = start + span * toFloats (I4::setr (k, k + 1, k + 2, k + 3)) / length;
        const F4 g = F4::loadu (gain + i), l = F4::loadu (left + i), r = F4::loadu (right + i);
        ((one - mix) * l + mix * l * g).storeu (left + i);
        ((one - mix) * r + mix * r * g).storeu (right + i);
    }
#endif
    for (; i < n; ++i)
    {
        const float mix = ramp.at (from + i);
        left[i] = (1.0f - mix) * left[i] + mix * left[i] * gain[i];
        right[i] = (1.0f - mix) * right[i] + mix * right[i] * gain[i];
    }
}
} // namespace

template <>
void runBlock<Punch> (const NoteFxCoefficients& k, NoteFxState& st, float* left, float* right,
                      int numSamples) noexcept
{
    // Punch::step in passes over each stretch: the envelopes on the left channel sample by
    // sample, their target gains four at a time, the smoothed gain sample by sample, then the
    // gain on both channels four at a time. Each value takes the step's operations in its order.
    const MixRamp ramp{k.mix, k.mix, numSamples};
    const float fastCoef = k.fastCoef, slowCoef = k.slowCoef, releaseCoef = k.releaseCoef, holdCoef = k.holdCoef;
    const float sustainAmount = k.sustainAmount, attackAmount = k.attackAmount;
    float fast = st.fast, slow = st.slow, hold = st.hold, punchGain = st.punchGain;

    for (int done = 0; done < numSamples; done += stretch)
    {
        const int n = std::min (stretch, numSamples - done);
        float fastAt[stretch], slowAt[stretch], holdAt[stretch], gain[stretch];
        const float* in = left + done;
        for (int i = 0; i < n; ++i)
        {
            const float a = std::abs (in[i]);
            fast += (a - fast) * (a > fast ? fastCoef : releaseCoef);
            slow += (a - slow) * (a > slow ? slowCoef : releaseCoef);
            hold = std::max (hold + (slow - hold) * holdCoef, a);
            fastAt[i] = fast;
            slowAt[i] = slow;
            holdAt[i] = hold;
        }
        targetGains (fastAt, slowAt, holdAt, gain, n, sustainAmount, attackAmount);
        for (int i = 0; i < n; ++i)
        {
            punchGain += (gain[i] - punchGain) * 0.02f;
            gain[i] = punchGain;
        }
        mixPunch (ramp, done, gain, left + done, right + done, n);
    }

    st.fast = fast;
    st.slow = slow;
    st.hold = hold;
    st.punchGain = punchGain;
}
} // namespace vantorel::notefx
