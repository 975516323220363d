/*
 * Runs sine tones and noise through SpectralEffect and checks its latency, bin shift, tilt, gate,
 * blur and on switch. The fixture prepares the effect and holds a slot of settings; a test changes
 * the slot, fills a buffer and calls run, which processes it in place. Tones sit on exact bins of
 * a 1024-point frame, and their levels are measured near the end of the buffer, after the vocoder
 * has settled. Tests that compare several settings call reset between runs, because the effect
 * carries audio from one run to the next.
 */
#include "engine/effects/SpectralEffect.h"

#include "BlockEffectTestHelpers.h"

#include <gtest/gtest.h>

using namespace vantorel;
using namespace vantorel::test;

namespace
{
// The order matters: each enumerator is the parameter index that slot.set writes for fxSpectral.
enum SpectralParam
{
    pShift = 0, pFeedback, pMix, pBlur, pGate, pTilt
};

// A tone at a whole multiple of this makes a whole number of cycles in 1024 samples. Bin 40 is
// 1875 Hz, with 40 cycles per frame.
constexpr double binHz = testSampleRate / 1024.0; // 46.875 Hz

class SpectralEffectTest : public ::testing::Test
{
protected:
    // Shift, feedback, blur and gate keep the slot's starting values unless a test sets them.
    // GoogleTest builds a new fixture for each test, so settings carry over only within one test.
    void SetUp() override
    {
        spectral = std::make_unique<SpectralEffect>();
        spectral->prepare (testSampleRate);
        slot.setOn (true);
        slot.set (fxSpectral, pMix, 1.0f);
        slot.set (fxSpectral, pTilt, 0.5f); // 0 dB
    }

    void run (juce::AudioBuffer<float>& buffer, int blockSize = 500)
    {
        // The settings are read once per run, so a change to the slot takes effect at the next
        // call. The default block of 500 doesn't divide 1024, so block edges fall at shifting
        // places within a frame.
        const auto params = slot.params();
        processInBlocks (buffer, blockSize, [&] (juce::AudioBuffer<float>& block, int n)
                         { spectral->process (block, n, params); });
    }

    std::unique_ptr<SpectralEffect> spectral;
    FxTestSlot slot;
};
} // namespace

TEST (SpectralWindowTest, IsThePeriodicHannWindow)
{
    // Periodic means dividing by 1024, not 1023: w[0] is 0, w[512] is 1 and w[1023] is about
    // 9.4e-6. A symmetric window would end on 0, which the 1e-7 tolerance tells apart.
    const float* w = spectralWindow();
    for (int i = 0; i < 1024; ++i)
        ASSERT_NEAR (w[i], 0.5 - 0.5 * std::cos (2.0 * pi * i / 1024.0), 1.0e-7) << i;
}

// Wet and dry are both delayed by exactly 1024 samples, and nothing comes out before that.
TEST_F (SpectralEffectTest, WetAndDryAreDelayedByTheReportedLatency)
{
    ASSERT_EQ (SpectralEffect::latencySamples, 1024);
    // Mix 0 and 1 test the dry and wet paths alone. At 0.5 they add up, so a misalignment of even
    // one sample would exceed the tolerance.
    const float mixes[] = { 0.0f, 1.0f, 0.5f };

    for (float mix : mixes)
    {
        SCOPED_TRACE (::testing::Message() << "mix " << mix);
        spectral->reset();
        slot.set (fxSpectral, pMix, mix);

        // Bin-centred tones settle to an exact copy through the vocoder too.
        const int n = 16384;
        juce::AudioBuffer<float> buffer (2, n);
        fillSine (buffer, 0, 40 * binHz, 0.5);
        // The second channel has its own bin, level and phase, so swapped or merged channels would
        // fail the comparison.
        fillSine (buffer, 1, 57 * binHz, 0.3, testSampleRate, 0, 0.7);
        juce::AudioBuffer<float> input (buffer);
        run (buffer);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < SpectralEffect::latencySamples; ++i)
                ASSERT_EQ (buffer.getSample (c, i), 0.0f) << "channel " << c << " sample " << i;

        // The dry path is a plain delay and can be compared from sample 1024, while the vocoder
        // gets 8192 samples to settle.
        const int settled = mix == 0.0f ? SpectralEffect::latencySamples : 8192;
        for (int c = 0; c < 2; ++c)
            for (int i = settled; i < n; ++i)
                ASSERT_NEAR (buffer.getSample (c, i), input.getSample (c, i - SpectralEffect::latencySamples), 2.0e-3)
                    << "channel " << c << " sample " << i;
    }
}

