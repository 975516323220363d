/*
 * Checks how a single-cycle frame of 2048 samples becomes 19 band-limited levels, and how those
 * levels are laid out in one block of floats. Most tests synthesise a frame with known harmonics,
 * pass it through the BandLimited fixture and measure each level with the direct DFT helpers. The
 * others check the layout arithmetic and the guard samples on their own. Each level is stored as 6
 * guard samples, the cycle, then 6 more guards.
 */
#include "engine/wavetables/WavetableLayout.h"

#include "engine/wavetables/WavetableSignal.h"
#include "SpectrumTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vantorel;

namespace
{
constexpr double twoPi = 6.283185307179586;

// Owns the storage for one frame at all levels. layout is declared before storage and set in the
// initialiser list, so its total is known when the constructor body sizes the buffer.
struct BandLimited
{
    WavetableLevelLayout layout;
    std::vector<float> storage;

    explicit BandLimited (const std::vector<float>& frame) : layout (computeLevelLayout (1))
    {
        storage.assign ((std::size_t) layout.totalSamples, 0.0f);
        std::vector<std::complex<double>> scratch;
        bandLimitFrame (frame.data(), storage.data(), layout, 0, scratch);
    }

    const float* row (int level) const { return storage.data() + layout.levelOffset[level]; }
    // Skips the 6 leading guards, so index 0 is the start of the cycle. Use row when the guards
    // themselves are under test.
    const float* cycle (int level) const { return row (level) + 6; }
};

// Samples f at k / 2048, so x runs from 0 up to but not including 1 and the cycle closes without a
// repeated end point.
std::vector<float> frameOf (double (*f) (double))
{
    std::vector<float> frame (2048);
    for (int k = 0; k < 2048; ++k)
        frame[(std::size_t) k] = (float) f (k / 2048.0);
    return frame;
}
} // namespace

TEST (WavetableLayout, LevelSizesAndOffsetsFollowTheLimits)
{
    const int sizes[19] = { 2048, 4096, 2048, 2048, 1024, 1024, 512, 512, 256, 256,
                            128,  128,  64,   64,   32,   32,   16,  16,  16 };
    // Each step is the previous level's size plus 12 guards: 0 + 2048 + 12 = 2060, then 2060 +
    // 4096 + 12 = 6168. The last row ends at 14520 + 16 + 12 = 14548.
    const int perFrameOffsets[19] = { 0,     2060,  6168,  8228,  10288, 11324, 12360, 12884, 13408, 13676,
                                      13944, 14084, 14224, 14300, 14376, 14420, 14464, 14492, 14520 };

    const auto one = computeLevelLayout (1);
    for (int i = 0; i < 19; ++i)
    {
        EXPECT_EQ (levelSize (i), sizes[i]) << i;
        EXPECT_EQ (one.levelOffset[i], perFrameOffsets[i]) << i;
        // The limit halves every two levels: 1023, 723, 511 and so on down to 1 at level 18.
        // Dividing by 2.0 keeps the half steps that integer division would lose.
        EXPECT_EQ (levelHarmonicLimits[i], (int) std::floor (1023.0 * std::pow (2.0, -i / 2.0))) << i;
    }
    EXPECT_EQ (one.totalSamples, 14548);

    const auto bank = computeLevelLayout (128);
    EXPECT_EQ (bank.totalSamples, 1862144);
    // All frames of a level lie together, so level 1 starts after 128 rows of level 0: 128 * 2060
    // = 263680.
    EXPECT_EQ (bank.levelOffset[1], 263680);
    EXPECT_EQ (computeLevelLayout (512).totalSamples, 512 * 14548);
}

TEST (WavetableLayout, SineKeepsItsPeakInEveryLevel)
{
    const BandLimited table (frameOf ([] (double x) { return 0.8 * std::sin (twoPi * x); }));

    for (int level = 0; level < 19; ++level)
    {
        const int n = levelSize (level);
        const float* cycle = table.cycle (level);
        EXPECT_NEAR (test::peakOf (cycle, n), 0.8, 2e-4) << level;
        for (int j = 0; j < n; j += std::max (1, n / 16))
            EXPECT_NEAR (cycle[j], 0.8 * std::sin (twoPi * j / n), 1e-5) << level << " " << j;
    }
}

