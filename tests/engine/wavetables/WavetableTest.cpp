/*
 * Checks how a wavetable is read: the interpolation kernel, the read by frame position, phase and
 * level, and the choice of level from the phase increment. SineTable fills a small table through
 * renderPartials and bandLimitFrame, so the expected value of a read is a plain sine or the
 * amplitude of a frame. The level tests need no table; they compare chooseMipLevel with its
 * formula and with the harmonic limits of the levels.
 */
#include "engine/wavetables/Wavetable.h"

#include "engine/wavetables/WavetableSignal.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vantorel;

namespace
{
constexpr double twoPi = 6.283185307179586;

// A hand-made table: frame f holds (f + 1) * sin (2 pi phase) in every level.
struct SineTable
{
    // Holds the samples that table.samples points into. It must keep its size after construction,
    // and the struct must not be copied, since the copy's table would still point at this vector.
    std::vector<float> storage;
    Wavetable table;

    SineTable (int frames, bool interpolate)
    {
        const auto layout = computeLevelLayout (frames);
        storage.assign ((std::size_t) layout.totalSamples, 0.0f);
        std::vector<std::complex<double>> scratch;
        for (int f = 0; f < frames; ++f)
        {
            // Amplitude f + 1 makes the frames distinguishable: a read at the sine's peak gives 1
            // for frame 0 and 4 for frame 3.
            const auto frame = renderPartials ({ { 1.0, f + 1.0, 0.0 } });
            bandLimitFrame (frame.data(), storage.data(), layout, f, scratch);
        }

        table.frames = frames;
        table.samples = storage.data();
        // The offsets must come from the same layout that bandLimitFrame wrote with, or reads
        // would land in another level's samples.
        std::copy (std::begin (layout.levelOffset), std::end (layout.levelOffset), std::begin (table.levelOffset));
        table.interpolateFrames = interpolate;
    }
};
} // namespace

TEST (Wavetable, KernelRowZeroPicksTheSampleAndEveryRowHasUnityGain)
{
    const auto& kernel = interpolationKernel();
    // Tap 5 is the sample at the read position itself and tap 6 the one after it. Row 0 therefore
    // returns stored samples unchanged.
    for (int t = 0; t < 12; ++t)
        EXPECT_FLOAT_EQ (kernel[0][t], t == 5 ? 1.0f : 0.0f) << t;

    // A row sum of 1 lets a constant signal through at the same level for any fraction between
    // samples; otherwise the gain would ripple with phase.
    for (int r = 0; r < 1024; r += 31)
    {
        double sum = 0.0;
        for (int t = 0; t < 12; ++t)
            sum += kernel[r][t];
        EXPECT_NEAR (sum, 1.0, 1e-6) << r;
    }

    // Half-way between two samples the kernel is symmetric about them.
    for (int t = 0; t < 12; ++t)
        EXPECT_NEAR (kernel[512][t], kernel[512][11 - t], 1e-6) << t;
}

TEST (Wavetable, ReadInterpolatesABandLimitedSineAtAnyPhase)
{
    const SineTable sine (1, false);

    // The table holds harmonic 1 alone, and the levels tried here all keep it, so the same sine is
    // expected from each of them.
    for (int level : { 1, 6, 12, 18 })
        for (double phase = 0.0; phase < 1.0; phase += 0.0137)
            EXPECT_NEAR (Wavetable::read (sine.table, 0.0f, (float) phase, level), std::sin (twoPi * phase), 2e-3)
                << "level " << level << " phase " << phase;
}

