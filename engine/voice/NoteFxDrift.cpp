#include "engine/voice/NoteFxKernels.h"

#include "engine/core/SimdLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vantorel::notefx
{
namespace
{
// The block's coefficients in locals: the line and output stores could otherwise alias them.
struct DriftConstants
{
    float delaySwing, baseDelay, driftTone, toneHz, sampleRate, toneMix, maxDelay;
    int lineLength;
};

// Drift::step's tone for one channel on the read h; smooth is the channel's tone state.
VANTOREL_ALWAYS_INLINE float driftTone (const DriftConstants& k, float h, float drift, float& smooth) noexcept
{
    const float a = std::exp (-6.28318531f * k.toneHz * std::exp2 (k.driftTone * drift) / k.sampleRate);
    smooth += (1.0f - a) * (h - smooth);
    return h + k.toneMix * (smooth - h);
}

// Drift::step's delay for a drift value.
VANTOREL_ALWAYS_INLINE float driftDelay (const DriftConstants& k, float drift) noexcept
{
    const float d = drift * k.delaySwing + k.baseDelay;
    return d < 1.0f ? 1.0f : std::min (k.maxDelay, d);
}

constexpr int driftChunk = 64;

#if VANTOREL_SSE2_BUILD
using simd::F4;
using simd::I4;

// driftDelay on four drift values; the longest of them into longest.
VANTOREL_ALWAYS_INLINE F4 driftDelays (const DriftConstants& k, F4 drift, F4& longest) noexcept
{
    const F4 d = drift * F4::splat (k.delaySwing) + F4::splat (k.baseDelay);
    const F4 below = d < F4::splat (1.0f);
    const F4 delay = (below & F4::splat (1.0f)) | andNot (below, min (d, F4::splat (k.maxDelay)));
    longest = max (longest, delay);
    return delay;
}
#endif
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

    // Drift::advance: each segment draws two new targets and glides to them in equal steps.
    const auto advance = [&]() noexcept
    {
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
    };

    for (int done = 0; done < numSamples;)
    {
        const int m = std::min (driftChunk, numSamples - done);
        if (!hasLine)
        {
            for (int i = 0; i < m; ++i)
                advance();
            done += m;
            continue;
        }

        // The drift of each sample, and its delay per channel.
        float drift0[driftChunk], drift1[driftChunk], d0[driftChunk], d1[driftChunk];
        float h0[driftChunk], h1[driftChunk];
        for (int i = 0; i < m; ++i)
        {
            drift0[i] = now0;
            drift1[i] = now0 + (now1 - now0) * width;
            advance();
        }
        float longest = 0.0f;
        int q = 0;
#if VANTOREL_SSE2_BUILD
        F4 longestLanes = F4::zero();
        for (; q + 4 <= m; q += 4)
        {
            driftDelays (c, F4::loadu (drift0 + q), longestLanes).storeu (d0 + q);
            driftDelays (c, F4::loadu (drift1 + q), longestLanes).storeu (d1 + q);
        }
        float lanes[4];
        longestLanes.storeu (lanes);
        longest = std::max (std::max (lanes[0], lanes[1]), std::max (lanes[2], lanes[3]));
#endif
        for (; q < m; ++q)
        {
            d0[q] = driftDelay (c, drift0[q]);
            d1[q] = driftDelay (c, drift1[q]);
            longest = std::max (longest, std::max (d0[q], d1[q]));
        }

        float* const x0 = left + done;
        float* const x1 = right + done;
        int w = writeIndex;
        if (longest + (float)m + 2.0f < (float)lineLength)
        {
            // No read reaches back to a position this chunk writes later: the writes first,
            // then the reads, which no longer wait on them.
            for (int i = 0; i < m; ++i)
            {
                line0[w] = x0[i];
                line1[w] = x1[i];
                w = w + 1 < lineLength ? w + 1 : 0;
            }
            w = writeIndex;
            int j = 0;
#if VANTOREL_SSE2_BUILD
            for (; j + 4 <= m; j += 4)
            {
                readFourWithinLine (line0, lineLength, w, F4::loadu (d0 + j)).storeu (h0 + j);
                readFourWithinLine (line1, lineLength, w, F4::loadu (d1 + j)).storeu (h1 + j);
                w = w + 4 < lineLength ? w + 4 : w + 4 - lineLength;
            }
#endif
            for (int i = j; i < m; ++i)
            {
                h0[i] = readWithinLine (line0, lineLength, w, d0[i]);
                h1[i] = readWithinLine (line1, lineLength, w, d1[i]);
                w = w + 1 < lineLength ? w + 1 : 0;
            }
        }
        else
            for (int i = 0; i < m; ++i)
            {
                line0[w] = x0[i];
                h0[i] = readWithinLine (line0, lineLength, w, d0[i]);
                line1[w] = x1[i];
                h1[i] = readWithinLine (line1, lineLength, w, d1[i]);
                w = w + 1 < lineLength ? w + 1 : 0;
            }
        writeIndex = w;

        if (c.driftTone > 0.0f)
            for (int i = 0; i < m; ++i)
            {
                h0[i] = driftTone (c, h0[i], drift0[i], smooth0);
                h1[i] = driftTone (c, h1[i], drift1[i], smooth1);
            }
        for (int i = 0; i < m; ++i)
        {
            const float mix = ramp.at (done + i);
            x0[i] = mixWith (mix, x0[i], h0[i]);
            x1[i] = mixWith (mix, x1[i], h1[i]);
        }
        done += m;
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
