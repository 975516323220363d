/*
 * Checks how StereoImageEffect treats a stereo pair: side scaling, balance, a delay on the right
 * channel and a low cut on the side signal. The fixture sets neutral width and balance, and run
 * passes a buffer through the effect in place. Expected samples come from a mid/side calculation
 * on a saved copy of the input, from impulse positions, or from the filter's frequency response.
 * The remaining test covers the two cases in which the buffer must come back untouched: a single
 * channel, and the switch turned off.
 */
#include "engine/effects/StereoImageEffect.h"

#include "BlockEffectTestHelpers.h"

#include <gtest/gtest.h>

using namespace vantorel;
using namespace vantorel::test;

namespace
{
// Each enumerator serves as the parameter index in slot.set for fxStereo, so the order must be
// kept.
enum StereoParam
{
    pWidth = 0, pBassMono, pHaas, pBalance
};

class StereoImageEffectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        stereo.prepare (testSampleRate);
        slot.setOn (true);
        // Neutral is the middle of both ranges: the side factor is 2 * 0.5 = 1 and both balance
        // gains are 1. Bass mono and Haas stay at the slot's starting values.
        slot.set (fxStereo, pWidth, 0.5f);
        slot.set (fxStereo, pBalance, 0.5f);
    }

    void run (juce::AudioBuffer<float>& buffer)
    {
        const auto params = slot.params();
        processInBlocks (buffer, 512, [&] (juce::AudioBuffer<float>& block, int n)
                         { stereo.process (block, n, params); });
    }

    StereoImageEffect stereo;
    FxTestSlot slot;
};
} // namespace

TEST_F (StereoImageEffectTest, NeutralSettingsReturnTheInput)
{
    juce::AudioBuffer<float> buffer (2, 4096);
    fillNoise (buffer, 41);
    juce::AudioBuffer<float> input (buffer);
    run (buffer);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 4096; ++i)
            ASSERT_NEAR (buffer.getSample (c, i), input.getSample (c, i), 1.0e-6f);
}

// The side signal is scaled by 2 x width and the balance gains weigh the two sides.
TEST_F (StereoImageEffectTest, WidthScalesTheSideAndBalanceTheChannels)
{
    struct Case
    {
        float width, balance;
        double leftGain, rightGain;
    };
    // Balance lowers only the side it moves away from: at 0.75 the left gain is 0.5 and the right
    // stays 1, and at either end one channel is silent.
    const Case cases[] = {
        { 0.0f, 0.5f, 1.0, 1.0 }, { 0.25f, 0.5f, 1.0, 1.0 }, { 1.0f, 0.5f, 1.0, 1.0 },
        { 0.5f, 0.0f, 1.0, 0.0 }, { 0.5f, 1.0f, 0.0, 1.0 },  { 0.75f, 0.75f, 0.5, 1.0 },
    };

    for (const auto& c : cases)
    {
        stereo.reset();
        slot.set (fxStereo, pWidth, c.width);
        slot.set (fxStereo, pBalance, c.balance);
        juce::AudioBuffer<float> buffer (2, 2048);
        fillNoise (buffer, 42);
        juce::AudioBuffer<float> input (buffer);
        run (buffer);

        const double w = 2.0 * c.width;
        for (int i = 0; i < 2048; ++i)
        {
            const double l = input.getSample (0, i), r = input.getSample (1, i);
            // With l = 0.8, r = 0.4 and width 0.25, mid is 0.6 and side 0.2 * 0.5 = 0.1, giving
            // 0.7 and 0.5. Width 0 would give 0.6 on both channels.
            const double mid = (l + r) / 2.0, side = (l - r) / 2.0 * w;
            ASSERT_NEAR (buffer.getSample (0, i), (mid + side) * c.leftGain, 1.0e-5)
                << "width " << c.width << " balance " << c.balance;
            ASSERT_NEAR (buffer.getSample (1, i), (mid - side) * c.rightGain, 1.0e-5)
                << "width " << c.width << " balance " << c.balance;
        }
    }
}

