/*
 * Checks a FilterUnit from the outside, by the gain and phase of what it puts out, and in two
 * tests by the coefficients it shows through state(). settingsFor builds the settings,
 * processBlock drives samples through a unit in place, and monoFilter wraps both as a callable for
 * the measuring functions in test::. The measured values are compared with closed formulas or
 * hand-worked numbers, while the sweeps over all models feed seeded noise and look at bounds,
 * repeatability and allocation. Each unit is reset before use, then run either by process() per
 * sample or by refresh() followed by run() for the samples that refresh covers.
 */
#include "engine/voice/FilterUnit.h"

#include "AllocationGuard.h"
#include "FilterMeasurement.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace vantorel
{
namespace
{
using test::BlockProcess;
using test::pi;

// Inverts the cutoff law 20 x 900^position so that a test can name a frequency: 600 Hz gives
// log(30) / log(900) = 0.5 and 18000 Hz gives 1. Nothing is clamped, so a frequency outside 20 Hz
// to 18 kHz yields a position outside 0 to 1.
float positionFor (double hz)
{
    return (float)(std::log (hz / 20.0) / std::log (900.0));
}

// The character comes after the sample rate here, not beside the amount. The numeric arguments
// convert into each other silently, so a swapped pair still compiles and tests something else.
FilterUnitSettings settingsFor (int model, int slope, float position, float resonance, float amount = 0.5f,
                                double sampleRate = 48000.0, float character = 0.0f, int oversampling = 1)
{
    FilterUnitSettings s;
    s.model = model;
    s.slope = slope;
    s.cutoff = position;
    s.resonance = resonance;
    s.character = character;
    s.amount = amount;
    s.sampleRate = sampleRate;
    s.oversampling = oversampling;
    return s;
}

int stagesOf (const FilterUnitSettings& s)
{
    return resolveFilterStages (s.model, s.slope);
}

// Runs settings over a block, both channels or the left alone, snapping at its end.
void processBlock (FilterUnit& filter, const FilterUnitSettings& s, float* left, float* right, int n)
{
    for (int i = 0; i < n; ++i)
    {
        // A mono run feeds the right channel a fresh zero for each sample and drops what comes
        // back, so no right output leaks into the next input.
        float r = right != nullptr ? right[i] : 0.0f;
        filter.process (s, left[i], r);
        if (right != nullptr)
            right[i] = r;
    }
    filter.snapStates();
}

// Every call makes its own reset unit, and copies of the returned callable share that unit through
// the pointer. The filter state therefore carries on from block to block within one measurement
// but never into the next one. The settings are captured by value, so later edits to the caller's
// copy have no effect.
BlockProcess monoFilter (const FilterUnitSettings& s)
{
    auto filter = std::make_shared<FilterUnit>();
    filter->reset();
    return [filter, s] (float* x, int n) { processBlock (*filter, s, x, nullptr, n); };
}

// The generator is seeded explicitly, so the same seed gives the same samples again, and a test
// that needs two unlike channels passes two seeds.
std::vector<float> noise (int n, unsigned seed, float level = 1.0f)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-level, level);
    std::vector<float> v ((size_t)n);
    for (auto& x : v)
        x = dist (rng);
    return v;
}

// The analog prototype of a stage, bilinear-transformed with the cutoff prewarped, which is
// what the trapezoidal state-variable stage realises exactly.
struct Theory
{
    int response; // 0 LP, 1 BP, 2 HP
    int stages;
    // The Q of each stage at the row's resonance; theoryGain uses its inverse as the damping k.
    double q;
    // One stage gives wet x h + dry. With h scaled to 1 at the cutoff, 1 and -1 cancel there
    // (notch), 1 and 1 double (peak), and 1 and -2 give -1, which flips the phase and leaves the
    // level alone.
    double dry, wet;
    // Scales the response by k = 1/Q. A band-pass reaches Q at the cutoff, so this brings its
    // centre to 1 whatever the resonance.
    bool divideByQ;
};

