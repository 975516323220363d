#include "engine/voice/NoteFxKernels.h"

#include <algorithm>
#include <cmath>

namespace vantorel::notefx
{
namespace
{
// One channel's loop state in locals: the loop filter and its DC blocker.
struct StringLoop
{
    float loop, dcIn, dcOut;
};

// String::step after the read h, writing the loop's next input at w.
VANTOREL_ALWAYS_INLINE void feedLoop (StringLoop& s, float* line, int w, float h, float x, float damp,
                                      float feedback, float excite) noexcept
{
    s.loop += (h - s.loop) * damp;
    const float z = dcBlock (s.loop, s.dcIn, s.dcOut, 0.995f);
    line[w] = std::clamp (z * feedback + excite * x, -4.0f, 4.0f);
}

constexpr int stringChunk = 32;
} // namespace

template <>
void runBlock<String> (const NoteFxCoefficients& k, NoteFxState& st, float* left, float* right,
                       int numSamples) noexcept
{
    if (!st.hasLine())
        return; // the audio passes and nothing advances

    const MixRamp ramp{k.mix, k.mix, numSamples};
    const int lineLength = st.lineLength;
    float* const line0 = st.line;
    float* const line1 = st.line + lineLength;
    const float delay = std::min ((float)(lineLength - 3), k.stringDelay);
    const float damp = k.stringDamp, feedback = k.feedback, exciteLevel = k.exciteLevel;
    const int burstSamples = k.burstSamples;

    int writeIndex = st.writeIndex, sampleCount = st.sampleCount;
    StringLoop s0{st.loop[0], st.loopDcIn[0], st.loopDcOut[0]};
    StringLoop s1{st.loop[1], st.loopDcIn[1], st.loopDcOut[1]};
    float peak = st.stringPeak;

    // A loop longer than a chunk reads only what earlier chunks wrote, so a chunk's reads go
    // first and no longer wait on its writes.
    const bool readsFirst = delay > (float)(stringChunk + 1);

    for (int done = 0; done < numSamples; done += stringChunk)
    {
        const int m = std::min (stringChunk, numSamples - done);
        float h0[stringChunk], h1[stringChunk];
        if (readsFirst)
        {
            int i = 0, w = writeIndex;
#if VANTOREL_SSE2_BUILD
            for (; i + 4 <= m; i += 4)
            {
                readFourWithinLine (line0, lineLength, w, simd::F4::splat (delay)).storeu (h0 + i);
                readFourWithinLine (line1, lineLength, w, simd::F4::splat (delay)).storeu (h1 + i);
                w = w + 4 < lineLength ? w + 4 : w + 4 - lineLength;
            }
#endif
            for (; i < m; ++i)
            {
                h0[i] = readWithinLine (line0, lineLength, w, delay);
                h1[i] = readWithinLine (line1, lineLength, w, delay);
                w = w + 1 < lineLength ? w + 1 : 0;
            }
        }

        float* const x0 = left + done;
        float* const x1 = right + done;
        for (int i = 0; i < m; ++i)
        {
            const float e = sampleCount < burstSamples ? 1.0f : exciteLevel;
            if (!readsFirst)
            {
                h0[i] = readWithinLine (line0, lineLength, writeIndex, delay);
                h1[i] = readWithinLine (line1, lineLength, writeIndex, delay);
            }
            const float a = h0[i], b = h1[i];
            feedLoop (s0, line0, writeIndex, a, x0[i], damp, feedback, e);
            feedLoop (s1, line1, writeIndex, b, x1[i], damp, feedback, e);
            // max (max (p d, |a|) d, |b|) as max (p d d, |a| d, |b|): a rounded product keeps the
            // order of non-negative values, so the bits are the same and the peak's own chain
            // is shorter.
            peak = std::max (peak * 0.9999f * 0.9999f, std::max (std::abs (a) * 0.9999f, std::abs (b)));

            writeIndex = writeIndex + 1 < lineLength ? writeIndex + 1 : 0;
            if (sampleCount < (1 << 30))
                ++sampleCount;
        }

        // The outputs once the loop has taken the inputs, in a pass of their own.
        for (int i = 0; i < m; ++i)
        {
            const float mix = ramp.at (done + i);
            x0[i] = mixWith (mix, x0[i], h0[i]);
            x1[i] = mixWith (mix, x1[i], h1[i]);
        }
    }

    st.writeIndex = writeIndex;
    st.sampleCount = sampleCount;
    st.loop[0] = s0.loop;
    st.loopDcIn[0] = s0.dcIn;
    st.loopDcOut[0] = s0.dcOut;
    st.loop[1] = s1.loop;
    st.loopDcIn[1] = s1.dcIn;
    st.loopDcOut[1] = s1.dcOut;
    st.stringPeak = peak;
}
} // namespace vantorel::notefx
