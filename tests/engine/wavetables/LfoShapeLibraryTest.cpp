/*
 * Checks the library of LFO shapes, each a list of points with position, level and curve. Shapes
 * come from formulas in code or from preset rows holding a short text, and both kinds share one
 * index range with the formula shapes first. Tests find a shape by display name, read its stored
 * list through shape and compare it with points worked out by hand. Stored levels run from 0 to 1,
 * while evaluate returns the interpolated level stretched to -1 to 1.
 */
#include "engine/wavetables/LfoShapeLibrary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace vantorel;
using namespace vantorel::lfoshapes;

namespace
{
// Searches formula and preset names in one pass. An unknown name records a failure and falls back
// to index 0, which is a valid shape, so the caller can go on.
int indexOf (const char* name)
{
    for (int i = 0; i < numShapes; ++i)
        if (std::strcmp (shapeDisplayName (i), name) == 0)
            return i;
    ADD_FAILURE() << "no shape " << name;
    return 0;
}

// Position and level both run from 0 to 1. The curve belongs to the segment that arrives at this
// point, so the first point's curve has no segment to bend.
struct ExpectedPoint
{
    float x, y, curve;
};

void expectPoints (const char* name, std::initializer_list<ExpectedPoint> expected)
{
    const auto& points = shape (indexOf (name));
    // The sizes must match before points are indexed below. A mismatch leaves this helper but not
    // the calling test, which goes on to its next shape.
    ASSERT_EQ (points.size(), expected.size()) << name;
    std::size_t i = 0;
    for (const auto& e : expected)
    {
        EXPECT_NEAR (points[i].x, e.x, 1e-6) << name << " point " << i;
        EXPECT_NEAR (points[i].y, e.y, 1e-6) << name << " point " << i;
        EXPECT_NEAR (points[i].curve, e.curve, 1e-6) << name << " point " << i;
        // Slot must be -1 on each point, whichever way the shape was built.
        EXPECT_EQ (points[i].slot, -1) << name << " point " << i;
        ++i;
    }
}
} // namespace

TEST (LfoShapeLibrary, NamesInShapeOrder)
{
    const char* const formulaNames[] = {
        "Sine",      "Sine 2",     "Tri",      "Tri Mid",    "Zigzag",    "Saw",       "Saw Dn",
        "Exp Up",    "Exp Dn",     "Echoes",   "Bounce",     "Riser",     "Square",    "Pulse 1/4",
        "Pulse 1/8", "Pulse 1/16", "Pulse 1/32", "Trap",     "Gate 16",   "Swing 8",   "Gallop",
        "Clave",     "Ratchet",    "Ratchet 16", "Spike",    "Stairs Up", "Stairs Dn", "Stairs Up/Dn",
        "Scatter",   "Wander",     "Chaos",    "S&H",
    };
    const char* const presetNames[] = {
        "Accent Sixteenths", "Gated Accents", "Shuffle Eighths", "Shuffle Sixteenths", "Triplet Accents",
        "Three Beat Accents", "Dotted Quarter Gate", "Tresillo Decay", "Dotted Decay", "Offbeat Decay",
        "Double Hit Decay", "Clave Decay", "Dropped Ball", "Climbing Ramps", "Climbing Swells", "Ramp Ladder",
        "Ramp And Fall", "Motif And Answer", "Rising Phrase", "Triplet Arp", "Centred Steps", "Octave Hop",
        "Pivot Sequence", "Build And Release", "Twin Swell", "Late Surge", "Dip And Recover", "Slow Tide",
        "Wobble Accelerate", "Straight To Triplet", "Rubber Bounce", "Lopsided Wobble", "Kick At The End",
        "End Of Phrase Lift", "Stutter Fill", "Dip Before One", "Attack Hold Release", "Late Attack",
        "Snap And Fade", "Swell And Cut",
    };

    for (int i = 0; i < numFormulaShapes; ++i)
    {
        EXPECT_STREQ (shapeNames[i], formulaNames[i]) << i;
        EXPECT_STREQ (shapeDisplayName (i), formulaNames[i]) << i;
    }
    for (int i = 0; i < numPresetShapes; ++i)
    {
        EXPECT_STREQ (presetShapes[i].name, presetNames[i]) << i;
        // Preset i is shape numFormulaShapes + i. With 32 formula names and 40 presets, the
        // indices run from 0 to 71.
        EXPECT_STREQ (shapeDisplayName (numFormulaShapes + i), presetNames[i]) << i;
    }
}

