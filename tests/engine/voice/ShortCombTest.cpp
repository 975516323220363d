#include "engine/voice/ShortComb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vantorel
{
namespace
{
std::vector<float> impulseResponse (float cutoffHz, float ratio, float feedback, double sampleRate,
                                    int length)
{
    ShortComb comb;
    std::vector<float> out ((size_t)length);
    for (int i = 0; i < length; ++i)
        out[(size_t)i] = combTick (comb, 1, i == 0 ? 1.0f : 0.0f, cutoffHz, ratio, feedback, sampleRate);
    return out;
}

TEST (ShortComb, EchoesAtTheTunedDelayWithItsFeedback)
{
    // 480 Hz at 48 kHz: 100 samples; the output is scaled by sqrt(1 - fb^2).
    const auto scale = std::sqrt (1.0f - 0.25f);
    const auto y = impulseResponse (240.0f, 2.0f, 0.5f, 48000.0, 320);
    for (size_t i = 0; i < y.size(); ++i)
    {
        const float expected =
            i == 0
                ? scale
                : (i == 100 ? 0.5f * scale : (i == 200 ? 0.25f * scale : (i == 300 ? 0.125f * scale : 0.0f)));
        EXPECT_FLOAT_EQ (y[i], expected) << i;
    }

    // A delay of 100.5 samples splits each echo over two samples.
    const auto half = impulseResponse (2000.0f, 1.0f, -0.5f, 201000.0, 110);
    EXPECT_FLOAT_EQ (half[100], -0.25f * scale);
    EXPECT_FLOAT_EQ (half[101], -0.25f * scale);
    EXPECT_FLOAT_EQ (half[99], 0.0f);
    EXPECT_FLOAT_EQ (half[102], 0.0f);
}

TEST (ShortComb, DelayAndFeedbackAreHeldInRange)
{
    // 20 Hz at 48 kHz would be 2400 samples; the line holds 254. Feedback 2 is held at 0.95.
    const auto scale = std::sqrt (1.0f - 0.95f * 0.95f);
    const auto y = impulseResponse (20.0f, 1.0f, 2.0f, 48000.0, 300);
    EXPECT_FLOAT_EQ (y[0], scale);
    EXPECT_FLOAT_EQ (y[254], 0.95f * scale);
    EXPECT_FLOAT_EQ (y[253], 0.0f);

    // 18 kHz at 22.05 kHz is short of 2 samples: held at 2.
    const auto shortest = impulseResponse (18000.0f, 1.0f, 0.5f, 22050.0, 8);
    EXPECT_FLOAT_EQ (shortest[2], 0.5f * std::sqrt (0.75f));
    EXPECT_FLOAT_EQ (shortest[1], 0.0f);

    ShortComb comb;
    EXPECT_EQ (combTick (comb, 0, 0.3f, 1000.0f, 0.0f, 0.5f, 48000.0), 0.3f);
    EXPECT_EQ (combTick (comb, 0, 0.3f, 1000.0f, 1.0f, 0.5f, 0.0), 0.3f);
}
} // namespace
} // namespace vantorel
