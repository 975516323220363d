/*
 * Checks the timing, lane, arpeggio, scale and chord functions against tables of worked results.
 * Bar lengths come first because the length conversion multiplies them, and the tension curve
 * comes before the lanes that bend their segments with it. The scale degrees likewise underlie
 * both the quantiser and the chords stacked on a scale. Many rows probe the edges: indices outside
 * a table, NaN, empty input and results that would leave the MIDI range.
 */
#include "engine/core/MusicalKernels.h"

#include "state/ChoiceLists.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace vantorel
{
namespace
{
TEST (MusicalKernels, TicksPerBarFollowTheSignatureTable)
{
    struct Case
    {
        int signature;
        const char* name;
        int ticks;
    };

    // A bar is its quarters x 5040. 6/8 holds six eighths of 2520 ticks, which makes it as long as
    // 3/4.
    const Case cases[] = {
        { 0, "3/4", 15120 }, { 1, "4/4", 20160 }, { 2, "5/4", 25200 },
        { 3, "7/4", 35280 }, { 4, "6/8", 15120 },
    };

    // 5040 divides evenly by 8 and by 3, so thirty-seconds (630) and eighth triplets (1680) are
    // whole tick counts.
    EXPECT_EQ (ticksPerQuarter, 5040);

    for (const auto& c : cases)
    {
        EXPECT_STREQ (timeSignatures[c.signature].name, c.name);
        EXPECT_EQ (ticksPerBar (c.signature), c.ticks) << c.name;
    }

    // Out-of-table indices are clamped to the first and last rows.
    EXPECT_EQ (ticksPerBar (-1), 15120);
    EXPECT_EQ (ticksPerBar (5), 15120);
    EXPECT_EQ (ticksPerBar (std::numeric_limits<int>::max()), 15120);
}

TEST (MusicalKernels, RateMultiplierSpansAQuarterToFourTimes)
{
    struct Case
    {
        float x;
        double multiplier;
    };

    // The law is 2^(4x - 2), so each quarter of the range doubles the rate and the middle leaves
    // it unchanged.
    const Case cases[] = {
        { 0.0f, 0.25 }, { 0.25f, 0.5 },  { 0.5f, 1.0 },  { 0.75f, 2.0 },
        { 1.0f, 4.0 },  { -3.0f, 0.25 }, { 2.0f, 4.0 },  { std::numeric_limits<float>::quiet_NaN(), 0.25 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (rateMultiplierFromValue (c.x), c.multiplier, 1.0e-12) << "x=" << c.x;
}

TEST (MusicalKernels, TablesMatchTheirChoiceLists)
{
    // A null names pointer means only the list's length is compared. ASSERT inside the lambda
    // leaves just the lambda, so a failure in one list does not stop the checks of the next.
    const auto expectNames = [] (const char* id, const char* const* names, int count)
    {
        const ChoiceNames* list = choiceNamesFor (id);
        ASSERT_NE (list, nullptr) << id;
        ASSERT_EQ ((int) list->size(), count) << id;
        if (names == nullptr)
            return;
        for (int i = 0; i < count; ++i)
            EXPECT_EQ ((*list)[(size_t) i], juce::String (names[i])) << id << " " << i;
    };

    expectNames ("scale-type", scaleNames, numScales);
    expectNames ("chord-type", chordTypeNames, numChordTypes);
    expectNames ("chord-inversion", nullptr, numChordInversions);
    expectNames ("arp-mode", nullptr, numArpModes);
    // Modes are stored by position, so the constant must keep pointing at this entry when the list
    // changes.
    EXPECT_EQ ((*choiceNamesFor ("arp-mode"))[(size_t) arpModeAsPlayed], "As played");
}

TEST (MusicalKernels, LengthSpansEightBarsAndNeverFallsBelowAThirtySecond)
{
    struct Case
    {
        float x;
        int signature;
        int ticks;
    };

    // Ticks are x times eight bars, then rounded and held at 630 or more: 0.25 in 7/4 is 0.25 x
    // 282240 = 70560. 1/256 in 4/4 lands exactly on 630. The 1102.5 row separates rounding away
    // from zero from rounding to even, which would give 1102.
    const Case cases[] = {
        // Eight full bars of each signature.
        { 1.0f, 0, 120960 },
        { 1.0f, 1, 161280 },
        { 1.0f, 2, 201600 },
        { 1.0f, 3, 282240 },
        { 1.0f, 4, 120960 },
        { 0.5f, 1, 80640 },
        { 0.25f, 3, 70560 },
        { 0.125f, 4, 15120 },
        // The 630-tick floor, also for values below and at the bottom of the range.
        { 0.0f, 0, 630 },
        { 0.0f, 1, 630 },
        { 0.0f, 3, 630 },
        { 0.001f, 1, 630 },
        { 0.00390625f, 1, 630 },
        { -1.0f, 2, 630 },
        { std::numeric_limits<float>::quiet_NaN(), 1, 630 },
        // Halves round away from zero: 5/1024 x 161280 = 787.5, 7/1024 x 161280 = 1102.5.
        { 5.0f / 1024.0f, 1, 788 },
        { 7.0f / 1024.0f, 1, 1103 },
        // Values above 1 and signatures outside the table are clamped.
        { 3.0f, 1, 161280 },
        { 1.0f, -4, 120960 },
        { 1.0f, 9, 120960 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (lengthTicksFromValue (c.x, c.signature), c.ticks) << "x=" << c.x << " sig=" << c.signature;
}

TEST (MusicalKernels, TensionBendsLateForPositiveAndEarlyForNegative)
{
    struct Case
    {
        float x, tension;
        double expected;
    };

    // The exponent is 1 + 3 x |tension|, so 0.98 gives 3.94 and 0.5 gives 2.5. Positive tension is
    // x^p; negative tension mirrors it as 1 - (1 - x)^p, which keeps 0 and 1 in place for either
    // sign.
    const Case cases[] = {
        { 0.5f, 0.98f, std::pow (0.5, 3.94) },
        { 0.5f, -0.98f, 1.0 - std::pow (0.5, 3.94) },
        { 0.25f, 0.5f, std::pow (0.25, 2.5) },
        { 0.25f, -0.5f, 1.0 - std::pow (0.75, 2.5) },
        { 0.8f, 0.2f, std::pow (0.8, 1.6) },
        // Tension is limited to +-0.98.
        { 0.5f, 5.0f, std::pow (0.5, 3.94) },
        { 0.5f, -1.0f, 1.0 - std::pow (0.5, 3.94) },
        // The ends stay fixed, and x outside 0..1 is clamped.
        { 0.0f, 0.7f, 0.0 },
        { 1.0f, 0.7f, 1.0 },
        { 0.0f, -0.7f, 0.0 },
        { 1.0f, -0.7f, 1.0 },
        { -0.5f, 0.3f, 0.0 },
        { 1.5f, -0.3f, 1.0 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (tensionCurve (c.x, c.tension), c.expected, 1.0e-6) << "x=" << c.x << " t=" << c.tension;

    // A plain number next to the formulas above: at the limit, the midpoint has risen by only
    // about 6.5 percent.
    EXPECT_NEAR (tensionCurve (0.5f, 0.98f), 0.065, 0.001);
    // Zero tension makes the exponent 1, so the curve must return x itself.
    for (float x : { 0.0f, 0.1f, 0.37f, 0.5f, 0.9f, 1.0f })
        EXPECT_FLOAT_EQ (tensionCurve (x, 0.0f), x);
}

TEST (MusicalKernels, LaneFollowsTheShapeOfEachSegmentsLeftPoint)
{
    // A curve segment (tension 0.5), a hold, a line, and a last point.
    const LanePoint lane[] = {
        { 0, 0.2f, 0, 0.5f },
        { 100, 0.6f, 1, 0.9f },
        { 200, 1.0f, 2, 0.9f },
        { 300, 0.0f, 0, 0.0f },
    };

    struct Case
    {
        double tick;
        double expected;
    };

    // Shape 0 is a curve, 1 a hold and 2 a line, taken from the point at the segment's left. Tick
    // 275.5 is 0.755 of the way from 1.0 down to 0.0. Outside the points the first or last value
    // holds.
    const Case cases[] = {
        { -50.0, 0.2 },
        { 0.0, 0.2 },
        { 50.0, 0.2 + 0.4 * std::pow (0.5, 2.5) },
        { 25.0, 0.2 + 0.4 * std::pow (0.25, 2.5) },
        { 100.0, 0.6 }, // exactly on a middle point
        { 150.0, 0.6 }, // hold ignores its tension
        { 199.99, 0.6 },
        { 200.0, 1.0 },
        { 250.0, 0.5 }, // line ignores its tension
        { 275.5, 1.0 - 0.755 },
        { 300.0, 0.0 },
        { 1.0e9, 0.0 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (evaluateLane (lane, 4, c.tick), c.expected, 1.0e-5) << "tick " << c.tick;
}

// Covers lanes with no points, one point, coinciding points and a count below the array's size. In
// the last check, count 2 makes the point at tick 1000 the end, so tick 1500 holds 1.0 where the
// third point would have pulled it to 0.5.
TEST (MusicalKernels, LaneEdges)
{
    EXPECT_EQ (evaluateLane (nullptr, 0, 10.0), 0.0f);

    const LanePoint single[] = { { 480, 0.7f, 0, 0.0f } };
    for (double tick : { -1.0, 480.0, 100000.0 })
        EXPECT_FLOAT_EQ (evaluateLane (single, 1, tick), 0.7f) << tick;

    // Two points at one tick: the later one applies from that tick on.
    const LanePoint shared[] = {
        { 0, 0.0f, 2, 0.0f },
        { 100, 0.5f, 2, 0.0f },
        { 100, 0.9f, 2, 0.0f },
        { 200, 0.1f, 2, 0.0f },
    };
    // Just before the shared tick the line still heads for the earlier point: 0.995 x 0.5 =
    // 0.4975.
    EXPECT_NEAR (evaluateLane (shared, 4, 99.5), 0.4975, 1.0e-6);
    EXPECT_FLOAT_EQ (evaluateLane (shared, 4, 100.0), 0.9f);
    // The next segment starts from the later point, so halfway from 0.9 to 0.1 is 0.5.
    EXPECT_NEAR (evaluateLane (shared, 4, 150.0), 0.5, 1.0e-6);

    // Negative tension on a curve segment rises early; shape 0 with tension 0 is a line.
    const LanePoint curves[] = {
        { 0, 0.0f, 0, -0.5f },
        { 1000, 1.0f, 0, 0.0f },
        { 2000, 0.0f, 0, 0.0f },
    };
    EXPECT_NEAR (evaluateLane (curves, 3, 250.0), 1.0 - std::pow (0.75, 2.5), 1.0e-6);
    // Progress is 0.25 on a falling segment, so the value is 1.0 - 0.25 = 0.75.
    EXPECT_NEAR (evaluateLane (curves, 3, 1250.0), 0.75, 1.0e-6);

    // Only the first count points are read.
    EXPECT_FLOAT_EQ (evaluateLane (curves, 2, 1500.0), 1.0f);
}

TEST (MusicalKernels, ArpeggioOrders)
{
    using Notes = std::vector<int>;

    struct Case
    {
        Notes held;
        int mode, octaves;
        Notes expected;
    };

    // Held out of pitch order on purpose, so modes that sort can be told apart from mode 10, which
    // keeps the held order.
    const Notes triad { 64, 60, 67 };
    // Octaves extend the notes by 12 before the mode orders them: mode 4 over two octaves
    // alternates between the ends of all six notes, 60, 79, 64, 76, 67, 72, and mode 5 is that
    // list reversed. Mode 2 plays the top and bottom notes twice at the turns, mode 3 once. Modes
    // 6 and 7 alternate the lowest or highest note with each of the others.
    const Case cases[] = {
        { triad, 0, 1, { 60, 64, 67 } },
        { triad, 1, 1, { 67, 64, 60 } },
        { triad, 2, 1, { 60, 64, 67, 67, 64, 60 } },
        { triad, 3, 1, { 60, 64, 67, 64 } },
        { triad, 4, 1, { 60, 67, 64 } },
        { triad, 5, 1, { 64, 67, 60 } },
        { triad, 6, 1, { 60, 64, 60, 67 } },
        { triad, 7, 1, { 60, 67, 64, 67 } },
        { triad, 8, 1, { 60, 64, 67 } },
        { triad, 9, 1, { 60, 64, 67 } },
        { triad, 10, 1, { 64, 60, 67 } },
        { triad, 11, 1, { 60, 64, 67 } },

        { triad, 0, 2, { 60, 64, 67, 72, 76, 79 } },
        { triad, 1, 2, { 79, 76, 72, 67, 64, 60 } },
        { triad, 2, 2, { 60, 64, 67, 72, 76, 79, 79, 76, 72, 67, 64, 60 } },
        { triad, 3, 2, { 60, 64, 67, 72, 76, 79, 76, 72, 67, 64 } },
        { triad, 4, 2, { 60, 79, 64, 76, 67, 72 } },
        { triad, 5, 2, { 72, 67, 76, 64, 79, 60 } },
        { triad, 6, 2, { 60, 64, 60, 67, 60, 72, 60, 76, 60, 79 } },
        { triad, 7, 2, { 60, 79, 64, 79, 67, 79, 72, 79, 76, 79 } },
        { triad, 8, 2, { 60, 64, 67, 72, 76, 79 } },
        { triad, 10, 2, { 64, 60, 67, 76, 72, 79 } },
        { triad, 11, 3, { 60, 64, 67, 72, 76, 79, 84, 88, 91 } },

        // An even count converges to two middle notes.
        { { 62, 60, 65, 64 }, 4, 1, { 60, 65, 62, 64 } },
        { { 62, 60, 65, 64 }, 5, 1, { 64, 62, 65, 60 } },

        // One note: Thumb and Pinky have nothing to alternate with.
        { { 60 }, 0, 1, { 60 } },
        { { 60 }, 2, 1, { 60, 60 } },
        { { 60 }, 3, 1, { 60 } },
        { { 60 }, 4, 1, { 60 } },
        { { 60 }, 5, 1, { 60 } },
        { { 60 }, 6, 1, { 60 } },
        { { 60 }, 7, 1, { 60 } },
        { { 60 }, 3, 2, { 60, 72 } },
        { { 60 }, 6, 2, { 60, 72 } },
        { { 60 }, 7, 2, { 60, 72 } },
        { { 60 }, 5, 2, { 72, 60 } },

        // Nothing to play.
        { {}, 0, 2, {} },
        { triad, 0, 0, {} },
        { triad, 3, -1, {} },
    };

    for (const auto& c : cases)
    {
        std::vector<int> out { 1, 2, 3 }; // stale content must go
        buildArpNotes (c.held, c.mode, c.octaves, out);
        EXPECT_EQ (out, c.expected) << "mode " << c.mode << " octaves " << c.octaves << " notes "
                                    << c.held.size();
    }
}

// Runs the modes one after another into the same vector, without clearing it between calls, and
// requires that the result never reallocates and the held notes stay in order.
TEST (MusicalKernels, ArpeggioStaysInTheReservedOutput)
{
    const std::vector<int> held { 72, 60, 67, 64, 71 };
    constexpr int octaves = 4;
    std::vector<int> out;
    // Up and down over four octaves gives the longest list, 5 x 4 x 2 = 40 notes. The reserve is 5
    // x 9 = 45, room for one more set of held notes.
    out.reserve (held.size() * (2 * octaves + 1));
    // Growing the vector or swapping in another one would change this address. The capacity is
    // saved as well, because reserve may grant more than was asked for.
    const int* const storage = out.data();
    const auto capacity = out.capacity();

    for (int mode = 0; mode < numArpModes; ++mode)
    {
        buildArpNotes (held, mode, octaves, out);
        EXPECT_EQ (out.data(), storage) << mode;
        EXPECT_EQ (out.capacity(), capacity) << mode;
    }
    EXPECT_EQ (held, (std::vector<int> { 72, 60, 67, 64, 71 }));
}

TEST (MusicalKernels, ScaleDegreesListTheScaleTable)
{
    using Degrees = std::vector<int>;
    // Rows follow the scale index, in semitones above the root. Other tests here use these indices
    // as bare numbers, such as 1 for Major and 6 for Penta, so reordering the scales changes their
    // meaning too.
    const Degrees expected[numScales] = {
        { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 },
        { 0, 2, 4, 5, 7, 9, 11 },
        { 0, 2, 3, 5, 7, 8, 10 },
        { 0, 2, 3, 5, 7, 9, 10 },
        { 0, 2, 4, 5, 7, 9, 10 },
        { 0, 2, 3, 5, 7, 8, 11 },
        { 0, 2, 4, 7, 9 },
        { 0, 3, 5, 7, 10 },
        { 0, 3, 5, 6, 7, 10 },
        { 0, 2, 3, 5, 6, 8, 9, 11 },
    };

    for (int scale = 0; scale < numScales; ++scale)
    {
        const ScaleDegrees d = scaleDegrees (scale);
        // The count is bounded before it forms the end of a pointer range below; a bad one would
        // read outside the degrees.
        ASSERT_GE (d.count, 0);
        ASSERT_LE (d.count, 12);
        EXPECT_EQ (Degrees (d.degrees, d.degrees + d.count), expected[scale]) << scaleNames[scale];
    }

    // Index -3 falls back to the first scale with 12 degrees, 40 to the last with 8.
    EXPECT_EQ (scaleDegrees (-3).count, 12);
    EXPECT_EQ (scaleDegrees (40).count, 8);
}

TEST (MusicalKernels, QuantiseMovesToTheNearestDegreeAndTiesGoDown)
{
    // Target semitone for each semitone 0..11 above the root.
    const int targets[numScales][12] = {
        { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 }, // Chromatic
        { 0, 0, 2, 2, 4, 5, 5, 7, 7, 9, 9, 11 },  // Major
        { 0, 0, 2, 3, 3, 5, 5, 7, 8, 8, 10, 10 }, // Minor
        { 0, 0, 2, 3, 3, 5, 5, 7, 7, 9, 10, 10 }, // Dorian
        { 0, 0, 2, 2, 4, 5, 5, 7, 7, 9, 10, 10 }, // Mixolydian
        { 0, 0, 2, 3, 3, 5, 5, 7, 8, 8, 11, 11 }, // Harm Minor
        { 0, 0, 2, 2, 4, 4, 7, 7, 7, 9, 9, 12 },  // Penta
        { 0, 0, 3, 3, 3, 5, 5, 7, 7, 10, 10, 10 }, // Min Penta
        { 0, 0, 3, 3, 3, 5, 6, 7, 7, 10, 10, 10 }, // Blues
        { 0, 0, 2, 3, 3, 5, 6, 6, 8, 9, 9, 11 },  // Dim
    };

    // Notes start at 48 and targets reach 71 at most, so the limit to the MIDI range plays no part
    // here. Target 12 in Penta is the root an octave up: semitone 11 is one step from 12 but two
    // from 9.
    for (int scale = 0; scale < numScales; ++scale)
        for (int root : { 0, 5, 11 })
            for (int d = 0; d < 12; ++d)
            {
                const int note = 48 + root + d;
                EXPECT_EQ (quantiseToScale (note, root, scale), 48 + root + targets[scale][d])
                    << scaleNames[scale] << " root " << root << " semitone " << d;
            }

    EXPECT_EQ (quantiseToScale (61, 0, 1), 60);
    // Not a tie: 66 lies two semitones above 64 but one below 67, so it moves up.
    EXPECT_EQ (quantiseToScale (66, 0, 6), 67);
}

// Semitones above the root must wrap for notes below it: 1 - 3 is -2, which counts as 10, while
// the % operator in C++ would leave it negative. Keeping the result within 0..127 takes priority
// over the scale, so the limited notes can lie off it.
TEST (MusicalKernels, QuantiseEdges)
{
    // Notes below the root, roots outside 0..11.
    EXPECT_EQ (quantiseToScale (1, 3, 1), 0);     // semitone 10 of D# major moves to 9
    EXPECT_EQ (quantiseToScale (61, 12, 1), 60);  // root 12 is C
    EXPECT_EQ (quantiseToScale (61, -12, 1), 60);
    // The result stays a MIDI note.
    EXPECT_EQ (quantiseToScale (0, 1, 2), 0);     // B in C# minor moves down to -1
    EXPECT_EQ (quantiseToScale (127, 8, 6), 127); // semitone 11 of Penta moves up to 128
    // 127 is 120 semitones above root 7, a root itself, so it stays without being limited.
    EXPECT_EQ (quantiseToScale (127, 7, 1), 127);
    // Scale indices are clamped.
    EXPECT_EQ (quantiseToScale (61, 0, -1), 61);  // Chromatic
    EXPECT_EQ (quantiseToScale (61, 0, 99), 60);  // Dim
    // This row tells Dim from Major: semitone 4 belongs to Major, but in Dim it ties between 3 and
    // 5 and goes down.
    EXPECT_EQ (quantiseToScale (64, 0, 99), 63);
}

TEST (MusicalKernels, ChordsStackOnTheScaleOrKeepTheirShape)
{
    using Intervals = std::vector<int>;

    struct Case
    {
        int note, root, scale, type, inversion;
        Intervals expected;
    };

    // Intervals count from the played note, not the root. A triad takes every second degree of the
    // scale: from 62 in C major that is 62, 65, 69, or 0, 3, 7. Steps past the last degree wrap
    // and add 12, so step 8 in five-note Penta is degree 3 an octave up, 12 + 7 = 19. Inverted
    // intervals are not sorted again, and equal ones are both kept, as in { 12, 12 }.
    const Case cases[] = {
        // Triads on every degree of C major.
        { 60, 0, 1, 0, 0, { 0, 4, 7 } },
        { 62, 0, 1, 0, 0, { 0, 3, 7 } },
        { 64, 0, 1, 0, 0, { 0, 3, 7 } },
        { 65, 0, 1, 0, 0, { 0, 4, 7 } },
        { 67, 0, 1, 0, 0, { 0, 4, 7 } },
        { 69, 0, 1, 0, 0, { 0, 3, 7 } },
        { 71, 0, 1, 0, 0, { 0, 3, 6 } },
        // Other types on the major scale.
        { 60, 0, 1, 1, 0, { 0, 4, 7, 11 } },
        { 67, 0, 1, 1, 0, { 0, 4, 7, 10 } },
        { 62, 0, 1, 1, 0, { 0, 3, 7, 10 } },
        { 60, 0, 1, 2, 0, { 0, 2, 7 } },
        { 64, 0, 1, 2, 0, { 0, 1, 7 } },
        { 60, 0, 1, 3, 0, { 0, 5, 7 } },
        { 65, 0, 1, 3, 0, { 0, 6, 7 } },
        { 62, 0, 1, 4, 0, { 0, 7, 12 } },
        { 60, 0, 1, 5, 0, { 0, 4, 7, 14 } },
        { 64, 0, 1, 6, 0, { 0, 12 } },
        // Chromatic plays the fixed shapes.
        { 62, 0, 0, 0, 0, { 0, 4, 7 } },
        { 61, 0, 0, 1, 0, { 0, 4, 7, 10 } },
        { 63, 0, 0, 2, 0, { 0, 2, 7 } },
        { 63, 0, 0, 3, 0, { 0, 5, 7 } },
        { 66, 0, 0, 5, 0, { 0, 4, 7, 14 } },
        // Other roots; note 1 lies below root 3, on semitone 10 of that minor scale.
        { 69, 9, 2, 0, 0, { 0, 3, 7 } },
        { 69, 9, 2, 5, 0, { 0, 3, 7, 14 } },
        { 1, 3, 2, 0, 0, { 0, 4, 7 } },
        // Pentatonic wraps after five degrees.
        { 60, 0, 6, 0, 0, { 0, 4, 9 } },
        { 69, 0, 6, 0, 0, { 0, 5, 10 } },
        { 60, 0, 6, 1, 0, { 0, 4, 9, 14 } },
        { 60, 0, 6, 5, 0, { 0, 4, 9, 19 } },
        // Diminished (eight degrees) and Blues (six).
        { 60, 0, 9, 0, 0, { 0, 3, 6 } },
        { 60, 0, 9, 1, 0, { 0, 3, 6, 9 } },
        { 60, 0, 9, 5, 0, { 0, 3, 6, 12 } },
        { 60, 0, 8, 0, 0, { 0, 5, 7 } },
        { 60, 0, 8, 1, 0, { 0, 5, 7, 12 } },
        { 60, 0, 8, 5, 0, { 0, 5, 7, 17 } },
        { 66, 0, 8, 0, 0, { 0, 4, 9 } },
        // Off the scale: no chord, also for the fixed shapes.
        { 61, 0, 1, 0, 0, {} },
        { 63, 0, 1, 4, 0, {} },
        { 61, 0, 6, 6, 2, {} },
        // Inversions raise the lowest intervals, at most all but the last; Open raises the second.
        { 60, 0, 1, 0, 1, { 12, 4, 7 } },
        { 60, 0, 1, 0, 2, { 12, 16, 7 } },
        { 60, 0, 1, 0, 3, { 12, 16, 7 } },
        { 60, 0, 1, 0, 4, { 0, 16, 7 } },
        { 60, 0, 1, 1, 2, { 12, 16, 7, 11 } },
        { 60, 0, 1, 1, 3, { 12, 16, 19, 11 } },
        { 60, 0, 1, 1, 4, { 0, 16, 7, 11 } },
        { 60, 0, 1, 4, 3, { 12, 19, 12 } },
        { 60, 0, 1, 4, 4, { 0, 19, 12 } },
        { 60, 0, 1, 6, 1, { 12, 12 } },
        { 60, 0, 1, 6, 3, { 12, 12 } },
        { 60, 0, 1, 6, 4, { 0, 12 } },
        // Indices are clamped: inversion 9 is Open, -3 Root; type 9 Octave, -1 Triad.
        { 60, 0, 1, 0, 9, { 0, 16, 7 } },
        { 60, 0, 1, 0, -3, { 0, 4, 7 } },
        { 60, 0, 1, 9, 0, { 0, 12 } },
        { 62, 0, 1, -1, 0, { 0, 3, 7 } },
        { 62, 0, -5, 0, 0, { 0, 4, 7 } },
    };

    for (const auto& c : cases)
    {
        // 99 occurs in no expected row, so any slot the call wrote past its count shows up in the
        // loop below.
        int intervals[4] = { 99, 99, 99, 99 };
        const int count = buildChord (c.note, c.root, c.scale, c.type, c.inversion, intervals);
        // Both limits must hold before count is used as the end of a range over the four-entry
        // array.
        ASSERT_GE (count, 0);
        ASSERT_LE (count, 4);
        EXPECT_EQ (Intervals (intervals, intervals + count), c.expected)
            << "note " << c.note << " root " << c.root << " scale " << c.scale << " type " << c.type
            << " inversion " << c.inversion;
        for (int k = count; k < 4; ++k)
            EXPECT_EQ (intervals[k], 99) << "wrote past the count";
    }
}

TEST (MusicalKernels, ChordTablesEndAtTheirFirstTerminator)
{
    // Shapes and steps need equal counts per type, so a chord keeps its number of notes whether it
    // is stacked on a scale or played as a fixed shape.
    const int counts[numChordTypes] = { 3, 4, 3, 3, 3, 4, 2 };
    for (int type = 0; type < numChordTypes; ++type)
    {
        int shape = 0, steps = 0;
        // A negative entry ends a row. Four-note types fill all the slots, so the bound is tested
        // first to stop before index 4 is read.
        while (shape < 4 && chordShapes[type][shape] >= 0)
            ++shape;
        while (steps < 4 && chordSteps[type][steps] >= 0)
            ++steps;
        EXPECT_EQ (shape, counts[type]) << chordTypeNames[type];
        EXPECT_EQ (steps, counts[type]) << chordTypeNames[type];
        // Types 4 and 6 keep their shape on any scale, which is why 62 in C major with type 4
        // gives 0, 7, 12 in the chord test.
        EXPECT_EQ (chordUsesFixedShape (type), type == 4 || type == 6) << chordTypeNames[type];
    }
}
} // namespace
} // namespace vantorel