TEST (LfoShapeLibrary, PresetRowsKeepTheirFields)
{
    struct Case
    {
        int shape;
        const char* group;
        const char* sync;
        int unipolar;
        float steps;
    };
    const Case cases[] = {
        { 32, "ACCENTS", "1 bar", 1, 16.0f },   { 37, "ACCENTS", "1/2D", 1, 12.0f },
        { 38, "ACCENTS", "1/4D", 1, 12.0f },    { 43, "DECAYS", "2 bar", 1, 32.0f },
        { 52, "MELODIC", "1 bar", 0, 8.0f },    { 59, "SWELLS", "8 bar", 0, 8.0f },
        { 63, "WOBBLES", "1/4", 0, 1.0f },      { 66, "KICKS", "4 bar", 1, 64.0f },
        { 71, "ENVELOPES", "2 bar", 1, 8.0f },
    };

    for (const auto& c : cases)
    {
        // The cases use the overall shape index, so the formula count is taken off first: shape 37
        // is preset row 5, "Three Beat Accents".
        const auto& row = presetShapes[c.shape - numFormulaShapes];
        EXPECT_STREQ (row.group, c.group) << c.shape;
        EXPECT_STREQ (row.syncLength, c.sync) << c.shape;
        EXPECT_EQ (row.unipolar, c.unipolar) << c.shape;
        EXPECT_EQ (row.steps, c.steps) << c.shape;
    }
    // Each entry is position:level~curve with the curve optional. The parsed form of this row is
    // checked under "Lopsided Wobble", where .3:1~-1 becomes position 0.3, level 1, curve -1.
    EXPECT_STREQ (presetShapes[31].text, "0:0 .3:1~-1 1:0~1.2");
}

TEST (LfoShapeLibrary, PointListsBuiltInCode)
{
    // Two points at 0.5 make a vertical edge. Their order matters: the first closes the old level
    // and the second opens the new one.
    expectPoints ("Square", { { 0, 1, 0 }, { 0.5f, 1, 0 }, { 0.5f, 0, 0 }, { 1, 0, 0 } });
    // The level falls at half the fraction in the name, 0.125 for 1/4, over a ramp 0.002 wide. The
    // ramp keeps its width at 1/32, where it runs from 0.013625 to 0.015625.
    expectPoints ("Pulse 1/4", { { 0, 1, 0 }, { 0.123f, 1, 0 }, { 0.125f, 0, 0 }, { 1, 0, 0 } });
    expectPoints ("Pulse 1/32", { { 0, 1, 0 }, { 0.013625f, 1, 0 }, { 0.015625f, 0, 0 }, { 1, 0, 0 } });
    expectPoints ("Sine", { { 0, 0.5f, 0 }, { 0.25f, 1, -0.257f }, { 0.5f, 0.5f, 0.257f }, { 0.75f, 0, -0.257f },
                            { 1, 0.5f, 0.257f } });
    expectPoints ("Tri Mid", { { 0, 0.5f, 0 }, { 0.25f, 1, 0 }, { 0.75f, 0, 0 }, { 1, 0.5f, 0 } });
    expectPoints ("Spike", { { 0, 0, 0 }, { 0.075f, 1, 0 }, { 0.15f, 0, 0 }, { 1, 0, 0 } });

    const auto& riser = shape (indexOf ("Riser"));
    ASSERT_EQ (riser.size(), 17u);
    // This is sqrt (1 / 8), about 0.354. The rise that ends here is followed by a drop to 0 at the
    // next point.
    EXPECT_NEAR (riser[2].x, std::sqrt (2.0) / 4.0, 1e-6);
    EXPECT_EQ (riser[2].y, 1.0f);
    EXPECT_EQ (riser[3].y, 0.0f);
    EXPECT_EQ (riser[16].x, 1.0f);

    EXPECT_EQ (shape (indexOf ("Zigzag")).size(), 9u);
}

