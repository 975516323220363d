#include "engine/effects/SilenceTracker.h"

#include <gtest/gtest.h>

namespace
{
using namespace vantorel;

TEST (SilenceTracker, SleepsAfterThirteenPointSixSecondsOfSilenceAndWakesOnInput)
{
    const double sampleRate = 1000.0; // 13600 samples to sleep
    SilenceTracker tracker;
    tracker.prepare (sampleRate);
    EXPECT_EQ (tracker.sleepThreshold(), 13600);

    juce::AudioBuffer<float> main (2, 100);
    main.clear();
    const SilenceSignals none;

    for (int block = 0; block < 135; ++block)
    {
        tracker.trackSilence (true, main, 100, none);
        ASSERT_FALSE (tracker.isAsleep()) << block;
    }
    tracker.trackSilence (true, main, 100, none);
    EXPECT_TRUE (tracker.isAsleep());
    EXPECT_TRUE (tracker.shouldSkip (true));

    // The first block with any input wakes the section before it runs.
    EXPECT_FALSE (tracker.shouldSkip (false));
    EXPECT_FALSE (tracker.isAsleep());
    main.setSample (1, 50, 1.0e-6f);
    tracker.trackSilence (false, main, 100, none);
    EXPECT_EQ (tracker.silentSamples(), 0);
}

TEST (SilenceTracker, AnEffectTailDelaysSleep)
{
    SilenceTracker tracker;
    tracker.prepare (1000.0);
    juce::AudioBuffer<float> main (2, 100), tail (2, 100);
    main.clear();
    tail.clear();
    tail.setSample (1, 99, 2.0e-8f);

    // Each of the five outputs in turn keeps the section awake; a clear one counts as silent.
    for (int which = 0; which < 5; ++which)
    {
        SilenceSignals signals;
        const juce::AudioBuffer<float>** slot[] = { &signals.busASend, &signals.busBSend, &signals.dryOut,
                                                    &signals.laneAOut, &signals.laneBOut };
        *slot[which] = &tail;
        for (int block = 0; block < 200; ++block)
            tracker.trackSilence (true, main, 100, signals);
        EXPECT_FALSE (tracker.isAsleep()) << which;
        EXPECT_EQ (tracker.silentSamples(), 0);
    }

    // Inputs that were not silent also count, even when the main buffer is quiet now.
    tracker.trackSilence (false, main, 100, {});
    EXPECT_EQ (tracker.silentSamples(), 0);
}
} // namespace