// Harmonic 800 lies between the limits of level 0 (1023) and level 1 (723), so only level 0 may
// keep it.
TEST (WavetableLayout, HarmonicAboveALimitIsRemovedFromThatLevel)
{
    const BandLimited table (frameOf ([] (double x) { return std::sin (twoPi * 800.0 * x); }));

    EXPECT_NEAR (test::amplitudeOf (table.cycle (0), 2048, 800), 1.0, 1e-5);
    for (int level = 1; level < 19; ++level)
        EXPECT_LT (test::peakOf (table.cycle (level), levelSize (level)), 1e-6) << level;
}

TEST (WavetableLayout, ConstantFrameIsSilentInEveryLevel)
{
    const BandLimited table (frameOf ([] (double) { return 0.7; }));

    // Starts at row and adds 12 to the size, so the guards must be silent as well as the cycle.
    for (int level = 0; level < 19; ++level)
        EXPECT_LT (test::peakOf (table.row (level), levelSize (level) + 12), 1e-6) << level;
}

TEST (WavetableLayout, EveryLevelKeepsExactlyTheHarmonicsUpToItsLimit)
{
    // A sawtooth with a phase per harmonic: every level must carry harmonics 1..limit with
    // amplitude and phase unchanged, and nothing above.
    std::vector<Partial> partials;
    for (int h = 1; h <= 1023; ++h)
        partials.push_back ({ (double) h, 1.0 / h, 0.1 * h });
    const auto frame = renderPartials (partials);
    const BandLimited table (frame);

    for (int level = 1; level < 19; ++level)
    {
        const int n = levelSize (level);
        const int limit = levelHarmonicLimits[level];
        const float* cycle = table.cycle (level);

        // Tests the lowest, a middle and the highest kept harmonic. At level 18 the limit is 1 and
        // all three are harmonic 1.
        for (int h : { 1, (limit + 1) / 2, limit })
        {
            // The reference is measured from the rendered frame, not taken from the partial list,
            // so an overall gain in the frame would not matter. The difference is complex, so a
            // phase shift fails too.
            const auto expected = test::harmonicOf (frame.data(), 2048, h);
            EXPECT_LT (std::abs (test::harmonicOf (cycle, n, h) - expected), 1e-5) << level << " h " << h;
        }

        EXPECT_LT (test::largestAmplitude (cycle, n, limit + 1, n / 2), 1e-6) << level;
        // Bin 0 gives twice the mean of the cycle, so this checks that no constant offset remains.
        EXPECT_LT (std::abs (test::harmonicOf (cycle, n, 0)), 1e-6) << level;
    }
}

TEST (WavetableLayout, GuardSamplesRepeatTheEndsOfTheCycle)
{
    const BandLimited table (frameOf ([] (double x) { return std::sin (twoPi * x) + 0.3 * std::cos (twoPi * 3 * x); }));

    for (int level = 0; level < 19; ++level)
    {
        const int n = levelSize (level);
        const float* row = table.row (level);
        for (int j = 0; j < 6; ++j)
        {
            // The cycle starts at row + 6, so row[n + j] is one of its last 6 samples. Exact
            // equality holds because guards are copies, not recomputed values.
            EXPECT_EQ (row[j], row[n + j]) << level;
            EXPECT_EQ (row[n + 6 + j], row[6 + j]) << level;
        }
    }
}

TEST (WavetableLayout, WrapGuardSamplesWritesOnlyTheGuards)
{
    // The cycle of 16 begins at 2 + 6 = 8 and the whole row covers 2 to 29. The two floats on
    // either side stay at -1, a value the ramp 0 to 15 never takes, so a stray write there is
    // visible.
    std::vector<float> row (16 + 12 + 4, -1.0f);
    for (int j = 0; j < 16; ++j)
        row[(std::size_t) (2 + 6 + j)] = (float) j;

    wrapGuardSamples (row.data(), 2, 16);

    const float expectedStart[6] = { 10, 11, 12, 13, 14, 15 };
    const float expectedEnd[6] = { 0, 1, 2, 3, 4, 5 };
    for (int j = 0; j < 6; ++j)
    {
        EXPECT_EQ (row[(std::size_t) (2 + j)], expectedStart[j]);
        EXPECT_EQ (row[(std::size_t) (2 + 22 + j)], expectedEnd[j]);
    }
    EXPECT_EQ (row[0], -1.0f);
    EXPECT_EQ (row[1], -1.0f);
    EXPECT_EQ (row[30], -1.0f);
}