std::complex<double> theoryGain (const Theory& t, double hz, double cutoffHz, double sampleRate)
{
    // The frequency is normalised in the warped domain, so omega is 1 at the cutoff for any sample
    // rate. There the denominator is just jk, which gives all three responses a magnitude of Q
    // before any scaling.
    const auto omega = std::tan (pi * hz / sampleRate) / std::tan (pi * cutoffHz / sampleRate);
    const std::complex<double> s (0.0, omega);
    const auto k = 1.0 / t.q;
    const auto den = s * s + k * s + 1.0;
    auto h = t.response == 0 ? 1.0 / den : (t.response == 1 ? s / den : s * s / den);
    if (t.divideByQ)
        h *= k;
    // The stages are identical and in series, and each has its own dry path, so the mix is formed
    // first and then raised to the number of stages. Mixing after the power would describe a
    // single dry path around the whole cascade.
    return std::pow (t.wet * h + t.dry, t.stages);
}

struct ResponseCase
{
    const char* label;
    int model, slope;
    float position, resonance, amount;
    double sampleRate;
    Theory theory;
    double cutoffHz; // the cutoff the stages are tuned to (after the limit below Nyquist)
};

// Wet level of each stage in the two-stage peak: 1 + 0.4142 is the square root of 2, and two such
// stages multiply to 2, the same 6 dB that the one-stage peak reaches with 1 + 1.
const double sqrtTwoMinusOne = std::sqrt (2.0) - 1.0;

// Q from the resonance law by hand: 0.7 at resonance 0; linear rows 8r + 0.5.
const ResponseCase responseCases[] = {
    {"LP1", 0, 0, 0.5f, 0.0f, 0.5f, 48000.0, {0, 1, 0.7, 0.0, 1.0, false}, 600.0},
    {"LP2", 0, 1, 0.5f, 0.0f, 0.5f, 48000.0, {0, 2, 0.7, 0.0, 1.0, false}, 600.0},
    {"LP3", 0, 2, 0.5f, 0.0f, 0.5f, 48000.0, {0, 3, 0.7, 0.0, 1.0, false}, 600.0},
    {"LP4", 0, 3, 0.5f, 0.0f, 0.5f, 48000.0, {0, 4, 0.7, 0.0, 1.0, false}, 600.0},
    {"BP1", 1, 0, 0.5f, 0.0f, 0.5f, 48000.0, {1, 1, 0.7, 0.0, 1.0, false}, 600.0},
    {"BP2", 1, 1, 0.5f, 0.0f, 0.5f, 48000.0, {1, 2, 0.7, 0.0, 1.0, false}, 600.0},
    {"HP1", 2, 0, 0.5f, 0.0f, 0.5f, 48000.0, {2, 1, 0.7, 0.0, 1.0, false}, 600.0},
    {"HP2", 2, 1, 0.5f, 0.0f, 0.5f, 48000.0, {2, 2, 0.7, 0.0, 1.0, false}, 600.0},
    {"HP4", 2, 3, 0.5f, 0.0f, 0.5f, 48000.0, {2, 4, 0.7, 0.0, 1.0, false}, 600.0},
    {"Notch", 3, 0, 0.5f, 0.5f, 0.5f, 48000.0, {1, 1, 4.5, 1.0, -1.0, true}, 600.0},
    {"Notch2", 3, 1, 0.5f, 0.5f, 0.5f, 48000.0, {1, 2, 4.5, 1.0, -1.0, true}, 600.0},
    {"Peak", 4, 0, 0.5f, 0.25f, 0.5f, 48000.0, {1, 1, 2.5, 1.0, 1.0, true}, 600.0},
    {"Peak2", 4, 1, 0.5f, 0.25f, 0.5f, 48000.0, {1, 2, 2.5, 1.0, sqrtTwoMinusOne, true}, 600.0},
    {"Phase", 5, 0, 0.5f, 0.5f, 0.5f, 48000.0, {1, 1, 4.5, 1.0, -2.0, true}, 600.0},
    {"Phase2", 5, 1, 0.5f, 0.5f, 0.5f, 48000.0, {1, 2, 4.5, 1.0, -2.0, true}, 600.0},
    {"LoShelf", 6, 0, 0.5f, 0.0f, 0.5f, 48000.0, {0, 1, 0.7, 1.0, 1.0, false}, 600.0},
    {"HiShelf", 7, 0, 0.5f, 0.0f, 0.5f, 48000.0, {2, 1, 0.7, 1.0, 1.0, false}, 600.0},
    {"Velvet", 8, 3, 0.5f, 0.0f, 0.5f, 48000.0, {0, 2, 0.7, 0.25, 0.75, false}, 600.0},
    {"Frost", 9, 0, 0.5f, 0.0f, 0.5f, 48000.0, {2, 4, 0.7, 0.0, 1.0, false}, 600.0},
    {"FurnaceAmount0", 10, 0, 0.5f, 0.0f, 0.0f, 48000.0, {0, 4, 0.7, 0.0, 1.0, false}, 600.0},
    {"NoteCombIsLowPass", 41, 0, 0.5f, 0.0f, 0.5f, 48000.0, {0, 1, 0.7, 0.0, 1.0, false}, 600.0},
    {"LP2At96k", 0, 1, 0.8f, 0.0f, 0.5f, 96000.0, {0, 2, 0.7, 0.0, 1.0, false}, 20.0 * std::pow (900.0, 0.8)},
    {"PeakAt192k",
     4,
     0,
     0.9f,
     0.25f,
     0.5f,
     192000.0,
     {1, 1, 2.5, 1.0, 1.0, true},
     20.0 * std::pow (900.0, 0.9)},
    {"LPTopAt32k", 0, 0, 1.0f, 0.0f, 0.5f, 32000.0, {0, 1, 0.7, 0.0, 1.0, false}, 14400.0},
    {"HP2TopAt22k", 2, 1, 1.0f, 0.0f, 0.5f, 22050.0, {2, 2, 0.7, 0.0, 1.0, false}, 0.45 * 22050.0},
};