TEST_F (SpectralEffectTest, ShiftMovesEveryBinUp)
{
    struct Case
    {
        float shift;
        int bins;
    };
    // A setting s moves bins by 128 s. With 20 / 128, the tone goes from bin 40 to bin 60, or from
    // 1875 Hz to 2812.5 Hz.
    const Case cases[] = { { 20.0f / 128.0f, 20 }, { 7.0f / 128.0f, 7 }, { 1.0f, 128 } };

    for (const auto& c : cases)
    {
        spectral->reset();
        slot.set (fxSpectral, pShift, c.shift);
        const int n = 32768;
        juce::AudioBuffer<float> buffer (1, n);
        fillSine (buffer, 0, 40 * binHz, 0.5);
        run (buffer);

        // The last 8192 samples are past the start-up and hold whole cycles of a bin-centred tone,
        // 320 of them for bin 40.
        const float* tail = buffer.getReadPointer (0, n - 8192);
        const double moved = toneAmplitude (tail, 8192, (40 + c.bins) * binHz);
        const double original = toneAmplitude (tail, 8192, 40 * binHz);
        EXPECT_NEAR (toDb (moved / 0.5), 0.0, 1.0) << "shift " << c.bins;
        // The old bin must be nearly empty, which rules out a shifted copy added to the original
        // tone.
        EXPECT_LT (toDb (original / 0.5), -40.0) << "shift " << c.bins;
    }
}

// The tilt multiplies bin k by 10^(((k / 512) * 2 - 1) * tilt / 20): -tilt dB at bin 0,
// 0 dB at bin 256 and +tilt dB at bin 512.
TEST_F (SpectralEffectTest, TiltWeighsBinsByTheirPosition)
{
    struct Case
    {
        float tilt;
        int bin;
    };
    const Case cases[] = { { 1.0f, 128 }, { 1.0f, 384 }, { 0.0f, 128 }, { 0.75f, 64 }, { 0.25f, 256 } };

    for (const auto& c : cases)
    {
        spectral->reset();
        slot.set (fxSpectral, pTilt, c.tilt);
        const int n = 32768;
        juce::AudioBuffer<float> buffer (1, n);
        // The level leaves headroom: the largest boost here is 12 dB, which takes 0.25 to about
        // 0.995.
        fillSine (buffer, 0, c.bin * binHz, 0.25);
        run (buffer);

        // The setting spans -24 to +24 dB. At 1.0, bin 128 gets (0.25 * 2 - 1) * 24 = -12 dB; at
        // 0.75, bin 64 gets -0.75 * 12 = -9 dB.
        const double tiltDb = c.tilt * 48.0 - 24.0;
        const double expected = ((c.bin / 512.0) * 2.0 - 1.0) * tiltDb;
        const double measured = toDb (toneAmplitude (buffer.getReadPointer (0, n - 8192), 8192, c.bin * binHz) / 0.25);
        EXPECT_NEAR (measured, expected, 0.3) << "tilt " << c.tilt << " bin " << c.bin;
    }
}

