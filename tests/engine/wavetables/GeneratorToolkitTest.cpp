/*
 * Pins the primitives that generators are built from: the random sequence, the phase-based shapes,
 * the formant grain and the oversampled cycle renderer. The first three are checked against values
 * worked out by hand. The renderer takes a function of phase and returns a normalised 2048-sample
 * frame, so it is fed signals whose spectrum is known, at and around its band limit.
 */
#include "engine/wavetables/GeneratorToolkit.h"

#include "SpectrumTestHelpers.h"

#include <gtest/gtest.h>

using namespace vantorel;

namespace
{
constexpr double twoPi = 6.283185307179586;
}

TEST (GeneratorToolkit, RandomSequenceIsTheLcgModulo2To31)
{
    std::int32_t state = 1;
    // Exact values are pinned because one changed step alters all later draws, and with them
    // anything seeded from this sequence.
    EXPECT_EQ (nextRandom (state), 1103527590);
    EXPECT_EQ (nextRandom (state), 377401575);
    EXPECT_EQ (nextRandom (state), 662824084);

    state = 23125;
    // Dividing by 2^31 - 1, the largest state, means a draw can reach exactly 1.0, so the unit
    // range includes its top.
    EXPECT_NEAR (randomUnit (state), 241863786.0 / 2147483647.0, 1e-15);

    // The state stays in 0 .. 2^31 - 1 and a draw never exceeds 1, even from the largest state.
    state = 2147483647;
    for (int i = 0; i < 10000; ++i)
    {
        const double draw = randomUnit (state);
        ASSERT_GE (state, 0);
        ASSERT_LE (draw, 1.0);
        ASSERT_GE (draw, 0.0);
    }
}

TEST (GeneratorToolkit, WrapAroundPrimitives)
{
    // Wrapping rounds down, not towards zero: -0.25 - (-1) = 0.75, which keeps negative phases
    // inside the cycle.
    EXPECT_DOUBLE_EQ (frac (-0.25), 0.75);
    EXPECT_DOUBLE_EQ (frac (2.5), 0.5);
    // The triangle starts at its top, like a cosine, and crosses zero at a quarter of the cycle.
    EXPECT_DOUBLE_EQ (triangleShape (0.0), 1.0);
    EXPECT_DOUBLE_EQ (triangleShape (0.5), -1.0);
    EXPECT_DOUBLE_EQ (triangleShape (0.25), 0.0);
    EXPECT_DOUBLE_EQ (sawShape (0.0), -1.0);
    EXPECT_DOUBLE_EQ (sawShape (0.5), 0.0);
    EXPECT_GT (sawShape (0.999999), 0.99999);
    EXPECT_LT (sawShape (0.999999), 1.0);
}

TEST (GeneratorToolkit, FormantGrainIsAWindowedBurst)
{
    // With width 0.5 the grain is zero at its start, has ended at phase 0.5 and stays silent for
    // the rest of the period.
    EXPECT_DOUBLE_EQ (formantGrain (0.0, 0.0, 0.5, 3.0), 0.0);
    EXPECT_DOUBLE_EQ (formantGrain (0.5, 0.0, 0.5, 3.0), 0.0);
    EXPECT_DOUBLE_EQ (formantGrain (0.8, 0.0, 0.5, 3.0), 0.0);
    // u = 0.5: full window, sin (2 pi 1.25 0.5) = sin (1.25 pi).
    EXPECT_NEAR (formantGrain (0.25, 0.0, 0.5, 1.25), std::sin (1.25 * 3.141592653589793), 1e-12);
    // The offset moves the start: phase 0.1 with offset 0.85 is p = 0.25.
    EXPECT_NEAR (formantGrain (0.1, 0.85, 0.5, 1.25), formantGrain (0.25, 0.0, 0.5, 1.25), 1e-12);
    // A width of 1 or more spreads the window over the whole period.
    EXPECT_NE (formantGrain (0.99, 0.0, 1.5, 2.0), 0.0);
}

TEST (GeneratorToolkit, OversampledSineComesBackNormalised)
{
    const auto frame = renderOversampledCycle ([] (double phi) { return std::sin (twoPi * phi); });
    ASSERT_EQ (frame.size(), 2048u);
    EXPECT_NEAR (test::rmsOf (frame.data(), 2048), 0.5, 1e-6);
    EXPECT_NEAR (test::peakOf (frame.data(), 2048), 0.70710678, 1e-5);
    // Sample 512 is a quarter of the cycle. Finding the crest there shows that the filtering has
    // not shifted the phase.
    EXPECT_NEAR (frame[512], 0.70710678, 1e-5);
}

TEST (GeneratorToolkit, OversampledCycleDropsTheMeanAndEverythingFrom1024)
{
    const auto constant = renderOversampledCycle ([] (double) { return 0.75; });
    // Removing the mean leaves nothing, and the normaliser must not blow the rounding residue up
    // to full level.
    EXPECT_LT (test::peakOf (constant.data(), 2048), 1e-9);

    const auto nyquist = renderOversampledCycle ([] (double phi) { return std::sin (twoPi * 1024.0 * phi); });
    // 1024 cycles in 2048 samples is the Nyquist limit and is cut, while 1023 just below is the
    // highest harmonic kept.
    EXPECT_LT (test::peakOf (nyquist.data(), 2048), 1e-9);

    const auto top = renderOversampledCycle ([] (double phi) { return std::sin (twoPi * 1023.0 * phi); });
    EXPECT_NEAR (test::amplitudeOf (top.data(), 2048, 1023), 0.70710678, 1e-4);

    // A square with an offset comes back without its mean and with only odd harmonics.
    const auto square = renderOversampledCycle ([] (double phi) { return phi < 0.5 ? 1.3 : -0.7; });
    double mean = 0.0;
    for (float s : square)
        mean += s;
    EXPECT_NEAR (mean / 2048.0, 0.0, 1e-6);
    EXPECT_LT (test::amplitudeOf (square.data(), 2048, 2), 1e-5);
    EXPECT_NEAR (test::amplitudeOf (square.data(), 2048, 3) / test::amplitudeOf (square.data(), 2048, 1), 1.0 / 3.0,
                 1e-3);
}