TEST (Wavetable, NearestFrameOrCrossfadeByTheTablesSwitch)
{
    const SineTable nearest (4, false);
    const SineTable crossfaded (4, true);
    const float phase = 0.25f; // sin = 1, so a read gives the frame's amplitude

    struct Case
    {
        float position, nearestAmplitude, crossfadedAmplitude;
    };
    // Without crossfade the position rounds to a frame, so 0.5 already gives frame 1. With it, 0.4
    // gives 0.6 * 1 + 0.4 * 2 = 1.4. Positions 7 and -2 are held at the last and first frame, and
    // NaN reads frame 0.
    const Case cases[] = {
        { 0.0f, 1.0f, 1.0f },  { 0.4f, 1.0f, 1.4f }, { 0.5f, 2.0f, 1.5f },  { 2.75f, 4.0f, 3.75f },
        { 3.0f, 4.0f, 4.0f },  { 7.0f, 4.0f, 4.0f }, { -2.0f, 1.0f, 1.0f }, { NAN, 1.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        EXPECT_NEAR (Wavetable::read (nearest.table, c.position, phase, 10), c.nearestAmplitude, 2e-3) << c.position;
        EXPECT_NEAR (Wavetable::read (crossfaded.table, c.position, phase, 10), c.crossfadedAmplitude, 2e-3)
            << c.position;
    }
}

TEST (Wavetable, EmptyTablesAndOutOfRangeArgumentsAreSafe)
{
    Wavetable empty;
    EXPECT_EQ (Wavetable::read (empty, 0.0f, 0.5f, 0), 0.0f);

    const SineTable sine (1, false);
    // Levels -3 and 40 lie outside 0 to 18, and the phases include negative, past-the-end and NaN
    // values. Only a finite result is asked for here, not a particular one.
    for (float phase : { -0.5f, 0.0f, 1.0f, 1.5f, NAN })
        for (int level : { -3, 0, 18, 40 })
            EXPECT_TRUE (std::isfinite (Wavetable::read (sine.table, 0.0f, phase, level))) << phase << " " << level;

    // Phase 1 reads the end of the cycle, which wraps to the start.
    EXPECT_NEAR (Wavetable::read (sine.table, 0.0f, 1.0f, 18), 0.0, 0.05);
}

TEST (Wavetable, MipLevelFollowsTheIncrement)
{
    struct Case
    {
        double increment;
        int level;
        float blend;
    };
    // level = floor (e) + 1, blend = frac (e), with e = 2 log2 (1023 |f| / 0.45).
    const double base = 0.45 / 1023.0;
    // base is the increment that puts harmonic 1023 at 0.45 of the sample rate, where e = 0. The
    // sign of the increment is ignored: -base * 2^0.75 has e = 1.5, giving level 2 and blend 0.5.
    // Below e = -1 the blend stays 0, and at level 18 it is 0 because no further level follows.
    const Case cases[] = {
        { 0.0, 0, 0.0f },
        { 1e-8, 0, 0.0f },
        { base * std::pow (2.0, -0.6), 0, 0.0f }, // e = -1.2
        { base * std::pow (2.0, -0.25), 0, 0.5f }, // e = -0.5: level 0, blending towards 1
        { base, 1, 0.0f },
        { -base * std::pow (2.0, 0.75), 2, 0.5f },
        { base * std::pow (2.0, 8.6), 18, 0.0f }, // e = 17.2: the last level, no blend
        { base * std::pow (2.0, 8.4), 17, 0.8f },
        { base * std::pow (2.0, 9.0), 18, 0.0f },
        { 0.5, 18, 0.0f },
    };

    for (const auto& c : cases)
    {
        const auto choice = chooseMipLevel (c.increment);
        EXPECT_EQ (choice.level, c.level) << c.increment;
        EXPECT_NEAR (choice.blend, c.blend, 1e-4) << c.increment;
    }
}

TEST (Wavetable, EveryChosenLevelKeepsItsHighestHarmonicBelowTheBand)
{
    // A factor of 1.07 moves e by about 0.2, so the sweep lands in each level about five times on
    // its way up.
    for (double f = 1e-5; f < 0.45; f *= 1.07)
    {
        const auto choice = chooseMipLevel (f);
        // Harmonic h plays at h * f cycles per sample and would alias above 0.5. Holding the
        // level's top harmonic to 0.45 leaves a margin.
        EXPECT_LE (levelHarmonicLimits[choice.level] * f, 0.45 + 1e-9) << f;
    }
}
