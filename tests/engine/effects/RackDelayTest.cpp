#include "engine/effects/RackDelay.h"

#include "tests/engine/effects/EffectsTestParams.h"

#include <gtest/gtest.h>

namespace
{
using namespace vantorel;

constexpr double sampleRate = 48000.0;
constexpr int lineLength = 616800; // ceil(12.85 x 48000)

struct RackDelaySettings : ::testing::Test
{
    test::ParamStore store;
    FxRackBindings rack;
    RackSlotSettings settings;

    ParamPtr param (int index, float value) { return store.slotParam (rack, 0, fxDelay, index, value); }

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

    param (3, 1.0f); // sync
    store.set (time, 1.0f);
    prepare (0.0f, 120.0);
    EXPECT_EQ (settings.delaySamples, 192000); // "2/1": 8 quarter notes at 120 bpm
    store.set (time, 2.5f / 16.0f);
    prepare (0.0f, 100.0);
    EXPECT_EQ (settings.delaySamples, 7200); // "1/16": 0.15 s
}

TEST_F (RackDelaySettings, LoopGainStaysBelowNinetyFivePercent)
{
    param (1, 1.0f);  // feedback
    param (17, 1.0f); // right feedback x2
    param (18, 1.0f); // cross
    prepare (1.0f);
    EXPECT_LE (settings.feedbackLeft + settings.cross, 0.95f + 1.0e-6f);
    EXPECT_LE (settings.feedbackRight + settings.cross, 0.95f + 1.0e-6f);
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
