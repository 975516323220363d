#include "engine/effects/RotaryEffect.h"

#include "BlockEffectTestHelpers.h"

#include <gtest/gtest.h>

using namespace vantorel;
using namespace vantorel::test;

namespace
{
enum RotaryParam
{
    pSpeed = 0, pDepth, pMix, pBalance, pDrive, pAccel, pTremolo
};

class RotaryEffectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        rotary.prepare (testSampleRate);
        slot.setOn (true);
        slot.set (fxRotary, pMix, 1.0f);
        slot.set (fxRotary, pBalance, 0.5f);
        slot.set (fxRotary, pAccel, 0.5f);
    }

    void run (juce::AudioBuffer<float>& buffer, int blockSize = 480)
    {
        const auto params = slot.params();
        processInBlocks (buffer, blockSize, [&] (juce::AudioBuffer<float>& block, int n)
                         { rotary.process (block, n, params); });
    }

    // Runs `seconds` of a sine through the effect and returns the output.
    juce::AudioBuffer<float> runTone (double frequency, double seconds)
    {
        juce::AudioBuffer<float> buffer (2, (int) (seconds * testSampleRate));
        fillSine (buffer, 0, frequency, 0.5);
        fillSine (buffer, 1, frequency, 0.5);
        run (buffer);
        return buffer;
    }

    // The rate of the output's amplitude modulation: the envelope is the peak of each
    // `window` samples, and its strongest component between 0.5 and 10 Hz is searched finely.
    static double modulationRate (const float* y, int n, int window)
    {
        std::vector<double> envelope;
        for (int start = 0; start + window <= n; start += window)
        {
            float peak = 0.0f;
            for (int i = start; i < start + window; ++i)
                peak = std::max (peak, std::abs (y[i]));
            envelope.push_back (peak);
        }
        double mean = 0.0;
        for (double e : envelope)
            mean += e;
        mean /= (double) envelope.size();

        const double envelopeRate = testSampleRate / window;
        double bestRate = 0.0, bestPower = -1.0;
        for (double f = 0.5; f <= 10.0; f += 0.002)
        {
            std::complex<double> sum;
            for (size_t i = 0; i < envelope.size(); ++i)
                sum += (envelope[i] - mean) * std::polar (1.0, -2.0 * pi * f * (double) i / envelopeRate);
            if (std::norm (sum) > bestPower)
            {
                bestPower = std::norm (sum);
                bestRate = f;
            }
        }
        return bestRate;
    }

    RotaryEffect rotary;
    FxTestSlot slot;
};
} // namespace

TEST_F (RotaryEffectTest, LineLengthFollowsTheSampleRate)
{
    const std::pair<double, int> cases[] = { { 48000.0, 1440 }, { 44100.0, 1323 }, { 96000.0, 2880 }, { 1000.0, 64 } };
    for (const auto& [rate, length] : cases)
    {
        rotary.prepare (rate);
        EXPECT_EQ (rotary.getLineLength(), length) << rate;
    }
}

TEST_F (RotaryEffectTest, SineApproximationIsCloseToTheSine)
{
    for (double p = -2.0; p <= 2.0; p += 0.0137)
        ASSERT_NEAR (RotaryEffect::sineOfCycles (p), std::sin (2.0 * pi * p), 1.0e-5) << p;
}

// From rest the rotors approach their targets exponentially, with time constants 1.6 / A s for
// the horn and 1.1 / (0.7 A) s for the drum, A = 4^(2 accel - 1).
TEST_F (RotaryEffectTest, RotorsSpinUpWithTheAccelerationTimeConstants)
{
    struct Case
    {
        float speed, accel;
    };
    const Case cases[] = { { 1.0f, 0.5f }, { 1.0f, 1.0f }, { 0.5f, 0.0f }, { 0.3f, 0.75f } };

    for (const auto& c : cases)
    {
        rotary.reset();
        slot.set (fxRotary, pSpeed, c.speed);
        slot.set (fxRotary, pAccel, c.accel);
        const int n = 24000;
        runTone (200.0, n / testSampleRate);

        const double a = std::pow (4.0, 2.0 * c.accel - 1.0);
        const double horn = c.speed * 6.5 + 0.7, drum = 0.78 * horn;
        const double t = n / testSampleRate;
        EXPECT_NEAR (rotary.hornSpeedHz(), horn * (1.0 - std::exp (-a * t / 1.6)), 1.0e-3 * horn)
            << "speed " << c.speed << " accel " << c.accel;
        EXPECT_NEAR (rotary.drumSpeedHz(), drum * (1.0 - std::exp (-0.7 * a * t / 1.1)), 1.0e-3 * drum)
            << "speed " << c.speed << " accel " << c.accel;
    }
}

