/*
 * Checks the wavetable signal helpers against references worked out independently: the FFT against
 * a direct sum, rendered partials against std::sin, and normalisation against gains computed by
 * hand. Audio passes through as frames of 2048 samples holding one cycle, and a table is such
 * frames laid end to end in one vector. The FFT and both normalise functions change their argument
 * in place, so a test that needs the input later keeps its own copy.
 */
#include "engine/wavetables/WavetableSignal.h"

#include "SpectrumTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

using namespace vantorel;

namespace
{
constexpr double twoPi = 6.283185307179586;

// Sums the transform straight from its definition, in n * n steps. j * k is reduced modulo n
// before it becomes an angle, which keeps the angle within one turn and the reference precise:
// with n = 256, 255 * 255 = 65025 becomes 1.
std::vector<std::complex<double>> naiveDft (const std::vector<std::complex<double>>& x, int sign)
{
    const auto n = x.size();
    std::vector<std::complex<double>> out (n);
    for (std::size_t k = 0; k < n; ++k)
        for (std::size_t j = 0; j < n; ++j)
            out[k] += x[j] * std::polar (1.0, sign * twoPi * (double) (j * k % n) / (double) n);
    return out;
}
} // namespace

TEST (WavetableSignal, FftMatchesTheDefinitionInBothDirectionsWithoutScaling)
{
    for (int n : { 2, 16, 256 })
        for (int sign : { -1, 1 })
        {
            std::vector<std::complex<double>> x ((std::size_t) n);
            for (int i = 0; i < n; ++i)
                x[(std::size_t) i] = { std::sin (0.37 * i) + 0.1 * i, std::cos (1.3 * i * i) };

            const auto expected = naiveDft (x, sign);
            auto actual = x;
            fft (actual, sign);

            // The tolerance grows with n because each bin is a sum of n terms: 2e-9 for n = 2,
            // 2.56e-7 for n = 256.
            for (int k = 0; k < n; ++k)
                EXPECT_LT (std::abs (actual[(std::size_t) k] - expected[(std::size_t) k]), 1e-9 * n)
                    << "n " << n << " sign " << sign << " bin " << k;
        }
}

TEST (WavetableSignal, FftOfTheLargestSizeRoundTripsToNTimesTheInput)
{
    std::vector<std::complex<double>> x (16384);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = { std::sin (0.001 * (double) i * (double) i), 0.0 };

    auto y = x;
    fft (y, -1);
    fft (y, 1);

    double worst = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i)
        worst = std::max (worst, std::abs (y[i] / 16384.0 - x[i]));
    EXPECT_LT (worst, 1e-12);
}

TEST (WavetableSignal, RenderPartialsSumsSinesAtTheirPhases)
{
    // Harmonic 5 is listed twice with the same phase, so the entries must add up (0.25 + 0.25 =
    // 0.5) rather than replace each other.
    const auto frame = renderPartials ({ { 1.0, 1.0, 0.0 }, { 5.0, 0.25, 1.0 }, { 5.0, 0.25, 1.0 } });
    ASSERT_EQ (frame.size(), 2048u);

    for (int k = 0; k < 2048; k += 37)
    {
        const double expected = std::sin (twoPi * k / 2048.0) + 0.5 * std::sin (twoPi * 5.0 * k / 2048.0 + 1.0);
        EXPECT_NEAR (frame[(std::size_t) k], expected, 1e-5) << k;
    }
}

TEST (WavetableSignal, RenderPartialsRoundsHarmonicsAndSkipsThoseOutOfRange)
{
    struct Case
    {
        double harmonic, amplitude;
        int expectedHarmonic; // 0: nothing rendered
    };
    // Halves round up (1.5 to 2, 2.5 to 3). The range is checked after rounding: 1022.6 becomes
    // 1023, the last harmonic kept, while 1023.6 becomes 1024 and 0.4 becomes 0, and both are
    // dropped.
    const Case cases[] = {
        { 0.4, 1.0, 0 },   { 1023.6, 1.0, 0 }, { 3.0, 0.0, 0 },    { 1.5, 1.0, 2 },
        { 2.5, 1.0, 3 },   { 1022.6, 1.0, 1023 }, { -1.0, 1.0, 0 },
    };

    for (const auto& c : cases)
    {
        const auto frame = renderPartials ({ { c.harmonic, c.amplitude, 0.0 } });
        if (c.expectedHarmonic == 0)
        {
            EXPECT_LT (test::peakOf (frame.data(), 2048), 1e-9) << c.harmonic;
        }
        else
        {
            EXPECT_NEAR (test::amplitudeOf (frame.data(), 2048, c.expectedHarmonic), c.amplitude, 1e-5) << c.harmonic;
        }
    }
}