class FilterUnitResponse : public ::testing::TestWithParam<ResponseCase>
{
};

TEST_P (FilterUnitResponse, MatchesThePrewarpedAnalogPrototype)
{
    const auto& c = GetParam();
    const auto settings = settingsFor (c.model, c.slope, c.position, c.resonance, c.amount, c.sampleRate);

    // Half-octave steps from an eighth of the cutoff to eight times it; for 600 Hz that is 75 Hz
    // to 4800 Hz.
    for (int j = -6; j <= 6; ++j)
    {
        const auto hz = c.cutoffHz * std::pow (2.0, j * 0.5);
        if (hz < 15.0 || hz > 0.45 * c.sampleRate)
            continue;

        // The theory takes the row's cutoffHz, not the position, so a wrong position law or a
        // wrong limit near Nyquist shows up as a level error.
        const auto expected = test::toDb (std::abs (theoryGain (c.theory, hz, c.cutoffHz, c.sampleRate)));
        // A new unit for each frequency keeps the ringing of the previous tone out of this
        // reading.
        const auto measured = test::measureGainDb (monoFilter (settings), hz, c.sampleRate);

        // The tolerance widens as the expected level falls. Below -80 dB only an upper bound is
        // checked, since a small absolute error there is a large one in decibels.
        if (expected > -40.0)
            EXPECT_NEAR (measured, expected, 0.1) << c.label << " at " << hz << " Hz";
        else if (expected > -80.0)
            EXPECT_NEAR (measured, expected, 0.5) << c.label << " at " << hz << " Hz";
        else
            EXPECT_LT (measured, -40.0) << c.label << " at " << hz << " Hz";
    }
}

// The label becomes part of the test's name, so it has to be unique and made of letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P (Families, FilterUnitResponse, ::testing::ValuesIn (responseCases),
                          [] (const auto& testCase) { return std::string (testCase.param.label); });

// The -3 dB point of a single stage at Q 0.7, from |H(j W)|^2 = 1/2 of the prototype, mapped back
// through the prewarped bilinear transform.
struct CornerCase
{
    int model; // 0 LP or 2 HP
    float position;
    double sampleRate;
    double cutoffHz;
};

// The rows at position 1 show the limit at work: 18 kHz stands at 48 and 192 kHz, but 32 kHz holds
// it to 0.45 x 32000 = 14400 Hz and 22.05 kHz to 9922.5 Hz.
const CornerCase cornerCases[] = {
    {0, 0.2f, 48000.0, 20.0 * std::pow (900.0, 0.2)},
    {0, 0.5f, 48000.0, 600.0},
    {0, 0.62f, 44100.0, 20.0 * std::pow (900.0, 0.62)},
    {0, 0.8f, 48000.0, 20.0 * std::pow (900.0, 0.8)},
    {0, 1.0f, 48000.0, 18000.0},
    {0, 1.0f, 192000.0, 18000.0},
    {0, 1.0f, 32000.0, 14400.0},
    {0, 1.0f, 22050.0, 0.45 * 22050.0},
    {2, 0.5f, 48000.0, 600.0},
    {2, 0.9f, 96000.0, 20.0 * std::pow (900.0, 0.9)},
};

