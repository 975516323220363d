#include "engine/core/FxParamIndex.h"
#include "engine/voice/NoteFx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace vantorel;

// STRING's block runner keeps its loop in locals and reads a chunk ahead of its writes when the
// loop is longer than a chunk: for loops shorter and longer than that, the shortest delay, the
// full-input burst running across blocks, a partial mix, and without a line, it gives what the
// per-sample step and advance give, sample for sample, and leaves the same state.
TEST (NoteFxString, TheBlockRunnerGivesThePerSampleBits)
{
    struct Case
    {
        float tune, decay, mix, damp, excite, noteHz;
        bool line;
        float delay = 0.0f; // set in place of the tuned delay when positive
    };
    const Case cases[] = {
        {0.25f, 0.5f, 1.0f, 0.5f, 0.3f, 220.0f, true},  // a loop of about 200 samples
        {0.9f, 1.0f, 0.6f, 0.9f, 1.0f, 2000.0f, true},  // a loop shorter than a chunk
        {0.5f, 0.2f, 0.4f, 0.1f, 0.0f, 1000.0f, true},  // about one chunk long
        {0.0f, 0.8f, 1.0f, 0.0f, 0.7f, 40.0f, true},    // the longest loop
        {0.5f, 0.5f, 1.0f, 0.5f, 0.5f, 300.0f, true, 2.0f},
        {0.5f, 0.5f, 1.0f, 0.5f, 0.5f, 300.0f, true, 33.5f}, // at the edge of reading ahead
        {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 220.0f, false},
    };
    constexpr double sampleRate = 48000.0;
    const int lineLength = noteFxLineLength (sampleRate);
    // The 20 ms burst (960 samples) ends inside the fourth block.
    const int blocks[] = {512, 1, 77, 512, 300, 33};

    for (const auto& c : cases)
    {
        NoteFxParams params;
        params.p[fxparam::stringTune] = c.tune;
        params.p[fxparam::stringDecay] = c.decay;
        params.p[fxparam::stringMix] = c.mix;
        params.p[fxparam::stringDamp] = c.damp;
        params.p[fxparam::stringExcite] = c.excite;
        auto k = computeNoteFxCoefficients (fxString, params, c.noteHz, sampleRate);
        if (c.delay > 0.0f)
            k.stringDelay = c.delay;
        const auto runner = noteFxRunnerFor (k);

        std::vector<float> spanA ((size_t)(4 * lineLength)), spanB ((size_t)(4 * lineLength));
        NoteFxState a[6], b[6];
        attachNoteFxLines (a, 6, spanA.data(), lineLength);
        attachNoteFxLines (b, 6, spanB.data(), lineLength);
        const int slot = c.line ? 0 : 2;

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
            ASSERT_EQ (la, lb) << "note " << c.noteHz << " delay " << k.stringDelay << " block " << length;
            ASSERT_EQ (ra, rb) << "note " << c.noteHz << " delay " << k.stringDelay << " block " << length;
        }
        const auto& x = a[slot];
        const auto& y = b[slot];
        EXPECT_EQ (x.writeIndex, y.writeIndex);
        EXPECT_EQ (x.sampleCount, y.sampleCount);
        EXPECT_EQ (x.stringPeak, y.stringPeak);
        for (int j = 0; j < 2; ++j)
        {
            EXPECT_EQ (x.loop[j], y.loop[j]);
            EXPECT_EQ (x.loopDcIn[j], y.loopDcIn[j]);
            EXPECT_EQ (x.loopDcOut[j], y.loopDcOut[j]);
        }
        EXPECT_EQ (spanA, spanB);
    }
}