TEST (LfoShapeLibrary, SampledFormulas)
{
    struct Case
    {
        const char* name;
        std::size_t count;
        int point;
        double expectedY;
    };
    // D is an exponential decay shifted and scaled to start at exactly 1 and end at exactly 0.
    // Halfway it is already down to about 0.076.
    const double d = (std::exp (-2.5) - std::exp (-5.0)) / (1.0 - std::exp (-5.0)); // D (0.5)
    // Point i of n lies at i / (n - 1), so point 21 of 29 is at 0.75, where the doubled sine
    // crosses the centre. In "Chaos" three amplitudes add up to 1.95, and 0.5128 is about 1 /
    // 1.95, so their joint peak just reaches level 1.
    const Case cases[] = {
        { "Sine 2", 29, 2, 0.5 + 0.5 * std::sin (4.0 * 3.141592653589793 * 2.0 / 28.0) },
        { "Sine 2", 29, 21, 0.5 },
        { "Exp Up", 17, 0, 0.0 },          // 2 D (1) - 1 = -1
        { "Exp Dn", 17, 0, 1.0 },
        { "Exp Dn", 17, 8, d },            // y = D (0.5)
        { "Echoes", 29, 0, 1.0 },
        { "Echoes", 29, 7, 0.6 },          // second echo starts at 0.6
        { "Bounce", 29, 0, 1.0 },
        { "Wander", 29, 0, 0.65 },         // T[0] = 0.3
        { "Chaos", 29, 0, 0.5 },
        { "Chaos", 29, 7, 0.5 + 0.5 * (1.0 + 0.6 + 0.35) * 0.5128 }, // x = 0.25
    };

    for (const auto& c : cases)
    {
        const auto& points = shape (indexOf (c.name));
        ASSERT_EQ (points.size(), c.count) << c.name;
        EXPECT_NEAR (points[(std::size_t) c.point].y, c.expectedY, 1e-5) << c.name << " " << c.point;
        // Samples are spread evenly with both ends included: point 8 of 17 is at 8 / 16 = 0.5.
        EXPECT_NEAR (points[(std::size_t) c.point].x, (double) c.point / (c.count - 1), 1e-6) << c.name;
    }

    // The last sample is taken at 0.9999, not at 1.
    EXPECT_NEAR (shape (indexOf ("Exp Up")).back().y, 0.5 + 0.5 * (2.0 * ((std::exp (-0.0005) - std::exp (-5.0)) / (1.0 - std::exp (-5.0))) - 1.0), 1e-5);
}

TEST (LfoShapeLibrary, StairsHoldTheMidStepValue)
{
    const auto& up = shape (indexOf ("Stairs Up"));
    // Eight steps take two points each, one at the start and one 0.002 before the next step. No
    // closing point is added, so the list ends at 0.998.
    ASSERT_EQ (up.size(), 16u);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_NEAR (up[(std::size_t) (2 * i)].x, i / 8.0, 1e-6);
        EXPECT_NEAR (up[(std::size_t) (2 * i + 1)].x, (i + 1) / 8.0 - 0.002, 1e-6);
        // Dividing by 7 rather than 8 lets the last step reach the full level of 1.
        EXPECT_NEAR (up[(std::size_t) (2 * i)].y, i / 7.0, 1e-6);
    }

    const auto& upDown = shape (indexOf ("Stairs Up/Dn"));
    // Sixteen steps of two points put step n at index 2n, so index 14 is step 7 and index 30 is
    // the last step.
    ASSERT_EQ (upDown.size(), 32u);
    EXPECT_NEAR (upDown[14].y, 1.0, 1e-6); // steps 7 and 8 are both at the top
    EXPECT_NEAR (upDown[16].y, 1.0, 1e-6);
    EXPECT_NEAR (upDown[30].y, 0.0, 1e-6);

    const auto& scatter = shape (indexOf ("Scatter"));
    EXPECT_NEAR (scatter[10].y, 0.5 - 0.5, 1e-6); // step 5 is -1
}