class FilterUnitCorner : public ::testing::TestWithParam<CornerCase>
{
};

TEST_P (FilterUnitCorner, MinusThreeDecibelPointSitsWhereTheCutoffPutsIt)
{
    const auto& c = GetParam();
    const auto settings = settingsFor (c.model, 0, c.position, 0.0f, 0.5f, c.sampleRate);

    // Setting (1 - w^2)^2 + k^2 w^2 = 2 and writing y for w^2 gives y^2 + (k^2 - 2) y - 1 = 0,
    // whose positive root is taken. For k = 1/0.7, k^2 is 2.041 and y is about 0.980.
    const double k = 1.0 / 0.7;
    const double y = (-(k * k - 2.0) + std::sqrt ((k * k - 2.0) * (k * k - 2.0) + 4.0)) * 0.5;
    // The high-pass is the low-pass with w replaced by 1/w, so its corner is the reciprocal: about
    // 0.990 for the low-pass and 1.010 for the high-pass.
    const double omega = c.model == 0 ? std::sqrt (y) : 1.0 / std::sqrt (y);
    const double expectedHz =
        c.sampleRate / pi * std::atan (omega * std::tan (pi * c.cutoffHz / c.sampleRate));

    const double target = -10.0 * std::log10 (2.0);
    // Bisects on a logarithmic scale, hence the geometric midpoints. The range is at most two
    // octaves, so 20 halvings leave it far narrower than the 0.3 % allowed below. The upper end
    // stays under half the sample rate, where a test tone would alias.
    double lo = c.cutoffHz * 0.5, hi = std::min (c.cutoffHz * 2.0, 0.49 * c.sampleRate);
    for (int i = 0; i < 20; ++i)
    {
        const double mid = std::sqrt (lo * hi);
        const bool above = test::measureGainDb (monoFilter (settings), mid, c.sampleRate, 0.1) > target;
        // Low-pass: still above -3 dB means the corner is higher; high-pass the other way round.
        if (above == (c.model == 0))
            lo = mid;
        else
            hi = mid;
    }

    EXPECT_NEAR (std::sqrt (lo * hi) / expectedHz, 1.0, 0.003)
        << "position " << c.position << " at " << c.sampleRate;
}

INSTANTIATE_TEST_SUITE_P (Cutoffs, FilterUnitCorner, ::testing::ValuesIn (cornerCases));

// 12 dB per octave per cascaded stage, two to three octaves from the cutoff.
class FilterUnitSlope : public ::testing::TestWithParam<int>
{
};

TEST_P (FilterUnitSlope, TwelveDecibelsPerOctavePerStage)
{
    const int slope = GetParam();
    const double sr = 96000.0;
    const double perOctave = 20.0 * std::log10 (4.0); // a second-order stage

    // The low-pass is measured above its cutoff and the high-pass below its own, where the
    // response is close to its asymptote. At 96 kHz these frequencies are also low enough for the
    // bilinear warping to matter little. Slope 3 means four stages, so about 48 dB per octave
    // within 1.6 dB.
    const auto lp = settingsFor (0, slope, positionFor (200.0), 0.0f, 0.5f, sr);
    const auto lpDrop =
        test::measureGainDb (monoFilter (lp), 1600.0, sr) - test::measureGainDb (monoFilter (lp), 800.0, sr);
    EXPECT_NEAR (lpDrop, -perOctave * (slope + 1), 0.4 * (slope + 1));

    const auto hp = settingsFor (2, slope, positionFor (8000.0), 0.0f, 0.5f, sr);
    const auto hpRise =
        test::measureGainDb (monoFilter (hp), 2000.0, sr) - test::measureGainDb (monoFilter (hp), 1000.0, sr);
    EXPECT_NEAR (hpRise, perOctave * (slope + 1), 0.4 * (slope + 1));
}

INSTANTIATE_TEST_SUITE_P (Stages, FilterUnitSlope, ::testing::Values (0, 1, 2, 3));

