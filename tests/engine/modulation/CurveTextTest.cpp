/*
 * Checks the text form of curve points and their publication to an array with an atomic count.
 * Writing and reading are tested alone and then against each other, since reading must restore
 * what was written to within four decimals. Reading repairs bad fields by clamping or zeroing them
 * and keeps the text order, whereas publishing sorts by x and drops bad slots.
 */
#include "engine/modulation/CurveText.h"

#include <gtest/gtest.h>

namespace vantorel
{
namespace
{
// The size check must come first: a failed ASSERT returns from this helper, so the loop cannot
// index past the end of a shorter list.
void expectPoints (const CurvePointList& got, std::initializer_list<CurvePoint> expected, const char* label)
{
    ASSERT_EQ (got.size(), expected.size()) << label;
    size_t i = 0;
    for (const auto& e : expected)
    {
        EXPECT_FLOAT_EQ (got[i].x, e.x) << label << " point " << i;
        EXPECT_FLOAT_EQ (got[i].y, e.y) << label << " point " << i;
        EXPECT_FLOAT_EQ (got[i].curve, e.curve) << label << " point " << i;
        EXPECT_EQ (got[i].slot, e.slot) << label << " point " << i;
        ++i;
    }
}
} // namespace

TEST (CurveText, WrittenForm)
{
    const CurvePointList points = { { 0.0f, 0.0f, 0.0f, -1 },
                                    { 0.4f, 0.9f, 0.3f, -1 },
                                    { 0.6f, 1.0f, 0.0f, -1 },
                                    { 1.0f, 0.0f, -0.4f, -1 } };
    EXPECT_EQ (formatCurveText (points),
               "0.0000,0.0000,0.0000;0.4000,0.9000,0.3000;0.6000,1.0000,0.0000;1.0000,0.0000,-0.4000");
    // -0.00001 rounds to zero and must lose its minus sign, 0.123456 rounds up to 0.1235, and slot
    // 0 is written like any real slot. The points stay in the given order.
    EXPECT_EQ (
        formatCurveText (CurvePointList { { 0.25f, 0.5f, -0.00001f, 0 }, { 0.123456f, 0.5f, 2.0f, 15 } }),
        "0.2500,0.5000,0.0000,0;0.1235,0.5000,2.0000,15");
    EXPECT_EQ (formatCurveText (CurvePointList {}), "");
}

TEST (CurveText, ReadForm)
{
    // x, y and curve are all required; a piece with two fields is dropped, not filled up.
    expectPoints (parseCurveText ("0.3,0.5"), {}, "two fields");
    expectPoints (parseCurveText (""), {}, "empty");
    expectPoints (parseCurveText ("0.1,0.2,0.3;;0.4,0.5,0.6;"),
                  { { 0.1f, 0.2f, 0.3f, -1 }, { 0.4f, 0.5f, 0.6f, -1 } }, "empty pieces");
    // Slot 99 is clamped to 15 here, while publishing turns a slot of 20 into -1.
    expectPoints (parseCurveText ("1.5,-2,7,99"), { { 1.0f, 0.0f, 3.0f, 15 } }, "clamped");
    // Letters in the slot field read as 0, which is a real slot, and not as -1.
    expectPoints (parseCurveText ("0.5,0.5,0,abc"), { { 0.5f, 0.5f, 0.0f, 0 } }, "letters as slot");
    expectPoints (parseCurveText ("0.5,0.5,0,-7"), { { 0.5f, 0.5f, 0.0f, -1 } }, "negative slot");
    // Spaces are skipped, "nan" counts as no number, and a fifth field is ignored.
    expectPoints (parseCurveText (" 0.5, x ,nan,3,extra"), { { 0.5f, 0.0f, 0.0f, 3 } },
                  "no numbers read as 0");
    expectPoints (parseCurveText ("0.3,0.5,0.4;0.66,0.7,0,0;0.74,0.4,-0.3"),
                  { { 0.3f, 0.5f, 0.4f, -1 }, { 0.66f, 0.7f, 0.0f, 0 }, { 0.74f, 0.4f, -0.3f, -1 } },
                  "short numbers");
    expectPoints (parseCurveText ("0.9,0.1,0;0.1,0.9,0"),
                  { { 0.9f, 0.1f, 0.0f, -1 }, { 0.1f, 0.9f, 0.0f, -1 } }, "text order kept");

    juce::StringArray seventy;
    // x runs 0.00, 0.01 and so on to 0.69. The last point kept is 0.63, so the first 64 survive
    // and the rest are cut.
    for (int i = 0; i < 70; ++i)
        seventy.add (juce::String (i / 100.0, 2) + ",0.5,0");
    const auto loaded = parseCurveText (seventy.joinIntoString (";"));
    ASSERT_EQ (loaded.size(), (size_t) maxCurvePoints);
    EXPECT_FLOAT_EQ (loaded.back().x, 0.63f);
}

TEST (CurveText, RoundTrips)
{
    // These texts are already in the written form, including the curve limits of -3 and 3 and the
    // slots 0 and 15, so they must come back character for character.
    const char* const texts[] = {
        "0.0000,0.0000,0.0000;0.4000,0.9000,0.3000;0.6000,1.0000,0.0000;1.0000,0.0000,-0.4000",
        "0.1000,0.2500,-3.0000,0;0.3333,0.7500,3.0000,15;0.9000,1.0000,0.1234",
        "0.5000,0.5000,0.0000,7",
        "",
    };
    for (const char* text : texts)
        EXPECT_EQ (formatCurveText (parseCurveText (text)), juce::String (text));

    const CurvePointList points = { { 0.0125f, 0.98765f, -1.5f, 4 }, { 0.5f, 0.25f, 0.75f, -1 } };
    const auto back = parseCurveText (formatCurveText (points));
    ASSERT_EQ (back.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        // Four decimals leave an error of at most half of 0.0001, hence 5e-5. Slots are whole
        // numbers and must match exactly.
        EXPECT_NEAR (back[i].x, points[i].x, 5e-5f);
        EXPECT_NEAR (back[i].y, points[i].y, 5e-5f);
        EXPECT_NEAR (back[i].curve, points[i].curve, 5e-5f);
        EXPECT_EQ (back[i].slot, points[i].slot);
    }
}

TEST (CurveText, PublicationSortsAndLimits)
{
    CurvePoint array[maxCurvePoints];
    std::atomic<int> count { 0 };

    // Two points share x 0.2 and differ in y, which makes the order of equal points visible.
    publishCurvePoints (array, count,
                        { { 0.8f, 0.1f, 0.0f, -1 },
                          { 0.2f, 0.2f, 0.0f, 20 },
                          { 0.5f, 0.3f, 0.0f, 2 },
                          { 0.2f, 0.4f, 0.0f, 3 } });
    expectPoints (readCurvePoints (array, count),
                  { { 0.2f, 0.2f, 0.0f, -1 },
                    { 0.2f, 0.4f, 0.0f, 3 },
                    { 0.5f, 0.3f, 0.0f, 2 },
                    { 0.8f, 0.1f, 0.0f, -1 } },
                  "stable sort, slot 20 dropped");

    CurvePointList many (70, CurvePoint { 0.5f, 0.5f, 0.0f, -1 });
    publishCurvePoints (array, count, many);
    EXPECT_EQ (count.load(), maxCurvePoints);

    // Publishing an empty list must reset the count, because readers go by it and not by what the
    // array still contains.
    publishCurvePoints (array, count, {});
    EXPECT_EQ (count.load(), 0);
    EXPECT_TRUE (readCurvePoints (array, count).empty());

    const auto stripped = stripNodeSlots ({ { 0.1f, 0.2f, 0.3f, 5 }, { 0.4f, 0.5f, 0.6f, -1 } });
    EXPECT_EQ (stripped[0].slot, -1);
    EXPECT_EQ (stripped[1].slot, -1);
    EXPECT_FLOAT_EQ (stripped[0].curve, 0.3f);
}
} // namespace vantorel
