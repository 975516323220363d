#include "engine/effects/EqEffect.h"

#include "BlockEffectTestHelpers.h"

#include <gtest/gtest.h>

using namespace vantorel;
using namespace vantorel::test;

namespace
{
enum EqParam
{
    pSub = 0, pLowFreq, pLowGain, pMidFreq, pMidGain, pMidQ, pHighFreq, pHighGain, pSlope
};

class EqEffectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        eq.prepare (testSampleRate);
        slot.setOn (true);
        slot.set (fxEq, pLowGain, 0.5f);
        slot.set (fxEq, pMidGain, 0.5f);
        slot.set (fxEq, pHighGain, 0.5f);
        slot.set (fxEq, pLowFreq, 0.5f);
        slot.set (fxEq, pMidFreq, 0.5f);
        slot.set (fxEq, pHighFreq, 0.5f);
        slot.set (fxEq, pMidQ, 0.5f);
        slot.set (fxEq, pSlope, 0.5f);
    }

    // Steady-state gain in dB of channel `channel` for a tone, after the filters settled.
    double gainDbAt (double frequency, int channels = 2, int channel = 0, bool antiPhase = false)
    {
        eq.reset();
        const int n = 96000;
        juce::AudioBuffer<float> buffer (channels, n);
        for (int c = 0; c < channels; ++c)
            fillSine (buffer, c, frequency, 0.25, testSampleRate, 0, (antiPhase && c == 1) ? pi : 0.0);
        const auto params = slot.params();
        processInBlocks (buffer, 512, [&] (juce::AudioBuffer<float>& block, int count)
                         { eq.process (block, count, params); });
        return toDb (toneAmplitude (buffer.getReadPointer (channel, n / 2), n / 2, frequency) / 0.25);
    }

    EqEffect eq;
    FxTestSlot slot;
};
} // namespace

// Cookbook designs: a peak reaches its full gain at its centre, a shelf half its gain (in dB)
// at its corner and its full gain far beyond.
TEST_F (EqEffectTest, BandsReachTheirGainsAtTheirFrequencies)
{
    struct Case
    {
        const char* name;
        int gainParam, freqParam;
        float gain, freq;
        double hz, expectedDb, tolerance;
    };
    const double lowCorner = 40.0 * std::pow (12.5, 0.3);
    const double midCentre = 200.0 * std::pow (30.0, 0.4);
    const double highCorner = 1500.0 * std::pow (16000.0 / 1500.0, 0.2);
    const Case cases[] = {
        { "mid cut at its centre", pMidGain, pMidFreq, 0.0f, 0.4f, midCentre, -18.0, 0.05 },
        { "mid boost at its centre", pMidGain, pMidFreq, 0.75f, 0.4f, midCentre, 9.0, 0.05 },
        { "low boost at its corner", pLowGain, pLowFreq, 1.0f, 0.3f, lowCorner, 9.0, 0.05 },
        { "low boost far below", pLowGain, pLowFreq, 1.0f, 0.3f, lowCorner / 8.0, 18.0, 0.3 },
        { "low boost far above", pLowGain, pLowFreq, 1.0f, 0.3f, lowCorner * 30.0, 0.0, 0.1 },
        { "high cut at its corner", pHighGain, pHighFreq, 0.0f, 0.2f, highCorner, -9.0, 0.05 },
        { "high cut far above", pHighGain, pHighFreq, 0.0f, 0.2f, highCorner * 6.0, -18.0, 0.3 },
        { "high boost far below", pHighGain, pHighFreq, 1.0f, 0.2f, highCorner / 20.0, 0.0, 0.1 },
    };

    for (const auto& c : cases)
    {
        SetUp();
        slot.set (fxEq, c.gainParam, c.gain);
        slot.set (fxEq, c.freqParam, c.freq);
        EXPECT_NEAR (gainDbAt (c.hz), c.expectedDb, c.tolerance) << c.name;
    }
}

TEST_F (EqEffectTest, FlatSettingsLeaveTheBufferUntouched)
{
    juce::AudioBuffer<float> buffer (2, 1024);
    fillNoise (buffer, 31);
    juce::AudioBuffer<float> input (buffer);
    eq.process (buffer, 1024, slot.params());
    EXPECT_TRUE (sameSamples (buffer, input));

    // Gains within 0.01 dB of flat also bypass.
    slot.set (fxEq, pMidGain, 0.5f + 0.005f / 36.0f);
    eq.process (buffer, 1024, slot.params());
    EXPECT_TRUE (sameSamples (buffer, input));
}

// Bass mono: below the crossover both channels carry the mono sum, so side content there goes
// and centred bass passes; above it the stereo image is kept.
TEST_F (EqEffectTest, BassMonoCentresTheLowBand)
{
    slot.set (fxEq, pSub, 1.0f); // crossover 300 Hz

    EXPECT_LT (gainDbAt (40.0, 2, 0, true), -30.0) << "side at 40 Hz";
    EXPECT_NEAR (gainDbAt (40.0, 2, 1, false), 0.0, 0.01) << "centre at 40 Hz";
    EXPECT_NEAR (gainDbAt (5000.0, 2, 0, true), 0.0, 0.1) << "side at 5 kHz";

    // A mono buffer gets the high-pass but no mono band back.
    const double hp = 20.0 * std::log10 (std::pow (40.0 / 300.0, 2.0)); // second order, far below
    EXPECT_NEAR (gainDbAt (40.0, 1, 0), hp, 1.0) << "mono buffer";

    // At 0.0001 or below the stage is off.
    slot.set (fxEq, pSub, 0.0001f);
    slot.set (fxEq, pMidGain, 0.6f);
    EXPECT_NEAR (gainDbAt (40.0, 2, 0, true), 0.0, 0.1) << "stage off";
}

TEST (EqDesignTest, HighFrequenciesAreDesignedAtTheTopOfTheRange)
{
    const auto above = eqPeakCoefficients (30000.0, 6.0, 1.0, 48000.0);
    const auto top = eqPeakCoefficients (3.1 * 48000.0 / (2.0 * pi), 6.0, 1.0, 48000.0);
    EXPECT_FLOAT_EQ (above.b0, top.b0);
    EXPECT_FLOAT_EQ (above.a1, top.a1);
    EXPECT_FLOAT_EQ (above.a2, top.a2);

    // Zero gain designs an identity.
    const auto flat = eqShelfCoefficients (200.0, 0.0, 1.0, true, 48000.0);
    EXPECT_NEAR (flat.b0, 1.0f, 1.0e-6f);
    EXPECT_NEAR (flat.b1, flat.a1, 1.0e-6f);
    EXPECT_NEAR (flat.b2, flat.a2, 1.0e-6f);
}

TEST_F (EqEffectTest, SwitchedOffLeavesTheBuffer)
{
    slot.setOn (false);
    slot.set (fxEq, pLowGain, 1.0f);
    juce::AudioBuffer<float> buffer (2, 1024);
    fillNoise (buffer, 32);
    juce::AudioBuffer<float> input (buffer);
    eq.process (buffer, 1024, slot.params());
    EXPECT_TRUE (sameSamples (buffer, input));
}