// A resonant cascade keeps the single stage's peak: Q / sqrt(1 - 1/(4 Q^2)) with Q = 17 r^2 + 0.7.
struct PeakCase
{
    int slope;
    float resonance;
};

class FilterUnitPeak : public ::testing::TestWithParam<PeakCase>
{
};

TEST_P (FilterUnitPeak, CascadePeakEqualsSingleStagePeak)
{
    const auto& c = GetParam();
    const double sr = 48000.0, fc = 1000.0;
    const auto settings = settingsFor (0, c.slope, positionFor (fc), c.resonance, 0.5f, sr);

    // Resonance 0.5 gives Q = 17 x 0.25 + 0.7 = 4.95 and a peak near 13.9 dB; resonance 1 gives
    // 17.7 and about 25 dB.
    const double q = 17.0 * c.resonance * c.resonance + 0.7;
    const double expectedDb = test::toDb (q / std::sqrt (1.0 - 1.0 / (4.0 * q * q)));

    double peakDb = 0.0;
    // The search takes a factory instead of a filter, so that it can start from a reset unit
    // whenever it needs one.
    const auto peakHz =
        test::findPeakHz ([&] { return monoFilter (settings); }, fc * 0.5, fc * 1.2, sr, peakDb, 0.4);

    EXPECT_NEAR (peakDb, expectedDb, 0.15);

    // The formula for the peak's frequency, sqrt(1 - 1/(2 Q^2)), holds for one second-order stage,
    // so the place of the peak is checked only there; for cascades the height alone is compared.
    if (c.slope == 0)
    {
        const double omega = std::sqrt (1.0 - 1.0 / (2.0 * q * q));
        const double expectedHz = sr / pi * std::atan (omega * std::tan (pi * fc / sr));
        EXPECT_NEAR (peakHz / expectedHz, 1.0, 0.005);
    }
}

INSTANTIATE_TEST_SUITE_P (Resonance, FilterUnitPeak,
                          ::testing::Values (PeakCase{0, 0.5f}, PeakCase{1, 0.5f}, PeakCase{3, 0.5f},
                                             PeakCase{0, 1.0f}, PeakCase{1, 1.0f}, PeakCase{3, 1.0f}));

TEST (FilterUnit, VowelPeaksFollowTheFirstFormantOfTheVowel)
{
    const double sr = 48000.0;
    struct Vowel
    {
        float position;
        double firstFormantHz;
    };

    // A at 0.5, I from 0.9, and halfway between A and E the geometric mean 650 x (400/650)^0.5.
    for (const auto& v :
         {Vowel{0.5f, 650.0}, Vowel{0.9f, 290.0}, Vowel{0.6f, 650.0 * std::sqrt (400.0 / 650.0)}})
    {
        const auto settings = settingsFor (42, 0, v.position, 0.0f, 0.0f, sr);
        double peakDb = 0.0;
        // The window reaches a quarter to either side of the expected formant, for example 487.5
        // to 812.5 Hz around 650 Hz, so the result is the peak near that formant and not the
        // loudest one overall.
        const auto peakHz = test::findPeakHz ([&] { return monoFilter (settings); }, v.firstFormantHz * 0.75,
                                              v.firstFormantHz * 1.25, sr, peakDb, 0.2);
        EXPECT_NEAR (peakHz / v.firstFormantHz, 1.0, 0.04) << "position " << v.position;
        // A search returns some frequency even on a flat response; the level shows that a real
        // resonance was found.
        EXPECT_GT (peakDb, 6.0);
    }
}

