#include "engine/effects/PitchEffect.h"

#include "BlockEffectTestHelpers.h"

#include <gtest/gtest.h>

using namespace vantorel;
using namespace vantorel::test;

namespace
{
enum PitchParam
{
    pShift = 0, pFine, pFeedback, pMix, pGrain, pSpread, pTone
};

float semitoneValue (int semitones)
{
    return (float) (semitones + 24) / 48.0f;
}

// Puts the second tap half a line behind the first: at 48 kHz the line is 4800 samples, so a
// tone whose period divides 2400 samples reaches both taps in phase.
constexpr float halfLineGrain = (0.5f - 0.12f) / 0.68f;

class PitchEffectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pitch.prepare (testSampleRate);
        slot.setOn (true);
        slot.set (fxPitch, pShift, 0.5f);
        slot.set (fxPitch, pFine, 0.5f);
        slot.set (fxPitch, pMix, 1.0f);
        slot.set (fxPitch, pGrain, halfLineGrain);
        slot.set (fxPitch, pTone, 1.0f);
    }

    void run (juce::AudioBuffer<float>& buffer, int blockSize = 512)
    {
        const auto params = slot.params();
        processInBlocks (buffer, blockSize, [&] (juce::AudioBuffer<float>& block, int n)
                         { pitch.process (block, n, params); });
    }

    PitchEffect pitch;
    FxTestSlot slot;
};
} // namespace

TEST (GrainWindowTest, IsAHannWindowReadBetweenPoints)
{
    const float* t = grainWindow();
    for (int i = 0; i <= grainWindowSize; i += 7)
        ASSERT_NEAR (t[i], 0.5 - 0.5 * std::cos (2.0 * pi * i / 4096.0), 1.0e-7) << i;

    const std::pair<float, double> reads[] = { { 0.0f, 0.0 }, { 0.5f, 1.0 }, { 1.0f, 0.0 }, { -3.0f, 0.0 },
                                               { 7.0f, 0.0 }, { 0.25f, 0.5 } };
    for (const auto& [x, expected] : reads)
        EXPECT_NEAR (grainWindowAt (x), expected, 1.0e-6) << x;
    // Between table points the read is linear.
    const float x = 1000.25f / 4096.0f;
    EXPECT_NEAR (grainWindowAt (x), t[1000] + 0.25f * (t[1001] - t[1000]), 1.0e-6);
}

// The wet signal's pitch is the input's times 2^((semitones + cents / 100) / 12).
TEST_F (PitchEffectTest, ShiftMovesTheToneByTheRatio)
{
    struct Case
    {
        int semitones;
        float fine;
        double ratio;
    };
    const Case cases[] = {
        { 12, 0.5f, 2.0 },
        { -12, 0.5f, 0.5 },
        { 7, 0.5f, std::pow (2.0, 7.0 / 12.0) },
        { 24, 0.5f, 4.0 },
        { -24, 0.5f, 0.25 },
        { 0, 0.75f, std::pow (2.0, 0.5 / 12.0) },
        { 3, 0.0f, std::pow (2.0, 2.0 / 12.0) },
    };

    for (const auto& c : cases)
    {
        pitch.reset();
        slot.set (fxPitch, pShift, semitoneValue (c.semitones));
        slot.set (fxPitch, pFine, c.fine);

        const int order = 15, n = 1 << order;
        juce::AudioBuffer<float> buffer (1, n + 9600);
        fillSine (buffer, 0, 500.0, 0.5);
        run (buffer);

        const auto power = powerSpectrum (buffer.getReadPointer (0, 9600), order);
        EXPECT_NEAR (peakFrequency (power, order) / 500.0, c.ratio, 0.002 * c.ratio)
            << c.semitones << " semitones, fine " << c.fine;
    }
}

