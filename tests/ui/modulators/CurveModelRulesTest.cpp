#include "ui/modulators/CurveModel.h"

#include <gtest/gtest.h>

namespace vantorel
{
namespace
{
TEST (CurveModelRules, NumericConversions)
{
    EXPECT_FLOAT_EQ (timeToParameterValue (0.0f, false, 120.0), 0.0f);
    EXPECT_NEAR (timeToParameterValue (0.0005f, false, 120.0), 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ (timeToParameterValue (100.0f, false, 120.0), 1.0f);
    EXPECT_FLOAT_EQ (timeToParameterValue (500.0f, false, 120.0), 1.0f);
    // 0.5 s at 120 BPM is one beat: the "1/4" row 11.
    EXPECT_FLOAT_EQ (timeToParameterValue (0.5f, true, 120.0), (23.0f - 11.0f + 0.5f) / 24.0f);
    EXPECT_FLOAT_EQ (timeToParameterValue (1000.0f, true, 120.0), 23.5f / 24.0f); // longest row
    EXPECT_FLOAT_EQ (timeToParameterValue (0.0f, true, 120.0), 0.5f / 24.0f);     // shortest row

    EXPECT_FLOAT_EQ (curveToValue (-100.0f), 0.0f);
    EXPECT_FLOAT_EQ (curveToValue (1.0f), 1.0f);
    EXPECT_NEAR (curveToValue (-1.0f), 0.01f, 1e-6f);
    EXPECT_FLOAT_EQ (curveToValue (0.0f), 0.5f);
}

TEST (CurveModelRules, CanvasLevelMapping)
{
    // Levels 0 and 1 sit 8 % inside the bottom and top edges, and map back.
    EXPECT_FLOAT_EQ (levelToCanvasY (0.0f, 10.0f, 100.0f), 102.0f);
    EXPECT_FLOAT_EQ (levelToCanvasY (1.0f, 10.0f, 100.0f), 18.0f);
    EXPECT_FLOAT_EQ (canvasYToLevel (60.0f, 10.0f, 100.0f), 0.5f);
    EXPECT_NEAR (canvasYToLevel (levelToCanvasY (0.3f, 4.0f, 200.0f), 4.0f, 200.0f), 0.3f, 1e-5f);
    EXPECT_FLOAT_EQ (canvasYToLevel (0.0f, 10.0f, 100.0f), 1.0f); // above the top clamps
}

TEST (CurveModelRules, ProportionText)
{
    EXPECT_EQ (formatProportionX (0.25f), "25.0");
    EXPECT_EQ (formatProportionX (1.5f), "100.0");

    struct Case
    {
        const char* text;
        bool accepted;
        float x;
    };
    const Case cases[] = { { "50", true, 0.5f },  { "50%", true, 0.5f }, { " 12.5% ", true, 0.125f },
                           { "150", true, 1.0f }, { "-3", true, 0.0f },  { "", false, 0.7f },
                           { "%", false, 0.7f },  { "abc", false, 0.7f } };
    for (const auto& c : cases)
    {
        float x = 0.7f;
        EXPECT_EQ (parseProportionX (c.text, x), c.accepted) << c.text;
        EXPECT_FLOAT_EQ (x, c.x) << c.text;
    }

    EXPECT_FLOAT_EQ (stepProportionX (0.5f, 4), 0.52f);
    EXPECT_FLOAT_EQ (stepProportionX (0.001f, -3), 0.0f);
}

CurvePoints threePoints (float middleY)
{
    return { { 0.0f, 0.0f, 0.0f, -1 }, { 0.5f, middleY, 0.0f, -1 }, { 1.0f, 1.0f, 0.0f, -1 } };
}

TEST (CurveModelRules, MoveKeepsNodesBetweenNeighbours)
{
    // Near in level: a gap of 0.005 to the neighbour.
    auto list = threePoints (0.5f);
    moveCurveNode (list, 1, { 0.0f, 0.1f, 2.0f, 3 }, false, 8, 8);
    EXPECT_FLOAT_EQ (list[1].x, 0.005f);
    EXPECT_FLOAT_EQ (list[1].y, 0.1f);
    EXPECT_EQ (list[1].slot, 3);
    EXPECT_FLOAT_EQ (list[1].curve, 0.0f); // the curve stays

    // At the edge only one point may sit at x 0, even a row apart.
    moveCurveNode (list, 1, { -0.2f, 0.9f, 0.0f, -1 }, false, 8, 8);
    EXPECT_FLOAT_EQ (list[1].x, 0.005f);

    // Inside, a grid row apart: a vertical jump onto the neighbour's x is allowed.
    CurvePoints four { { 0.0f, 0.0f, 0.0f, -1 }, { 0.5f, 0.0f, 0.0f, -1 }, { 0.7f, 0.5f, 0.0f, -1 }, { 1.0f, 1.0f, 0.0f, -1 } };
    moveCurveNode (four, 2, { 0.4f, 0.5f, 0.0f, -1 }, false, 8, 8);
    EXPECT_FLOAT_EQ (four[2].x, 0.5f);
    // Less than a row apart: kept off the neighbour.
    four[2].x = 0.7f;
    moveCurveNode (four, 2, { 0.4f, 0.05f, 0.0f, -1 }, false, 8, 8);
    EXPECT_FLOAT_EQ (four[2].x, 0.505f);

    // A third point can never join two that already share an x.
    CurvePoints jump { { 0.0f, 0.0f, 0.0f, -1 }, { 0.5f, 0.0f, 0.0f, -1 }, { 0.5f, 1.0f, 0.0f, -1 }, { 0.8f, 0.5f, 0.0f, -1 }, { 1.0f, 1.0f, 0.0f, -1 } };
    moveCurveNode (jump, 3, { 0.2f, 0.5f, 0.0f, -1 }, false, 8, 8);
    EXPECT_FLOAT_EQ (jump[3].x, 0.505f);
}

TEST (CurveModelRules, SnapLandsOnTheFirstGridLineInside)
{
    CurvePoints list { { 0.0f, 0.0f, 0.0f, -1 }, { 0.3f, 0.5f, 0.0f, -1 }, { 0.6f, 0.5f, 0.0f, -1 }, { 1.0f, 1.0f, 0.0f, -1 } };
    moveCurveNode (list, 2, { 0.1f, 0.5f, 0.0f, -1 }, true, 8, 8);
    EXPECT_FLOAT_EQ (list[2].x, 0.375f); // ceil (8 x 0.305) / 8
    moveCurveNode (list, 2, { 1.2f, 0.5f, 0.0f, -1 }, true, 8, 8);
    EXPECT_FLOAT_EQ (list[2].x, 0.875f);

    // No grid line inside the range: the node stays where it was.
    CurvePoints tight { { 0.0f, 0.0f, 0.0f, -1 }, { 0.51f, 0.5f, 0.0f, -1 }, { 0.53f, 0.5f, 0.0f, -1 }, { 0.56f, 0.5f, 0.0f, -1 }, { 1.0f, 1.0f, 0.0f, -1 } };
    moveCurveNode (tight, 2, { 0.1f, 0.5f, 0.0f, -1 }, true, 4, 8);
    EXPECT_FLOAT_EQ (tight[2].x, 0.53f);
    // Within the range the target is used as it is, snap or not.
    moveCurveNode (tight, 2, { 0.54f, 0.5f, 0.0f, -1 }, true, 4, 8);
    EXPECT_FLOAT_EQ (tight[2].x, 0.54f);
}
} // namespace
} // namespace vantorel
