#include "engine/voice/NoteFxKernels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vantorel::notefx
{
namespace
{
// readInterpolated for a delay of 1..length - 3: the position lands in [0, length], so the
// wrap takes a compare instead of a division.
VANTOREL_ALWAYS_INLINE float readLine (const float* line, int length, int writeIndex, float delay) noexcept
{
    float c = (float)writeIndex - delay;
    while (c < 0.0f)
        c += (float)length;
    int i = (int)c;
    const float frac = c - (float)i;
    if (i >= length)
        i -= length;
    const int j = i + 1 < length ? i + 1 : 0;
    return line[i] + (line[j] - line[i]) * frac;
}

// The block's coefficients in locals: the line and output stores could otherwise alias them.
struct DriftConstants
{
    float delaySwing, baseDelay, driftTone, toneHz, sampleRate, toneMix, maxDelay;
    int lineLength;
};

// Drift::step's read and tone for one channel; smooth is the channel's tone state.
VANTOREL_ALWAYS_INLINE float driftSample (const DriftConstants& k, const float* line, int writeIndex, float drift,
                                          float x, float mix, float& smooth) noexcept
{
    float d = drift * k.delaySwing + k.baseDelay;
    d = d < 1.0f ? 1.0f : std::min (k.maxDelay, d);
    float h = readLine (line, k.lineLength, writeIndex, d);
    if (k.driftTone > 0.0f)
    {
        const float a = std::exp (-6.28318531f * k.toneHz * std::exp2 (k.driftTone * drift) / k.sampleRate);
        smooth += (1.0f - a) * (h - smooth);
        h += k.toneMix * (smooth - h);
    }
    return mixWith (mix, x, h);
}
} // namespace

template <>
void runBlock<Drift> (const NoteFxCoefficients& k, NoteFxState& st, float* left, float* right,
                      int numSamples) noexcept
{
    const MixRamp ramp{k.mix, k.mix, numSamples};
    const bool hasLine = st.hasLine();
    const int lineLength = st.lineLength;
    float* const line0 = st.line;
    float* const line1 = hasLine ? st.line + lineLength : nullptr;
    const DriftConstants c{k.delaySwing, k.baseDelay, k.driftTone, k.toneHz, k.sampleRate,
                           std::min (4.0f * k.driftTone, 1.0f), (float)(lineLength - 3), lineLength};
    const float width = k.driftWidth;
    const int segmentSamples = k.segmentSamples;
    const float segment = (float)std::max (1, k.segmentSamples);

    int writeIndex = st.writeIndex, segmentLeft = st.segmentLeft;
    std::uint32_t rng = st.rng;
    float now0 = st.driftNow[0], now1 = st.driftNow[1];
    float step0 = st.driftStep[0], step1 = st.driftStep[1];
    float smooth0 = st.smooth[0], smooth1 = st.smooth[1];

    for (int i = 0; i < numSamples; ++i)
    {
        if (hasLine)
        {
            const float mix = ramp.at (i);
            const float x0 = left[i], x1 = right[i];
            line0[writeIndex] = x0;
            left[i] = driftSample (c, line0, writeIndex, now0, x0, mix, smooth0);
            line1[writeIndex] = x1;
            const float drift1 = now0 + (now1 - now0) * width;
            right[i] = driftSample (c, line1, writeIndex, drift1, x1, mix, smooth1);
            writeIndex = writeIndex + 1 < lineLength ? writeIndex + 1 : 0;
        }

        // Drift::advance: each segment draws two new targets and glides to them in equal steps.
        if (segmentLeft <= 0)
        {
            segmentLeft = segmentSamples;
            for (int j = 0; j < 2; ++j)
            {
                rng ^= rng << 13;
                rng ^= rng >> 17;
                rng ^= rng << 5;
                st.driftTarget[j] = (float)((double)(rng >> 8) / 8388607.5 - 1.0);
            }
            step0 = (st.driftTarget[0] - now0) / segment;
            step1 = (st.driftTarget[1] - now1) / segment;
        }
        --segmentLeft;
        now0 += step0;
        now1 += step1;
    }

    st.writeIndex = writeIndex;
    st.segmentLeft = segmentLeft;
    st.rng = rng;
    st.driftNow[0] = now0;
    st.driftNow[1] = now1;
    st.driftStep[0] = step0;
    st.driftStep[1] = step1;
    st.smooth[0] = smooth0;
    st.smooth[1] = smooth1;
}
} // namespace vantorel::notefx
