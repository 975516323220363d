/*
 * Renders single frames from the basicGenerators rows and checks them against the spectra that
 * theory predicts for each waveform. Rows are mostly looked up by id, rendered at a position from
 * 0 to 1 and measured by harmonic amplitude or phase. Amplitudes are usually compared as ratios to
 * the fundamental, which cancels the normalising gain. The table's order is tested against the
 * catalogue separately, since the two are matched by index.
 */
#include "engine/wavetables/BankFrames.h"

#include "engine/wavetables/WavetableCatalogue.h"
#include "SpectrumTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace vantorel;

namespace
{
constexpr double twoPi = 6.283185307179586;

// Looking the row up by id keeps the spectral tests independent of table order. An unknown id
// records a failure and returns an empty frame.
WavetableFrame basic (const char* id, double p)
{
    for (const auto& row : basicGenerators)
        if (std::strcmp (row.id, id) == 0)
            return row.render (p);
    ADD_FAILURE() << "no basic row " << id;
    return {};
}

double amp (const WavetableFrame& f, int h)
{
    return test::amplitudeOf (f.data(), 2048, h);
}

// Steps through harmonics 2, 4, 6 and so on up to and including upTo. A waveform whose second half
// mirrors the first with opposite sign has none of them.
double largestEven (const WavetableFrame& f, int upTo)
{
    double largest = 0.0;
    for (int h = 2; h <= upTo; h += 2)
        largest = std::max (largest, amp (f, h));
    return largest;
}
} // namespace

TEST (BasicGenerators, RowsAreTheFirstSeventeenBanksInOrder)
{
    for (int i = 0; i < numBasicGenerators; ++i)
    {
        // Both tables are read with the same index, so inserting or moving a row in one of them
        // alone breaks this match.
        EXPECT_STREQ (basicGenerators[i].id, wavetableCatalogue[i].id);
        EXPECT_STREQ (basicGenerators[i].displayName, wavetableCatalogue[i].displayName);
        EXPECT_EQ (basicGenerators[i].frames, wavetableCatalogue[i].frameCount);
    }
}

TEST (BasicGenerators, EveryRowRendersANormalisedFrameAtBothEnds)
{
    for (const auto& row : basicGenerators)
        for (double p : { 0.0, 0.37, 1.0 })
        {
            const auto frame = row.render (p);
            ASSERT_EQ (frame.size(), 2048u) << row.id;
            const double peak = test::peakOf (frame.data(), 2048), rms = test::rmsOf (frame.data(), 2048);
            EXPECT_LE (peak, 1.5 + 1e-5) << row.id << " " << p;
            EXPECT_LE (rms, 0.5 + 1e-5) << row.id << " " << p;
            // The gain is limited by peak 1.5 or rms 0.5, and the limit reached first must be met
            // exactly. For a sine, rms 0.5 means a peak of 0.707, a peak ratio of only 0.47, so
            // rms decides.
            EXPECT_NEAR (std::max (peak / 1.5, rms / 0.5), 1.0, 1e-4) << row.id << " " << p;
        }
}

TEST (BasicGenerators, SineAtZeroIsPure)
{
    const auto frame = basic ("sine", 0.0);
    // A sine of rms 0.5 has amplitude 0.5 * sqrt (2) = 0.7071.
    EXPECT_NEAR (amp (frame, 1), 0.70710678, 1e-4);
    EXPECT_LT (test::largestAmplitude (frame.data(), 2048, 2, 40), 1e-5);
}

TEST (BasicGenerators, SawFamiliesMeetAtZero)
{
    const auto saw = basic ("saw", 0.0);
    // At position 0 these two must collapse to the plain saw, sample for sample and with the same
    // gain.
    for (const char* id : { "saw-stack", "super-saw" })
    {
        const auto other = basic (id, 0.0);
        for (int k = 0; k < 2048; ++k)
            ASSERT_NEAR (other[(std::size_t) k], saw[(std::size_t) k], 1e-5) << id << " " << k;
    }

    // Sine-phase sawtooth series: harmonic h at 1/h of the fundamental.
    for (int h : { 2, 7, 100 })
        EXPECT_NEAR (amp (saw, h) / amp (saw, 1), 1.0 / h, 1e-4) << h;
    // A sine has a phase of minus a quarter turn here, because harmonic phases are measured
    // against a cosine.
    EXPECT_NEAR (std::arg (test::harmonicOf (saw.data(), 2048, 3)), -twoPi / 4.0, 1e-4); // sin phase
}

