#include "engine/core/FxParamIndex.h"
#include "engine/voice/NoteFx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace vantorel;

namespace
{
constexpr double sampleRate = 48000.0;

// Runs k's block runner over blocks of these lengths on a's slot and the per-sample step and
// advance on b's, asserting the same samples; a and b start alike.
void expectPerSampleBits (const NoteFxCoefficients& k, NoteFxState& a, NoteFxState& b, const char* what)
{
    // The 20 ms burst (960 samples) ends inside the fourth block.
    const int blocks[] = {512, 1, 77, 512, 300, 33};
    const auto runner = noteFxRunnerFor (k);
    int t = 0;
    for (const int length : blocks)
    {
        std::vector<float> la ((size_t)length), ra ((size_t)length);
        for (int n = 0; n < length; ++n, ++t)
        {
            la[(size_t)n] = 0.7f * std::sin (0.031f * (float)t) * (t % 700 < 350 ? 1.0f : 0.1f);
            ra[(size_t)n] = 0.5f * std::sin (0.017f * (float)t + 1.0f);
        }
        auto lb = la, rb = ra;
        runner (k, a, la.data(), ra.data(), length);
        for (int n = 0; n < length; ++n)
        {
            lb[(size_t)n] = processNoteFx (k, b, 0, lb[(size_t)n]);
            rb[(size_t)n] = processNoteFx (k, b, 1, rb[(size_t)n]);
            advanceNoteFx (k, b);
        }
        ASSERT_EQ (la, lb) << what << ", block " << length;
        ASSERT_EQ (ra, rb) << what << ", block " << length;
    }
}
// Two alike voices' six slot states over their own lines, slot 0 with a line and slot 2 without.
struct TwinSlots
{
    explicit TwinSlots (int lineLength)
        : spanA ((size_t)(4 * lineLength)), spanB ((size_t)(4 * lineLength))
    {
        attachNoteFxLines (a, 6, spanA.data(), lineLength);
        attachNoteFxLines (b, 6, spanB.data(), lineLength);
    }

    std::vector<float> spanA, spanB;
    NoteFxState a[6], b[6];
};
} // namespace

// STRING's block runner keeps its loop in locals and reads a chunk ahead of its writes when the
// loop is longer than a chunk: for loops shorter and longer than that, the shortest delay, the
// full-input burst running across blocks, a partial mix, and without a line, it gives what the
// per-sample step and advance give, sample for sample, and leaves the same state.
TEST (NoteFxBlockRunners, StringGivesThePerSampleBits)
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
    const int lineLength = noteFxLineLength (sampleRate);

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
        TwinSlots twins (lineLength);
        const int slot = c.line ? 0 : 2;
        const auto what = "note " + std::to_string (c.noteHz) + ", delay " + std::to_string (k.stringDelay);
        expectPerSampleBits (k, twins.a[slot], twins.b[slot], what.c_str());
        if (HasFatalFailure())
            return;
        const auto& x = twins.a[slot];
        const auto& y = twins.b[slot];
        EXPECT_EQ (x.writeIndex, y.writeIndex);
        EXPECT_EQ (x.sampleCount, y.sampleCount);
        EXPECT_EQ (x.stringPeak, y.stringPeak);
        for (int j = 0; j < 2; ++j)
        {
            EXPECT_EQ (x.loop[j], y.loop[j]);
            EXPECT_EQ (x.loopDcIn[j], y.loopDcIn[j]);
            EXPECT_EQ (x.loopDcOut[j], y.loopDcOut[j]);
        }
        EXPECT_EQ (twins.spanA, twins.spanB);
    }
}

// PUNCH's block runner keeps its envelopes in locals: over loud and quiet stretches, at slow and
// fast speeds and partial mixes, it gives the per-sample bits and leaves the same envelopes.
TEST (NoteFxBlockRunners, PunchGivesThePerSampleBits)
{
    struct Case
    {
        float attack, sustain, mix, speed;
    };
    const Case cases[] = {{0.8f, 0.3f, 1.0f, 0.5f}, {0.0f, 1.0f, 0.4f, 0.0f}, {1.0f, 0.0f, 0.7f, 1.0f}};
    for (const auto& c : cases)
    {
        NoteFxParams params;
        params.p[fxparam::punchAttack] = c.attack;
        params.p[fxparam::punchSustain] = c.sustain;
        params.p[fxparam::punchMix] = c.mix;
        params.p[fxparam::punchSpeed] = c.speed;
        const auto k = computeNoteFxCoefficients (fxPunch, params, 220.0f, sampleRate);
        NoteFxState a, b;
        const auto what = "attack " + std::to_string (c.attack) + ", speed " + std::to_string (c.speed);
        expectPerSampleBits (k, a, b, what.c_str());
        if (HasFatalFailure())
            return;
        EXPECT_EQ (a.fast, b.fast);
        EXPECT_EQ (a.slow, b.slow);
        EXPECT_EQ (a.hold, b.hold);
        EXPECT_EQ (a.punchGain, b.punchGain);
    }
}

// DRIFT's block runner keeps its state in locals, works out delays and reads four samples at a
// time, and writes a stretch before reading it where no read reaches the newer writes: over fast
// and slow segments, with and without the tone corner and the width, with delays near the
// line's length, and without a line, it gives the per-sample bits and leaves the same state.
TEST (NoteFxBlockRunners, DriftGivesThePerSampleBits)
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
    const int lineLength = noteFxLineLength (sampleRate);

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

        TwinSlots twins (lineLength);
        const int slot = c.line ? 0 : 2;
        twins.a[slot].rng = twins.b[slot].rng = 0x1234567u;
        const auto what = "depth " + std::to_string (c.depth) + ", rate " + std::to_string (c.rate) + ", tone "
                          + std::to_string (c.tone);
        expectPerSampleBits (k, twins.a[slot], twins.b[slot], what.c_str());
        if (HasFatalFailure())
            return;
        const auto& x = twins.a[slot];
        const auto& y = twins.b[slot];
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
        EXPECT_EQ (twins.spanA, twins.spanB);
    }
}
