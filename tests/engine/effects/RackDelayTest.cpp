/*
 * Tests the rack's delay in two parts: how parameter values turn into settings, and whether the
 * block loop matches the per-sample step. In the first part the fixture stores values for slot 0,
 * and prepareDelaySettings derives times in samples, loop gains and the fields of each character
 * from them. The second part fills the settings by hand and feeds the same noise to two separate
 * pairs of state and delay line. Both pairs carry on from block to block, so a small difference
 * early on can still show in the comparison at the end.
 */
#include "engine/effects/RackDelay.h"

#include "tests/engine/effects/EffectsTestParams.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
using namespace vantorel;

constexpr double sampleRate = 48000.0;
// Longer than the 480000 samples of the longest free time, so the line limits the time only where
// a test passes a shorter one.
constexpr int lineLength = 616800; // ceil(12.85 x 48000)

struct RackDelaySettings : ::testing::Test
{
    test::ParamStore store;
    FxRackBindings rack;
    RackSlotSettings settings;

    // Returns the stored parameter so that a test can change it later through store.set without
    // binding it again.
    ParamPtr param (int index, float value) { return store.slotParam (rack, 0, fxDelay, index, value); }

    // Starts from default settings on each call, so no field survives from an earlier mode. The
    // tempo matters only once sync is on.
    void prepare (float rackFeedback = 0.0f, double tempo = 120.0)
    {
        const FxSlotParams params { rack.slots[0], nullptr, nullptr, 0 };
        settings = RackSlotSettings {};
        prepareDelaySettings (settings, params, sampleRate, lineLength, rackFeedback, tempo);
    }
};

TEST_F (RackDelaySettings, TimesSyncedAndFree)
{
    auto time = param (0, 1.0f);
    prepare();
    EXPECT_EQ (settings.delaySamples, 480000); // 10 s
    EXPECT_FLOAT_EQ (settings.delayLeft, 480000.0f);
    {
        // A line shorter than the time limits it to L - 1, and the taps to L - 2.
        const FxSlotParams params { rack.slots[0], nullptr, nullptr, 0 };
        prepareDelaySettings (settings, params, sampleRate, 1000, 0.0f, 120.0);
        EXPECT_EQ (settings.delaySamples, 999);
        EXPECT_FLOAT_EQ (settings.delayLeft, 998.0f);
    }

    store.set (time, 0.0f);
    prepare();
    EXPECT_EQ (settings.delaySamples, 48); // 1 ms

    // From here on the time value picks a note length instead of a time in seconds.
    param (3, 1.0f); // sync
    store.set (time, 1.0f);
    prepare (0.0f, 120.0);
    EXPECT_EQ (settings.delaySamples, 192000); // "2/1": 8 quarter notes at 120 bpm
    // Halfway into the third of sixteen equal steps, clear of both edges. At 100 bpm a quarter
    // note lasts 0.6 s, so a sixteenth is 0.15 s.
    store.set (time, 2.5f / 16.0f);
    prepare (0.0f, 100.0);
    EXPECT_EQ (settings.delaySamples, 7200); // "1/16": 0.15 s
}

TEST_F (RackDelaySettings, LoopGainStaysBelowNinetyFivePercent)
{
    param (1, 1.0f);  // feedback
    param (17, 1.0f); // right feedback x2
    param (18, 1.0f); // cross
    // Everything that feeds the loop is at its top, the rack's own feedback included. Each side
    // receives its own feedback plus the other side's cross feed, so it is their sum that must
    // stay below 1 for the repeats to die away.
    prepare (1.0f);
    EXPECT_LE (settings.feedbackLeft + settings.cross, 0.95f + 1.0e-6f);
    EXPECT_LE (settings.feedbackRight + settings.cross, 0.95f + 1.0e-6f);
    // The limit must not be met by simply dropping the cross feed.
    EXPECT_GT (settings.cross, 0.0f);
}

