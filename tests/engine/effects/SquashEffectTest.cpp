/*
 * Feeds constant levels and noise to SquashEffect, a peak limiter with adjustable ratio, and
 * compares the output with gains worked out in closed form. The fixture starts from a -12 dB
 * ceiling, full ratio, full mix and no output gain; each test changes what it needs and calls run,
 * which processes the buffer in place. Steady levels make the expected gain exact at a chosen
 * sample. The gain is state that outlives a run, so the table of levels resets the effect before
 * each case.
 */
#include "engine/effects/SquashEffect.h"

#include "BlockEffectTestHelpers.h"

#include <gtest/gtest.h>

using namespace vantorel;
using namespace vantorel::test;

namespace
{
// The enumerators are the parameter indices for fxSquash, so their order has to match the
// effect's.
enum SquashParam
{
    pCeiling = 0, pRelease, pMix, pAttack, pRatio, pOutput
};

// The value that puts the ceiling at `db` (-48..0).
float ceilingValue (double db)
{
    // For example, -12 dB gives 36 / 48 = 0.75, and 0 dB gives 1.
    return (float) ((db + 48.0) / 48.0);
}

class SquashEffectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        squash.prepare (testSampleRate);
        slot.setOn (true);
        // Attack and release are not set here; tests that leave them alone count on the slot's
        // starting attack being instant.
        slot.set (fxSquash, pCeiling, ceilingValue (-12.0));
        slot.set (fxSquash, pMix, 1.0f);
        slot.set (fxSquash, pRatio, 1.0f);
        slot.set (fxSquash, pOutput, 0.5f); // 0 dB
    }

    void run (juce::AudioBuffer<float>& buffer)
    {
        const auto params = slot.params();
        processInBlocks (buffer, 512, [&] (juce::AudioBuffer<float>& block, int n)
                         { squash.process (block, n, params); });
    }

    SquashEffect squash;
    FxTestSlot slot;
};
} // namespace

// A level above the ceiling is brought down by the ratio exponent: in decibels the output lies
// r of the way from the input level to the ceiling. With an instant attack the gain applies
// from the first sample.
TEST_F (SquashEffectTest, GainReductionFollowsTheRatioAtAKnownLevel)
{
    struct Case
    {
        double levelDb, ceilingDb;
        float ratio;
    };
    // For -6 dB into -12 dB at ratio 0.5, the 6 dB excess is halved and the output is -9 dB. Ratio
    // 0 leaves the level alone, and so does the -20 dB input, which is below its ceiling.
    const Case cases[] = {
        { -6.0, -12.0, 1.0f }, { -6.0, -12.0, 0.5f }, { -6.0, -12.0, 0.25f }, { -6.0, -12.0, 0.0f },
        { 0.0, -24.0, 0.75f }, { -20.0, -12.0, 1.0f }, { -3.0, -48.0, 1.0f },
    };

    for (const auto& c : cases)
    {
        squash.reset();
        slot.set (fxSquash, pCeiling, ceilingValue (c.ceilingDb));
        slot.set (fxSquash, pRatio, c.ratio);
        const float level = (float) std::pow (10.0, c.levelDb / 20.0);
        juce::AudioBuffer<float> buffer (2, 2048);
        for (int i = 0; i < 2048; ++i)
        {
            // The sign alternates while the magnitude stays constant, so a detector must use the
            // absolute value. The other channel is at half the level and would get a different
            // gain if it were measured by itself.
            buffer.setSample (0, i, (i & 1) ? level : -level);
            buffer.setSample (1, i, 0.5f * level);
        }
        run (buffer);

        const double reduction = c.levelDb > c.ceilingDb ? c.ratio * (c.levelDb - c.ceilingDb) : 0.0;
        const double expected = c.levelDb - reduction;
        // Samples 0 and 1 show that the gain is there at once for both signs, and 2047 that it
        // holds.
        for (int i : { 0, 1, 2047 })
        {
            EXPECT_NEAR (toDb (std::abs (buffer.getSample (0, i))), expected, 0.01)
                << c.levelDb << " dB into " << c.ceilingDb << " dB, ratio " << c.ratio << ", sample " << i;
            // Both channels share the gain of the louder one.
            EXPECT_NEAR (buffer.getSample (1, i) / buffer.getSample (0, i), (i & 1) ? 0.5 : -0.5, 1.0e-5);
        }
    }
}