TEST (WavetableSignal, GainMeetsPeakOrRmsWhicheverComesFirst)
{
    // The arguments are RMS, then peak, and the gain is the smaller of 0.5 / RMS and 1.5 / peak.
    // For RMS 0.1 and peak 1 that is min (5, 1.5) = 1.5. An RMS of zero or a tiny peak gives gain
    // 0 instead of a huge one.
    EXPECT_DOUBLE_EQ (wavetableGain (1.0, 1.0), 0.5);
    EXPECT_DOUBLE_EQ (wavetableGain (0.1, 1.0), 1.5);
    EXPECT_DOUBLE_EQ (wavetableGain (0.0, 1.0), 0.0);
    EXPECT_DOUBLE_EQ (wavetableGain (0.5, 5e-10), 0.0);
}

TEST (WavetableSignal, NormaliseFrameCases)
{
    std::vector<float> zeros (2048, 0.0f);
    normaliseFrame (zeros);
    EXPECT_EQ (zeros, std::vector<float> (2048, 0.0f));

    std::vector<float> square (2048);
    for (int i = 0; i < 2048; ++i)
        square[(std::size_t) i] = i < 1024 ? 1.0f : -1.0f;
    normaliseFrame (square);
    EXPECT_FLOAT_EQ (square[0], 0.5f);
    EXPECT_FLOAT_EQ (square[2047], -0.5f);

    // One sample of 1 in 2048 has an RMS of about 0.022, which would allow a gain near 22.6, so
    // the peak limit of 1.5 decides here.
    std::vector<float> pulse (2048, 0.0f);
    pulse[10] = 1.0f;
    normaliseFrame (pulse);
    EXPECT_FLOAT_EQ (pulse[10], 1.5f);

    std::vector<float> empty;
    normaliseFrame (empty);
    EXPECT_TRUE (empty.empty());
}

TEST (WavetableSignal, NormaliseTableUsesOneGainFromTheLoudestFrame)
{
    // WavetableFrame 0 a sine of amplitude 2 (RMS 1.414), frame 1 the same sine at amplitude 1.
    std::vector<float> frames (4096);
    for (int i = 0; i < 2048; ++i)
    {
        frames[(std::size_t) i] = (float) (2.0 * std::sin (twoPi * i / 2048.0));
        frames[(std::size_t) i + 2048] = (float) std::sin (twoPi * i / 2048.0);
    }

    normaliseTable (frames);

    // Peak gain 1.5 / 2 = 0.75, RMS gain 0.5 / sqrt 2 = 0.354: the RMS of frame 0 decides.
    EXPECT_NEAR (test::rmsOf (frames.data(), 2048), 0.5, 1e-6);
    // Frame 1 keeps its ratio to frame 0: 0.707 * 0.354 = 0.25. A gain for each frame would have
    // raised it to 0.5 as well.
    EXPECT_NEAR (test::rmsOf (frames.data() + 2048, 2048), 0.25, 1e-6);
}

TEST (WavetableSignal, FramePositionSpansZeroToOne)
{
    // The position is index / (count - 1), so the last frame lands exactly on 1. A single frame
    // would divide by zero and is expected at 0.
    EXPECT_DOUBLE_EQ (framePosition (0, 128), 0.0);
    EXPECT_DOUBLE_EQ (framePosition (127, 128), 1.0);
    EXPECT_DOUBLE_EQ (framePosition (64, 128), 64.0 / 127.0);
    EXPECT_DOUBLE_EQ (framePosition (0, 1), 0.0);
}
