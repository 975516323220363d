#include "engine/voice/NoteFxKernels.h"

#include <algorithm>
#include <cmath>

namespace vantorel::notefx
{
template <>
void runBlock<Punch> (const NoteFxCoefficients& k, NoteFxState& st, float* left, float* right,
                      int numSamples) noexcept
{
    const MixRamp ramp{k.mix, k.mix, numSamples};
    const float fastCoef = k.fastCoef, slowCoef = k.slowCoef, releaseCoef = k.releaseCoef, holdCoef = k.holdCoef;
    const float sustainAmount = k.sustainAmount, attackAmount = k.attackAmount;
    float fast = st.fast, slow = st.slow, hold = st.hold, punchGain = st.punchGain;

    for (int i = 0; i < numSamples; ++i)
    {
        // Punch::step's envelope on the left channel, then its gain on both.
        const float a = std::abs (left[i]);
        fast += (a - fast) * (a > fast ? fastCoef : releaseCoef);
        slow += (a - slow) * (a > slow ? slowCoef : releaseCoef);
        hold = std::max (hold + (slow - hold) * holdCoef, a);
        const float t = std::max (fast - slow, 0.0f) / (fast + 1.0e-6f);
        const float g = (1.0f - t) * slow / (hold + 1.0e-6f) * sustainAmount + t * attackAmount * 3.0f + 1.0f;
        punchGain += (std::clamp (g, 0.25118864f, 3.98107171f) - punchGain) * 0.02f;

        const float mix = ramp.at (i);
        left[i] = (1.0f - mix) * left[i] + mix * left[i] * punchGain;
        right[i] = (1.0f - mix) * right[i] + mix * right[i] * punchGain;
    }

    st.fast = fast;
    st.slow = slow;
    st.hold = hold;
    st.punchGain = punchGain;
}
} // namespace vantorel::notefx
