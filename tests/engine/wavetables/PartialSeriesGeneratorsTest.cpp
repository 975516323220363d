/*
 * Covers the banks described by a list of harmonics, a loudness curve and a random seed. A kind
 * number selects the series, the frame index becomes a time from 0 to 1, and the loudness curve is
 * read along that time. The tests pin the specifications and curves first, then check that
 * finished frames contain no foreign harmonics and depend on time alone.
 */
#include "engine/wavetables/PartialSeriesGenerators.h"

#include "engine/wavetables/BankFrames.h"
#include "engine/wavetables/WavetableCatalogue.h"
#include "SpectrumTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vantorel;

TEST (PartialSeriesGenerators, SpecsOfTheFourKindsAndTheFallback)
{
    struct Case
    {
        int kind;
        std::size_t count;
        int first, last, levelCurve, seed;
    };
    // Kind 2 runs from 1 to 85 with 43 entries, which fits odd harmonics: (85 - 1) / 2 + 1 = 43.
    // Kind 7 does not exist and gets the fallback, harmonics 1 to 64 with seed 1.
    const Case cases[] = {
        { 0, 7, 1, 26, 0, 27653 }, { 1, 8, 1, 34, 1, 13175 }, { 2, 43, 1, 85, 2, 8011 },
        { 3, 80, 1, 80, 3, 22754 }, { 7, 64, 1, 64, 2, 1 },
    };

    for (const auto& c : cases)
    {
        const auto spec = partialSeries (c.kind);
        ASSERT_EQ (spec.harmonics.size(), c.count) << c.kind;
        EXPECT_EQ (spec.harmonics.front(), c.first);
        EXPECT_EQ (spec.harmonics.back(), c.last);
        EXPECT_EQ (spec.levelCurve, c.levelCurve);
        EXPECT_EQ (spec.seed, c.seed);
    }

    EXPECT_DOUBLE_EQ (partialSeries (3).brightness, -0.35);
    // The range starts at 1 and takes the last harmonic and the step. A last harmonic of 0 gives
    // an empty list.
    EXPECT_EQ (harmonicRange (7, 2), (std::vector<int> { 1, 3, 5, 7 }));
    EXPECT_TRUE (harmonicRange (0, 1).empty());
}

TEST (PartialSeriesGenerators, LoudnessCurves)
{
    struct Case
    {
        int curve;
        double t, expected;
    };
    // Curve 0 sinks to its floor of 0.24 by 0.42 and is back at 0.848 by 0.5, a second swell. The
    // unknown curve 9 falls from 1 to 0 with no floor.
    const Case cases[] = {
        { 0, 0.0, 1.0 },   { 0, 0.42, 0.24 }, { 0, 0.5, 0.24 + 0.76 * 0.8 }, { 0, 1.0, 0.24 },
        { 1, 0.36, 0.22 }, { 1, 1.0, 0.22 },  { 1, 0.0, 1.0 },
        { 2, 0.0, 0.26 },  { 2, 0.25, 1.0 },  { 2, 1.0, 0.26 },
        { 3, 0.0, 0.3 },   { 9, 0.0, 1.0 },   { 9, 1.0, 0.0 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (partialSeriesLevel (c.curve, c.t), c.expected, 1e-9) << c.curve << " at " << c.t;

    // Negative input counts as 0, and the rest is squeezed above the floor: 0.2 + 0.8 * 0.5 = 0.6.
    EXPECT_DOUBLE_EQ (raiseFloor (-1.0, 0.3), 0.3);
    EXPECT_DOUBLE_EQ (raiseFloor (0.5, 0.2), 0.6);
}

TEST (PartialSeriesGenerators, FramesAreDeterministicAndHoldOnlyTheirHarmonics)
{
    const auto frame = renderPartialFrame (0, 100, 512);
    EXPECT_EQ (frame, renderPartialFrame (0, 100, 512));

    const int harmonics[] = { 1, 3, 4, 7, 10, 16, 26 };
    for (int h = 1; h <= 30; ++h)
    {
        // Harmonics 27 to 30 lie above the series and are checked too. Members are skipped, so
        // this says nothing about how strong they are.
        const bool member = std::find (std::begin (harmonics), std::end (harmonics), h) != std::end (harmonics);
        if (! member)
        {
            EXPECT_LT (test::amplitudeOf (frame.data(), 2048, h), 1e-6) << h;
        }
    }
}

TEST (PartialSeriesGenerators, FirstAndLastFrameSitAtTheEndsOfTheCurve)
{
    // A frame depends on its position k / max (1, F - 1) only: frame 0 is at t = 0 and the
    // last frame at t = 1 whatever the frame count, and a single frame sits at 0.
    EXPECT_EQ (renderPartialFrame (0, 0, 512), renderPartialFrame (0, 0, 2));
    EXPECT_EQ (renderPartialFrame (0, 511, 512), renderPartialFrame (0, 1, 2));
    EXPECT_EQ (renderPartialFrame (2, 0, 1), renderPartialFrame (2, 0, 512));
}

TEST (PartialSeriesGenerators, RowsAreTheLastFourBanks)
{
    for (int k = 0; k < numPartialSeriesGenerators; ++k)
    {
        // Rows and catalogue are matched by offset, so the series banks must stay together and in
        // this order.
        EXPECT_STREQ (partialSeriesGenerators[k].id, wavetableCatalogue[firstPartialSeriesBank + k].id);
        EXPECT_EQ (partialSeriesGenerators[k].frames, 512);
    }
}
