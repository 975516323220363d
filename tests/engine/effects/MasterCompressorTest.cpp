#include "engine/effects/MasterCompressor.h"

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
            compressor.process (1, &x, 1);
            EXPECT_EQ (x, reference.processSample (1, y));
        }
}
} // namespace
