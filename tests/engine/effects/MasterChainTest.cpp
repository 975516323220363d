/*
 * Checks the master output chain stage by stage and then as a whole. Parameters are bound through
 * a GlobalBindings that the tests fill in as they go, while a sine, a constant or noise is sent
 * through a stage in place and compared with a copy or a known gain. The limiter is also held bit
 * for bit to a plain per-sample model, over block lengths, channel counts and non-finite input.
 * The last test runs the full output stage and requires that one bad block neither gets out nor
 * silences the blocks after it.
 */
#include "engine/effects/MasterChain.h"

#include "tests/engine/effects/EffectsTestParams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

namespace
{
using namespace vantorel;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Each test gets a fresh fixture, so no gain, filter state or binding leaks from one to the next.
// The chain is declared last and is therefore destroyed first, before the bindings and the level
// whose addresses it was given.
struct MasterChainFixture : ::testing::Test
{
    test::ParamStore store;
    GlobalBindings globals;
    std::atomic<float> externalLevel { 0.0f };
    MasterChain chain;

    void SetUp() override
    {
        // The addresses are handed over once; a test changes a setting later by assigning a field
        // of globals, without binding again.
        chain.bind (&globals, nullptr, &externalLevel);
        chain.prepare (sampleRate, blockSize);
    }

    // Writes the same sine to each channel. Passing block x blockSize as the offset continues the
    // wave across blocks; restarting it each time would put a jump at the block edge.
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
        // Restarts the limiter, so that the gain reached under the previous ceiling does not carry
        // into this one.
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
        // A peak above the knee, at about 0.891 of the ceiling, shows the limiter does not simply
        // turn the signal down too far.
        EXPECT_GT (peak, ceiling * 0.89f) << "ceiling value " << c;
        // An amplitude of 4 under a ceiling of at most 1 needs a gain near a quarter or less, so
        // the reduction is well over one half.
        EXPECT_GT (chain.gainReduction(), 0.5f);
        // outputPeak describes the last block alone while peak spans all twenty, hence the wide
        // tolerance.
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
    // With silent input, what comes out is the dither alone: present, yet no higher than 1e-5,
    // which is -100 dB.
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
    // With the EQ off the band's own knob adds nothing and only the 6 dB trim counts. Switching it
    // on adds the knob's 12 dB: 6 + 12 = 18.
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
    // Forty blocks, about 0.43 s, let the filter settle before the last peak is read. Half a
    // period of 50 Hz is 480 samples, so a block of 512 contains a peak wherever it starts.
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
    // The input is constant, which a DC blocker would wear away, so that parameter is set to 0 and
    // the pan gain is all that remains.
    globals.dcBlock = store.make (0.0f);
    juce::AudioBuffer<float> b (2, 64);
    for (int i = 0; i < 64; ++i)
    {
        b.setSample (0, i, 0.3f);
        b.setSample (1, i, -0.2f);
    }
    chain.processStereoOutput (b, 64);
    // The centre here is cos (pi / 4) on each side: 0.3 becomes about 0.2121.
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
        // The input is now twice the saved copy, so dividing by 2 x original gives the gain
        // applied to the sample. Where the sine is 0 there is no ratio, and 1 stands in. The gain
        // must stay within 0.1 to 2.5.
        const float ratio = original.getSample (0, i) != 0.0f ? b.getSample (0, i) / (2.0f * original.getSample (0, i)) : 1.0f;
        ASSERT_GE (ratio, 0.1f - 1.0e-4f);
        ASSERT_LE (ratio, 2.5f + 1.0e-4f);
    }
}

TEST_F (MasterChainFixture, SidechainDucksByAtMostNinetyFivePercent)
{
    globals.sidechainMix = store.make (1.0f);
    globals.compressorRatio = store.make (0.0f); // ratio 1: only the duck acts
    // Written straight into the atomic whose address bind received, so the next block sees a full
    // external level.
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
    // An amplitude of 1e-4 is -80 dB, far below the -48 dB threshold, so no reduction mixes with
    // the make-up being measured.
    fillSine (b, 1.0e-4f, 440.0);
    juce::AudioBuffer<float> original (b);
    chain.processCompressor (b);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (b.getMagnitude (0, blockSize) / original.getMagnitude (0, blockSize)),
                 22.8f, 0.05f);
}

// The limiter's rule one sample at a time (a soft knee on the largest channel's magnitude, the
// gain falling at once and recovering by the release; a block below the silence floor only
// recovers), for checking its stretch-wise passes.
struct ReferenceLimiter
{
    // The gain and the count of replaced blocks carry over from block to block; largest and
    // reduction describe the latest block only.
    float gain = 1.0f, largest = 0.0f, reduction = 0.0f;
    std::uint32_t replaced = 0;