// With the gate fully open (gate 0.5), bins below a quarter of the frame's peak close and
// those from half of it upwards pass.
TEST_F (SpectralEffectTest, GateRemovesBinsFarBelowThePeak)
{
    slot.set (fxSpectral, pGate, 1.0f);
    const int n = 32768;
    juce::AudioBuffer<float> buffer (1, n);
    fillSine (buffer, 0, 40 * binHz, 0.5);
    juce::AudioBuffer<float> weak (1, n);
    // At a tenth of the strong tone's level, this one lies well below the quarter at which the
    // gate closes.
    fillSine (weak, 0, 100 * binHz, 0.05);
    buffer.addFrom (0, 0, weak, 0, 0, n);
    run (buffer);

    const float* tail = buffer.getReadPointer (0, n - 8192);
    EXPECT_NEAR (toDb (toneAmplitude (tail, 8192, 40 * binHz) / 0.5), 0.0, 1.0);
    // The bound is 40 dB below the weak tone's own input level.
    EXPECT_LT (toneAmplitude (tail, 8192, 100 * binHz), 0.05 * 0.01);

    // Without the gate the weak tone stays.
    spectral->reset();
    slot.set (fxSpectral, pGate, 0.0f);
    juce::AudioBuffer<float> open (1, n);
    fillSine (open, 0, 40 * binHz, 0.5);
    open.addFrom (0, 0, weak, 0, 0, n);
    run (open);
    EXPECT_NEAR (toDb (toneAmplitude (open.getReadPointer (0, n - 8192), 8192, 100 * binHz) / 0.05), 0.0, 1.0);
}

// Blurring spreads a tone's magnitude over neighbouring bins: part of the output energy moves
// away from the tone, which stays nearly alone without blur.
TEST_F (SpectralEffectTest, BlurSpreadsATonesEnergy)
{
    auto offToneFraction = [this] (float blur)
    {
        spectral->reset();
        slot.set (fxSpectral, pBlur, blur);
        const int n = 32768;
        juce::AudioBuffer<float> buffer (1, n);
        fillSine (buffer, 0, 40 * binHz, 0.5);
        run (buffer);

        const float* tail = buffer.getReadPointer (0, n - 8192);
        const double tone = toneAmplitude (tail, 8192, 40 * binHz);
        double energy = 0.0;
        for (int i = 0; i < 8192; ++i)
            energy += (double) tail[i] * tail[i];
        // A sine of amplitude A has a mean square of A * A / 2, so this is the share of output
        // power outside the tone. With a tone of 0.5 and a mean square of 0.13, it is 1 - 0.125 /
        // 0.13, about 0.04. Silent output gives 0 / 0, a NaN that fails both comparisons.
        return 1.0 - (tone * tone / 2.0) / (energy / 8192.0);
    };

    EXPECT_LT (offToneFraction (0.0f), 1.0e-3);
    EXPECT_GT (offToneFraction (1.0f), 1.0e-2);
}

TEST_F (SpectralEffectTest, MonoBufferIsProcessedAsTwoEqualChannels)
{
    // Mix 0 leaves only the delayed dry signal, so the samples can be compared for exact equality.
    slot.set (fxSpectral, pMix, 0.0f);
    juce::AudioBuffer<float> buffer (1, 4096);
    fillNoise (buffer, 11);
    juce::AudioBuffer<float> input (buffer);
    run (buffer);
    for (int i = 1024; i < 4096; ++i)
        ASSERT_EQ (buffer.getSample (0, i), input.getSample (0, i - 1024)) << i;
}

// Switched off, the buffer passes unchanged and the state is cleared, so switching on again
// starts with another 1024 silent samples.
TEST_F (SpectralEffectTest, SwitchingOffClearsTheState)
{
    // This run fills the effect with noise that would show up in the silent stretch below if it
    // survived.
    juce::AudioBuffer<float> buffer (2, 4096);
    fillNoise (buffer, 12);
    run (buffer);

    slot.setOn (false);
    juce::AudioBuffer<float> off (2, 512);
    fillNoise (off, 13);
    juce::AudioBuffer<float> offInput (off);
    // The effect sees the switch only through the params passed to process, so a run while off is
    // needed before switching on again.
    run (off);
    EXPECT_TRUE (sameSamples (off, offInput));

    slot.setOn (true);
    juce::AudioBuffer<float> on (2, 2048);
    fillNoise (on, 14);
    run (on);
    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < 1024; ++i)
            ASSERT_EQ (on.getSample (c, i), 0.0f) << i;
        // Sound must return after the gap, so an effect that stays silent fails.
        EXPECT_GT (on.getMagnitude (c, 1024, 1024), 0.0f);
    }
}