TEST_F (RackDelaySettings, CharactersSetOnlyTheirFields)
{
    auto bits = param (9, 1.0f);
    auto mode = param (7, 0.0f);
    param (11, 1.0f); // wow
    prepare();
    EXPECT_EQ (settings.mode, 0);
    EXPECT_FLOAT_EQ (settings.quantStep, 0.0f); // 16 bits
    EXPECT_FLOAT_EQ (settings.wowDepth, 0.0f);  // no wow in "Digital"
    store.set (bits, 0.0f);
    prepare();
    EXPECT_FLOAT_EQ (settings.quantStep, 2.0f); // 1 bit

    // The three modes sit at 0, 0.5 and 1. Wow is still at 1 from above and now takes effect:
    // 0.0044 x 48000 is 211.2 samples.
    store.set (mode, 0.5f);
    prepare();
    EXPECT_EQ (settings.mode, 1);
    EXPECT_FLOAT_EQ (settings.wowDepth, 0.0044f * 48000.0f);
    EXPECT_FLOAT_EQ (settings.hiCutCoefficient, 1.0f);
    EXPECT_FLOAT_EQ (settings.noise, 0.0f);

    store.set (mode, 1.0f);
    param (15, 1.0f); // noise
    prepare();
    EXPECT_EQ (settings.mode, 2);
    EXPECT_NEAR (settings.noise, 0.0014f, 1.0e-7f);
    EXPECT_NEAR (settings.damp, 0.92f, 1.0e-6f);
}
} // namespace