TEST (LfoShapeLibrary, EdgeSampledGatesKeepTheThirtyPointCap)
{
    struct Case
    {
        const char* name;
        std::size_t count;
        // The position is given in grid steps so that the cut-off is easy to see: "Gate 16" has
        // its last edge at 90 / 192 = 0.46875, and after it comes just the closing point at 1.
        int lastEdgeStep; // of 192
        float endLevel;
    };
    // Gate 16, Gallop and Ratchet are cut short by the cap; saved sounds rely on that.
    const Case cases[] = {
        { "Gate 16", 32, 90, 0.0f },     { "Gallop", 32, 128, 0.0f },     { "Ratchet", 32, 162, 0.0f },
        { "Swing 8", 32, 187, 0.0f },    { "Clave", 20, 150, 0.0f },      { "Ratchet 16", 32, 188, 0.0f },
    };

    for (const auto& c : cases)
    {
        const auto& points = shape (indexOf (c.name));
        // A count of 32 is the first point, 15 edges of two points and the closing point. "Clave"
        // has 20 and so 9 edges, below the cap.
        ASSERT_EQ (points.size(), c.count) << c.name;
        EXPECT_EQ (points.front().x, 0.0f) << c.name;
        EXPECT_EQ (points.back().x, 1.0f) << c.name;
        EXPECT_EQ (points.back().y, c.endLevel) << c.name;

        // Edges come in pairs on the 192-step grid: (g - 0.002, old level), (g, new level).
        for (std::size_t i = 1; i + 1 < points.size(); i += 2)
        {
            const double g = points[i + 1].x * 192.0;
            EXPECT_NEAR (g, std::round (g), 1e-3) << c.name << " edge " << i;
            EXPECT_NEAR (points[i].x, points[i + 1].x - 0.002, 1e-6) << c.name << " edge " << i;
            EXPECT_NE (points[i].y, points[i + 1].y) << c.name << " edge " << i;
        }
        EXPECT_NEAR (points[c.count - 2].x, c.lastEdgeStep / 192.0, 1e-6) << c.name;
    }

    EXPECT_NEAR (shape (indexOf ("Gate 16"))[30].x, 0.46875, 1e-6);
    // 0.6 / 16 would be grid step 7.2. The level is looked at only on whole grid steps, so the
    // change first shows at step 8.
    EXPECT_NEAR (shape (indexOf ("Gallop"))[2].x, 8.0 / 192.0, 1e-6); // not 0.6/16
}