// With every saturator bypassed the oversampled path is linear and delays by exactly the
// latency the callers compensate: the phase lag at a low frequency is 2 pi f x taps / sr.
TEST (FilterUnit, OversampledPathDelaysByItsReportedLatency)
{
    const double sr = 48000.0, hz = 150.0;
    struct LatencyCase
    {
        int model, slope, factor;
    };

    for (const auto& c :
         {LatencyCase{0, 1, 2}, LatencyCase{0, 3, 4}, LatencyCase{18, 0, 2}, LatencyCase{24, 0, 4},
          LatencyCase{42, 0, 4}})
    {
        // Amount 0 takes every amount-scaled drive and shape depth to 0; character 0 turns the post
        // drive off.
        const auto plain = settingsFor (c.model, c.slope, 0.8f, 0.0f, 0.0f, sr, 0.0f, 1);
        const auto over = settingsFor (c.model, c.slope, 0.8f, 0.0f, 0.0f, sr, 0.0f, c.factor);
        // The stage count comes from model and slope, which both settings share, so either could
        // be passed here.
        const auto taps = oversamplingTaps (c.model, stagesOf (plain), c.factor);

        // Dividing by the plain filter's complex gain cancels the response of the filter itself
        // and leaves only what oversampling adds: a magnitude of 1 and a pure delay.
        const auto ratio =
            test::measureGain (monoFilter (over), hz, sr) / test::measureGain (monoFilter (plain), hz, sr);
        EXPECT_NEAR (std::abs (ratio), 1.0, 1.0e-3) << "model " << c.model;
        // At 150 Hz and 48 kHz one sample of delay is 0.0196 radians, so the tolerance is about a
        // tenth of a sample. std::arg wraps at pi, so this comparison can only work for delays
        // under 160 samples.
        EXPECT_NEAR (std::arg (ratio), -2.0 * pi * hz * taps / sr, 2.0e-3) << "model " << c.model;
    }
}

TEST (FilterUnit, SampleAndHoldPassesTheHeldBitReducedInput)
{
    // Holding at cutoff x 1 = 18 kHz at 72 kHz: a new value every fourth sample.
    const double sr = 72000.0;
    const auto input = noise (64, 3u, 0.9f);

    for (const float amount : {0.0f, 1.0f})
    {
        FilterUnit filter;
        filter.reset();
        auto x = input;
        processBlock (filter, settingsFor (38, 0, 1.0f, 0.0f, amount, sr), x.data(), nullptr, (int)x.size());

        for (size_t i = 0; i < x.size(); ++i)
        {
            float expected = 0.0f;
            // The first new value is taken at sample 3; until then the output is the zero that
            // reset() leaves as the held value.
            if (i >= 3)
            {
                // Integer division picks the last sample at which a value was taken: i = 3 to 6
                // give index 3, and i = 7 gives 7.
                expected = input[(i + 1) / 4 * 4 - 1];
                if (amount == 1.0f) // 3 bits: steps of 1/4
                    expected = std::round (expected * 4.0f) / 4.0f;
            }
            EXPECT_FLOAT_EQ (x[i], expected) << "amount " << amount << " sample " << i;
        }
    }
}

class FilterUnitStability : public ::testing::TestWithParam<double>
{
};

