/*
 * Feeds sines, noise and silence through the drive effect and compares the results with reference
 * curves computed here in double precision. Each fixture test starts from a slot that is on, fully
 * wet and free of tone filter, trim and bias, and then changes just the settings it studies. The
 * effect works in place, so a test keeps a copy of the input wherever it compares the two. The
 * automatic gain carries over from one run to the next, so loops over cases either reset the
 * effect or first bring it to a known state with a tone and silence.
 */
#include "engine/core/Saturate.h"
#include "engine/effects/DriveEffect.h"

#include "BlockEffectTestHelpers.h"

#include <gtest/gtest.h>

using namespace vantorel;
using namespace vantorel::test;

namespace
{
enum DriveParam
{
    pDrive = 0, pType, pMix, pTone, pOutput, pBias, pLoCut, pSag, pStereo
};

// The curves as the effect's documentation states them, independent of the kernel's code.
double curve (int type, double g, double x)
{
    // A type outside 1 to 4 falls to the plain tanh, which is also type 0. Type 2 is the
    // asymmetric one: its negative half sees 0.55 of the gain, so g = 2 gives tanh (1.0) at x =
    // 0.5 but tanh (-0.55) at x = -0.5.
    switch (type)
    {
        case 1: return std::clamp (g * x, -1.0, 1.0);
        case 2: return x >= 0.0 ? std::tanh (g * x) : std::tanh (0.55 * g * x);
        case 3: return std::tanh (g * x + 0.12 * x * x * x);
        case 4: return std::atan (g * x) * 2.0 / pi;
        default: return std::tanh (g * x);
    }
}

float typeValue (int type)
{
    // Aims at the middle of one of five equal steps, so rounding cannot tip the choice into a
    // neighbour: type 0 gives 0.1, type 2 gives 0.5 and type 4 gives 0.9.
    return ((float) type + 0.5f) / 5.0f;
}

class DriveEffectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        drive.prepare (testSampleRate);
        slot.setOn (true);
        slot.set (fxDrive, pMix, 1.0f);
        slot.set (fxDrive, pTone, 1.0f);   // tone filter off
        slot.set (fxDrive, pOutput, 0.5f); // 0 dB
        slot.set (fxDrive, pBias, 0.5f);   // no bias, no DC blocker
    }

    void run (juce::AudioBuffer<float>& buffer, int oversampling = 1, int blockSize = 512)
    {
        // Fetched anew for each run, so a slot change made between two runs takes effect in the
        // second one.
        const auto params = slot.params();
        processInBlocks (buffer, blockSize, [&] (juce::AudioBuffer<float>& block, int n)
                         { drive.process (block, n, params, oversampling); });
    }

    DriveEffect drive;
    FxTestSlot slot;
};
} // namespace

