/*
 * Checks the compact text notation for notes and automation lanes, and the generators that write
 * it. Positions and lengths are given in steps and become ticks at 1260 per step, rounded to the
 * nearest tick. Generator output is mostly checked by parsing it back, so those tests depend on
 * the parsers that the earlier ones cover.
 */
#include "state/PatternText.h"

#include <gtest/gtest.h>

namespace
{
using namespace vantorel;

TEST (PatternText, NoteNames)
{
    // C3 is 48, so a note is 12 * (octave + 1) plus its semitone: E4 is 60 + 4 = 64. Results are
    // held within 24 to 84, which turns B6 (95) into 84. An unknown letter or empty text gives 48.
    // Only a small b is a flat, so "BB2" does not read as B flat, and trailing text as in "D5x" is
    // ignored.
    const struct
    {
        const char* name;
        int midi;
    } cases[] = {
        { "C3", 48 },  { "c3", 48 },    { "A#2", 46 },        { "Bb2", 46 },  { "D#3", 51 },  { "E4", 64 },
        { "F#1", 30 }, { "G#1", 32 },   { "C-1", 24 },        { "C", 24 },    { "C7", 84 },   { "B6", 84 },
        { "H3", 48 },  { "", 48 },      { "BB2", 24 },        { "Cb3", 47 },  { "E#3", 53 },  { "C 3", 48 },
        { " C3", 48 }, { "C+3", 48 },   { "C99999999999", 84 }, { "C-99999999999", 24 }, { "D5x", 74 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (noteNameToMidi (c.name), c.midi) << c.name;
}

TEST (PatternText, NoteItems)
{
    // An item is position:note, optionally followed by length and level, which default to one step
    // and 0.8. "junk" and "10" have no note and are skipped, which leaves five of the seven items.
    const auto notes = parseNoteText ("4:C3 1.5:C3:0.5 8.667:C3  9:G3:2:0.25 junk 10 1e20:C3 ");
    ASSERT_EQ (notes.size(), 5u);

    EXPECT_EQ (notes[0].start, 5040);
    EXPECT_EQ (notes[0].length, 1260);
    EXPECT_EQ (notes[0].pitch, 48);
    EXPECT_EQ (notes[0].level, 0.8f);

    EXPECT_EQ (notes[1].start, 1890);
    EXPECT_EQ (notes[1].length, 630);

    EXPECT_EQ (notes[2].start, 10920) << "8.667 steps are 10920.42 ticks";

    EXPECT_EQ (notes[3].start, 11340);
    EXPECT_EQ (notes[3].pitch, 55);
    EXPECT_EQ (notes[3].length, 2520);
    EXPECT_EQ (notes[3].level, 0.25f);

    EXPECT_EQ (notes[4].start, 0) << "outside the 32-bit range";

    // Text order is kept; sorting is the pattern's business.
    EXPECT_EQ (parseNoteText ("8:C3 0:C3")[0].start, 10080);
    EXPECT_TRUE (parseNoteText ("").empty());
    // Truncating would give 419, so this case shows that lengths are rounded.
    EXPECT_EQ (parseNoteText ("0.5:C3:0.333").front().length, 420) << "0.333 steps are 419.58 ticks";
    EXPECT_EQ (parseNoteText ("-0.5:C3").front().start, -630) << "positions before the pattern keep their sign";
}

TEST (PatternText, LaneItems)
{
    // An item is position:value, then an optional shape letter and tension. The letters c, h and l
    // give shapes 0, 1 and 2; others fall back to 0. "7" has no value and is dropped. Points keep
    // their text order, even with three at step 3 and an earlier one after them.
    const auto points = parseLaneText ("0:0.3:c:-0.6 3:0.1:l 3:0.1:x 3:0.1:H 1.5:1:h 16:0.3 7  ");
    ASSERT_EQ (points.size(), 6u);

    EXPECT_EQ (points[0].tick, 0);
    EXPECT_EQ (points[0].value, 0.3f);
    EXPECT_EQ (points[0].shape, 0);
    EXPECT_EQ (points[0].tension, -0.6f);

    EXPECT_EQ (points[1].shape, 2);
    EXPECT_EQ (points[1].tick, 3780);
    EXPECT_EQ (points[2].shape, 0);
    EXPECT_EQ (points[3].shape, 0) << "shape letters are lower case";
    EXPECT_EQ (points[4].shape, 1);
    EXPECT_EQ (points[4].tick, 1890);

    EXPECT_EQ (points[5].tick, 20160);
    EXPECT_EQ (points[5].shape, 0);
    EXPECT_EQ (points[5].tension, 0.0f);
}

TEST (PatternText, EuclideanRhythms)
{
    const auto fiveOfSeven = parseNoteText (euclidNotesText (5, 7, 16, 1.0f));
    // Hit i of a cycle falls on i * 7 / 5 rounded up: 0, 2, 3, 5, 6. The cycle repeats at 7 and 14
    // and is cut at 16 steps, so the third pass contributes only step 14.
    const int steps[] = { 0, 2, 3, 5, 6, 7, 9, 10, 12, 13, 14 };
    ASSERT_EQ (fiveOfSeven.size(), std::size (steps));

    for (size_t i = 0; i < std::size (steps); ++i)
    {
        EXPECT_EQ (fiveOfSeven[i].start, steps[i] * 1260);
        EXPECT_EQ (fiveOfSeven[i].length, 1260);
        EXPECT_EQ (fiveOfSeven[i].pitch, 48);
        // The given level goes to the first step of each cycle; the other hits get 0.7.
        const bool accent = steps[i] == 0 || steps[i] == 7 || steps[i] == 14;
        EXPECT_EQ (fiveOfSeven[i].level, accent ? 1.0f : 0.7f) << steps[i];
    }

    // Five in thirteen: the hits fall on cycle steps 0, 3, 6, 8 and 11.
    const auto fiveOfThirteen = parseNoteText (euclidNotesText (5, 13, 26, 0.9f));
    const int thirteen[] = { 0, 3, 6, 8, 11, 13, 16, 19, 21, 24 };
    ASSERT_EQ (fiveOfThirteen.size(), std::size (thirteen));
    for (size_t i = 0; i < std::size (thirteen); ++i)
        EXPECT_EQ (fiveOfThirteen[i].start, thirteen[i] * 1260);
    // Note 5 is at step 13, where the second cycle begins, so it is accented.
    EXPECT_EQ (fiveOfThirteen[5].level, 0.9f);

    EXPECT_TRUE (euclidNotesText (0, 7, 16, 1.0f).isEmpty());
    EXPECT_TRUE (euclidNotesText (5, 0, 16, 1.0f).isEmpty());
    EXPECT_TRUE (euclidNotesText (-1, 7, 16, 1.0f).isEmpty());
}

TEST (PatternText, EvenNotesAndHoldLanes)
{
    // Four notes over 16 steps are 4 steps apart, starting at step 1, and the factor 0.5 makes
    // each 2 steps long. Names and levels are reused in turn when there are more notes than
    // entries.
    const auto text = evenNotesText (1, 16, 4, { "C3", "G3" }, { 1.0f, 0.5f }, 0.5);
    EXPECT_TRUE (text.startsWith ("1.000000:C3:2.000000:1.000000 5.000000:G3:")) << text;

    const auto notes = parseNoteText (text);
    ASSERT_EQ (notes.size(), 4u);
    const int starts[] = { 1260, 6300, 11340, 16380 };
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (notes[i].start, starts[i]);
        EXPECT_EQ (notes[i].length, 2520);
        EXPECT_EQ (notes[i].pitch, i % 2 == 0 ? 48 : 55);
        EXPECT_EQ (notes[i].level, i % 2 == 0 ? 1.0f : 0.5f);
    }

    // Tuplets land on whole ticks: seven in a bar are 2880 ticks apart.
    const auto seven = parseNoteText (evenNotesText (0, 16, 7, { "C3" }, { 0.8f }, 1.0));
    ASSERT_EQ (seven.size(), 7u);
    // The text has six decimals, so 16 / 7 is written as 2.285714, which is 2879.9996 ticks;
    // rounding in the parser restores 2880.
    for (size_t i = 0; i < 7; ++i)
    {
        EXPECT_EQ (seven[i].start, (int) i * 2880);
        EXPECT_EQ (seven[i].length, 2880);
    }

    EXPECT_TRUE (evenNotesText (0, 16, 0, { "C3" }, {}, 1.0).isEmpty());

    const auto lane = parseLaneText (holdLaneText ({ 1.0f, 0.4f, 0.0f }));
    ASSERT_EQ (lane.size(), 3u);
    // A hold lane has one point per step, with the shape of the letter h.
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (lane[i].tick, (int) i * 1260);
        EXPECT_EQ (lane[i].shape, 1);
    }
    EXPECT_EQ (lane[1].value, 0.4f);
}
} // namespace
