/*
 * Checks how extra output buses are copied into the host buffer and how the source and RMS meters
 * read. The host buffer holds the channels of enabled buses only, packed one after another, so a
 * bus's channel numbers depend on which buses before it are on. The meter tests publish values and
 * then read them back; a source meter keeps its level between calls, so the number of publish
 * calls decides what it shows.
 */
#include "NullProcessor.h"
#include "engine/effects/OutputMeters.h"

#include <gtest/gtest.h>

namespace
{
using namespace vantorel;

// Four stereo output buses like the plug-in's: "Output", "Dry", "Bus A", "Bus B".
struct FourBusProcessor : test::NullProcessor
{
    // The last argument is the bus's default state: only the main output starts enabled.
    FourBusProcessor()
        : test::NullProcessor (BusesProperties()
                                   .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
                                   .withOutput ("Dry", juce::AudioChannelSet::stereo(), false)
                                   .withOutput ("Bus A", juce::AudioChannelSet::stereo(), false)
                                   .withOutput ("Bus B", juce::AudioChannelSet::stereo(), false))
    {
    }
};

TEST (OutputMeters, ExtraBusesCarryTheirLanesOnlyWhenEnabled)
{
    FourBusProcessor processor;
    ASSERT_TRUE (processor.getBus (false, 1)->enable (true)); // only "Dry"

    juce::AudioBuffer<float> dry (1, 16), laneA (2, 16), laneB (2, 16);
    dry.clear();
    laneA.clear();
    for (int i = 0; i < 16; ++i)
    {
        dry.setSample (0, i, 0.1f * (float) i);
        // Only the left channel gets a signal, so the test can tell a stereo copy from a mono
        // source spread over both channels.
        laneA.setSample (0, i, 0.5f);
    }
    // Leaves out the main output: entry 0 belongs to bus 1, entry 1 to bus 2.
    const juce::AudioBuffer<float>* const sources[3] = { &dry, &laneA, &laneB };

    juce::AudioBuffer<float> host (4, 16); // output 2 + dry 2
    host.clear();
    host.setSample (0, 3, 0.7f);
    copyExtraOutputBuses (processor, host, 16, sources);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_FLOAT_EQ (host.getSample (2, i), 0.1f * (float) i); // a mono source fills both channels
        EXPECT_FLOAT_EQ (host.getSample (3, i), 0.1f * (float) i);
    }
    EXPECT_FLOAT_EQ (host.getSample (0, 3), 0.7f); // the main output is not touched

    // "Bus A" enabled after a disabled "Dry": its channels come right after the main output.
    ASSERT_TRUE (processor.getBus (false, 1)->enable (false));
    ASSERT_TRUE (processor.getBus (false, 2)->enable (true));
    host.clear();
    copyExtraOutputBuses (processor, host, 16, sources);
    EXPECT_FLOAT_EQ (host.getSample (2, 5), 0.5f);
    EXPECT_FLOAT_EQ (host.getSample (3, 5), 0.0f);
}

TEST (OutputMeters, SourceMetersJumpUpAndFallByTwelvePercent)
{
    OutputMeters meters;
    std::atomic<float> accumulators[OutputMeters::numSources] {};
    accumulators[2] = 1.5f; // clamped to 1
    meters.publishSourcePeaks (accumulators);
    EXPECT_FLOAT_EQ (meters.sourcePeak (2), 1.0f);
    EXPECT_FLOAT_EQ (accumulators[2].load(), 0.0f);

    // The publish above took the peak and set the accumulator to 0, so this one finds nothing new
    // and the meter falls to 0.88.
    meters.publishSourcePeaks (accumulators);
    EXPECT_NEAR (meters.sourcePeak (2), 0.88f, 1.0e-6f);
    // Nine more falls, ten in all.
    for (int i = 1; i < 10; ++i)
        meters.publishSourcePeaks (accumulators);
    EXPECT_NEAR (meters.sourcePeak (2), std::pow (0.88f, 10.0f), 1.0e-5f); // about 0.28

    accumulators[2] = 0.9f;
    meters.publishSourcePeaks (accumulators);
    EXPECT_FLOAT_EQ (meters.sourcePeak (2), 0.9f);
}

TEST (OutputMeters, RmsMeasuresChannelZero)
{
    OutputMeters meters;
    juce::AudioBuffer<float> b (2, 100);
    b.clear();
    for (int i = 0; i < 100; ++i)
        b.setSample (0, i, i % 2 == 0 ? 0.2f : -0.2f);
    // A full-scale sample on the right would raise the reading if that channel were counted.
    b.setSample (1, 0, 1.0f);
    meters.publishOutputRms (b, 100);
    // Samples of 0.2 and -0.2 have an RMS of 0.2, which the meter shows as 0.5.
    EXPECT_NEAR (meters.outputRms(), 0.5f, 1.0e-6f);
    // The RMS is now 0.6; at the same scale that would read 1.5, so the meter is held at 1.
    b.applyGain (3.0f);
    meters.publishOutputRms (b, 100);
    EXPECT_FLOAT_EQ (meters.outputRms(), 1.0f);
}
} // namespace