// The gain falls with the attack time constant and recovers with the release time constant.
TEST_F (SquashEffectTest, AttackAndReleaseAreOnePoleTimeConstants)
{
    const double attackMs = 1.0, releaseMs = 50.0;
    // These lines invert exponential scales: attack is 0.05 * 4000^v ms and release 5 * 160^v ms.
    // 1 ms needs v of about 0.361, and 50 ms about 0.454.
    slot.set (fxSquash, pAttack, (float) (std::log (attackMs / 0.05) / std::log (200.0 / 0.05)));
    slot.set (fxSquash, pRelease, (float) (std::log (releaseMs / 5.0) / std::log (160.0)));

    const double ceiling = std::pow (10.0, -12.0 / 20.0);
    // The gain that brings 0.5 down to the ceiling, about 0.2512 / 0.5 = 0.502. The later level of
    // 0.01 is -40 dB, below the ceiling, so the gain then heads back to 1.
    const double target = ceiling / 0.5;
    juce::AudioBuffer<float> buffer (1, 4800 + 4800);
    for (int i = 0; i < 4800; ++i)
        buffer.setSample (0, i, 0.5f);
    for (int i = 4800; i < 9600; ++i)
        buffer.setSample (0, i, 0.01f);
    run (buffer);

    for (int n : { 0, 47, 200 })
    {
        // The exponent uses n + 1 because the gain moves before it is applied to a sample. 1 ms is
        // 48 samples, so n = 47 is one time constant and the gain is about 0.502 + 0.498 * 0.368 =
        // 0.685.
        const double gain = target + (1.0 - target) * std::exp (-(n + 1) / (attackMs * 0.001 * testSampleRate));
        EXPECT_NEAR (buffer.getSample (0, n) / 0.5, gain, 2.0e-4) << "attack sample " << n;
    }
    // The release starts from where the attack ended. After 4800 samples, or 100 time constants,
    // that is practically the target.
    const double held = target + (1.0 - target) * std::exp (-4800.0 / (attackMs * 0.001 * testSampleRate));
    for (int n : { 0, 2399, 4799 })
    {
        // 50 ms is 2400 samples, so at n = 2399 the gain has recovered to about 0.817.
        const double gain = 1.0 + (held - 1.0) * std::exp (-(n + 1) / (releaseMs * 0.001 * testSampleRate));
        EXPECT_NEAR (buffer.getSample (0, 4800 + n) / 0.01, gain, 2.0e-4) << "release sample " << n;
    }
}

TEST_F (SquashEffectTest, MixBlendsInParallelAndOutputTrims)
{
    slot.set (fxSquash, pMix, 0.5f);
    slot.set (fxSquash, pOutput, 0.75f); // +12 dB
    juce::AudioBuffer<float> buffer (2, 256);
    for (int i = 0; i < 256; ++i)
    {
        buffer.setSample (0, i, 0.5f);
        buffer.setSample (1, i, 0.0f);
    }
    run (buffer);

    // Half dry, half limited to the -12 dB ceiling, then +12 dB.
    const double limited = std::pow (10.0, -12.0 / 20.0) / 0.5;
    // This comes to about 1.495, so the test also requires that the output is not clipped at 1.
    const double expected = 0.5 * (0.5 + 0.5 * limited) * std::pow (10.0, 12.0 / 20.0);
    EXPECT_NEAR (buffer.getSample (0, 255), expected, 1.0e-5);
}

TEST_F (SquashEffectTest, MixAtZeroAppliesOnlyTheOutputGainToEveryChannel)
{
    // The mix is just above 0, a value the effect should treat as fully dry.
    slot.set (fxSquash, pMix, 0.0001f);
    slot.set (fxSquash, pOutput, 1.0f); // +24 dB
    // The third channel checks that the output gain reaches beyond a stereo pair.
    juce::AudioBuffer<float> buffer (3, 512);
    fillNoise (buffer, 51);
    juce::AudioBuffer<float> input (buffer);
    run (buffer);
    const float gain = (float) std::pow (10.0, 24.0 / 20.0);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 512; ++i)
            ASSERT_NEAR (buffer.getSample (c, i), input.getSample (c, i) * gain, 1.0e-5f);
    // The output alone could hide a tiny wet share within the tolerance; a gain of exactly 1 shows
    // the limiter stayed at rest.
    EXPECT_EQ (squash.currentGain(), 1.0f);
}

TEST_F (SquashEffectTest, SwitchedOffLeavesBufferAndGain)
{
    juce::AudioBuffer<float> loud (1, 512);
    loud.clear();
    for (int i = 0; i < 512; ++i)
        loud.setSample (0, i, 0.9f);
    run (loud);
    const float gain = squash.currentGain();
    // The gain must have left 1 first, or the last check couldn't tell a kept gain from a reset
    // one.
    ASSERT_LT (gain, 1.0f);

    slot.setOn (false);
    juce::AudioBuffer<float> buffer (2, 512);
    fillNoise (buffer, 52);
    juce::AudioBuffer<float> input (buffer);
    run (buffer);
    EXPECT_TRUE (sameSamples (buffer, input));
    // Switching off freezes the gain instead of resetting it.
    EXPECT_EQ (squash.currentGain(), gain);
}