// Cutoff at its top, full resonance, and the character and amount at both ends of their ranges:
// every model stays finite and bounded at every supported sample rate.
TEST_P (FilterUnitStability, StaysBoundedAtTheTopCutoffAndFullResonance)
{
    const double sr = GetParam();
    // A quarter of a second at each rate, so the time covered stays the same while the number of
    // samples grows with the rate.
    const int n = (int)(0.25 * sr);
    const auto input = noise (n, 11u);

    for (int model = 0; model < numFilterModels; ++model)
    {
        for (const int factor : {1, 4})
        {
            for (const float extreme : {0.0f, 1.0f})
            {
                FilterUnit filter;
                filter.reset();
                auto left = input;
                auto right = input;
                // One value serves as both amount and character, so the two ends are tried
                // together and not in mixed pairs.
                const auto s = settingsFor (model, 3, 1.0f, 1.0f, extreme, sr, extreme, factor);

                float peak = 0.0f;
                for (int start = 0; start < n; start += 512)
                {
                    // The last block may be shorter: 5512 samples at 22.05 kHz are ten blocks of
                    // 512 and one of 392. The states are snapped after each block, as processBlock
                    // does.
                    const auto count = std::min (512, n - start);
                    processBlock (filter, s, left.data() + start, right.data() + start, count);
                }

                // Finiteness is tracked apart from the peak because comparisons with NaN are
                // false, so std::max could pass over one and leave a harmless-looking peak.
                bool finite = true;
                for (int i = 0; i < n; ++i)
                {
                    finite = finite && std::isfinite (left[(size_t)i]) && std::isfinite (right[(size_t)i]);
                    peak = std::max ({peak, std::abs (left[(size_t)i]), std::abs (right[(size_t)i])});
                }

                ASSERT_TRUE (finite) << "model " << model << " x" << factor << " at " << sr;
                EXPECT_LT (peak, 100.0f) << "model " << model << " x" << factor << " at " << sr;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P (SampleRates, FilterUnitStability,
                          ::testing::Values (22050.0, 32000.0, 44100.0, 48000.0, 96000.0, 192000.0));

TEST (FilterUnit, ResetGivesTheSameOutputAsANewUnit)
{
    const auto input = noise (3000, 5u);

    for (int model = 0; model < numFilterModels; ++model)
    {
        const auto s = settingsFor (model, 2, 0.6f, 0.7f, 0.8f, 48000.0, 0.5f, 2);
        // Works on copies of the input and joins the right channel to the left, so one comparison
        // covers both.
        const auto run = [&] (FilterUnit& f)
        {
            auto left = input, right = input;
            processBlock (f, s, left.data(), right.data(), (int)left.size());
            left.insert (left.end(), right.begin(), right.end());
            return left;
        };

        FilterUnit filter;
        filter.reset();
        const auto first = run (filter);
        filter.reset();
        const auto second = run (filter);

        ASSERT_EQ (first.size(), second.size());
        // Compares bits, not values, so any state that survives reset(), however small its effect,
        // fails the model.
        EXPECT_EQ (std::memcmp (first.data(), second.data(), first.size() * sizeof (float)), 0)
            << "model " << model;
    }
}

// While the settings hold, an owner that refreshes once per block (ramping over the block) gives
// the output of one that lets the unit refresh every 16 samples, for any block sizes: the
// refreshes after the first find nothing to ramp.
TEST (FilterUnit, BlockRefreshesAndTheSixteenSampleRefreshAgree)
{
    const auto input = noise (1500, 9u);
    const double sr = 44100.0;

    for (const int model : {0, 10, 14, 18, 22, 28, 38, 40, 41, 42})
    {
        const auto s = settingsFor (model, 3, 0.55f, 0.6f, 0.7f, sr, 0.4f, 2);

        FilterUnit whole;
        whole.reset();
        auto a = input, aRight = input;
        // The snap at the end of this call comes after the last sample is written, so it cannot
        // make the two outputs differ.
        processBlock (whole, s, a.data(), aRight.data(), (int)a.size());

        FilterUnit pieces;
        pieces.reset();
        auto b = input, bRight = input;
        // The block sizes run 1, 4, 7 and so on up to 37, then 3, 6 and onwards, never above 39,
        // so the refreshes fall at ever-changing offsets from the 16-sample grid. The start must
        // advance before the size changes, because it moves by the block just finished.
        for (int start = 0, size = 1; start < (int)b.size(); start += size, size = size % 37 + 3)
        {
            const auto count = std::min (size, (int)b.size() - start);
            // The count is the length of the ramp, so it has to match the number of run() calls
            // that follow.
            pieces.refresh (s, count);
            for (int i = start; i < start + count; ++i)
                pieces.run (s, b[(size_t)i], bRight[(size_t)i]);
        }

        for (size_t i = 0; i < input.size(); ++i)
        {
            ASSERT_EQ (a[i], b[i]) << "model " << model << " sample " << i;
            ASSERT_EQ (aRight[i], bRight[i]) << "model " << model << " sample " << i;
        }
    }
}

TEST (FilterUnit, CoefficientsStopShortOfNyquistAtLowSampleRates)
{
    struct Case
    {
        double sampleRate;
        double expectedHz;
    };

    // The expected tops are the lower of 18 kHz and 0.45 of the sample rate: 9922.5, 14400 and
    // 18000 Hz. Past half the sample rate the tangent turns negative, which is why the cutoff has
    // to stop short of it.
    for (const auto& c : {Case{22050.0, 9922.5}, Case{32000.0, 14400.0}, Case{48000.0, 18000.0}})
    {
        float l = 0.0f, r = 0.0f;
        FilterUnit filter;
        filter.reset();
        filter.process (settingsFor (0, 0, 1.0f, 0.0f, 0.5f, c.sampleRate), l, r);
        // One sample is enough to read the final value, because a unit's first refresh jumps to
        // its target instead of ramping.
        EXPECT_NEAR (filter.state().main.g, std::tan (pi * c.expectedHz / c.sampleRate), 1.0e-4);

        // The side pair of "Halo" (4 x cutoff) is held at the same top.
        filter.process (settingsFor (27, 0, 1.0f, 0.0f, 0.5f, c.sampleRate), l, r);
        for (const auto& set : filter.state().sideCoefficients)
            EXPECT_NEAR (set.g, std::tan (pi * c.expectedHz / c.sampleRate), 1.0e-4);
    }
}

TEST (FilterUnit, CoefficientsRampOverTheirStepsAndRetuneOnlyOnAMove)
{
    FilterUnit filter;
    filter.reset();
    const double sr = 48000.0;
    // A reference into the unit, so each check below sees the current coefficients. The steps of
    // this test build on one another, and reordering them changes what each refresh finds.
    const auto& node = filter.state();
    float l = 0.0f, r = 0.0f;

    auto s = settingsFor (0, 0, positionFor (1000.0), 0.0f, 0.5f, sr);
    filter.refresh (s, 16);
    filter.run (s, l, r);
    EXPECT_EQ (node.main.steps, 0); // the first refresh jumps
    const auto g0 = node.main.g;

    // Resonance 0.25 gives Q 17/16 + 0.7.
    s.cutoff = positionFor (2000.0);
    // This is Q = 1.7625, so k should end near 0.567 once the 16 steps have run.
    s.resonance = 0.25f;
    filter.refresh (s, 16);
    EXPECT_EQ (node.main.steps, 16);
    for (int i = 0; i < 16; ++i)
        filter.run (s, l, r);
    EXPECT_NEAR (node.main.g, std::tan (pi * 2000.0 / sr), 1.0e-5);
    EXPECT_FLOAT_EQ (node.main.k, 1.0f / (17.0f / 16.0f + 0.7f));

    // A move of less than 5e-4 of the frequency keeps the tangent it had.
    s.cutoff = positionFor (2000.5);
    filter.refresh (s, 16);
    // 2000.5 Hz is a move of 0.00025 of the frequency, under the threshold. The exact equality
    // also shows that the finished ramp landed on its target without a rounding remainder.
    EXPECT_EQ (node.main.gTarget, node.main.g);
    EXPECT_EQ (node.main.steps, 0);
    EXPECT_NE (g0, node.main.g);

    // A block-long ramp takes the block's steps.
    s.cutoff = positionFor (500.0);
    filter.refresh (s, 300);
    EXPECT_EQ (node.main.steps, 300);

    // Changing the model sets the row's responses and jumps.
    s.model = 2;
    filter.refresh (s, 16);
    // The 300-step ramp set up above has not run at all, so zero steps here shows that the model
    // change drops a pending ramp as well.
    filter.run (s, l, r);
    EXPECT_EQ (node.main.steps, 0);
    EXPECT_EQ (node.stage[0].response, filterHighPass);
    s.model = 13;
    filter.refresh (s, 16);
    filter.run (s, l, r);
    EXPECT_EQ (node.side[0].response, filterHighPass);
}

TEST (FilterUnit, ProcessingNeverAllocates)
{
    // The buffers and the unit are made before the guard begins, so their own allocations are not
    // counted.
    auto left = noise (512, 2u), right = noise (512, 3u);
    FilterUnit filter;
    filter.reset();

    test::AllocationGuard::resetViolations();
    {
        test::AllocationGuard guard;
        // The same unit goes through every model and factor without a reset in between, so
        // switching between them is covered too.
        for (int model = 0; model < numFilterModels; ++model)
        {
            for (const int factor : {1, 2, 4})
            {
                auto s = settingsFor (model, 3, 0.7f, 0.8f, 0.9f, 48000.0, 0.6f, factor);
                processBlock (filter, s, left.data(), right.data(), (int)left.size());

                // Moving the cutoff after the block makes the next refresh set up a ramp, so the
                // ramping path runs under the guard as well.
                s.cutoff = 0.3f;
                filter.refresh (s, 64);
                for (int i = 0; i < 64; ++i)
                    filter.run (s, left[(size_t)i], right[(size_t)i]);
                filter.snapStates();
            }
        }
        filter.reset();
    }
    // Checked after the guard's scope has closed, so that memory the test framework may take to
    // report a failure stays out of it.
    EXPECT_EQ (test::AllocationGuard::violations(), 0);
}
} // namespace
} // namespace vantorel
