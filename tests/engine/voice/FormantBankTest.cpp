#include "engine/voice/FormantBank.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace vantorel
{
namespace
{
constexpr double pi = 3.14159265358979323846;

double gainOf (double db)
{
    return std::pow (10.0, db / 20.0);
}

struct Expected
{
    double hz, bandwidth, db;
};

// Widening G = clamp(1.414 / q, 0.33, 2); Q = hz / (bandwidth x G), clamped to 0.5..60.
void expectFormants (const FormantBank& bank, const Expected (&e)[4], double sampleRate, double widen,
                     const char* label)
{
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR (bank.ramp[i].gTarget, std::tan (pi * e[i].hz / sampleRate), 2.0e-5)
            << label << " formant " << i;
        const double q = std::clamp (e[i].hz / (e[i].bandwidth * widen), 0.5, 60.0);
        EXPECT_NEAR (bank.ramp[i].kTarget, 1.0 / q, 1.0e-5) << label << " formant " << i;
        EXPECT_NEAR (bank.gain[i], gainOf (e[i].db), 1.0e-5) << label << " formant " << i;
    }
}

TEST (FormantBank, VowelNamesInTableOrder)
{
    const char* expected[] = {"U", "O", "A", "E", "I"};
    for (int i = 0; i < 5; ++i)
        EXPECT_STREQ (vowelNames[i], expected[i]);
}

TEST (FormantBank, PositionPicksTheVowelPairAndInterpolates)
{
    const double sr = 48000.0;

    FormantBank bank;
    bank.clear();
    // At 0.5 exactly the A row; formants 3 and 4 lose 6 dB at amount 0. q 0.7 widens by 2.
    bank.update (0.5f, 0.7f, 0.0f, 0.0f, sr, 16, true);
    expectFormants (bank, {{650, 80, 0}, {1080, 90, -6}, {2650, 120, -13}, {2900, 130, -14}}, sr, 2.0, "A");
    for (const auto& r : bank.ramp)
        EXPECT_EQ (r.steps, 0);

    // Halfway between A and E: geometric frequencies, linear bandwidths and gains.
    bank.update (0.6f, 1.414f, 0.0f, 0.0f, sr, 16, true);
    expectFormants (bank,
                    {{std::sqrt (650.0 * 400.0), 75, 0},
                     {std::sqrt (1080.0 * 1700.0), 85, -10},
                     {std::sqrt (2650.0 * 2600.0), 110, -15.5},
                     {std::sqrt (2900.0 * 3200.0), 125, -17}},
                    sr, 1.0, "A-E");

    // Below U's centre the pair is U-O at fraction 0; from 0.9 up it is I.
    bank.update (0.02f, 1.414f, 0.0f, 0.0f, sr, 16, true);
    expectFormants (bank, {{350, 40, 0}, {600, 60, -20}, {2700, 100, -23}, {2900, 120, -20}}, sr, 1.0, "U");
    bank.update (1.0f, 10.0f, 0.0f, 0.0f, sr, 16, true);
    expectFormants (bank, {{290, 40, 0}, {1870, 90, -15}, {2800, 100, -24}, {3250, 120, -26}}, sr, 0.33, "I");
}

TEST (FormantBank, AmountPullsTheUpperFormantsAndShiftMovesAllWithinTheTop)
{
    FormantBank bank;
    bank.clear();

    // Amount 1: formants 3 and 4 sit at 2632 and 3136 Hz and gain 12 dB.
    bank.update (0.5f, 1.414f, 0.0f, 1.0f, 48000.0, 16, true);
    expectFormants (bank, {{650, 80, 0}, {1080, 90, -6}, {2632, 120, 5}, {3136, 130, 4}}, 48000.0, 1.0,
                    "pulled");

    // +1.5 octaves at 8 kHz: 2.83 x the frequencies and bandwidths, held at 0.45 x 8000.
    const double e = std::pow (2.0, 1.5);
    bank.update (0.5f, 1.414f, 3.0f, 0.0f, 8000.0, 16, true);
    expectFormants (
        bank, {{650 * e, 80 * e, 0}, {1080 * e, 90 * e, -6}, {3600, 120 * e, -13}, {3600, 130 * e, -14}},
        8000.0, 1.0, "shifted");
}

TEST (FormantBank, SmallMovesAreIgnoredAndLargerOnesRamp)
{
    FormantBank bank;
    bank.clear();
    EXPECT_FALSE (bank.initialised());
    bank.update (0.5f, 0.7f, 0.0f, 0.0f, 48000.0, 16, true);
    EXPECT_TRUE (bank.initialised());

    const auto before = bank;
    bank.update (0.5004f, 0.7009f, 0.0006f, 0.0009f, 48000.0, 16, false);
    EXPECT_EQ (std::memcmp (&before, &bank, sizeof (bank)), 0);

    bank.update (0.5006f, 0.7f, 0.0f, 0.0f, 48000.0, 16, false);
    for (const auto& r : bank.ramp)
        EXPECT_EQ (r.steps, 16);

    for (int i = 0; i < 16; ++i)
        bank.step();
    for (const auto& r : bank.ramp)
    {
        EXPECT_EQ (r.steps, 0);
        EXPECT_EQ (r.g, r.gTarget);
        EXPECT_EQ (r.k, r.kTarget);
    }
}
} // namespace
} // namespace vantorel
