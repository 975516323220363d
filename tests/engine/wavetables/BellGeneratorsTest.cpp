/*
 * Tests the bell and transition family at two levels: the partial lists built for the inharmonic
 * kinds, and the finished frames from renderBellFrame. The lists can be checked for exact
 * harmonics, amplitudes and phases, while frames are compared by harmonic ratios or with other
 * generators that should give the same waveform. A kind number selects the recipe and equals the
 * row index in bellGenerators, which the last test uses to loop over the kinds.
 */
#include "engine/wavetables/BellGenerators.h"

#include "engine/wavetables/BankFrames.h"
#include "engine/wavetables/WavetableCatalogue.h"
#include "SpectrumTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vantorel;

namespace
{
constexpr double pi = 3.141592653589793;

double amp (const WavetableFrame& f, int h)
{
    return test::amplitudeOf (f.data(), 2048, h);
}

// Unscoped, so that the names pass directly as the int kind the render functions take. The values
// must stay equal to the row numbers in bellGenerators.
enum BellKind
{
    crystalChime = 0,
    fibBell = 4,
    sawToSquare = 7,
    triToSquare = 8,
    sawOpen = 9
};
} // namespace

TEST (BellGenerators, RowsAreBanks17To26)
{
    for (int k = 0; k < numBellGenerators; ++k)
    {
        EXPECT_STREQ (bellGenerators[k].id, wavetableCatalogue[firstBellBank + k].id);
        EXPECT_EQ (bellGenerators[k].kind, k);
        EXPECT_EQ (bellGenerators[k].frames, wavetableCatalogue[firstBellBank + k].frameCount);
    }
}

TEST (BellGenerators, InharmonicPartialIsSharedBetweenNeighbours)
{
    std::vector<Partial> partials;
    // A fractional harmonic is split by its distance to the neighbours: 3.25 gives 0.75 to
    // harmonic 3 and 0.25 to harmonic 4, which add up to the full amplitude.
    addInharmonicPartial (partials, 3.25, 1.0);
    ASSERT_EQ (partials.size(), 2u);
    // The phase comes from the unrounded 3.25, so both shares get the same value, about 0.0097
    // radians.
    const double theta = 1.2 * pi * 3.25 * 3.25 / 4096.0;
    EXPECT_DOUBLE_EQ (partials[0].harmonic, 3.0);
    EXPECT_DOUBLE_EQ (partials[0].amplitude, 0.75);
    EXPECT_DOUBLE_EQ (partials[0].phase, theta);
    EXPECT_DOUBLE_EQ (partials[1].harmonic, 4.0);
    EXPECT_DOUBLE_EQ (partials[1].amplitude, 0.25);
    EXPECT_DOUBLE_EQ (partials[1].phase, theta);

    partials.clear();
    // A harmonic below 1 and an amplitude of zero both add nothing to the list.
    addInharmonicPartial (partials, 0.5, 1.0);
    addInharmonicPartial (partials, 3.0, 0.0);
    EXPECT_TRUE (partials.empty());

    // A whole harmonic leaves no share for its upper neighbour, so one partial is added instead of
    // two.
    addInharmonicPartial (partials, 7.0, 0.5);
    ASSERT_EQ (partials.size(), 1u);
    EXPECT_DOUBLE_EQ (partials[0].harmonic, 7.0);
}

TEST (BellGenerators, FibonacciBellEndsExactlyOnTheFibonacciNumbers)
{
    const int fibonacci[12] = { 1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233 };
    const auto end = inharmonicBellPartials (fibBell, 1.0);
    // Twelve entries show that no partial was split, which needs the harmonics to be exact whole
    // numbers at this end.
    ASSERT_EQ (end.size(), 12u);
    for (int i = 0; i < 12; ++i)
    {
        EXPECT_DOUBLE_EQ (end[(std::size_t) i].harmonic, fibonacci[i]);
        // The amplitude follows the partial's place in the list, not its harmonic: the second one
        // has 2^-0.65, about 0.64, wherever it has moved.
        EXPECT_NEAR (end[(std::size_t) i].amplitude, 1.0 / std::pow (i + 1.0, 0.65), 1e-12);
    }

    const auto start = inharmonicBellPartials (fibBell, 0.0);
    ASSERT_EQ (start.size(), 12u);
    for (int i = 0; i < 12; ++i)
        EXPECT_DOUBLE_EQ (start[(std::size_t) i].harmonic, i + 1.0);

    // The inharmonic kinds include 3 and 5 and stop short of 2 and 6.
    EXPECT_TRUE (isInharmonicBellKind (3) && isInharmonicBellKind (5));
    EXPECT_FALSE (isInharmonicBellKind (2) || isInharmonicBellKind (6));
}