TEST (LfoShapeLibrary, ShapeTextsParseIntoPoints)
{
    expectPoints ("Lopsided Wobble", { { 0, 0, 0 }, { 0.3f, 1, -1 }, { 1, 0, 1.2f } });
    expectPoints ("End Of Phrase Lift", { { 0, 0, 0 }, { 0.875f, 0, 0 }, { 1, 1, 0.5f } });
    // Positions are written in steps and divided by the step count. 0.032 of a sixteenth is 0.032
    // / 16 = 0.002 of the cycle, the same gap that the edges built in code use.
    expectPoints ("Tresillo Decay", { { 0, 1, 0 },
                                      { (6 - 0.032f) / 16, 0, -0.5f },
                                      { 0.375f, 0.8f, 0 },
                                      { (12 - 0.032f) / 16, 0, -0.5f },
                                      { 0.75f, 0.65f, 0 },
                                      { 1, 0, -0.5f } });
    // Each ramp falls back to 0 within 0.002 and climbs higher than the one before: 0.4, 0.6, 0.8,
    // then 1 at the end of the cycle.
    expectPoints ("Climbing Ramps", { { 0, 0, 0 }, { 0.248f, 0.4f, 0 }, { 0.25f, 0, 0 }, { 0.498f, 0.6f, 0 },
                                      { 0.5f, 0, 0 }, { 0.748f, 0.8f, 0 }, { 0.75f, 0, 0 }, { 1, 1, 0 } });
    expectPoints ("Ramp And Fall", { { 0, 0, 0 }, { (10 - 0.032f) / 16, 1, 0.2f }, { 0.625f, 0, 0 }, { 1, 0, 0 } });
    expectPoints ("Build And Release", { { 0, 0, 0 }, { 0.75f, 1, 0.4f }, { 1, 0, -0.4f } });
    expectPoints ("Swell And Cut", { { 0, 0, 0 }, { (7 - 0.016f) / 8, 1, 0.5f }, { 0.875f, 0, 0 }, { 1, 0, 0 } });
    // Eight levels with a start and an end point each make 16 points. The last level is held up to
    // 1, not 0.998 as in "Stairs Up", because no edge follows it.
    expectPoints ("Centred Steps", { { 0, 0.5f, 0 },       { 0.123f, 0.5f, 0 },  { 0.125f, 0.75f, 0 },
                                     { 0.248f, 0.75f, 0 }, { 0.25f, 0.5f, 0 },   { 0.373f, 0.5f, 0 },
                                     { 0.375f, 0.25f, 0 }, { 0.498f, 0.25f, 0 }, { 0.5f, 0.5f, 0 },
                                     { 0.623f, 0.5f, 0 },  { 0.625f, 0.85f, 0 }, { 0.748f, 0.85f, 0 },
                                     { 0.75f, 0.65f, 0 },  { 0.873f, 0.65f, 0 }, { 0.875f, 0.25f, 0 },
                                     { 1, 0.25f, 0 } });
}

TEST (LfoShapeLibrary, StepListsMakeEdgesOnlyWhereTheLevelChanges)
{
    // 16 different neighbouring values: 15 edges of two points, the first point and the closing one.
    const auto& accents = shape (indexOf ("Accent Sixteenths"));
    ASSERT_EQ (accents.size(), 32u);
    EXPECT_NEAR (accents[1].x, 1.0 / 16 - 0.002, 1e-6);
    EXPECT_NEAR (accents[1].y, 1.0, 1e-6);
    EXPECT_NEAR (accents[2].x, 1.0 / 16, 1e-6);
    EXPECT_NEAR (accents[2].y, 0.35, 1e-6);
    EXPECT_NEAR (accents[31].x, 1.0, 1e-6);
    EXPECT_NEAR (accents[31].y, 0.35, 1e-6);

    // "Gated Accents" has 0, 0, 0 at steps 9..11: one longer step, no points at steps 10 and 11.
    const auto& gated = shape (indexOf ("Gated Accents"));
    for (const auto& p : gated)
    {
        // 10 / 32 and 11 / 32 are exact in binary, so a point placed there would compare equal.
        // The early point of an edge lies 0.002 lower and does not trip this.
        EXPECT_NE (p.x, 10.0f / 32.0f);
        EXPECT_NE (p.x, 11.0f / 32.0f);
    }
}