TEST (BasicGenerators, SquareWidthMorphs)
{
    const auto symmetric = basic ("square", 0.0);
    EXPECT_LT (largestEven (symmetric, 64) / amp (symmetric, 1), 1e-4);

    // At p = 1 the low part lasts 0.02 of the cycle, around phase 0.
    const auto narrow = basic ("square", 1.0);
    int low = 0;
    for (float s : narrow)
        low += s < 0.0f ? 1 : 0;
    // 0.02 of 2048 is about 41 samples. The tolerance leaves room for about 8 more or fewer.
    EXPECT_NEAR (low / 2048.0, 0.02, 0.004);
}

TEST (BasicGenerators, RampSkewIsSymmetricInTheMiddle)
{
    const auto frame = basic ("ramp-skew", 0.5);
    EXPECT_LT (largestEven (frame, 200) / amp (frame, 1), 1e-5);
    // An even rise and fall makes a triangle, whose odd harmonics fall as 1 / h^2, giving 1 / 9 at
    // harmonic 3.
    EXPECT_NEAR (amp (frame, 3) / amp (frame, 1), 1.0 / 9.0, 1e-4);
}

TEST (BasicGenerators, TriangleRollOffFollowsThePosition)
{
    const auto start = basic ("triangle", 0.0);
    const auto end = basic ("triangle", 1.0);
    EXPECT_NEAR (amp (start, 5) / amp (start, 1), 1.0 / 25.0, 1e-5);
    // The roll-off exponent is 2 at the start and 1.4 at the end, so harmonic 5 rises from 0.04 to
    // about 0.105 of the fundamental.
    EXPECT_NEAR (amp (end, 5) / amp (end, 1), std::pow (5.0, -1.4), 1e-5);
    EXPECT_LT (largestEven (end, 64), 1e-5);
}

TEST (BasicGenerators, SyncAtOneRunsSixSawCycles)
{
    const auto frame = basic ("sync", 1.0);
    // Six cycles per frame make harmonic 6 the saw's fundamental and harmonic 12 its second, at
    // half the level.
    EXPECT_NEAR (amp (frame, 12) / amp (frame, 6), 0.5, 1e-3);
    double others = 0.0;
    for (int h = 1; h <= 40; ++h)
        if (h % 6 != 0)
            others = std::max (others, amp (frame, h));
    // The unfiltered saw folds back above harmonic 8191 before the cut, a little.
    EXPECT_LT (others / amp (frame, 6), 1e-3);
}

TEST (BasicGenerators, FmAtZeroHasIndexOneHalf)
{
    // sin (x + I sin 3x) = sum of J_n (I) sin ((1 + 3n) x).
    const auto frame = basic ("fm", 0.0);
    const double j0 = std::cyl_bessel_j (0.0, 0.5), j1 = std::cyl_bessel_j (1.0, 0.5);
    EXPECT_NEAR (amp (frame, 4) / amp (frame, 1), j1 / j0, 1e-4);
    // The term n = -1 lands on -2 and folds to harmonic 2. Since J_-1 = -J_1, its magnitude equals
    // that of harmonic 4.
    EXPECT_NEAR (amp (frame, 2) / amp (frame, 1), j1 / j0, 1e-4);
    EXPECT_LT (amp (frame, 3), 1e-5);
}

TEST (BasicGenerators, PartialSweepKeepsItsRandomPhasesAcrossTheBank)
{
    const auto start = basic ("partial-sweep", 0.0);
    const auto end = basic ("partial-sweep", 1.0);
    // At harmonic 4 the ratio 1 / 16 is 4^-2 and 0.5 is 4^-0.5, so the sweep brightens the
    // spectrum.
    EXPECT_NEAR (amp (start, 4) / amp (start, 1), 1.0 / 16.0, 1e-4);
    EXPECT_NEAR (amp (end, 4) / amp (end, 1), 0.5, 1e-4);

    for (int h : { 1, 4, 9, 50 })
    {
        const double a = std::arg (test::harmonicOf (start.data(), 2048, h));
        const double b = std::arg (test::harmonicOf (end.data(), 2048, h));
        // The remainder folds the difference into half a turn either way, so phases a full turn
        // apart count as equal.
        EXPECT_NEAR (std::remainder (a - b, twoPi), 0.0, 1e-3) << h;
    }
}

TEST (BasicGenerators, SawBendTakesTheLinearBranchAtOneHalf)
{
    // A straight rise over the first three quarters, then a half-cosine fall to 0.
    const auto frame = basic ("saw-bend", 0.5);
    // Samples 400, 800 and 1200 all lie before 1536, the end of the rise, so the two slopes must
    // agree.
    const double slope = (frame[1200] - frame[400]) / 800.0;
    EXPECT_NEAR ((frame[800] - frame[400]) / 400.0, slope, std::abs (slope) * 1e-2);
}

TEST (BasicGenerators, GeneratorsAreDeterministic)
{
    for (const auto& row : basicGenerators)
        EXPECT_EQ (row.render (0.61), row.render (0.61)) << row.id;
}