TEST (SaturateTest, CurvesFollowTheirFormulas)
{
    struct Case
    {
        int type;
        float g, x;
        double expected;
    };
    // The "Hard" rows sit on both sides of the clip point: 12 x 0.05 = 0.6 stays linear, while 12
    // x 0.1 = 1.2 is held at 1. Types 7 and -1 pin the fallback to the soft curve for numbers out
    // of range.
    const Case cases[] = {
        { 0, 2.0f, 0.25f, std::tanh (0.5) },      { 1, 12.0f, 0.05f, 0.6 },
        { 1, 12.0f, 0.1f, 1.0 },                  { 1, 12.0f, -0.2f, -1.0 },
        { 2, 2.0f, 0.5f, std::tanh (1.0) },       { 2, 2.0f, -0.5f, std::tanh (-0.55) },
        { 3, 1.0f, 1.0f, std::tanh (1.12) },      { 3, 2.0f, -0.5f, std::tanh (-1.0 - 0.015) },
        { 4, 1.0f, 1.0f, 0.5 },                   { 4, 31.0f, 1.0e6f, 1.0 },
        { 7, 2.0f, 0.25f, std::tanh (0.5) },      { -1, 2.0f, -0.25f, std::tanh (-0.5) },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (saturate (c.type, c.g, c.x), c.expected, 1.0e-6) << "type " << c.type << " x " << c.x;
}

// With the automatic gain settled on a steady tone, every output sample is the curve of its
// input sample times one common gain, and that gain matches the output level to the input's.
TEST_F (DriveEffectTest, SteadyToneTakesTheShapeOfTheCurve)
{
    struct Case
    {
        int type;
        float driveAmount, stereo;
        double maxGain; // 11 for "Hard", 30 otherwise
    };
    const Case cases[] = {
        { 0, 0.3f, 0.0f, 30.0 }, { 1, 1.0f, 0.0f, 11.0 }, { 1, 0.2f, 0.0f, 11.0 }, { 2, 0.5f, 0.0f, 30.0 },
        { 3, 0.4f, 0.0f, 30.0 }, { 4, 1.0f, 0.0f, 30.0 }, { 0, 0.6f, 1.0f, 30.0 }, { 4, 0.5f, 0.5f, 30.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "type " << c.type << " drive " << c.driveAmount << " stereo "
                                           << c.stereo);
        // Without the reset, the gain settled for the previous curve would carry into this case.
        drive.reset();
        slot.set (fxDrive, pType, typeValue (c.type));
        slot.set (fxDrive, pDrive, c.driveAmount);
        slot.set (fxDrive, pStereo, c.stereo);

        const int n = 48000;
        juce::AudioBuffer<float> buffer (2, n);
        fillSine (buffer, 0, 997.0, 0.5);
        // The right channel is shifted by one radian so that the two channels never carry the same
        // signal, which makes the single common gain below a real test.
        fillSine (buffer, 1, 997.0, 0.5, testSampleRate, 0, 1.0);
        juce::AudioBuffer<float> input (buffer);
        run (buffer);

        // The left channel gets the full drive and the right one loses up to half of it as stereo
        // rises. With drive 0.6, stereo 1 and a maximum of 30, the left gain is 1 + 18 = 19 and
        // the right gain is 1 + 9 = 10.
        const double gains[2] = { 1.0 + c.driveAmount * c.maxGain,
                                  1.0 + c.driveAmount * (1.0 - 0.5 * c.stereo) * c.maxGain };
        double cross = 0.0, shaped = 0.0, inEnergy = 0.0, outEnergy = 0.0;
        // Only the last tenth of a second is measured, once the automatic gain has settled.
        const int from = n - 4800;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = from; i < n; ++i)
            {
                const double s = curve (c.type, gains[ch], input.getSample (ch, i));
                cross += buffer.getSample (ch, i) * s;
                shaped += s * s;
                inEnergy += (double) input.getSample (ch, i) * input.getSample (ch, i);
                outEnergy += (double) buffer.getSample (ch, i) * buffer.getSample (ch, i);
            }
        // Least-squares fit of one factor over both channels: the k that brings k * curve closest
        // to the output. A gain that differed per channel or still drifted would show up as error
        // in the loop below.
        const double k = cross / shaped;

        // The largest single deviation from the fitted curve; it has to stay below one percent of
        // the tone's 0.5 amplitude.
        double worst = 0.0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = from; i < n; ++i)
                worst = std::max (worst, std::abs (buffer.getSample (ch, i)
                                                   - k * curve (c.type, gains[ch], input.getSample (ch, i))));

        EXPECT_LT (worst, 0.01 * 0.5) << "shape differs from the curve";
        EXPECT_NEAR (std::sqrt (outEnergy / inEnergy), 1.0, 0.02) << "automatic gain";
    }
}

TEST_F (DriveEffectTest, NeutralSettingsPassTheInputAndOutputTrims)
{
    struct Case
    {
        float output;
        double gainDb;
    };
    // The output setting spans 24 dB around its middle: (0.75 - 0.5) x 24 = 6 dB, a factor of
    // about 1.995.
    const Case cases[] = { { 0.5f, 0.0 }, { 1.0f, 12.0 }, { 0.0f, -12.0 }, { 0.75f, 6.0 } };

    for (const auto& c : cases)
    {
        drive.reset();
        slot.set (fxDrive, pDrive, 0.0f);
        slot.set (fxDrive, pOutput, c.output);

        juce::AudioBuffer<float> buffer (2, 4096);
        fillNoise (buffer, 3);
        juce::AudioBuffer<float> input (buffer);
        // Oversampling is on deliberately: with no drive it must not alter the signal either.
        run (buffer, 4);

        const double gain = std::pow (10.0, c.gainDb / 20.0);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_NEAR (buffer.getSample (ch, i), input.getSample (ch, i) * gain, 1.0e-5)
                    << "output " << c.output << " channel " << ch << " sample " << i;
    }
}