// The Haas delay is round(haas x 20 ms x sample rate) samples on the right channel only.
TEST_F (StereoImageEffectTest, HaasDelaysTheRightChannel)
{
    struct Case
    {
        double sampleRate;
        float haas;
        int delay;
    };
    // At 44100 Hz the full setting gives 0.02 * 44100 = 882 samples. The delay is a time, so 0.25
    // at 96000 Hz and 0.5 at 48000 Hz both give 480.
    const Case cases[] = {
        { 48000.0, 1.0f, 960 }, { 48000.0, 0.5f, 480 }, { 44100.0, 1.0f, 882 }, { 96000.0, 0.25f, 480 },
        { 48000.0, 0.0f, 0 },
    };

    for (const auto& c : cases)
    {
        // The length in samples depends on the rate, so the effect is prepared anew for each case.
        stereo.prepare (c.sampleRate);
        slot.set (fxStereo, pHaas, c.haas);
        juce::AudioBuffer<float> buffer (2, 4096);
        buffer.clear();
        // The impulses differ in level and position, so either one leaking into the other channel
        // can be recognised. The longest delay puts the right one at 1160, well inside the buffer.
        buffer.setSample (0, 100, 0.5f);
        buffer.setSample (1, 200, 1.0f);
        run (buffer);

        EXPECT_FLOAT_EQ (buffer.getSample (0, 100), 0.5f) << c.sampleRate << " " << c.haas;
        EXPECT_FLOAT_EQ (buffer.getSample (1, 200 + c.delay), 1.0f) << c.sampleRate << " " << c.haas;
        // The peaks over the whole buffer show that neither channel holds anything louder than its
        // own impulse.
        EXPECT_FLOAT_EQ (buffer.getMagnitude (1, 0, 4096), 1.0f);
        EXPECT_FLOAT_EQ (buffer.getMagnitude (0, 0, 4096), 0.5f);
    }
}

TEST_F (StereoImageEffectTest, BassMonoCutsLowSideContent)
{
    slot.set (fxStereo, pBassMono, 1.0f); // one-pole side low cut at 400 Hz

    // The side path is x - lowpass(x), a one-pole high-pass: its gain at f in closed form.
    auto expectedDb = [] (double f)
    {
        // The coefficient is about 0.051, and z below stands for a delay of one sample. The
        // formula gives about -20 dB at 40 Hz, -3.2 dB at 400 Hz and -0.3 dB at 4000 Hz.
        const double a = 1.0 - std::exp (-2.0 * pi * 400.0 / testSampleRate);
        const std::complex<double> z = std::polar (1.0, -2.0 * pi * f / testSampleRate);
        return toDb (std::abs (1.0 - a / (1.0 - (1.0 - a) * z)));
    };

    for (double f : { 40.0, 400.0, 4000.0 })
    {
        stereo.reset();
        juce::AudioBuffer<float> buffer (2, 48000);
        fillSine (buffer, 0, f, 0.25);
        // A phase of pi makes the right channel the inverse of the left. The mid signal is then
        // zero and the left output is the filtered side alone.
        fillSine (buffer, 1, f, 0.25, testSampleRate, 0, pi);
        run (buffer);
        // The first half second is left out so that the filter settles; the rest holds whole
        // cycles of all three tones, 20 of them at 40 Hz.
        const double measured = toDb (toneAmplitude (buffer.getReadPointer (0, 24000), 24000, f) / 0.25);
        EXPECT_NEAR (measured, expectedDb (f), 0.1) << f;
    }
}

TEST_F (StereoImageEffectTest, NeedsTwoChannelsAndTheOnSwitch)
{
    // Width 0 would fold a stereo pair into its mid signal, so an unchanged buffer shows that the
    // effect did not act.
    slot.set (fxStereo, pWidth, 0.0f);
    juce::AudioBuffer<float> mono (1, 512);
    fillNoise (mono, 43);
    juce::AudioBuffer<float> monoInput (mono);
    run (mono);
    EXPECT_TRUE (sameSamples (mono, monoInput));

    slot.setOn (false);
    juce::AudioBuffer<float> buffer (2, 512);
    fillNoise (buffer, 44);
    juce::AudioBuffer<float> input (buffer);
    run (buffer);
    EXPECT_TRUE (sameSamples (buffer, input));
}