TEST (LfoShapeLibrary, EveryShapeIsAnOrderedListInRange)
{
    for (int i = 0; i < numShapes; ++i)
    {
        const auto& points = shape (i);
        ASSERT_GE (points.size(), 2u) << i;
        EXPECT_LE (points.size(), 64u) << i;
        EXPECT_EQ (points.front().x, 0.0f) << i;
        // The staircase shapes end at 0.998 without a closing point, so the list need not reach 1.
        // The small margin absorbs float rounding.
        EXPECT_GE (points.back().x, 0.998f - 1e-6f) << i;
        for (std::size_t k = 0; k < points.size(); ++k)
        {
            // Levels stay in 0 to 1 even for bipolar shapes, whose centre is stored as 0.5.
            EXPECT_GE (points[k].y, 0.0f) << i;
            EXPECT_LE (points[k].y, 1.0f) << i;
            EXPECT_LE (points[k].x, 1.0f) << i;
            EXPECT_EQ (points[k].slot, -1) << i;
            if (k > 0)
            {
                // Equal positions are allowed, since "Square" puts two points at 0.5. Going
                // backwards is not, because evaluation follows the points in order.
                EXPECT_GE (points[k].x, points[k - 1].x) << i << " point " << k;
            }
        }

        // Built once: rebuilding gives the same list.
        const auto rebuilt = buildShape (i);
        ASSERT_EQ (rebuilt.size(), points.size()) << i;
        for (std::size_t k = 0; k < points.size(); ++k)
            EXPECT_TRUE (rebuilt[k].x == points[k].x && rebuilt[k].y == points[k].y
                         && rebuilt[k].curve == points[k].curve)
                << i;
    }
}

TEST (LfoShapeLibrary, ShapeIndexIsClampedAndEvaluationFollowsThePoints)
{
    // Addresses are compared to show that a clamped index returns the same stored list, not an
    // equal copy. 71 is the last shape.
    EXPECT_EQ (&shape (-3), &shape (0));
    EXPECT_EQ (&shape (200), &shape (71));

    // The level 0.25 comes out as 2 * 0.25 - 1 = -0.5.
    EXPECT_NEAR (evaluate (indexOf ("Saw"), 0.25f), -0.5f, 1e-6);
    EXPECT_NEAR (evaluate (indexOf ("Square"), 0.25f), 1.0f, 1e-6);
    EXPECT_NEAR (evaluate (indexOf ("Square"), 0.75f), -1.0f, 1e-6);
    EXPECT_NEAR (evaluate (indexOf ("Tri"), 0.25f), 0.0f, 1e-6);
    // 0.122 lies just before the falling ramp, which runs from 0.123 to 0.125, so the level is
    // still full.
    EXPECT_NEAR (evaluate (indexOf ("Pulse 1/4"), 0.122f), 1.0f, 1e-6);
    EXPECT_NEAR (evaluate (indexOf ("Pulse 1/4"), 0.2f), -1.0f, 1e-6);

    // S&H evaluates as eight flat steps.
    const float values[8] = { 0.6f, -0.3f, 0.9f, -0.8f, 0.2f, -0.5f, 0.75f, -0.1f };
    // The offsets stop at 0.12 because a step is 0.125 long and the last 0.002 before the next one
    // may already be sloping.
    for (int i = 0; i < 8; ++i)
        for (float offset : { 0.01f, 0.06f, 0.12f })
            EXPECT_NEAR (evaluate (31, i * 0.125f + offset), values[i], 1e-5) << i;

    // A curved segment: "Sine" from (0, 0.5) to (0.25, 1) with curve -0.257.
    const float t = 0.5f;
    // A negative curve rises fast and flattens on arrival. The exponent is 1.771 and 0.5^1.771 is
    // about 0.293, so the segment is 0.707 done at its middle.
    const float shaped = 1.0f - std::pow (1.0f - t, 1.0f + 3.0f * 0.257f);
    // The level 0.5 + 0.5 * 0.707 = 0.854 becomes 0.707 after stretching, which matches a true
    // sine at an eighth of a cycle.
    EXPECT_NEAR (evaluate (0, 0.125f), (0.5f + 0.5f * shaped) * 2.0f - 1.0f, 1e-5);
}