TEST_F (RotaryEffectTest, SpeedBelowATenthBrakesTheRotors)
{
    slot.set (fxRotary, pSpeed, 1.0f);
    slot.set (fxRotary, pAccel, 1.0f); // A = 4
    runTone (200.0, 3.0);
    const double hornStart = rotary.hornSpeedHz(), drumStart = rotary.drumSpeedHz();

    slot.set (fxRotary, pSpeed, 0.09f);
    runTone (200.0, 0.25);
    const double t = 0.25, brake = 4.0 / 1.1;
    EXPECT_NEAR (rotary.hornSpeedHz(), hornStart * std::exp (-brake * t), 1.0e-3 * hornStart);
    // The drum brakes with 0.7 times the horn's per-sample coefficient.
    const double drumPerSample = 0.7 * (1.0 - std::exp (-brake / testSampleRate));
    EXPECT_NEAR (rotary.drumSpeedHz(), drumStart * std::pow (1.0 - drumPerSample, t * testSampleRate),
                 1.0e-3 * drumStart);
}

// The horn's tremolo and the drum's amplitude modulation turn at the rotor speeds: the horn
// at speed x 6.5 + 0.7 Hz and the drum at 0.78 of that.
TEST_F (RotaryEffectTest, AmplitudeModulationTurnsAtTheRotorSpeed)
{
    struct Case
    {
        float speed;
        bool horn;
    };
    const Case cases[] = { { 1.0f, true }, { 0.5f, true }, { 0.2f, true }, { 1.0f, false }, { 0.6f, false } };

    for (const auto& c : cases)
    {
        rotary.reset();
        slot.set (fxRotary, pSpeed, c.speed);
        slot.set (fxRotary, pAccel, 1.0f);
        slot.set (fxRotary, pBalance, c.horn ? 1.0f : 0.0f);
        slot.set (fxRotary, pDepth, c.horn ? 0.0f : 1.0f);
        slot.set (fxRotary, pTremolo, c.horn ? 1.0f : 0.0f);

        const double carrier = c.horn ? 5000.0 : 100.0;
        runTone (carrier, 5.0); // spin up: about twelve time constants
        const auto out = runTone (carrier, 4.0);

        const double expected = (c.speed * 6.5 + 0.7) * (c.horn ? 1.0 : 0.78);
        const double measured = modulationRate (out.getReadPointer (0), out.getNumSamples(), c.horn ? 48 : 480);
        EXPECT_NEAR (measured, expected, 0.01 * expected) << (c.horn ? "horn" : "drum") << " speed " << c.speed;
    }
}

TEST_F (RotaryEffectTest, BalanceSelectsDrumOrHornBand)
{
    // The drum path is the 800 Hz low band; the horn path is the horn tap without it. With the
    // rotors at rest and no depth, only the band split and the balance act.
    slot.set (fxRotary, pSpeed, 0.0f);
    struct Case
    {
        float balance;
        double frequency, minGain, maxGain;
    };
    const Case cases[] = {
        { 0.0f, 6000.0, 0.0, 0.2 }, // drum only: treble mostly gone
        { 0.0f, 60.0, 0.9, 1.05 },  // drum only: bass kept
        { 1.0f, 6000.0, 0.8, 1.2 }, // horn only: treble kept
    };
    for (const auto& c : cases)
    {
        rotary.reset();
        slot.set (fxRotary, pBalance, c.balance);
        const auto out = runTone (c.frequency, 0.5);
        const double gain = toneAmplitude (out.getReadPointer (0, 12000), 12000, c.frequency) / 0.5;
        EXPECT_GT (gain, c.minGain) << "balance " << c.balance << " at " << c.frequency;
        EXPECT_LT (gain, c.maxGain) << "balance " << c.balance << " at " << c.frequency;
    }
}

TEST_F (RotaryEffectTest, MixAtZeroLeavesTheBufferWhileTheRotorsTurn)
{
    slot.set (fxRotary, pSpeed, 1.0f);
    slot.set (fxRotary, pMix, 0.001f);
    juce::AudioBuffer<float> buffer (2, 4800);
    fillNoise (buffer, 5);
    juce::AudioBuffer<float> input (buffer);
    run (buffer);
    EXPECT_TRUE (sameSamples (buffer, input));
    EXPECT_GT (rotary.hornSpeedHz(), 0.0);
}

TEST_F (RotaryEffectTest, SwitchedOffChangesNothing)
{
    slot.set (fxRotary, pSpeed, 1.0f);
    slot.setOn (false);
    juce::AudioBuffer<float> buffer (2, 4800);
    fillNoise (buffer, 6);
    juce::AudioBuffer<float> input (buffer);
    run (buffer);
    EXPECT_TRUE (sameSamples (buffer, input));
    EXPECT_EQ (rotary.hornSpeedHz(), 0.0);
}
