#include "engine/effects/MasterChain.h"

#include "tests/engine/effects/EffectsTestParams.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace vantorel;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

struct MasterChainFixture : ::testing::Test
{
    test::ParamStore store;
    GlobalBindings globals;
    std::atomic<float> externalLevel { 0.0f };
    MasterChain chain;

    void SetUp() override
    {
        chain.bind (&globals, nullptr, &externalLevel);
        chain.prepare (sampleRate, blockSize);
    }

    static void fillSine (juce::AudioBuffer<float>& b, float amplitude, double hz, int offset = 0)
    {
        for (int c = 0; c < b.getNumChannels(); ++c)
            for (int i = 0; i < b.getNumSamples(); ++i)
                b.setSample (c, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * hz * (i + offset) / sampleRate));
    }
};

TEST_F (MasterChainFixture, LimiterHoldsTheCeilingOnALoudInput)
{
    // ceiling value -> linear ceiling 10^((c*12-12)/20); the knee lets peaks approach it but the
    // soft curve never reaches it.
    const float ceilings[] = { 0.975f, 0.5f, 1.0f, 0.0f };
    for (const float c : ceilings)
    {
        chain.prepare (sampleRate, blockSize);
        globals.limiterCeiling = store.make (c);
        const float ceiling = std::pow (10.0f, (c * 12.0f - 12.0f) / 20.0f);

        float peak = 0.0f;
        for (int block = 0; block < 20; ++block)
        {
            juce::AudioBuffer<float> b (2, blockSize);
            fillSine (b, 4.0f, 220.0, block * blockSize);
            chain.processLimiter (b, blockSize);
            peak = juce::jmax (peak, b.getMagnitude (0, blockSize));
        }
        EXPECT_LE (peak, juce::jmin (ceiling, 1.0f) + 1.0e-6f) << "ceiling value " << c;
        EXPECT_GT (peak, ceiling * 0.89f) << "ceiling value " << c;
        EXPECT_GT (chain.gainReduction(), 0.5f);
        EXPECT_NEAR (chain.outputPeak(), peak, 0.05f);
    }
}

TEST_F (MasterChainFixture, LimiterPassesQuietSignalAndDitherStaysBelowTheFloor)
{
    juce::AudioBuffer<float> b (2, blockSize);
    fillSine (b, 0.25f, 440.0);
    juce::AudioBuffer<float> original (b);
    chain.processLimiter (b, blockSize);
    for (int i = 0; i < blockSize; ++i)
        EXPECT_FLOAT_EQ (b.getSample (0, i), original.getSample (0, i));

    globals.dither = store.make (1.0f);
    juce::AudioBuffer<float> silent (2, blockSize);
    silent.clear();
    chain.processLimiter (silent, blockSize);
    const float floor = silent.getMagnitude (0, blockSize);
    EXPECT_GT (floor, 0.0f);
    EXPECT_LE (floor, 1.0e-5f);
}

TEST_F (MasterChainFixture, EqBandGains)
{
    EXPECT_FLOAT_EQ (chain.eqBandGainDb (MasterChain::lowBand), 0.0f); // unbound: all neutral
    globals.multibandLow = store.make (1.0f);
    EXPECT_FLOAT_EQ (chain.eqBandGainDb (MasterChain::lowBand), 6.0f); // trims act with the EQ off
    globals.eqLow = store.make (1.0f);
    EXPECT_FLOAT_EQ (chain.eqBandGainDb (MasterChain::lowBand), 6.0f);
    globals.eqOn = store.make (1.0f);
    EXPECT_FLOAT_EQ (chain.eqBandGainDb (MasterChain::lowBand), 18.0f);
}

TEST_F (MasterChainFixture, EqAtDefaultsIsBypassedAndTheLowTrimBoostsBass)
{
    juce::AudioBuffer<float> b (2, blockSize);
    fillSine (b, 0.1f, 50.0);
    juce::AudioBuffer<float> original (b);
    chain.processEq (b, blockSize);
    for (int i = 0; i < blockSize; ++i)
        ASSERT_EQ (b.getSample (1, i), original.getSample (1, i));

    globals.multibandLow = store.make (1.0f); // +6 dB low shelf at 180 Hz
    float last = 0.0f;
    for (int block = 0; block < 40; ++block)
    {
        fillSine (b, 0.1f, 50.0, block * blockSize);
        chain.processEq (b, blockSize);
        last = b.getMagnitude (0, blockSize);
    }
    EXPECT_NEAR (juce::Decibels::gainToDecibels (last / 0.1f), 6.0f, 0.5f);
}

TEST_F (MasterChainFixture, CentredPanLowersBothSidesByThreeDecibels)
{
    globals.dcBlock = store.make (0.0f);
    juce::AudioBuffer<float> b (2, 64);
    for (int i = 0; i < 64; ++i)
    {
        b.setSample (0, i, 0.3f);
        b.setSample (1, i, -0.2f);
    }
    chain.processStereoOutput (b, 64);
    EXPECT_NEAR (b.getSample (0, 10), 0.3f * 0.70710677f, 1.0e-6f);
    EXPECT_NEAR (b.getSample (1, 10), -0.2f * 0.70710677f, 1.0e-6f);
}

TEST_F (MasterChainFixture, NeutralTransientShaperLeavesTheSignal)
{
    juce::AudioBuffer<float> b (2, blockSize);
    fillSine (b, 0.5f, 100.0);
    juce::AudioBuffer<float> original (b);
    chain.processTransientShaper (b, blockSize);
    for (int i = 0; i < blockSize; ++i)
        ASSERT_EQ (b.getSample (0, i), original.getSample (0, i));

    globals.transientAttack = store.make (1.0f);
    globals.transientSustain = store.make (0.0f);
    fillSine (b, 1.0f, 100.0);
    chain.processTransientShaper (b, blockSize);
    for (int i = 0; i < blockSize; ++i)
    {
        const float ratio = original.getSample (0, i) != 0.0f ? b.getSample (0, i) / (2.0f * original.getSample (0, i)) : 1.0f;
        ASSERT_GE (ratio, 0.1f - 1.0e-4f);
        ASSERT_LE (ratio, 2.5f + 1.0e-4f);
    }
}

TEST_F (MasterChainFixture, SidechainDucksByAtMostNinetyFivePercent)
{
    globals.sidechainMix = store.make (1.0f);
    globals.compressorRatio = store.make (0.0f); // ratio 1: only the duck acts
    externalLevel = 1.0f;
    juce::AudioBuffer<float> b (2, blockSize);
    fillSine (b, 0.01f, 440.0);
    juce::AudioBuffer<float> original (b);
    chain.processCompressor (b);
    // duck = min(0.9, 0.95): the signal keeps 10 %.
    EXPECT_NEAR (b.getMagnitude (0, blockSize) / original.getMagnitude (0, blockSize), 0.1f, 1.0e-3f);
}

TEST_F (MasterChainFixture, CompressorMakeUpAtLowestThreshold)
{
    // Threshold -48 dB, ratio 20: make-up (1 - 1/20) x 48 x 0.5 = 22.8 dB on a signal below the threshold.
    globals.compressorThreshold = store.make (0.0f);
    globals.compressorRatio = store.make (1.0f);
    juce::AudioBuffer<float> b (2, blockSize);
    fillSine (b, 1.0e-4f, 440.0);
    juce::AudioBuffer<float> original (b);
    chain.processCompressor (b);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (b.getMagnitude (0, blockSize) / original.getMagnitude (0, blockSize)),
                 22.8f, 0.05f);
}
} // namespace