// After more than 20 ms of silence the next sound starts at the level of its first sample:
// the gain is the square root of that sample's input-to-output energy ratio, within 0.05..4.
TEST_F (DriveEffectTest, GainRestartsFromTheFirstSampleAfterSilence)
{
    struct Case
    {
        float level;
        double expected; // first output sample
    };
    // At full drive the gain is 31. For 0.3, tanh (9.3) is almost 1, so the gain becomes 0.3 and
    // the output equals the input. For 0.001 the curve gives about 0.031 and the ratio would be
    // 0.032, so the lower limit of 0.05 applies.
    const double small = std::tanh (31.0 * 0.001);
    const Case cases[] = { { 0.3f, 0.3 }, { -0.6f, -0.6 }, { 0.001f, small * 0.05 } };

    slot.set (fxDrive, pDrive, 1.0f);
    slot.set (fxDrive, pType, typeValue (0));

    for (const auto& c : cases)
    {
        // One second of tone, 25 ms of silence and a single test sample. With blocks of 1000 the
        // silence runs across a block boundary, so the effect has to count it from one call to the
        // next.
        juce::AudioBuffer<float> buffer (1, 48000 + 1200 + 1);
        fillSine (buffer, 0, 220.0, 0.8);
        buffer.clear (0, 48000, 1200); // 25 ms of silence
        buffer.setSample (0, 48000 + 1200, c.level);
        run (buffer, 1, 1000);

        EXPECT_NEAR (buffer.getSample (0, 48000 + 1200), c.expected, 1.0e-5) << "level " << c.level;
    }

    // A stretch shorter than 20 ms keeps the gain the tone left.
    juce::AudioBuffer<float> tone (1, 48000);
    fillSine (tone, 0, 220.0, 0.8);
    run (tone);
    const float gainBefore = drive.currentAutoGain();
    // 900 samples are 18.75 ms, just under the limit of 960. The 100 samples that follow bring the
    // silence to 1000, so the gain drops only if both calls are counted together.
    juce::AudioBuffer<float> gap (1, 900);
    gap.clear();
    run (gap);
    EXPECT_FLOAT_EQ (drive.currentAutoGain(), gainBefore);
    juce::AudioBuffer<float> longGap (1, 100);
    longGap.clear();
    run (longGap);
    EXPECT_FLOAT_EQ (drive.currentAutoGain(), 1.0f);
}

// The drive amount follows its modulation row sample by sample where the row exists.
TEST_F (DriveEffectTest, DriveFollowsPerSampleModulation)
{
    const int n = 512;
    juce::AudioBuffer<float> modulation (1367, n);
    modulation.clear();
    const int destination = 327 + slot.slot * 159 + fxParamOffset (fxDrive) + pDrive;
    for (int i = n / 2; i < n; ++i)
        modulation.setSample (destination, i, 1.0f);

    // Base value 0 and offset 1 tell the two sources apart: if the offset were applied, the first
    // half of the buffer would already be distorted instead of matching the input.
    slot.set (fxDrive, pDrive, 0.0f);
    slot.setOffset (fxDrive, pDrive, 1.0f); // ignored while the row exists

    juce::AudioBuffer<float> buffer (1, n);
    fillSine (buffer, 0, 1000.0, 0.5);
    juce::AudioBuffer<float> input (buffer);
    drive.process (buffer, n, slot.params (&modulation), 1);

    for (int i = 0; i < n / 2; ++i)
        ASSERT_FLOAT_EQ (buffer.getSample (0, i), input.getSample (0, i)) << i;

    // Driven at full amount the soft curve flattens the tone's peaks.
    float peakIn = 0.0f, peakOut = 0.0f, rmsIn = 0.0f, rmsOut = 0.0f;
    // These are sums of squares, not means, but both cover the same samples, so the count cancels.
    // Peak over root energy does not depend on level, so a constant automatic gain cannot affect
    // the comparison.
    for (int i = n / 2; i < n; ++i)
    {
        peakIn = std::max (peakIn, std::abs (input.getSample (0, i)));
        peakOut = std::max (peakOut, std::abs (buffer.getSample (0, i)));
        rmsIn += input.getSample (0, i) * input.getSample (0, i);
        rmsOut += buffer.getSample (0, i) * buffer.getSample (0, i);
    }
    EXPECT_LT (peakOut / std::sqrt (rmsOut), 0.9f * peakIn / std::sqrt (rmsIn));
}