TEST_F (PitchEffectTest, SpreadDetunesLeftDownAndRightUp)
{
    slot.set (fxPitch, pSpread, 1.0f); // 25 cents each way
    const int order = 15, n = 1 << order;
    juce::AudioBuffer<float> buffer (2, n + 9600);
    fillSine (buffer, 0, 500.0, 0.5);
    fillSine (buffer, 1, 500.0, 0.5);
    run (buffer);

    const double left = peakFrequency (powerSpectrum (buffer.getReadPointer (0, 9600), order), order);
    const double right = peakFrequency (powerSpectrum (buffer.getReadPointer (1, 9600), order), order);
    EXPECT_NEAR (left / 500.0, std::pow (2.0, -25.0 / 1200.0), 0.0015);
    EXPECT_NEAR (right / 500.0, std::pow (2.0, 25.0 / 1200.0), 0.0015);
}

// At ratio 1 both taps keep pace with the write head, so the wet signal is the input at a
// fixed delay.
TEST_F (PitchEffectTest, UnisonIsAFixedDelay)
{
    juce::AudioBuffer<float> buffer (2, 24000);
    fillNoise (buffer, 21);
    juce::AudioBuffer<float> input (buffer);
    run (buffer);

    // Find the delay on the left, then hold both channels to it.
    int best = 0;
    double bestScore = -1.0;
    for (int d = 0; d < 4800; ++d)
    {
        double score = 0.0;
        for (int i = 12000; i < 13000; ++i)
            score += (double) buffer.getSample (0, i) * input.getSample (0, i - d);
        if (score > bestScore)
        {
            bestScore = score;
            best = d;
        }
    }
    for (int c = 0; c < 2; ++c)
        for (int i = 6000; i < 24000; ++i)
            ASSERT_NEAR (buffer.getSample (c, i), input.getSample (c, i - best), 1.0e-3) << c << " " << i;
}

// While the slot is off the line keeps recording, so switching on plays at once from it.
TEST_F (PitchEffectTest, SwitchedOffKeepsRecordingAndLeavesTheBuffer)
{
    slot.setOn (false);
    juce::AudioBuffer<float> stream (1, 16000);
    fillNoise (stream, 22);
    juce::AudioBuffer<float> first (1, 12000);
    first.copyFrom (0, 0, stream, 0, 0, 12000);
    run (first);
    for (int i = 0; i < 12000; ++i)
        ASSERT_EQ (first.getSample (0, i), stream.getSample (0, i));

    // Reference: the same stream played with the slot on throughout.
    PitchEffect reference;
    reference.prepare (testSampleRate);
    juce::AudioBuffer<float> expected (stream);
    slot.setOn (true);
    {
        const auto params = slot.params();
        processInBlocks (expected, 512, [&] (juce::AudioBuffer<float>& block, int n)
                         { reference.process (block, n, params); });
    }

    juce::AudioBuffer<float> second (1, 4000);
    second.copyFrom (0, 0, stream, 0, 12000, 4000);
    pitch.process (second, 4000, slot.params());
    EXPECT_GT (second.getMagnitude (0, 0, 64), 0.05f);
    for (int i = 0; i < 4000; ++i)
        ASSERT_NEAR (second.getSample (0, i), expected.getSample (0, 12000 + i), 1.0e-4) << i;
}

// Feedback stays below 0.92 of the wet signal: repeats die away once the input stops.
TEST_F (PitchEffectTest, FullFeedbackRingsOutAndStaysFinite)
{
    slot.set (fxPitch, pShift, semitoneValue (7));
    slot.set (fxPitch, pFeedback, 1.0f);
    slot.set (fxPitch, pTone, 0.0f);
    juce::AudioBuffer<float> buffer (2, 96000);
    fillNoise (buffer, 23, 1.0f);
    buffer.clear (0, 24000, 72000);
    buffer.clear (1, 24000, 72000);
    run (buffer);
    EXPECT_TRUE (allFinite (buffer));
    EXPECT_LT (buffer.getMagnitude (0, 90000, 6000), 0.1f * buffer.getMagnitude (0, 24000, 6000));
}

TEST_F (PitchEffectTest, OnlyTheFirstTwoChannelsAreProcessed)
{
    slot.set (fxPitch, pShift, semitoneValue (5));
    juce::AudioBuffer<float> buffer (3, 4800);
    fillNoise (buffer, 24);
    juce::AudioBuffer<float> input (buffer);
    run (buffer);
    for (int i = 0; i < 4800; ++i)
        ASSERT_EQ (buffer.getSample (2, i), input.getSample (2, i));
}
