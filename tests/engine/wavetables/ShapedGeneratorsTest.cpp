#include "engine/wavetables/ShapedGenerators.h"

#include "engine/wavetables/BankFrames.h"
#include "engine/wavetables/WavetableCatalogue.h"
#include "SpectrumTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vantorel;

namespace
{
double amp (const WavetableFrame& f, int h)
{
    return test::amplitudeOf (f.data(), 2048, h);
}

// Amplitude of every harmonic except the given ones, up to a bound.
double largestOther (const WavetableFrame& f, std::initializer_list<int> keep, int upTo = 64)
{
    double largest = 0.0;
    for (int h = 1; h <= upTo; ++h)
        if (std::find (keep.begin(), keep.end(), h) == keep.end())
            largest = std::max (largest, amp (f, h));
    return largest;
}
} // namespace

TEST (ShapedGenerators, RowsAreBanks27To68)
{
    for (int k = 0; k < numShapedGenerators; ++k)
    {
        EXPECT_STREQ (shapedGenerators[k].id, wavetableCatalogue[firstShapedBank + k].id);
        EXPECT_STREQ (shapedGenerators[k].displayName, wavetableCatalogue[firstShapedBank + k].displayName);
        EXPECT_EQ (shapedGenerators[k].kind, k);
    }
}

TEST (ShapedGenerators, KindsThatStartAsAPlainSine)
{
    for (int kind : { 2, 6, 14, 22 })
    {
        const auto frame = renderShapeFrame (kind, 0.0);
        EXPECT_NEAR (amp (frame, 1), 0.70710678, 1e-4) << kind;
        EXPECT_LT (largestOther (frame, { 1 }), 1e-5) << kind;
    }
}

TEST (ShapedGenerators, HarmonicSelectWalksFromTheFundamentalToHarmonic16)
{
    const auto start = renderShapeFrame (27, 0.0);
    EXPECT_LT (largestOther (start, { 1 }), 1e-5);

    const auto end = renderShapeFrame (27, 1.0);
    EXPECT_NEAR (amp (end, 16), 0.70710678, 1e-4);
    EXPECT_LT (largestOther (end, { 16 }), 1e-5);
}

TEST (ShapedGenerators, PhaseModulationRatiosFollowThePosition)
{
    // sin (x + I sin (R x)) has partials at 1 + nR; with R = 8 nothing lies at 2..6.
    const auto ratio8 = renderShapeFrame (4, 1.0);
    EXPECT_GT (amp (ratio8, 9), 0.01);
    EXPECT_GT (amp (ratio8, 7), 0.01);
    EXPECT_LT (largestOther (ratio8, { 1, 7, 9, 15, 17, 23, 25, 31, 33, 39, 41, 47, 49, 55, 57, 63 }), 1e-5);

    // pm-clang at p = 1: ratio 16, index 10. Partials 17 and 15 are J1 and J-1 of the index,
    // equal in size; the fundamental is J0 (10).
    const auto clang = renderShapeFrame (8, 1.0);
    EXPECT_NEAR (amp (clang, 17) / amp (clang, 15), 1.0, 1e-3);
    EXPECT_NEAR (amp (clang, 1) / amp (clang, 17),
                 std::abs (std::cyl_bessel_j (0.0, 10.0) / std::cyl_bessel_j (1.0, 10.0)), 1e-3);
    EXPECT_LT (amp (clang, 2) + amp (clang, 16), 1e-5);
}

TEST (ShapedGenerators, OrganStopsAtOneUsesTheLastRegistrationAlone)
{
    const auto frame = renderShapeFrame (37, 1.0);
    for (int i = 1; i < 10; ++i)
        EXPECT_NEAR (amp (frame, stopHarmonics[i]) / amp (frame, 1), organStopPresets[6][i] / 8.0, 1e-5) << i;
    EXPECT_LT (amp (frame, 7) + amp (frame, 9), 1e-6);
}

TEST (ShapedGenerators, RandomSpectraKeepTheirDrawsAcrossTheBank)
{
    // phase-rip at p = 0 is the sawtooth series with all phases 0.
    const auto rip = renderShapeFrame (31, 0.0);
    const auto saw = basicGenerators[1].render (0.0);
    for (std::size_t k = 0; k < 2048; ++k)
        ASSERT_NEAR (rip[k], saw[k], 1e-5) << k;

    // noise-ride at p = 0 keeps only harmonics 1..12.
    const auto ride = renderShapeFrame (32, 0.0);
    EXPECT_GT (amp (ride, 12), 0.01);
    EXPECT_LT (test::largestAmplitude (ride.data(), 2048, 13, 200), 1e-6);

    // crackle always holds the fundamental, and its other partials only grow in number.
    const auto sparse = renderShapeFrame (35, 0.2);
    const auto dense = renderShapeFrame (35, 0.8);
    int sparseCount = 0, denseCount = 0;
    for (int h = 2; h <= 300; ++h)
    {
        const bool inSparse = amp (sparse, h) > 1e-5, inDense = amp (dense, h) > 1e-5;
        sparseCount += inSparse;
        denseCount += inDense;
        EXPECT_TRUE (! inSparse || inDense) << h;
    }
    EXPECT_LT (sparseCount, denseCount);
    EXPECT_GT (amp (sparse, 1), amp (sparse, 2));
}

TEST (ShapedGenerators, QuantisedShapesKeepOnlyTheHarmonicsTheirLevelsAllow)
{
    // quantised-sine at p = 1 (Q = 1) is a three-level wave: +1 around 0.25, -1 around 0.75,
    // so it holds odd harmonics only.
    const auto three = renderShapeFrame (16, 1.0);
    EXPECT_LT (amp (three, 2) + amp (three, 4), 1e-5);
    EXPECT_GT (amp (three, 5), 0.01);

    // bit-crush at p = 1 steps the phase in 3 steps: harmonics that are multiples of 3 vanish.
    const auto crushed = renderShapeFrame (29, 1.0);
    EXPECT_LT ((amp (crushed, 3) + amp (crushed, 6)) / amp (crushed, 2), 1e-3);
    EXPECT_GT (amp (crushed, 2), 0.01);
}

TEST (ShapedGenerators, KindsOutsideTheFamilyGiveSilence)
{
    for (int kind : { -1, 42 })
    {
        const auto frame = renderShapeFrame (kind, 0.5);
        ASSERT_EQ (frame.size(), 2048u);
        EXPECT_EQ (test::peakOf (frame.data(), 2048), 0.0);
    }
}

TEST (ShapedGenerators, EveryKindIsDeterministicAndNormalised)
{
    for (int kind = 0; kind < numShapedGenerators; ++kind)
        for (double p : { 0.0, 0.45, 1.0 })
        {
            const auto frame = renderShapeFrame (kind, p);
            ASSERT_EQ (frame, renderShapeFrame (kind, p)) << kind;
            const double peak = test::peakOf (frame.data(), 2048), rms = test::rmsOf (frame.data(), 2048);
            EXPECT_NEAR (std::max (peak / 1.5, rms / 0.5), 1.0, 1e-4) << kind << " " << p;
        }
}
