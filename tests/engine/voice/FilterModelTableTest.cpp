/*
 * Checks the filter model table against a second, hand-written copy of its values, so that a
 * changed, moved or missing row shows up as a failure. One test walks both tables in step and
 * compares them field by field, with a helper that lets absent texts match. The others test rules
 * that cut across rows: which rows count as character models, how a description is built from its
 * name, and how an index outside the table is brought back into range. The tests only read the
 * shared table, so they can run in any order.
 */
#include "engine/voice/FilterModelTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <limits>
#include <string>

namespace vantorel
{
namespace
{
// The rows below are filled by position, so the order of these members is part of the data. Moving
// a member, or swapping two neighbouring floats such as sideRatio and sideGain, still compiles but
// shifts values under the wrong name. A new table column needs a member here, a value in each of
// the 43 rows and a comparison in the first test.
struct ExpectedModel
{
    // Repeats the row's own position, which lets a reader find a row by number and lets the test
    // notice one inserted or moved out of order.
    int index;
    const char* name;
    // Null for rows 0 to 7, the basic responses; rows 8 to 42 have a text.
    const char* description;
    const char* amountLabel;
    int response;
    // Zero means the row has no count of its own and follows the slope setting: for model 0, slope
    // 3 resolves to 4 stages. A non-zero count wins over the slope, so Velvet stays at 2 stages
    // with that same slope.
    int stages;
    // Weights of the input and of the filtered signal. The wet weight runs from wetAtZero at
    // character 0 to wetAtOne at character 1. For Phase that is -2 to -1.3, so at character 1 with
    // input 1, band-pass 0.5 and Q 2 a single stage gives 1 - 1.3 x 0.5 / 2 = 0.675.
    float dry, wetAtZero, wetAtOne;
    // These flags select laws rather than amounts. At full resonance and character 0 a
    // linearResonance row reaches a Q of 8.5, the ladder rows and the remaining ones 17.7, and
    // postDrive lets character raise that further. The flag fixedDry keeps the dry weight from
    // fading as the amount rises above the middle. The flag lowCutoffLoss is set on row 40 alone,
    // the one difference in behaviour from row 39.
    bool postDrive, linearResonance, character, fixedDry, ladder, lowCutoffLoss;
    float preDrive;
    int sideResponse;
    // Both are zero when the row has no side pair. A ratio of 1 is still a real pair, as in Seesaw
    // and Kiln. The gain is signed and scales with the amount without a clamp: Canyon's -0.85
    // becomes -2.55 at amount 1.
    float sideRatio, sideGain;
    // How far the cutoff position pushes the character amount, and in which direction. Rust's
    // -0.25 takes a setting of 0.5 down to 0.25 at the top cutoff and amount 0.5; the same
    // position with a positive value would raise it.
    float resonanceTrack;
    int stageShape;
    // The depth that applies at amount 0.5. It triples at amount 1 and is then clamped to 1, so
    // Tallow's 0.45 would be 1.35 and ends at 1.
    float stageShapeDepth;
    float sampleHold;
    // Set on Weave only. Note Comb leaves both at zero although it is a comb by name, because its
    // kind selects it and combActive is false for it.
    float combRatio, combFeedback;
    // The full spread between the two channels at amount 0.5, half of it going each way.
    float detuneCents;
    // In these rows the two are either both zero or both non-zero. The semitones carry a sign,
    // negative for Hollow and Chime, while the time is never negative.
    float sweepSemitones, sweepMs;
    // Cascade for rows 0 to 41 except Note Comb at 41; the last row, 42, is Formant.
    FilterModelKind kind;
};

// Both halves of the model table, row by row; rows without a side pair carry band-pass.
// clang-format off
const ExpectedModel expectedModels[] = {
    {0, "LP", nullptr, "Amount", filterLowPass, 0, 0.0f, 1.0f, 1.0f, true, false, false, false, false, false, 0.0f, filterBandPass, 0.0f, 0.0f, 0.0f, stageShapeNone, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, FilterModelKind::Cascade},
    {1, "BP", nullptr, "Amount", filterBandPass, 0, 0.0f, 1.0f, 1.0f, true, false, false, false, false, false, 0.0f, filterBandPass, 0.0f, 0.0f, 0.0f, stageShapeNone, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, FilterModelKind::Cascade},
    {2, "HP", nullptr, "Amount", filterHighPass, 0, 0.0f, 1.0f, 1.0f, true, false, false, false, false, false, 0.0f, filterBandPass, 0.0f, 0.0f, 0.0f, stageShapeNone, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, FilterModelKind::Cascade},
    {3, "Notch", nullptr, "Amount", filterBandPass, 0, 1.0f, -1.0f, -0.35f, false, true, false, false, false, false, 0.0f, filterBandPass, 0.0f, 0.0f, 0.0f, stageShapeNone, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, FilterModelKind::Cascade},
    {4, "Peak", nullptr, "Amount", filterBandPass, 0, 1.0f, 1.0f, 3.0f, false, true, false, false, false, false, 0.0f, filterBandPass, 0.0f, 0.0f, 0.0f, stageShapeNone, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, FilterModelKind::Cascade},
    {5, "Phase", nullptr, "Amount", filterBandPass, 0, 1.0f, -2.0f, -1.3f, false, true, false, false, false, false, 0.0f, filterBandPass, 0.0f, 0.0f, 0.0f, stageShapeNone, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, FilterModelKind::Cascade},
    {6, "Lo Shelf", nullptr, "Amount", filterLowPass, 0, 1.0f, 1.0f, 3.0f, false, false, false, false, false, false, 0.0f, filterBandPass, 0.0f, 0.0f, 0.0f, stageShapeNone, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, FilterModelKind::Cascade},
    {7, "Hi Shelf", nullptr, "Amount", filterHighPass, 0, 1.0f, 1.0f, 3.0f, false, false, false, false, false, false, 0.0f, filterBandPass, 0.0f, 0.0f, 0.0f, stageShapeNone, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, FilterModelKind::Cascade},
    {8, "Velvet", "Velvet \xB7 LP", "Warmth", filterLowPass, 2, 0.25f, 0.75f, 1.0f, true, false, true, false, false, false, 0.0f, filterBandPass, 0.0f, 0.0f, 0.0f, stageShapeNone, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, FilterModelKind::Cascade},
    {9, "Frost", "Frost \xB7 HP 48dB", "Sing", filterHighPass, 4, 0.0f, 1.0f, 1.0f, true, false, true, false, false, false, 0.0f, filterBandPass, 0.0f, 0.0f, 0.45f, stageShapeNone, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, FilterModelKind::Cascade},
    {10, "Furnace", "Furnace \xB7 LP 48dB", "Heat", filterLowPass, 4, 0.0f, 1.0f, 1.0f, true, false, true, false, false, false, 0.55f, filterBandPass, 0.0f, 0.0f, 0.2f, stageShapeNone, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, FilterModelKind::Cascade},
    {11, "Hollow", "Hollow \xB7 Notch", "Depth", filterBandPass, 2, 1.0f, -1.0f, -0.35f, false, true, true, false, false, false, 0.0f, filterBandPass, 2.52f, -0.7f, 0.15f, stageShapeNone, 0.0f, 0.0f, 0.0f, 0.0f, 8.0f, -2.5f, 400.0f, FilterModelKind::Cascade},
    {12, "Oracle", "Oracle \xB7 Vowel", "Mouth", filterBandPass, 2, 1.0f, 1.0f, 3.0f, false, true, true, false, false, false, 0.0f, filterBandPass, 3.2f, 0.85f, 0.3f, stageShapeNone, 0.0f, 0.0f, 0.0f, 0.0f, 9.0f, 3.0f, 350.0f, FilterModelKind::Cascade},
    {13, "Feather", "Feather \xB7 HP", "Air", filterHighPass, 1, 0.6f, 0.4f, 0.4f, false, false, true, false, false, false, 0.0f, filterHighPass, 3.0f, 0.3f, 0.0f, stageShapeNone, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, FilterModelKind::Cascade},
    {14, "Chime", "Chime \xB7 BP", "Ring", filterBandPass, 4, 0.0f, 1.0f, 1.0f, true, false, true, false, false, false, 0.3f, filterBandPass, 1.5f, 0.75f, 0.5f, stageShapeNone, 0.0f, 0.0f, 0.0f, 0.0f, 12.0f, -2.0f, 220.0f, FilterModelKind::Cascade},
    {15, "Undertow", "Undertow \xB7 LP", "Weight", filterLowPass, 2, 0.0f, 1.0f, 1.0f, true, false, true, false, false, false, 0.0f, filterLowPass, 0.5f, 0.6f, 0.0f, stageShapeNone, 0.0f, 0.0f, 0.0f, 0.0f, 6.0f, 0.0f, 0.0f, FilterModelKind::Cascade},
    {16, "Shimmer", "Shimmer \xB7 AP", "Depth", filterBandPass, 2, 1.0f, -2.0f, -1.3f, false, true, true, false, false, false, 0.0f, filterBandPass, 1.19f, -0.8f, 0.25f, stageShapeNone, 0.0f, 0.0f, 0.0f, 0.0f, 16.0f, 0.0f, 0.0f, FilterModelKind::Cascade},
    {17, "Seesaw", "Seesaw \xB7 Tilt", "Tilt", filterLowPass, 1, 1.0f, 1.0f, 3.0f, false, false, true, false, false, false, 0.0f, filterHighPass, 1.0f, -0.9f, 0.0f, stageShapeNone, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, FilterModelKind::Cascade},
    {18, "Tallow", "Tallow \xB7 LP 48dB", "Heat", filterLowPass, 4, 0.0f, 1.0f, 1.0f, true, false, true, false, false, false, 0.25f, filterBandPass, 0.0f, 0.0f, 0.0f, stageShapeSoft, 0.45f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, FilterModelKind::Cascade},
    {19, "Rust", "Rust \xB7 LP 48dB", "Heat", filterLowPass, 4, 0.0f, 1.0f, 1.0f, true, false, true, false, false, false, 0.4f, filterBandPass, 0.0f, 0.0f, -0.25f, stageShapeAsymmetric, 0.55f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, FilterModelKind::Cascade},
    {20, "Kiln", "Kiln \xB7 LP", "Heat", filterLowPass, 2, 0.0f, 1.0f, 1.0f, true, false, true, false, false, false, 0.5f, filterBandPass, 1.0f, 0.5f, 0.3f, stageShapeFold, 0.3f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, FilterModelKind::Cascade},
    {21, "Bleach", "Bleach \xB7 HP 24dB", "Heat", filterHighPass, 2, 0.0f, 1.0f, 1.0f, true, false, true, false, false, false, 0.35f, filterBandPass, 0.0f, 0.0f, 0.35f, stageShapeSoft, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, FilterModelKind::Cascade},
    {22, "Lattice", "Lattice \xB7 BP", "Depth", filterBandPass, 2, 0.0f, 1.0f, 1.0f, true, false, true, false, false, false, 0.2f, filterBandPass, 4.0f, 0.8f, 0.55f, stageShapeWrap, 0.25f, 0.0f, 0.0f, 0.0f, 14.0f, 5.0f, 300.0f, FilterModelKind::Cascade},
    {23, "Grit", "Grit \xB7 LP 24dB", "Bits", filterLowPass, 2, 0.0f, 1.0f, 1.0f, true, false, true, false, false, false, 0.0f, filterBandPass, 0.0f, 0.0f, 0.0f, stageShapeNone, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, FilterModelKind::Cascade},
    {24, "Cleaver", "Cleaver \xB7 BP 12dB", "Fold", filterBandPass, 2, 0.0f, 1.0f, 1.0f, true, false, true, false, false, false, 0.45f, filterBandPass, 0.0f, 0.0f, 0.2f, stageShapeFold, 0.7f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, FilterModelKind::Cascade},
    {25, "Pane", "Pane \xB7 Notch", "Heat", filterBandPass, 2, 1.0f, -1.0f, -0.5f, false, true, true, false, false, false, 0.0f, filterBandPass, 0.0f, 0.0f, 0.2f, stageShapeSoft, 0.3f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, FilterModelKind::Cascade},
    {26, "Canyon", "Canyon \xB7 BP", "Floor", filterLowPass, 2, 0.0f, 1.0f, 1.0f, true, false, true, false, false, false, 0.1f, filterLowPass, 0.25f, -0.85f, 0.2f, stageShapeSoft, 0.2f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, FilterModelKind::Cascade},
    {27, "Halo", "Halo \xB7 BP", "Depth", filterHighPass, 2, 0.0f, 1.0f, 1.0f, true, false, true, false, false, false, 0.15f, filterHighPass, 4.0f, -0.8f, 0.4f, stageShapeWrap, 0.2f, 0.0f, 0.0f, 0.0f, 11.0f, 0.0f, 0.0f, FilterModelKind::Cascade},
    {28, "Weave", "Weave \xB7 Comb 24dB", "Teeth", filterLowPass, 2, 0.0f, 1.0f, 1.0f, true, false, true, false, false, false, 0.0f, filterBandPass, 0.0f, 0.0f, 0.45f, stageShapeNone, 0.0f, 0.0f, 1.0f, 0.8f, 18.0f, 2.0f, 500.0f, FilterModelKind::Cascade},
    {29, "Velvet Fine", "Velvet \xB7 LP Fine", "Warmth", filterLowPass, 1, 0.25f, 0.75f, 1.0f, true, false, true, false, false, false, 0.0f, filterBandPass, 0.0f, 0.0f, 0.0f, stageShapeNone, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, FilterModelKind::Cascade},
    {30, "Velvet Deep", "Velvet \xB7 LP Deep", "Warmth", filterLowPass, 4, 0.25f, 0.75f, 1.0f, true, false, true, false, false, false, 0.0f, filterBandPass, 0.0f, 0.0f, 0.0f, stageShapeNone, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, FilterModelKind::Cascade},
    {31, "Frost Half", "Frost \xB7 HP 24dB", "Sing", filterHighPass, 2, 0.0f, 1.0f, 1.0f, true, false, true, false, false, false, 0.0f, filterBandPass, 0.0f, 0.0f, 0.45f, stageShapeNone, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, FilterModelKind::Cascade},
    {32, "Furnace Half", "Furnace \xB7 LP 24dB", "Heat", filterLowPass, 2, 0.0f, 1.0f, 1.0f, true, false, true, false, false, false, 0.55f, filterBandPass, 0.0f, 0.0f, 0.2f, stageShapeNone, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, FilterModelKind::Cascade},
    {33, "Bleach Fine", "Bleach \xB7 HP 12dB", "Heat", filterHighPass, 1, 0.0f, 1.0f, 1.0f, true, false, true, false, false, false, 0.35f, filterBandPass, 0.0f, 0.0f, 0.35f, stageShapeSoft, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, FilterModelKind::Cascade},
    {34, "Bleach Deep", "Bleach \xB7 HP 48dB", "Heat", filterHighPass, 4, 0.0f, 1.0f, 1.0f, true, false, true, false, false, false, 0.35f, filterBandPass, 0.0f, 0.0f, 0.35f, stageShapeSoft, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, FilterModelKind::Cascade},
    {35, "Tallow Short", "Tallow \xB7 LP 24dB", "Heat", filterLowPass, 2, 0.0f, 1.0f, 1.0f, true, false, true, false, false, false, 0.25f, filterBandPass, 0.0f, 0.0f, 0.0f, stageShapeSoft, 0.45f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, FilterModelKind::Cascade},
    {36, "Undertow Deep", "Undertow \xB7 LP Deep", "Weight", filterLowPass, 4, 0.0f, 1.0f, 1.0f, true, false, true, false, false, false, 0.0f, filterLowPass, 0.5f, 0.6f, 0.0f, stageShapeNone, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, FilterModelKind::Cascade},
    {37, "Grit Deep", "Grit \xB7 LP 48dB", "Bits", filterLowPass, 4, 0.0f, 1.0f, 1.0f, true, false, true, false, false, false, 0.0f, filterBandPass, 0.0f, 0.0f, 0.0f, stageShapeNone, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, FilterModelKind::Cascade},
    {38, "S&H", "S&H \xB7 Decimator", "Bits", filterLowPass, 1, 1.0f, 0.0f, 0.0f, false, false, true, true, false, false, 0.0f, filterBandPass, 0.0f, 0.0f, 0.0f, stageShapeNone, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, FilterModelKind::Cascade},
    {39, "Clear Ladder", "Clear Ladder \xB7 LP 24dB", "Drain", filterLowPass, 2, 0.0f, 1.0f, 1.0f, false, false, true, false, true, false, 0.0f, filterLowPass, 0.25f, -0.3f, 0.0f, stageShapeNone, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, FilterModelKind::Cascade},
    {40, "Clear Ladder Loss", "Clear Ladder Loss \xB7 LP 24dB", "Drain", filterLowPass, 2, 0.0f, 1.0f, 1.0f, false, false, true, false, true, true, 0.0f, filterLowPass, 0.25f, -0.3f, 0.0f, stageShapeNone, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, FilterModelKind::Cascade},
    {41, "Note Comb", "Note Comb \xB7 Comb", "Width", filterLowPass, 1, 0.0f, 1.0f, 1.0f, false, false, true, false, false, false, 0.0f, filterBandPass, 0.0f, 0.0f, 0.0f, stageShapeNone, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, FilterModelKind::NoteComb},
    {42, "Vowel", "Vowel \xB7 Formant", "Ring", filterBandPass, 1, 0.0f, 1.0f, 1.0f, false, false, true, false, false, false, 0.0f, filterBandPass, 0.0f, 0.0f, 0.0f, stageShapeNone, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, FilterModelKind::Formant},
};
// clang-format on

bool sameText (const char* a, const char* b)
{
    // Two nulls count as equal and a null never equals a text, not even an empty one. This has to
    // come first, because strcmp must not be given a null pointer and the descriptions of rows 0
    // to 7 are null.
    if (a == nullptr || b == nullptr)
        return a == b;
    // Compares the characters, not the pointers: equal literals in two source files need not share
    // an address.
    return std::strcmp (a, b) == 0;
}
} // namespace

// Covers the whole table in one pass. The comparisons inside the loop are non-fatal, so one run
// reports all differing fields of all rows instead of stopping at the first.
TEST (FilterModelTable, EveryRowMatchesTheModelTable)
{
    // Fatal, unlike the checks below, because the loop uses positions of one array to read the
    // other. It also makes a row added to the table fail here until its expected values are
    // written down. The cast keeps both sides unsigned.
    ASSERT_EQ (std::size (expectedModels), (size_t)numFilterModels);

    for (const auto& e : expectedModels)
    {
        // Adds the row's name to any failure in this pass; without it a message would show the
        // field but not which model it belongs to.
        SCOPED_TRACE (e.name);
        EXPECT_EQ (e.index, (int) (&e - expectedModels)); // the rows above read in stored order
        // The check above does not stop the loop on a mismatch, so this read relies on the written
        // index itself lying between 0 and 42.
        const auto& m = filterModels[e.index];
        EXPECT_TRUE (sameText (m.name, e.name));
        EXPECT_TRUE (sameText (m.description, e.description));
        EXPECT_TRUE (sameText (m.amountLabel, e.amountLabel));
        EXPECT_EQ (m.response, e.response);
        EXPECT_EQ (m.stages, e.stages);
        // EXPECT_FLOAT_EQ allows a difference of a few units in the last place, so a value written
        // another way in the table still passes, while an edit to any printed digit does not.
        EXPECT_FLOAT_EQ (m.dryGain, e.dry);
        // The member names differ between the two structs: wetGain is the weight at character 0
        // and wetGainFull the one at character 1. Many rows hold the same number in both; rows
        // such as Notch, with -1 and -0.35, would reveal a swap.
        EXPECT_FLOAT_EQ (m.wetGain, e.wetAtZero);
        EXPECT_FLOAT_EQ (m.wetGainFull, e.wetAtOne);
        EXPECT_EQ (m.postDrive, e.postDrive);
        EXPECT_EQ (m.linearResonance, e.linearResonance);
        // The table's flag is compared as a number, so the expected bool is turned into exactly 1
        // or 0.
        EXPECT_EQ (m.isCharacter, e.character ? 1 : 0);
        EXPECT_EQ (m.fixedDry, e.fixedDry);
        EXPECT_EQ (m.ladder, e.ladder);
        EXPECT_EQ (m.lowCutoffLoss, e.lowCutoffLoss);
        EXPECT_FLOAT_EQ (m.preDrive, e.preDrive);
        // Compared even where the side gain is zero, so the band-pass placeholder of such rows is
        // pinned too.
        EXPECT_EQ (m.sideResponse, e.sideResponse);
        EXPECT_FLOAT_EQ (m.sideRatio, e.sideRatio);
        EXPECT_FLOAT_EQ (m.sideGain, e.sideGain);
        EXPECT_FLOAT_EQ (m.resonanceTrack, e.resonanceTrack);
        EXPECT_EQ (m.stageShape, e.stageShape);
        EXPECT_FLOAT_EQ (m.stageShapeDepth, e.stageShapeDepth);
        EXPECT_FLOAT_EQ (m.sampleHold, e.sampleHold);
        EXPECT_FLOAT_EQ (m.combRatio, e.combRatio);
        EXPECT_FLOAT_EQ (m.combFeedback, e.combFeedback);
        EXPECT_FLOAT_EQ (m.detuneCents, e.detuneCents);
        EXPECT_FLOAT_EQ (m.sweepSemitones, e.sweepSemitones);
        EXPECT_FLOAT_EQ (m.sweepMs, e.sweepMs);
        EXPECT_EQ (m.kind, e.kind);
    }
}

// States the split as a rule on the index, independent of the expected rows: 7 must give 0 and 8
// must give 1. A basic model appended at the end would break it.
TEST (FilterModelTable, CharacterRowsAreEightToFortyTwo)
{
    for (int i = 0; i < numFilterModels; ++i)
        EXPECT_EQ (filterModels[i].isCharacter, i >= 8 ? 1 : 0) << i;
}

// Keeps names and descriptions consistent with each other, which the row comparison cannot do,
// since it would accept the same slip made in both tables.
TEST (FilterModelTable, DescriptionsSeparateWithTheSingleByteDot)
{
    // Starts at 8 because the earlier rows have a null description, and building a std::string
    // from null is undefined.
    for (int i = 8; i < numFilterModels; ++i)
    {
        const std::string name (filterModels[i].name);
        const std::string description (filterModels[i].description);
        // For a one-word name find returns npos and substr then keeps the whole name. "Velvet
        // Fine" gives "Velvet", which also begins "Velvet \xB7 LP Fine".
        const auto firstWord = name.substr (0, name.find (' '));
        // A search from the back limited to position 0 can match only at the start, so this is a
        // prefix test.
        EXPECT_EQ (description.rfind (firstWord, 0), 0u) << i;
        // The spaces are part of the check and also end the hex escape: written without one, the B
        // of "BP" would be read as another hex digit. In UTF-8 the dot is the two bytes C2 B7, so
        // a re-encoded text would have C2 between the space and B7 and fail here.
        EXPECT_NE (description.find (" \xB7 "), std::string::npos) << i;
        EXPECT_EQ (description.find ("\xC2"), std::string::npos) << i; // not UTF-8
    }
}

// Compares addresses, so the lookup has to return a reference to the table's own row; a copy with
// equal values would not pass.
TEST (FilterModelTable, LookupClampsTheModelIndex)
{
    EXPECT_EQ (&filterModel (-1), &filterModels[0]);
    // The smallest int has no positive counterpart, so a clamp that negates or subtracts first
    // could overflow here although it handles -1.
    EXPECT_EQ (&filterModel (std::numeric_limits<int>::min()), &filterModels[0]);
    EXPECT_EQ (&filterModel (17), &filterModels[17]);
    EXPECT_EQ (&filterModel (42), &filterModels[42]);
    // The first index past the end, paired with 42 just before it to pin the upper edge exactly.
    // The 42 is written out rather than derived from numFilterModels, so these lines must change
    // when the table grows.
    EXPECT_EQ (&filterModel (43), &filterModels[42]);
    EXPECT_EQ (&filterModel (1000), &filterModels[42]);
}
} // namespace vantorel