    void process (juce::AudioBuffer<float>& b, int n, float ceiling, float release)
    {
        // A block with an infinity or a NaN becomes silence and the gain starts again.
        bool finite = true;
        // The whole block is scanned before a sample is changed, so one bad value silences the
        // good samples ahead of it and the other channels too. The cleared block then takes the
        // silent path below, where a gain of 1 stays 1.
        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            for (int i = 0; i < n; ++i)
                finite = finite && std::isfinite (b.getSample (ch, i));
        if (! finite)
        {
            b.clear();
            gain = 1.0f;
            ++replaced;
        }

        const float magnitude = b.getMagnitude (0, n);
        if (magnitude < 1.0e-8f)
        {
            const float oldGain = gain;
            // Closed form of n recovery steps. With gain 0.5, release 0.9 and n = 2 it gives 0.81
            // x -0.5 + 1 = 0.595, as do the single steps 0.55 and 0.595. The samples themselves
            // are left untouched.
            gain = std::pow (release, (float) n) * (gain - 1.0f) + 1.0f;
            largest = magnitude;
            // The gain only rises here, so its smallest value is the one after the first step; in
            // the same example that is 0.55 and the reduction 0.45.
            reduction = juce::jmax (0.0f, 1.0f - juce::jmin ((oldGain - 1.0f) * release + 1.0f, 1.0f));
            return;
        }

        // This factor puts the knee 1 dB below the ceiling; the curve starts there.
        const float knee = ceiling * 0.8912509f;
        largest = 0.0f;
        float smallestGain = std::numeric_limits<float>::max();
        for (int i = 0; i < n; ++i)
        {
            float m = 0.0f;
            // One gain is derived from the loudest channel and applied to all, which keeps the
            // balance between channels.
            for (int ch = 0; ch < b.getNumChannels(); ++ch)
                m = juce::jmax (m, std::abs (b.getSample (ch, i)));
            float target = 1.0f;
            if (m > knee && m > 1.0e-6f)
            {
                // u / (u + 1) stays below 1, so the curved level nears the ceiling without
                // reaching it. For ceiling 1 and m = 4, u is about 28.6, the level about 0.996 and
                // the target gain about 0.249. The lower bound on the divisor avoids dividing by 0
                // when ceiling and knee nearly meet.
                const float u = (m - knee) / juce::jmax (ceiling - knee, 1.0e-6f);
                target = (u / (u + 1.0f) * (ceiling - knee) + knee) / m;
            }
            // A lower target is taken at once; otherwise the distance to the target shrinks by the
            // release factor at each sample.
            gain = target < gain ? target : (gain - target) * release + target;
            smallestGain = juce::jmin (smallestGain, gain);
            for (int ch = 0; ch < b.getNumChannels(); ++ch)
            {
                const float y = juce::jlimit (-1.0f, 1.0f, b.getSample (ch, i) * gain);
                b.setSample (ch, i, y);
                largest = juce::jmax (largest, std::abs (y));
            }
        }
        reduction = juce::jlimit (0.0f, 1.0f, 1.0f - smallestGain);
    }
};