TEST (BellGenerators, BellShiftAndOctaveStretchPartials)
{
    // Fundamental plus every third harmonic up to 60.
    const auto shift = inharmonicBellPartials (3, 0.0);
    // The fundamental and the twenty multiples 3, 6 up to 60 make 21, so index 20 holds harmonic
    // 60.
    ASSERT_EQ (shift.size(), 21u);
    EXPECT_DOUBLE_EQ (shift[20].harmonic, 60.0);

    const auto stretch = inharmonicBellPartials (5, 1.0);
    // 2^9.12 is about 556.4, so this partial is split between harmonics 556 and 557. Summing from
    // 556 upwards recovers its whole amplitude.
    const double top = std::pow (2.0, 8 * 1.14);
    double total = 0.0;
    for (const auto& p : stretch)
        if (p.harmonic >= std::floor (top))
            total += p.amplitude;
    EXPECT_NEAR (total, 1.0 / std::pow (9.0, 0.55), 1e-12);
    EXPECT_NEAR (top, 556.0, 1.0);
}

TEST (BellGenerators, CrystalChimeOvertonesBeforeNormalising)
{
    const auto frame = renderBellFrame (crystalChime, 0.0);
    // The overtones sit on the squares of 2 to 5 with amplitude 0.2 / n, so harmonic 9 has 0.2 /
    // 3.
    const double expected[] = { 0.1, 0.2 / 3.0, 0.05, 0.04 };
    const int harmonics[] = { 4, 9, 16, 25 };
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR (amp (frame, harmonics[i]) / amp (frame, 1), expected[i], 1e-5) << harmonics[i];
    EXPECT_LT (amp (frame, 2) + amp (frame, 3) + amp (frame, 26), 1e-5);
}

TEST (BellGenerators, TransitionsReachTheirEndSpectra)
{
    const auto sawToSquareStart = renderBellFrame (sawToSquare, 0.0);
    // The reference saw is fetched by position, so this check also depends on the order of the
    // basic table.
    const auto sawStart = basicGenerators[1].render (0.0);
    for (std::size_t k = 0; k < 2048; ++k)
        ASSERT_NEAR (sawToSquareStart[k], sawStart[k], 1e-5) << k;

    // Both morphs must end on the same square wave, with a third harmonic of 1 / 3 and no second.
    const auto a = renderBellFrame (sawToSquare, 1.0);
    const auto b = renderBellFrame (triToSquare, 1.0);
    for (std::size_t k = 0; k < 2048; ++k)
        ASSERT_NEAR (a[k], b[k], 1e-5) << k;
    EXPECT_NEAR (amp (a, 3) / amp (a, 1), 1.0 / 3.0, 1e-5);
    EXPECT_LT (amp (a, 2), 1e-6);

    // Triangle at p = 0: odd harmonics as 1/h^2.
    const auto triangle = renderBellFrame (triToSquare, 0.0);
    EXPECT_NEAR (amp (triangle, 3) / amp (triangle, 1), 1.0 / 9.0, 1e-5);

    const auto open = renderBellFrame (sawOpen, 0.0);
    EXPECT_NEAR (amp (open, 2) / amp (open, 1), (1.0 / 34.0) / 0.5, 1e-5);
}

TEST (BellGenerators, KindsOutsideTheFamilyGiveSilence)
{
    // -1 and 10 lie just outside the valid 0 to 9. The frame keeps its full length and is exactly
    // zero, so normalising must cope with silence.
    for (int kind : { -1, 10, 99 })
    {
        const auto frame = renderBellFrame (kind, 0.5);
        ASSERT_EQ (frame.size(), 2048u);
        EXPECT_EQ (test::peakOf (frame.data(), 2048), 0.0);
    }
}

TEST (BellGenerators, EveryKindIsDeterministicAndNormalised)
{
    for (int kind = 0; kind < numBellGenerators; ++kind)
    {
        const auto frame = renderBellFrame (kind, 0.3);
        EXPECT_EQ (frame, renderBellFrame (kind, 0.3)) << kind;
        const double peak = test::peakOf (frame.data(), 2048), rms = test::rmsOf (frame.data(), 2048);
        EXPECT_NEAR (std::max (peak / 1.5, rms / 0.5), 1.0, 1e-4) << kind;
    }
}
