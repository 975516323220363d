/*
 * Runs the master filter on short stereo buffers and checks that it leaves sound alone when off,
 * stays stable at a low sample rate, picks the right model and stages, and delays its dry path to
 * match the oversampled one. The filter is bound to the address of the fixture's bindings, so a
 * test can bind and prepare first and point further parameters at stored values afterwards.
 * Results are read from the buffer, which is processed in place, and from the filter's accessors,
 * which are read after a block has run.
 */
#include "engine/effects/MasterFilter.h"

#include "tests/engine/effects/EffectsTestParams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
using namespace vantorel;

struct MasterFilterFixture : ::testing::Test
{
    test::ParamStore store;
    GlobalBindings globals;
    MasterFilter filter;

    void bindOn (double sampleRate)
    {
        globals.masterFilterOn = store.make (1.0f);
        filter.bind (&globals, nullptr, nullptr);
        filter.prepare (sampleRate);
    }
};

TEST_F (MasterFilterFixture, OffLeavesTheBufferBitIdentical)
{
    // No on switch is bound here, which has to count as off.
    filter.bind (&globals, nullptr, nullptr);
    filter.prepare (48000.0);
    juce::AudioBuffer<float> b (2, 256);
    for (int i = 0; i < 256; ++i)
    {
        b.setSample (0, i, 0.3f * std::sin (0.1f * (float) i));
        b.setSample (1, i, 0.2f * std::cos (0.07f * (float) i));
    }
    juce::AudioBuffer<float> original (b);
    filter.processMasterFilter (b, 256);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (b.getSample (c, i), original.getSample (c, i));
}

TEST_F (MasterFilterFixture, StableAtLowSampleRatesWithTheCutoffAtItsTop)
{
    // Every model, cutoff 1 (18 kHz asked, held to 0.45 x 22.05 kHz) and high resonance: the
    // output of a loud noise burst stays finite and bounded, and rings out afterwards.
    for (int model = 0; model < numFilterModels; ++model)
    {
        // Drops the previous model's parameter pointers. The filter object itself is shared by all
        // models and is prepared again for each.
        globals = {};
        bindOn (22050.0);
        // The middle of the model's share of 0..1, so float rounding cannot tip the choice to a
        // neighbour.
        globals.masterFilterType = store.make (((float) model + 0.5f) / (float) numFilterModels);
        globals.masterFilterCutoff = store.make (1.0f);
        globals.masterFilterRes = store.make (0.9f);
        globals.masterFilterSlope = store.make (1.0f);

        std::mt19937 random (1u + (unsigned) model);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        float peak = 0.0f;
        for (int block = 0; block < 40; ++block)
        {
            juce::AudioBuffer<float> b (2, 256);
            // Blocks 0 to 19 carry noise, 5120 samples or about 0.23 s; the other 20 are silent.
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    b.setSample (c, i, block < 20 ? noise (random) : 0.0f);
            filter.processMasterFilter (b, 256);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    ASSERT_TRUE (std::isfinite (b.getSample (c, i))) << "model " << model;
            peak = juce::jmax (peak, b.getMagnitude (0, 256));
            if (block == 39)
            {
                EXPECT_LT (b.getMagnitude (0, 256), 0.5f) << "model " << model << " does not ring out";
            }
        }
        EXPECT_EQ (filter.currentModel(), model);
        EXPECT_LT (peak, 100.0f) << "model " << model;
    }
}

TEST_F (MasterFilterFixture, ChoiceEdges)
{
    bindOn (48000.0);
    // Exactly 1 must give the last model, index 42, and not one past it.
    globals.masterFilterType = store.make (1.0f);
    globals.masterFilterSlope = store.make (1.0f);
    juce::AudioBuffer<float> b (2, 32);
    b.clear();
    filter.processMasterFilter (b, 32);
    EXPECT_EQ (filter.currentModel(), 42);

    store.set (globals.masterFilterType, 0.0f); // model 0, a basic response
    filter.processMasterFilter (b, 32);
    EXPECT_EQ (filter.currentStages(), resolveFilterStages (0, 3));
}

TEST_F (MasterFilterFixture, DryPathAtMixZeroIsTheInputDelayedByTheLatency)
{
    bindOn (48000.0);
    globals.masterFilterMix = store.make (0.0f);
    globals.oversampling = store.make (1.0f); // 4x
    // Looks for a model that has a delay at 4x; with zero taps the test could not tell a delayed
    // dry path from an undelayed one.
    int model = 0;
    for (; model < numFilterModels; ++model)
        if (oversamplingTaps (model, resolveFilterStages (model, 0), 4) > 0)
            break;
    ASSERT_LT (model, numFilterModels);
    globals.masterFilterType = store.make (((float) model + 0.5f) / (float) numFilterModels);
    const int taps = oversamplingTaps (model, resolveFilterStages (model, 0), 4);

    juce::AudioBuffer<float> b (2, 128);
    b.clear();
    // With 10 taps, for example, this impulse would have to come out at sample 13 and nowhere
    // else.
    b.setSample (0, 3, 1.0f);
    filter.processMasterFilter (b, 128);
    EXPECT_EQ (filter.currentDryDelay(), taps);
    for (int i = 0; i < 128; ++i)
        ASSERT_FLOAT_EQ (b.getSample (0, i), i == 3 + taps ? 1.0f : 0.0f) << i;
}
} // namespace