// Evaluating the curve along each input step and averaging lowers what the curve folds back
// below the Nyquist frequency; 4 points lower it more than 2.
TEST_F (DriveEffectTest, OversamplingLowersAliasing)
{
    const int order = 13, n = 1 << order;
    // A whole number of cycles fits the analysis window, so each harmonic and each folded product
    // lands on a bin of its own number.
    const int bin = 1195; // 7002.9 Hz; its odd harmonics from the 5th on fold back
    const double frequency = bin * testSampleRate / n;

    slot.set (fxDrive, pType, typeValue (1));
    slot.set (fxDrive, pDrive, 1.0f);

    auto aliasRatio = [&] (int oversampling)
    {
        drive.reset();
        // Only the last of the four windows is analysed, which leaves the first three for the gain
        // to settle.
        juce::AudioBuffer<float> buffer (1, 4 * n);
        fillSine (buffer, 0, frequency, 0.9);
        run (buffer, oversampling);

        const auto power = powerSpectrum (buffer.getReadPointer (0, 3 * n), order);
        double harmonics = 0.0, aliases = 0.0;
        for (int m = 1; m < 200; m += 2)
        {
            // Folds harmonic m back into 0..n/2. The 3rd is at 3585, below 4096, and counts as a
            // harmonic; the 5th at 5975 appears at 8192 - 5975 = 2217 and counts as an alias. Even
            // harmonics are skipped because the hard curve is symmetric.
            int k = (int) (((long) m * bin) % n);
            if (k > n / 2)
                k = n - k;
            double p = 0.0;
            for (int j = std::max (0, k - 1); j <= std::min (n / 2, k + 1); ++j)
                p += power[(size_t) j];
            ((long) m * bin < n / 2 ? harmonics : aliases) += p;
        }
        return aliases / harmonics;
    };

    const double off = aliasRatio (1), twice = aliasRatio (2), four = aliasRatio (4);
    // The ratios are of power, so the amplitude decibels are halved before the margins of 3 dB and
    // 2 dB are applied.
    EXPECT_LT (toDb (twice) / 2.0, toDb (off) / 2.0 - 3.0);
    EXPECT_LT (toDb (four) / 2.0, toDb (twice) / 2.0 - 2.0);
}

TEST_F (DriveEffectTest, BiasInsertsTheDcBlocker)
{
    slot.set (fxDrive, pType, typeValue (2));
    slot.set (fxDrive, pDrive, 0.7f);
    slot.set (fxDrive, pBias, 1.0f); // +0.25 before an asymmetric curve

    juce::AudioBuffer<float> buffer (1, 96000);
    fillSine (buffer, 0, 440.0, 0.5);
    run (buffer);

    double mean = 0.0;
    // The second half holds exactly 440 cycles, so the tone itself averages to zero and what
    // remains is the offset. The first second gives the blocker time to settle.
    for (int i = 48000; i < 96000; ++i)
        mean += buffer.getSample (0, i);
    EXPECT_NEAR (mean / 48000.0, 0.0, 1.0e-3);
}

TEST_F (DriveEffectTest, SwitchedOffLeavesTheBufferAndDropsTheGain)
{
    slot.set (fxDrive, pDrive, 1.0f);
    juce::AudioBuffer<float> tone (2, 4800);
    fillSine (tone, 0, 220.0, 0.8);
    fillSine (tone, 1, 220.0, 0.8);
    run (tone);
    // Makes sure the gain has really moved; otherwise the last check would pass even if switching
    // off did nothing to it.
    ASSERT_NE (drive.currentAutoGain(), 1.0f);

    slot.setOn (false);
    juce::AudioBuffer<float> buffer (2, 512);
    fillNoise (buffer, 9);
    juce::AudioBuffer<float> input (buffer);
    run (buffer);
    EXPECT_TRUE (sameSamples (buffer, input));
    EXPECT_EQ (drive.currentAutoGain(), 1.0f);
}