TEST_F (MasterChainFixture, LimiterFollowsItsRuleSampleBySample)
{
    auto withBits = [] (std::uint32_t bits)
    {
        float x;
        std::memcpy (&x, &bits, sizeof x);
        return x;
    };
    const float ceilingValue = 0.975f;
    const float ceiling = std::pow (10.0f, (ceilingValue * 12.0f - 12.0f) / 20.0f);
    // The model needs the very coefficient the chain uses, or the bit comparison fails. The time
    // is 0.005 + 0.395 x 0.35 = 0.14325 s, so the distance to the target falls to 1/e in about
    // 6876 samples.
    const float release = (float) std::exp (-1.0 / ((0.005 + 0.395 * 0.35) * sampleRate));
    globals.limiterCeiling = store.make (ceilingValue);

    // Lengths around the stretch and vector widths; loud and quiet stretches, so the gain
    // falls and recovers; zeros of both signs among them, and NaNs and infinities, which
    // silence their block and restart the gain instead of leaving it NaN.
    const int lengths[] = { 1, 3, 4, 5, 63, 64, 65, 130, 256, 7 };
    for (const int channels : { 1, 2, 3 })
    {
        chain.prepare (sampleRate, blockSize);
        // Read after prepare and compared as a difference, so the check does not depend on what
        // prepare does to the counter.
        const auto replacedBefore = chain.replacedBlocks();
        ReferenceLimiter reference;
        std::mt19937 rng (5);
        std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
        int block = 0;
        for (const int n : lengths)
            for (int repeat = 0; repeat < 3; ++repeat, ++block)
            {
                // Three loud blocks, then a quiet one, in which the gain has room to recover.
                const float level = block % 4 == 3 ? 0.2f : 1.6f;
                juce::AudioBuffer<float> b (channels, n);
                for (int ch = 0; ch < channels; ++ch)
                    for (int i = 0; i < n; ++i)
                        b.setSample (ch, i, level * dist (rng));
                // Block 1 is a single sample, so on one channel this makes the whole block a
                // negative zero and sends it down the silent path.
                if (block % 5 == 1)
                    b.setSample (0, n / 2, -0.0f);
                // Hits blocks 2, 9, 16 and 23; with the infinity in block 25 that makes five
                // replaced blocks for each channel count.
                if (block % 7 == 2)
                    b.setSample (channels - 1, n - 1, withBits (0x7fc00123u));
                if (block == 25)
                    b.setSample (0, 0, std::numeric_limits<float>::infinity());
                // Copied after the special values are in place, so that chain and model start from
                // the same bits.
                juce::AudioBuffer<float> expected (b);

                chain.processLimiter (b, n);
                reference.process (expected, n, ceiling, release);
                // Comparing bytes also tells -0.0 from 0.0, which a comparison by value would
                // treat as equal.
                for (int ch = 0; ch < channels; ++ch)
                    ASSERT_EQ (0, std::memcmp (b.getReadPointer (ch), expected.getReadPointer (ch), sizeof (float) * (size_t) n))
                        << channels << " channels, block " << block << " of " << n << ", channel " << ch;
                const float gains[2] = { chain.limiterGain(), reference.gain };
                ASSERT_EQ (0, std::memcmp (&gains[0], &gains[1], sizeof (float))) << "block " << block;
                ASSERT_EQ (chain.outputPeak(), reference.largest) << "block " << block;
                ASSERT_EQ (chain.gainReduction(), reference.reduction) << "block " << block;
                ASSERT_TRUE (std::isfinite (chain.limiterGain())) << "block " << block;
            }
        // Makes sure bad blocks did occur; two counts of 0 would also match.
        EXPECT_GT (reference.replaced, 0u);
        EXPECT_EQ (chain.replacedBlocks() - replacedBefore, reference.replaced);
    }
}
// Whatever reaches the output stage, what leaves it is finite: a block holding an infinity or a
// NaN is silenced and counted, the stages' state (which took the value in) starts again, and the
// next block sounds; a huge finite peak is only limited.
TEST_F (MasterChainFixture, NonFiniteBlocksNeverLeaveTheOutputStage)
{
    // Settings away from neutral make the stages before the limiter work on the signal, so a bad
    // value can enter their state as well as the samples.
    globals.eqOn = store.make (1.0f);
    globals.eqLow = store.make (0.9f);
    globals.transientAttack = store.make (0.8f);
    globals.compressorThreshold = store.make (0.5f);
    globals.dcBlock = store.make (1.0f);

    struct Case
    {
        const char* name;
        float value;
        int replaced; // -1: either, as the stages before the limiter may overflow on it
    };
    const Case cases[] = {
        { "NaN", std::numeric_limits<float>::quiet_NaN(), 1 },
        { "+inf", std::numeric_limits<float>::infinity(), 1 },
        { "-inf", -std::numeric_limits<float>::infinity(), 1 },
        { "huge", 3.0e38f, -1 },
    };
    for (const auto& c : cases)
    {
        chain.prepare (sampleRate, blockSize);
        juce::AudioBuffer<float> b (2, blockSize);
        int offset = 0;
        // Sends the next stretch of the sine through the full stage, with one sample of the second
        // channel replaced if asked, and tells whether all output is finite and within -1..1. The
        // processed block stays in b for the checks that follow.
        const auto run = [&] (bool poison)
        {
            fillSine (b, 0.3f, 220.0, offset);
            offset += blockSize;
            if (poison)
                b.setSample (1, 100, c.value);
            chain.processOutputStage (b, blockSize);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    if (! std::isfinite (b.getSample (ch, i)) || std::abs (b.getSample (ch, i)) > 1.0f)
                        return false;
            return true;
        };

        for (int block = 0; block < 4; ++block)
            ASSERT_TRUE (run (false)) << c.name;
        const auto before = chain.replacedBlocks();
        EXPECT_TRUE (run (true)) << c.name;
        const auto replaced = chain.replacedBlocks() - before;
        if (c.replaced >= 0)
        {
            EXPECT_EQ (replaced, (std::uint32_t) c.replaced) << c.name;
        }
        if (replaced > 0)
        {
            // Both channels must be silent although only one of them held the bad value.
            EXPECT_EQ (b.getMagnitude (0, blockSize), 0.0f) << c.name;
        }
        EXPECT_TRUE (std::isfinite (chain.limiterGain())) << c.name;

        for (int block = 0; block < 8; ++block)
            ASSERT_TRUE (run (false)) << c.name << ", block " << block << " after";
        EXPECT_GT (b.getMagnitude (0, blockSize), 0.05f) << c.name << ": the chain sounds again";
        // An unchanged count shows that no leftover state spoiled one of the later blocks.
        EXPECT_EQ (chain.replacedBlocks() - before, replaced) << c.name;
    }
}
} // namespace
