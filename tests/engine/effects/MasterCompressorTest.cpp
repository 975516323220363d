/*
 * Checks MasterCompressor for bit equality, first against JUCE's compressor and then its
 * two-channel pass against its one-channel pass. Both sides receive equal settings and equal
 * copies of the input, process them in place, and have their output compared as raw bytes. The
 * envelope of each channel lives on between blocks, so the tests also change settings midway, give
 * the channels different pasts and go on processing after the comparison.
 */
#include "engine/effects/MasterCompressor.h"

#include "tests/engine/effects/ChannelPairCases.h"

#include <gtest/gtest.h>

#include <juce_dsp/juce_dsp.h>

#include <cstring>
#include <random>
#include <vector>

// The master compressor stands in for juce::dsp::Compressor<float>: the same samples, bit for bit,
// across rates, settings changed between blocks, block sizes and signals both sides of the threshold.

namespace
{
using namespace vantorel;

TEST (MasterCompressor, GivesTheJuceCompressorsSamples)
{
    struct Settings
    {
        float thresholdDb, ratio, attackMs, releaseMs;
    };
    // Applied in turn to the same running compressors, so each change meets the envelope left by
    // the one before. Ratio 1 and zero attack or release times are among them as edge values.
    const Settings changes[] = {
        { 0.0f, 5.75f, 10.0f, 410.0f }, { -24.0f, 20.0f, 10.0f, 20.0f }, { -48.0f, 1.0f, 0.0f, 800.0f },
        { -12.5f, 3.0f, 0.0005f, 55.0f }, { -300.0f, 2.0f, 10.0f, 100.0f }, { -6.0f, 8.0f, 10.0f, 0.0f },
    };
    for (const double rate : { 22050.0, 44100.0, 48000.0, 96000.0 })
        for (const int blockSize : { 1, 37, 512 })
        {
            juce::dsp::Compressor<float> reference;
            reference.prepare ({ rate, (juce::uint32) blockSize, 2 });
            reference.reset();
            MasterCompressor compressor;
            compressor.prepare (rate);

            std::mt19937 rng (7);
            std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
            // Output is gathered per channel over the whole run, a from the compressor under test
            // and b from JUCE's.
            std::vector<float> a[2], b[2];
            int block = 0;
            for (const auto& s : changes)
            {
                reference.setThreshold (s.thresholdDb);
                reference.setRatio (s.ratio);
                reference.setAttack (s.attackMs);
                reference.setRelease (s.releaseMs);
                compressor.setThreshold (s.thresholdDb);
                compressor.setRatio (s.ratio);
                compressor.setAttack (s.attackMs);
                compressor.setRelease (s.releaseMs);
                // About 1500 samples per setting: 1500 blocks of 1, 40 of 37 or 2 of 512. The
                // lower bound of 1 keeps a block size above 1500 from skipping the loop.
                for (int k = 0; k < std::max (1, 1500 / blockSize); ++k, ++block)
                {
                    // Loud, quiet and silent stretches, so the envelope rises and falls through the threshold.
                    const float level = block % 5 == 4 ? 0.0f : block % 3 == 0 ? 1.4f : 0.05f;
                    for (int c = 0; c < 2; ++c)
                    {
                        std::vector<float> x ((size_t) blockSize);
                        for (auto& v : x)
                            v = level * dist (rng);
                        std::vector<float> y = x;
                        // The whole block goes in at once, while the reference below takes one
                        // sample at a time; the results must not depend on that.
                        compressor.process (c, x.data(), blockSize);
                        for (auto& v : y)
                            v = reference.processSample (c, v);
                        a[c].insert (a[c].end(), x.begin(), x.end());
                        b[c].insert (b[c].end(), y.begin(), y.end());
                    }
                }
            }
            for (int c = 0; c < 2; ++c)
                ASSERT_EQ (0, std::memcmp (a[c].data(), b[c].data(), sizeof (float) * a[c].size()))
                    << rate << " Hz, blocks of " << blockSize << ", channel " << c;

            // After a reset both start again from a closed envelope.
            reference.reset();
            compressor.reset();
            float x = 0.9f, y = 0.9f;
            // A block of one sample straight after the reset: an envelope left over from the long
            // run would show in its gain.
            compressor.process (1, &x, 1);
            EXPECT_EQ (x, reference.processSample (1, y));
        }
}

TEST (MasterCompressor, PairGivesTheSamplesOfOneChannelAtATime)
{
    // In gain reduction from the first sample (threshold -24 dB) and never (threshold +6 dB).
    for (const float thresholdDb : { -24.0f, 6.0f })
        for (const auto& c : test::channelPairCases (1.5f))
        {
            MasterCompressor pair, single;
            // Both compressors take the same path up to the call under test: the same settings,
            // then each channel's own history, so that the two envelopes can differ when the pair
            // starts.
            for (auto* k : { &pair, &single })
            {
                k->prepare (48000.0);
                k->setThreshold (thresholdDb);
                k->setRatio (8.0f);
                k->setAttack (1.0f);
                k->setRelease (30.0f);
                for (int ch = 0; ch < 2; ++ch)
                {
                    // A copy, since process overwrites its input and the case is used again for
                    // the second compressor.
                    auto h = c.history[ch];
                    k->process (ch, h.data(), (int) h.size());
                }
            }

            auto l = c.left, r = c.right, sl = c.left, sr = c.right;
            // One length serves both channels, so left and right must be equally long.
            pair.processPair (l.data(), r.data(), (int) l.size());
            single.process (0, sl.data(), (int) sl.size());
            single.process (1, sr.data(), (int) sr.size());
            EXPECT_TRUE (test::sameBits (l, sl)) << c.name << ", threshold " << thresholdDb;
            EXPECT_TRUE (test::sameBits (r, sr)) << c.name << ", threshold " << thresholdDb;

            // The envelopes carry on alike: a loud and a quiet channel after it.
            for (int ch = 0; ch < 2; ++ch)
            {
                // Differences in the stored envelopes might not show in the samples above; further
                // input on each channel brings them out.
                std::vector<float> a (32, ch == 0 ? 0.9f : 0.01f), b = a;
                pair.process (ch, a.data(), 32);
                single.process (ch, b.data(), 32);
                EXPECT_TRUE (test::sameBits (a, b)) << c.name << ", envelope " << ch;
            }
        }
}
} // namespace