// The block loop keeps its settings and filter memories in locals; it must give, bit for bit, what
// the per-sample step gives (the rack's order: wow and flutter move, then each channel), in each
// character and with ping-pong, cross feed, low cut, bit reduction, diffusion and noise.
TEST (RackDelayBlock, GivesThePerSampleStepsBits)
{
    struct Case
    {
        const char* name;
        int mode;
        bool pingPong, stereo;
        float cross, loCut, quantStep, diffuse, noise;
        int channels;
    };
    const Case cases[] = {
        { "digital plain", 0, false, true, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2 },
        { "digital crossed, cut, crushed, diffused", 0, true, true, 0.3f, 0.02f, 1.0f / 64.0f, 0.5f, 0.0f, 2 },
        { "tape ping-pong low cut", 1, true, true, 0.0f, 0.02f, 0.0f, 0.0f, 0.0f, 2 },
        { "bbd crossed noisy", 2, false, true, 0.25f, 0.0f, 0.0f, 0.0f, 0.004f, 2 },
        { "tape mono buffer", 1, true, false, 0.4f, 0.01f, 0.0f, 0.0f, 0.0f, 1 },
        { "bbd three channels", 2, true, true, 0.2f, 0.01f, 0.0f, 0.0f, 0.002f, 3 },
    };
    constexpr int length = 4000, blockSize = 300, blocks = 7;
    for (const auto& k : cases)
    {
        RackSlotSettings s;
        s.mode = k.mode;
        s.pingPong = k.pingPong;
        s.delayLeft = 1.4f; // near the shortest tap: the other side's fresh write is read
        // The fraction makes this tap read between samples. Without wow it first reaches recorded
        // noise in the fourth block, as three blocks hold only 900 samples.
        s.delayRight = 977.25f;
        s.feedbackLeft = 0.6f;
        s.feedbackRight = 0.45f;
        s.cross = k.cross;
        s.loCutCoefficient = k.loCut;
        s.hiCutCoefficient = 0.3f;
        s.quantStep = k.quantStep;
        s.diffuse = k.diffuse;
        s.noise = k.noise;
        // The digital mode has no wow, so these fields keep their defaults there.
        if (k.mode != 0)
        {
            s.wowRateHz = 0.7f;
            s.flutterRateHz = 6.3f;
            // Half depth: 105.6 samples of wow, and 8.64 of flutter on the next line.
            s.wowDepth = 0.0044f * 0.5f * (float) sampleRate;
            s.flutterDepth = 0.00036f * 0.5f * (float) sampleRate;
            s.damp = 0.3f;
            s.saturation = 2.5f;
        }

        RackSlotState blockState, sampleState;
        // Both noise generators start alike. The outputs then match only if both paths draw the
        // same number of values in the same order.
        blockState.noiseState = sampleState.noiseState = 12345u;
        FxDelayLine blockLine, sampleLine;
        blockLine.prepare (2, length);
        sampleLine.prepare (2, length);
        std::vector<float> blockOut[3], sampleOut[3];
        unsigned seed = 1;
        for (int b = 0; b < blocks; ++b)
        {
            // Each block's ramp begins where the last one ended: 0.2 to 0.3, then 0.3 to 0.4, up
            // to 0.9 in the seventh block.
            const MixRamp mix { 0.2f + 0.1f * (float) b, 0.3f + 0.1f * (float) b, blockSize };
            float in[3][blockSize];
            for (auto& channel : in)
                for (auto& v : channel)
                {
                    // Unsigned arithmetic wraps on overflow, so the sequence is the same on each
                    // run.
                    seed = seed * 1103515245u + 12345u;
                    // Sixteen bits scaled to -1 up to just below 1: 0 gives -1 and 32768 gives 0.
                    v = (float) ((seed >> 8) & 0xffff) / 32768.0f - 1.0f;
                }
            float a[3][blockSize], c[3][blockSize];
            std::memcpy (a, in, sizeof (in));
            std::memcpy (c, in, sizeof (in));
            float* lane[3] = { a[0], a[1], a[2] };
            processDelayBlock (blockState, s, blockLine, lane, k.channels, k.stereo, blockSize, mix, sampleRate);
            for (int i = 0; i < blockSize; ++i)
            {
                // Moves once per frame, ahead of the channels. Inside the channel loop it would
                // run twice as fast in stereo, and the two sides would see different phases.
                advanceDelay (sampleState, s, sampleRate);
                for (int ch = 0; ch < k.channels; ++ch)
                    c[ch][i] = processDelaySample (sampleState, s, sampleLine, ch, k.stereo, c[ch][i], mix.at (i));
                // The per-sample step leaves the write index alone, so it is moved here once all
                // channels have used the frame. The block loop moves its own index.
                if (++sampleLine.writeIndex >= sampleLine.length)
                    sampleLine.writeIndex = 0;
            }
            for (int ch = 0; ch < k.channels; ++ch)
            {
                blockOut[ch].insert (blockOut[ch].end(), a[ch], a[ch] + blockSize);
                sampleOut[ch].insert (sampleOut[ch].end(), c[ch], c[ch] + blockSize);
            }
        }
        for (int ch = 0; ch < k.channels; ++ch)
            EXPECT_EQ (0, std::memcmp (blockOut[ch].data(), sampleOut[ch].data(), sizeof (float) * blockOut[ch].size()))
                << k.name << ", channel " << ch;
        EXPECT_EQ (blockLine.writeIndex, sampleLine.writeIndex) << k.name;
        EXPECT_EQ (blockState.noiseState, sampleState.noiseState) << k.name;
        EXPECT_EQ (blockState.wowPhase, sampleState.wowPhase) << k.name;
        // Both sides are compared even when one channel ran, so a stray write to the other side
        // shows too.
        for (int side = 0; side < 2; ++side)
        {
            EXPECT_EQ (blockState.delayDamp[side], sampleState.delayDamp[side]) << k.name;
            EXPECT_EQ (blockState.delayLowCutB[side], sampleState.delayLowCutB[side]) << k.name;
            EXPECT_EQ (blockState.delayDiffuse[side], sampleState.delayDiffuse[side]) << k.name;
            EXPECT_EQ (0, std::memcmp (blockLine.buffer.getReadPointer (side), sampleLine.buffer.getReadPointer (side),
                                       sizeof (float) * length))
                << k.name;
        }
    }
}
