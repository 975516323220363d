#include "engine/core/FxParamIndex.h"
#include "engine/voice/NoteFx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace vantorel;

// DRIFT's block runner keeps its state in locals and writes a stretch before reading it where
// no read reaches the newer writes: over fast and slow segments, with and without the tone
// corner and the width, with delays near the line's length, and without a line, it gives what
// the per-sample step and advance give, sample for sample, and leaves the same state.
TEST (NoteFxDrift, TheBlockRunnerGivesThePerSampleBits)
{
    struct Case
    {
        float depth, rate, mix, tone, width;
        bool line;
        bool longDelay = false; // delays near the line's length: reads reach back to the newest writes
    };
    const Case cases[] = {
        {0.5f, 0.3f, 1.0f, 0.0f, 0.0f, true},  // tone off, one drift for both channels
        {1.0f, 1.0f, 0.6f, 0.0f, 0.8f, true},  // the shortest segments, the widest swing
        {0.3f, 0.0f, 0.4f, 0.7f, 0.5f, true},  // long segments, tone on
        {0.9f, 0.8f, 1.0f, 0.2f, 1.0f, true},  // tone on, fast
        {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, false}, // no line: the audio passes, the drift still moves
        {0.8f, 0.9f, 1.0f, 0.3f, 0.6f, true, true},
    };
    constexpr double sampleRate = 48000.0;
    const int lineLength = noteFxLineLength (sampleRate);
    const int blocks[] = {512, 1, 77, 512, 300};

    for (const auto& c : cases)
    {
        NoteFxParams params;
        params.p[fxparam::driftDepth] = c.depth;
        params.p[fxparam::driftRate] = c.rate;
        params.p[fxparam::driftMix] = c.mix;
        params.p[fxparam::driftTone] = c.tone;
        params.p[fxparam::driftWidth] = c.width;
        auto k = computeNoteFxCoefficients (fxDrift, params, 220.0f, sampleRate);
        if (c.longDelay)
        {
            k.baseDelay = (float)lineLength - 40.0f;
            k.delaySwing = 36.0f;
        }
        const auto runner = noteFxRunnerFor (k);

        std::vector<float> spanA ((size_t)(4 * lineLength)), spanB ((size_t)(4 * lineLength));
        NoteFxState a[6], b[6];
        attachNoteFxLines (a, 6, spanA.data(), lineLength);
        attachNoteFxLines (b, 6, spanB.data(), lineLength);
        const int slot = c.line ? 0 : 2;
        a[slot].rng = b[slot].rng = 0x1234567u;

        int t = 0;
        for (const int length : blocks)
        {
            std::vector<float> la ((size_t)length), ra ((size_t)length);
            for (int n = 0; n < length; ++n, ++t)
            {
                la[(size_t)n] = 0.7f * std::sin (0.031f * (float)t);
                ra[(size_t)n] = 0.5f * std::sin (0.017f * (float)t + 1.0f);
            }
            auto lb = la, rb = ra;
            runner (k, a[slot], la.data(), ra.data(), length);
            for (int n = 0; n < length; ++n)
            {
                lb[(size_t)n] = processNoteFx (k, b[slot], 0, lb[(size_t)n]);
                rb[(size_t)n] = processNoteFx (k, b[slot], 1, rb[(size_t)n]);
                advanceNoteFx (k, b[slot]);
            }
            ASSERT_EQ (la, lb) << "depth " << c.depth << " rate " << c.rate << " tone " << c.tone;
            ASSERT_EQ (ra, rb) << "depth " << c.depth << " rate " << c.rate << " tone " << c.tone;
        }
        const auto& x = a[slot];
        const auto& y = b[slot];
        EXPECT_EQ (x.writeIndex, y.writeIndex);
        EXPECT_EQ (x.segmentLeft, y.segmentLeft);
        EXPECT_EQ (x.rng, y.rng);
        for (int j = 0; j < 2; ++j)
        {
            EXPECT_EQ (x.driftNow[j], y.driftNow[j]);
            EXPECT_EQ (x.driftStep[j], y.driftStep[j]);
            EXPECT_EQ (x.driftTarget[j], y.driftTarget[j]);
            EXPECT_EQ (x.smooth[j], y.smooth[j]);
        }
        EXPECT_EQ (spanA, spanB);
    }
}
