/*
 * Holds the built-in sequencer and arpeggiator patterns as data and turns them into one vector.
 * Each entry passes through row(): a name, a category, the notes as text, four lane texts and a
 * list of parameter values. Notes and lanes are written out by hand or generated with
 * evenNotesText, euclidNotesText and holdLaneText, with positions counted in sixteenth steps.
 * Settings are 0..1 floats, which the small functions at the top work out from bars, steps,
 * offsets and list positions. factoryPatterns() hands out the finished vector.
 */
#include "state/FactoryPatterns.h"

#include "state/PatternText.h"

// The 51 built-in patterns in picker order. The note material sits around C (C3 is the key the
// sequencer transposes from), mostly in C minor. Setting values follow the parameters'
// normalised forms; the helpers below spell them out.

namespace vantorel
{
namespace
{
// Lengths: 1 on the 0..1 scale is eight bars.
float bars (float count)
{
    // bars (1) gives 0.125, bars (2) 0.25 and bars (4) 0.5. Nothing is clamped, so a count above 8
    // would leave the 0..1 range.
    return count * 0.125f;
}

// A step is a sixteenth of a bar here, so steps (16) equals bars (1) and steps (13) gives 13 /
// 128, about 0.102. This allows lengths that are no whole bar, which is how the polymeter entries
// get lanes that shift against their notes.
float steps (float count)
{
    return bars (count / 16.0f);
}

// A signed rate offset r: 0.5 is the normal rate, 0 a quarter, 1 four times.
float rate (float offset)
{
    // Offsets run from -100 to 100: rate (-50) gives 0.25, rate (33) gives 0.665 and rate (100)
    // gives 1. A larger offset would leave the 0..1 range.
    return 0.5f + offset / 200.0f;
}

// "arp-octaves" and "arp-repeats", 1..4.
float countOfFour (int n)
{
    // Takes the middle of the n-th quarter of the range: 1, 2, 3 and 4 give 0.125, 0.375, 0.625
    // and 0.875. Each value lies 0.125 from the borders of its quarter, so a small rounding error
    // cannot tip it into the next count. n starts at 1; 0 would give a negative value.
    return ((float) n - 0.5f) / 4.0f;
}

// The index counts from 0 in the order given at the end of the line, and 5 has to match the length
// of the list, or the value could land on another entry. The note texts depend on the choice: in
// sixteenth steps a bar has 12 for index 0, 20 for index 2, 28 for index 3 and 12 for index 4.
// Changing an entry's signature therefore means rewriting its notes.
float signature (int index) { return choiceValue (index, 5); } // 3/4, 4/4, 5/4, 7/4, 6/8
// Takes an ArpModes value. The enum holds positions in a list of twelve, so reordering that list
// means renumbering the enum as well.
float arpMode (int index) { return choiceValue (index, 12); }
// Index 3, the sixteenth, equals one step of the note texts. Indices 2 and 4 are triplets: three
// notes of index 2 fill a quarter, and three of index 4 fill an eighth.
float noteRate (int index) { return choiceValue (index, 6); } // 1/4, 1/8, 1/8T, 1/16, 1/16T, 1/32
float rateMultiplier (int index) { return choiceValue (index, 7); }
// Index 1 restarts a lane with every key, which suits the one-shot lanes that also turn their loop
// setting off. Index 2 lets a lane run on, so one whose length differs from the loop's meets other
// notes from pass to pass.
float laneTrigger (int index) { return choiceValue (index, 3); } // Pattern, Key, Free

// Positions in the arp mode list, for arpMode(). A plain enum converts to int by itself, as
// arpMode() needs; an enum class would call for a cast in each arp entry. The names land in the
// surrounding namespace, so a new one must not clash with those of the two enums below.
enum ArpModes
{
    up = 0,
    // Given outright, because position 1 has no name here and counting on from up would give 1.
    upDown = 2,
    upDownExclusive = 3,
    converge = 4,
    diverge = 5,
    thumb = 6,
    pinky = 7,
    randomOrder = 8,
    randomNoRepeat = 9,
    asPlayed = 10,
    chord = 11
};

// First argument of grooveSettings(). The value named swing is a groove type and is separate from
// the "seq-swing" amount: Rolling Line sets that amount and the mpc groove together.
enum Grooves
{
    straight = 0,
    swing = 1,
    mpc = 2,
    human = 3
};

// Last argument of arpShiftSettings(). Direction and amount are separate: Pinky Drift Down pairs 2
// with shiftDown, while Falling Random pairs -5 with shiftUp. Look at both before changing where
// an arp moves.
enum ShiftDirections
{
    shiftUp = 0,
    shiftDown = 1,
    shiftUpDown = 2,
    shiftRandom = 3
};

// Gives each entry the same shape and lets it be written with plain braces, since the parameter
// types tell the compiler what each list is. Passing {} for lanes yields four empty texts.
// Position alone decides which lane a text belongs to, so Acid Walk needs two empty texts between
// its first lane and its fourth.
FactoryPattern row (const char* name, const char* category, const juce::String& notes,
                    std::array<juce::String, 4> lanes, PatternSettings settings)
{
    // The order here must match FactoryPattern. Lanes and settings came in by value, so moving
    // them on saves a second copy of their contents.
    return { name, category, notes, std::move (lanes), std::move (settings) };
}

// Puts several note texts into one, with a single space between them. Empty parts are dropped and
// leave no double space: "a", "" and "b" give "a b". Parts keep the order given and are not sorted
// by start, as in Seven Against Four, where the roots at 0, 4, 8 and 12 follow the seven upper
// notes.
juce::String join (std::initializer_list<juce::String> texts)
{
    juce::StringArray parts;

    for (const auto& text : texts)
        if (text.isNotEmpty())
            parts.add (text);

    return parts.joinIntoString (" ");
}

// Two off-beat stabs of one chord in an eight-step half bar (steps 2 and 6, one step long).
juce::String offbeatStabs (double start, const juce::StringArray& tones)
{
    juce::StringArray parts;

    // The last argument is a share of the spacing: two notes over 8 steps lie 4 apart, and 0.25 of
    // that is the one-step length. For start 8 the notes fall on steps 10 and 14, at velocities
    // 0.8 and 0.65. Each tone adds its own pair, so the text runs tone by tone and not in time
    // order.
    for (const auto& tone : tones)
        parts.add (evenNotesText (start + 2.0, 8.0, 2, { tone }, { 0.8f, 0.65f }, 0.25));

    return parts.joinIntoString (" ");
}

// Note text reads start:pitch:length:velocity, and lane text reads position:value plus, where
// given, a shape letter; c is followed by one more number, and h points make stepped lanes. A new
// entry goes where the picker should show it, and categories need not stay together: Rhythm and
// Lanes both return after Arp Plus. The three lists of joinSettings are the plain values, the arp
// shift and the groove, so an entry with a groove but no shift passes {} in the middle.
std::vector<FactoryPattern> buildTable()
{
    std::vector<FactoryPattern> t;
    // Only saves reallocations. It does not tie the number of entries to numFactoryPatterns, so
    // adding or removing one means changing that constant too.
    t.reserve (numFactoryPatterns);

    // Bass

    t.push_back (row ("Octave Stagger", "Bass",
                      "0:C2:1:1 1.5:C3:0.5:0.5 2:C2:1:0.8 3.5:C3:0.5:0.45 4.75:C2:0.75:0.9 6:C3:0.5:0.55 "
                      "7:C2:1:0.85 8.667:C3:0.333:0.4 9:C2:1:0.95 10.5:D#3:0.5:0.5 11.25:C2:0.75:0.8 "
                      "13:G2:1:0.9 14.333:A#2:0.667:0.6 15.5:C3:0.5:0.7",
                      { "0:0.3:c:-0.6 1.5:0.9:c:0.5 4.75:0.2:c:-0.5 9:1:c:-0.6 13:0.4:c:0.4 16:0.3", "", "", "" },
                      joinSettings ({ { "seq-length", bars (1) }, { "seq-gate", 0.6f } }, {},
                                    grooveSettings (mpc, 0.55f, 0.1f))));

    // The main notes sit at 2, 6, 10 and so on, two steps after each beat. Lane 1 lasts one beat,
    // steps (4), and peaks at its step 2, so peak and bass note coincide; another lane length or
    // shifted notes would part them. The extra notes at 15 and 31 are pick-ups: B1 at 31 lies a
    // semitone below the C2 that opens the next pass.
    t.push_back (row ("Offbeat Sub", "Bass",
                      "2:C2:1.5:0.95 6:C2:1.5:0.85 10:C2:1.5:0.9 14:C2:1:0.8 15:D#2:1:0.6 "
                      "18:G#1:1.5:0.95 22:G#1:1.5:0.85 26:A#1:1.5:0.9 30:A#1:1:0.8 31:B1:1:0.6",
                      { "0:0.15:c:0.5 2:1:c:-0.5 4:0.15", "", "", "" },
                      joinSettings ({ { "seq-length", bars (2) }, { "seq-gate", 0.85f }, { "lane1-length", steps (4) } },
                                    {}, grooveSettings (mpc, 0.3f, 0.05f))));

    // One note of equal length on each of the 16 steps, so the accents come from velocity: 0.9 to
    // 1 on the beats at 0, 4, 8 and 12, then 0.55 on the step right after each. The root goes from
    // C to A# at 8 and to G at 12, and B1 at 15 leads back to C. Lane 1 spans the same bar, and
    // its high point at 8 meets the change of root.
    t.push_back (row ("Rolling Line", "Bass",
                      "0:C2:1:1 1:C2:1:0.55 2:C3:1:0.75 3:C2:1:0.6 4:D#2:1:0.9 5:C2:1:0.55 6:G2:1:0.75 "
                      "7:C2:1:0.6 8:A#1:1:0.95 9:A#1:1:0.55 10:A#2:1:0.75 11:A#1:1:0.6 12:G1:1:0.9 "
                      "13:G1:1:0.55 14:A#1:1:0.7 15:B1:1:0.65",
                      { "0:0.25:c:0.3 8:0.75:c:-0.3 16:0.25", "", "", "" },
                      joinSettings ({ { "seq-length", bars (1) },
                                      { "seq-gate", 0.7f },
                                      { "seq-swing", 0.15f },
                                      { "lane1-length", bars (1) } },
                                    {}, grooveSettings (mpc, 0.4f, 0.1f))));

    // Times such as 5.667 and 6.333 are thirds of a step rounded to three decimals: 5.667, 6.333
    // and 7 lie two thirds of a step apart, a short triplet. Lane 4 is fitted to the notes: it
    // jumps to 0.9 or 1 at 1.5, 7 and 12.75, where notes start, and falls back to 0.2 at 3, 9 and
    // 14. Moving one of those notes means moving its lane points as well.
    t.push_back (row ("Acid Walk", "Bass",
                      "0:C2:1:1 1:C2:0.5:0.5 1.5:C3:1:0.8 3:C2:1:0.5 4:D#2:1.5:0.9 5.667:C2:0.667:0.6 "
                      "6.333:C2:0.667:0.5 7:G2:1:0.7 9:C2:1:1 10:A#1:0.5:0.5 10.5:C2:1.5:0.8 "
                      "12.75:D#2:1:0.9 14:F2:0.5:0.6 14.5:G2:1.5:0.8",
                      { "0:0.9:c:-0.7 3:0.1:l 4:0.6:c:-0.6 7:0.05:l 9:1:c:-0.8 12:0.1:l 12.75:0.7:c:-0.5 16:0.1:l",
                        "", "", "0:0.2:h 1.5:1:h 3:0.2:h 7:0.9:h 9:0.2:h 12.75:1:h 14:0.2:h" },
                      joinSettings ({ { "seq-length", bars (1) }, { "seq-gate", 0.9f }, { "seq-legato", 1.0f } }, {},
                                    grooveSettings (swing, 0.45f, 0.0f))));

    // Dotted eighths with a quick rise into every hit on lane 1.
    t.push_back (row ("Dotted Drive", "Bass",
                      "0:C2:2:1 3:C2:2:0.75 6:C3:1.5:0.85 9:C2:2:0.8 12:G2:1.5:0.9 15:A#1:1:0.6",
                      { "0:1:c:-0.5 2.9:0.25:l 3:1:c:-0.5 5.9:0.25:l 6:1:c:-0.5 8.9:0.25:l 9:1:c:-0.5 "
                        "11.9:0.25:l 12:1:c:-0.5 14.9:0.25:l 15:0.8:c:-0.5 16:0.25",
                        "", "", "" },
                      joinSettings ({ { "seq-length", bars (1) }, { "seq-gate", 0.75f }, { "lane1-length", bars (1) } },
                                    {}, grooveSettings (swing, 0.2f, 0.05f))));

    // Chords

    // The bass line comes first in the text and the stabs after it; sanitising sorts them.
    t.push_back (row ("Riff And Stabs", "Chords",
                      "0:C2:1.5:0.95 2:C2:0.5:0.6 3:D#2:1:0.8 6:G1:1:0.85 7:A#1:1:0.75 8:C2:1.5:0.95 "
                      "10:C2:0.5:0.6 11:F2:1:0.8 14:D#2:1:0.75 15:D2:1:0.7 "
                      "4:C3:1:0.8 4:D#3:1:0.8 4:G3:1:0.8 12:A#2:1:0.8 12:D3:1:0.8 12:F3:1:0.8 "
                      "14.5:G#2:0.5:0.6 14.5:C3:0.5:0.6 14.5:D#3:0.5:0.6",
                      {}, joinSettings ({ { "seq-length", bars (1) }, { "seq-gate", 0.8f } }, {},
                                        grooveSettings (mpc, 0.3f, 0.05f))));

    // Cm, Ab, Bb, G over two bars, each struck on two off-beats.
    t.push_back (row ("Offbeat Stabs", "Chords",
                      join ({ offbeatStabs (0, { "C3", "D#3", "G3" }), offbeatStabs (8, { "G#2", "C3", "D#3" }),
                              offbeatStabs (16, { "A#2", "D3", "F3" }), offbeatStabs (24, { "G2", "B2", "D3" }) }),
                      { "0:0.3:c:0.3 16:0.8:c:-0.3 32:0.3", "", "", "" },
                      joinSettings ({ { "seq-length", bars (2) }, { "seq-gate", 0.9f }, { "lane1-length", bars (2) } },
                                    {}, grooveSettings (swing, 0.25f, 0.1f))));

    // Four chords over 64 steps. The first is held to 15, half a step past the start of the second
    // at 14.5; the second ends at 32.5, just before the third at 32.667; the third ends at 46.667,
    // past the start of the fourth at 46.5, which ends exactly at 64. Lane 4 runs free in loops of
    // 13 steps. As 64 is four times 13 plus 12, it stands elsewhere in its shape each time the
    // chords start over.
    t.push_back (row ("Pad Holds", "Chords",
                      "0:C3:15:0.7 0:D#3:15:0.7 0:G3:15:0.7 14.5:G#2:18:0.7 14.5:C3:18:0.7 14.5:D#3:18:0.7 "
                      "32.667:A#2:14:0.7 32.667:D3:14:0.7 32.667:F3:14:0.7 46.5:G2:17.5:0.7 46.5:B2:17.5:0.7 "
                      "46.5:D3:17.5:0.7",
                      { "0:0:c:0.4 32:1:c:-0.4 64:0", "", "", "0:0.5:c:0.5 7:1:c:-0.5 13:0" },
                      { { "seq-length", bars (4) },
                        { "seq-legato", 1.0f },
                        { "lane1-length", bars (4) },
                        { "lane4-length", steps (13) },
                        { "lane4-trigger", laneTrigger (2) },
                        { "lane4-bipolar", 1.0f } }));

    // Arp

    t.push_back (row ("Arp Up", "Arp", "", {},
                      joinSettings ({ { "arp-on", 1.0f },
                                      { "arp-mode", arpMode (up) },
                                      { "arp-octaves", countOfFour (2) },
                                      { "note-rate", noteRate (4) },
                                      { "arp-repeats", countOfFour (2) },
                                      { "arp-gate", 0.6f } },
                                    arpShiftSettings (7, 2, shiftUp), grooveSettings (human, 0.3f, 0.2f))));

    // The entry brings no notes, so the arp settings and the groove are all it consists of.
    // countOfFour (4) gives 0.875 for four octaves, and noteRate (3) plays sixteenths. Velocity
    // moves from 0.9 toward 0.45. The empty braces stand for the arp shift this entry leaves out;
    // without them the groove would be passed in the shift's place.
    t.push_back (row ("Arp Up Down Wide", "Arp", "", {},
                      joinSettings ({ { "arp-on", 1.0f },
                                      { "arp-mode", arpMode (upDown) },
                                      { "arp-octaves", countOfFour (4) },
                                      { "note-rate", noteRate (3) },
                                      { "arp-gate", 0.7f },
                                      { "arp-velocity", 0.9f },
                                      { "arp-vel-target", 0.45f },
                                      { "arp-vel-decay", 0.5f } },
                                    {}, grooveSettings (swing, 0.2f, 0.1f))));

    // noteRate (2) is the eighth triplet, so three notes fill a beat and lie 1.333 steps apart.
    // The entry gives a velocity target and a decay but no "arp-velocity", unlike Arp Up Down
    // Wide, so it does not fix the level the decay starts from.
    t.push_back (row ("Arp Triplets", "Arp", "", {},
                      joinSettings ({ { "arp-on", 1.0f },
                                      { "arp-mode", arpMode (up) },
                                      { "arp-octaves", countOfFour (2) },
                                      { "note-rate", noteRate (2) },
                                      { "arp-gate", 0.5f },
                                      { "arp-vel-target", 0.5f },
                                      { "arp-vel-decay", 0.6f } },
                                    {}, grooveSettings (human, 0.2f, 0.1f))));

    // Rhythm

    // Five pulses per beat, the first of each accented.
    t.push_back (row ("Quintuplet Gate", "Rhythm",
                      evenNotesText (0, 16, 20, { "C3" }, { 1.0f, 0.5f, 0.7f, 0.5f, 0.6f }, 0.8),
                      { "0:1:h 4:0.6:h 8:0.85:h 12:0.5:h", "", "", "" },
                      { { "seq-length", bars (1) }, { "seq-gate", 0.6f }, { "lane1-length", bars (1) } }));

    // Five hits spread over a cycle of seven steps, laid out over 16. The bar holds two full
    // cycles and two steps of a third, so the rhythm is cut at the bar line and starts afresh.
    // Lane 1 has five values in steps (5), one per step, so it comes round after five steps while
    // the hits come round after seven.
    t.push_back (row ("Euclid Five Of Seven", "Rhythm", euclidNotesText (5, 7, 16, 1.0f),
                      { holdLaneText ({ 1.0f, 0.4f, 0.8f, 0.2f, 0.6f }), "", "", "" },
                      joinSettings ({ { "seq-length", bars (1) }, { "seq-gate", 0.5f }, { "lane1-length", steps (5) } },
                                    {}, grooveSettings (human, 0.3f, 0.3f))));

    // Two bars of the eleven-step cycle; lane 1 walks its own eleven values.
    t.push_back (row ("Euclid Seven Of Eleven", "Rhythm", euclidNotesText (7, 11, 32, 1.0f),
                      { holdLaneText ({ 1.0f, 0.3f, 0.7f, 0.5f, 0.9f, 0.2f, 0.6f, 0.4f, 0.8f, 0.3f, 0.5f }), "", "",
                        "" },
                      joinSettings ({ { "seq-length", bars (2) }, { "seq-gate", 0.45f }, { "lane1-length", steps (11) } },
                                    {}, grooveSettings (human, 0.25f, 0.2f))));

    // The slower pace comes from "seq-rate": rate (-50) gives 0.25, midway on the scale between
    // the slowest setting and the normal rate. The notes are still written over a plain bar of 16
    // steps, with the last one, 14.5 plus 1.5, ending at 16. Swing is set directly, and as there
    // is no groove the list needs no joinSettings.
    t.push_back (row ("Half Time Limp", "Rhythm",
                      "0:C2:2:1 3.5:C3:0.5:0.5 5:C2:1:0.7 8:G2:2:0.9 11.25:A#2:0.75:0.55 12:C3:1:0.8 "
                      "14.5:G2:1.5:0.6",
                      {},
                      { { "seq-length", bars (1) }, { "seq-rate", rate (-50) }, { "seq-swing", 0.4f }, { "seq-gate", 0.8f } }));

    // rate (50) gives 0.75, as far above the normal 0.5 as Half Time Limp lies below it. The note
    // at 9.667 lasts 0.333 and so ends where the one at 10 begins; when such rounded numbers are
    // edited, start and length have to change together, or a gap or an overlap appears.
    t.push_back (row ("Double Time Stumble", "Rhythm",
                      "0:C3:1:1 1:C3:0.5:0.5 2:D#3:1:0.7 3.5:C3:0.5:0.6 4:G3:1:0.9 6:C3:0.5:0.5 "
                      "6.5:C3:0.5:0.45 7:A#2:1:0.75 8:C3:1:1 9.667:G2:0.333:0.5 10:C3:1:0.7 11:D#3:0.5:0.6 "
                      "12:F3:1:0.85 13.5:D#3:0.5:0.55 14:C3:1:0.8 15:G2:0.5:0.5",
                      {}, { { "seq-length", bars (1) }, { "seq-rate", rate (50) }, { "seq-gate", 0.6f } }));

    // Odd Meters

    t.push_back (row ("Five Four Line", "Odd Meters",
                      "0:C2:2:1 3:C2:1:0.6 4.667:D#2:1.333:0.8 8:G2:2:0.9 11:G2:1:0.6 12.5:A#2:1.5:0.8 "
                      "16:C3:1.6:0.9 17.6:A#2:1.6:0.6 19.2:G2:0.8:0.7",
                      {},
                      joinSettings ({ { "seq-length", bars (1) }, { "seq-signature", signature (2) }, { "seq-gate", 0.8f } },
                                    {}, grooveSettings (human, 0.3f, 0.15f))));

    // One 7/4 bar climbing a quarter at a time.
    t.push_back (row ("Seven Up", "Odd Meters",
                      "0:C2:2:1 4:D#2:2:0.7 8:F2:2:0.8 12:G2:2:0.75 16:A#2:3:0.9 20:C3:2:0.7 24:D#3:2:0.85 "
                      "26:G3:2:0.6",
                      {}, { { "seq-length", bars (1) }, { "seq-signature", signature (3) }, { "seq-gate", 0.8f } }));

    // Two 6/8 bars: root on the dotted beats, rolling sixteenths between them.
    t.push_back (row ("Six Eight Roll", "Odd Meters",
                      "0:C2:2:1 2:C3:1:0.5 3:C2:1:0.45 4:G2:2:0.7 6:C2:2:0.9 8:D#2:1:0.55 9:F2:1:0.5 "
                      "10:G2:2:0.75 12:G#1:2:1 14:G#2:1:0.5 15:G#1:1:0.45 16:D#2:2:0.7 18:A#1:2:0.9 "
                      "20:D2:1:0.55 21:F2:1:0.5 22:A#2:2:0.7",
                      {}, { { "seq-length", bars (2) }, { "seq-signature", signature (4) }, { "seq-gate", 0.85f } }));

    // A 3/4 bar under a free, slower lane that keeps sliding against it.
    t.push_back (row ("Short Bar Drift", "Odd Meters", "0:C3:3:0.9 4:D#3:2:0.6 6:G3:3:0.8 10:A#2:2:0.55",
                      { "0:0.2:c:0.4 6:1:c:-0.4 12:0.2", "", "", "" },
                      { { "seq-length", bars (1) },
                        { "seq-signature", signature (0) },
                        { "seq-gate", 0.9f },
                        { "lane1-length", bars (1) },
                        { "lane1-rate", rate (-20) },
                        { "lane1-trigger", laneTrigger (2) } }));

    // Lanes

    t.push_back (row ("Drifting Lanes", "Lanes",
                      "0:C2:3:0.9 3.5:C2:2:0.6 6.667:D#2:3:0.9 11:G1:4:0.7 15:A#1:1:0.5",
                      { "0:0:c:0.4 6:1:c:-0.4 12:0", "0:1:l 10:0:l 20:1",
                        "0:0.5:c:-0.45 4:1:c:0.45 8:0.5:c:-0.45 12:0:c:0.45 16:0.5",
                        "0:0.2:h 3:0.8:h 5:0.4:h 9:1:h 14:0.3:h 16:0.2" },
                      { { "seq-length", bars (1) },
                        { "lane1-length", steps (12) },
                        { "lane1-trigger", laneTrigger (2) },
                        { "lane2-length", steps (20) },
                        { "lane2-trigger", laneTrigger (2) },
                        { "lane3-length", bars (1) },
                        { "lane3-rate", rate (33) },
                        { "lane4-length", bars (1) },
                        { "lane4-rate", rate (-25) },
                        { "lane3-bipolar", 1.0f } }));

    // One-shot lanes restarted by every key: a pluck, a swell, a stepped decay and a vibrato.
    t.push_back (row ("Key Envelopes", "Lanes", "0:C3:4:0.9 4:D#3:4:0.8 8:G3:4:0.85 12:A#2:4:0.75",
                      { "0:0:c:-0.6 1:1:c:0.5 6:0.4:c:0.3 16:0", "0:0:c:0.5 16:1", "0:1:h 2:0.7:h 4:0.4:h 6:0.2:h 8:0:h",
                        "0:0.5:c:-0.45 2:1:c:0.45 4:0.5:c:-0.45 6:0:c:0.45 8:0.5" },
                      { { "seq-length", bars (1) },
                        { "lane1-length", bars (1) },
                        { "lane1-trigger", laneTrigger (1) },
                        { "lane1-loop", 0.0f },
                        { "lane2-length", bars (1) },
                        { "lane2-trigger", laneTrigger (1) },
                        { "lane2-loop", 0.0f },
                        { "lane3-length", steps (8) },
                        { "lane3-trigger", laneTrigger (1) },
                        { "lane3-loop", 0.0f },
                        { "lane4-length", steps (8) },
                        { "lane4-trigger", laneTrigger (1) },
                        { "lane4-bipolar", 1.0f } }));

    // Stepped lanes of 5, 7, 3 and 9 steps over a bar of sixteenths.
    t.push_back (row ("Polymeter Steps", "Lanes",
                      evenNotesText (0, 16, 16, { "C3", "C3", "D#3", "C3", "G3", "C3", "A#2", "C3" },
                                     { 0.9f, 0.6f, 0.75f, 0.6f }, 0.5),
                      { holdLaneText ({ 1.0f, 0.3f, 0.7f, 0.1f, 0.5f }),
                        holdLaneText ({ 0.2f, 0.9f, 0.5f, 0.7f, 0.0f, 0.6f, 0.3f }), holdLaneText ({ 0.0f, 0.5f, 1.0f }),
                        holdLaneText ({ 0.8f, 0.2f, 0.6f, 0.4f, 1.0f, 0.0f, 0.5f, 0.3f, 0.7f }) },
                      { { "seq-length", bars (1) },
                        { "lane1-length", steps (5) },
                        { "lane2-length", steps (7) },
                        { "lane3-length", steps (3) },
                        { "lane4-length", steps (9) },
                        { "lane4-bipolar", 1.0f } }));

    // Tuplets

    // Quintuplet eighths, five to the half bar, tied into each other.
    t.push_back (row ("Quintuplet Crawl", "Tuplets",
                      evenNotesText (0, 16, 10, { "C2", "D#2", "F2", "G2", "A#2", "G2", "F2", "D#2", "D2", "B1" },
                                     { 0.9f, 0.6f, 0.7f, 0.6f, 0.65f }, 0.9),
                      {}, { { "seq-length", bars (1) }, { "seq-gate", 0.9f }, { "seq-legato", 1.0f } }));

    // Seven even notes across the bar over four quarter-note roots.
    t.push_back (row ("Seven Against Four", "Tuplets",
                      join ({ evenNotesText (0, 16, 7, { "G3", "A#3", "C4", "D#4", "C4", "A#3", "F3" },
                                             { 0.8f, 0.6f, 0.7f, 0.6f, 0.75f, 0.6f, 0.65f }, 0.8),
                              "0:C2:3:1 4:C2:3:0.8 8:C2:3:0.9 12:C2:3:0.8" }),
                      {}, { { "seq-length", bars (1) }, { "seq-gate", 0.85f } }));

    // Nine falling drops per bar for two bars.
    t.push_back (row ("Nine Rain", "Tuplets",
                      join ({ evenNotesText (0, 16, 9, { "G4", "D#4", "C4", "A#3", "G3", "D#4", "C4", "G3", "F3" },
                                             { 0.7f, 0.45f, 0.55f, 0.4f, 0.6f, 0.5f, 0.45f, 0.55f, 0.4f }, 0.5),
                              evenNotesText (16, 16, 9, { "A#4", "F4", "D4", "A#3", "G4", "D#4", "C4", "A#3", "G3" },
                                             { 0.65f, 0.45f, 0.5f, 0.4f, 0.6f, 0.45f, 0.5f, 0.4f, 0.35f }, 0.5) }),
                      { "0:0.6:c:0.3 16:0.2:c:-0.3 32:0.6", "", "", "" },
                      { { "seq-length", bars (2) }, { "seq-gate", 0.7f }, { "lane1-length", bars (2) } }));

    // A scale climbed in dotted eighths, eleven rungs across two bars.
    t.push_back (row ("Dotted Ladder", "Tuplets",
                      evenNotesText (0, 33, 11, { "C3", "D#3", "F3", "G3", "A#3", "C4", "D#4", "F4", "G4", "A#4", "C5" },
                                     { 0.9f, 0.6f, 0.75f }, 0.6),
                      {}, { { "seq-length", bars (2) }, { "seq-gate", 0.9f } }));

    // Polymeter

    // A clave bent into 5/4 over a twelve-step stepped lane.
    t.push_back (row ("Broken Clave 5/4", "Polymeter",
                      "0:C3:1:1 3:C3:1:0.7 6:G3:1:0.8 10:C3:1:0.9 12:D#3:1:0.7 16:C3:1:0.85 18:G2:1:0.6",
                      { holdLaneText ({ 0.9f, 0.3f, 0.6f, 0.1f, 0.8f, 0.4f, 0.7f, 0.2f, 1.0f, 0.5f, 0.6f, 0.3f }), "",
                        "", "" },
                      joinSettings ({ { "seq-length", bars (1) },
                                      { "seq-signature", signature (2) },
                                      { "seq-gate", 0.5f },
                                      { "lane1-length", steps (12) } },
                                    {}, grooveSettings (mpc, 0.2f, 0.1f))));

    // A thirteen-step loop that follows the host, against a free one-bar lane.
    t.push_back (row ("Thirteen Loop", "Polymeter",
                      "0:C3:1:1 2:C3:1:0.6 3:D#3:1:0.8 5:G3:2:0.75 7:C3:1:0.9 9:A#2:1:0.6 10:C3:1:0.7 11:F3:2:0.8",
                      { "0:0.2:c:0.4 8:0.9:c:-0.4 16:0.2", "", "", "" },
                      { { "seq-length", steps (13) },
                        { "seq-trigger", 0.75f },
                        { "seq-gate", 0.7f },
                        { "lane1-length", bars (1) },
                        { "lane1-trigger", laneTrigger (2) } }));

    // Lanes of 3, 5 and 7 steps drifting apart over a steady bass.
    t.push_back (row ("Three Lanes Walk Out", "Polymeter",
                      "0:C2:2:1 2:G2:1:0.5 4:C2:2:0.8 6:A#2:1:0.5 8:C2:2:0.9 10:G2:1:0.5 12:C2:2:0.8 14:D#3:1:0.5",
                      { "0:0:l 3:1", "0:1:l 5:0", "0:0:c:0.5 3.5:1:c:-0.5 7:0", "" },
                      { { "seq-length", bars (1) },
                        { "seq-gate", 0.6f },
                        { "lane1-length", steps (3) },
                        { "lane2-length", steps (5) },
                        { "lane3-length", steps (7) },
                        { "lane3-bipolar", 1.0f } }));

    // A 7/4 bar grouped in threes against a six-step lane.
    t.push_back (row ("Seven Four Skip", "Polymeter",
                      "0:C2:2:1 3:C3:1:0.6 6:C2:1.5:0.85 8:D#2:1:0.7 11:C3:1:0.55 14:G2:1.5:0.9 16:C2:1:0.7 "
                      "19:A#2:1:0.6 22:G2:1.5:0.8 24:F2:1:0.65 26:D#2:2:0.75",
                      { holdLaneText ({ 1.0f, 0.5f, 0.8f, 0.2f, 0.6f, 0.35f }), "", "", "" },
                      { { "seq-length", bars (1) },
                        { "seq-signature", signature (3) },
                        { "seq-gate", 0.7f },
                        { "lane1-length", steps (6) } }));

    // Two swung 6/8 bars against a slower lane.
    t.push_back (row ("Six Eight Lurch", "Polymeter",
                      "0:C2:2.5:1 3:C2:1:0.5 4.5:G2:1.5:0.8 7:D#2:1:0.6 8:C3:2:0.9 11:A#2:1:0.55 "
                      "12:G#1:2.5:1 15:G#1:1:0.5 16.5:D#2:1.5:0.8 19:C2:1:0.6 20:G2:2:0.85 23:F2:1:0.5",
                      { "0:0.1:c:0.5 6:0.9:c:-0.5 12:0.1", "", "", "" },
                      { { "seq-length", bars (2) },
                        { "seq-signature", signature (4) },
                        { "seq-swing", 0.3f },
                        { "seq-gate", 0.8f },
                        { "lane1-length", bars (1) },
                        { "lane1-rate", rate (-30) } }));

    // Arp Plus

    t.push_back (row ("Ratchet Stairs", "Arp Plus",
                      "0:C3:4:0.9 0:D#3:4:0.9 0:G3:4:0.9 6:A#2:2:0.7 6:D3:2:0.7 10:G#2:6:0.85 10:C3:6:0.85 "
                      "10:D#3:6:0.85",
                      {},
                      joinSettings ({ { "seq-length", bars (1) },
                                      { "arp-on", 1.0f },
                                      { "arp-mode", arpMode (up) },
                                      { "arp-octaves", countOfFour (2) },
                                      { "note-rate", noteRate (3) },
                                      { "arp-gate", 0.5f },
                                      { "arp-repeats", countOfFour (3) } },
                                    arpShiftSettings (5, 4, shiftUp))));

    // Velocities fall toward a quiet target across the converging order.
    t.push_back (row ("Converge Decay", "Arp Plus", "", {},
                      joinSettings ({ { "arp-on", 1.0f },
                                      { "arp-mode", arpMode (converge) },
                                      { "arp-octaves", countOfFour (2) },
                                      { "note-rate", noteRate (3) },
                                      { "arp-gate", 0.55f },
                                      { "arp-velocity", 1.0f },
                                      { "arp-vel-target", 0.15f },
                                      { "arp-vel-decay", 0.85f } },
                                    {}, grooveSettings (swing, 0.15f, 0.05f))));

    // Two separate kinds of chance: randomOrder is the arp mode, and shiftRandom is how the shift
    // moves. The amount 7 is the fifth of the name, counted in semitones. Here all three lists of
    // joinSettings are filled, the shift second and the groove third.
    t.push_back (row ("Random Fifths", "Arp Plus", "", {},
                      joinSettings ({ { "arp-on", 1.0f },
                                      { "arp-mode", arpMode (randomOrder) },
                                      { "arp-octaves", countOfFour (2) },
                                      { "note-rate", noteRate (3) },
                                      { "arp-gate", 0.6f } },
                                    arpShiftSettings (7, 2, shiftRandom), grooveSettings (human, 0.3f, 0.25f))));

    // Two held seventh chords chopped into short latched grains.
    t.push_back (row ("Latched Chord Grain", "Arp Plus",
                      "0:C3:8:0.8 0:D#3:8:0.8 0:G3:8:0.8 0:A#3:8:0.8 8:G#2:8:0.8 8:C3:8:0.8 8:D#3:8:0.8 8:G3:8:0.8",
                      {},
                      joinSettings ({ { "seq-length", bars (1) },
                                      { "arp-on", 1.0f },
                                      { "arp-mode", arpMode (chord) },
                                      { "arp-latch", 1.0f },
                                      { "arp-octaves", countOfFour (2) },
                                      { "note-rate", noteRate (5) },
                                      { "arp-gate", 0.3f },
                                      { "arp-velocity", 0.85f } },
                                    {}, grooveSettings (human, 0.2f, 0.3f))));

    // The downward move comes from shiftDown, as the amount itself is a plain 2; turning the entry
    // round takes only another direction value.
    t.push_back (row ("Pinky Drift Down", "Arp Plus", "", {},
                      joinSettings ({ { "arp-on", 1.0f },
                                      { "arp-mode", arpMode (pinky) },
                                      { "arp-octaves", countOfFour (2) },
                                      { "note-rate", noteRate (3) },
                                      { "arp-gate", 0.65f } },
                                    arpShiftSettings (2, 4, shiftDown), grooveSettings (swing, 0.2f, 0.0f))));

    // The one entry that sets "arp-rate-mult", with index 5 of 0 to 6, on top of noteRate (1), the
    // eighth. The speed follows from both, so neither can be changed alone without altering it.
    // countOfFour (3) gives 0.625 for three octaves, and the shift of 12 is set apart from that
    // range.
    t.push_back (row ("As Played Scatter", "Arp Plus", "", {},
                      joinSettings ({ { "arp-on", 1.0f },
                                      { "arp-mode", arpMode (asPlayed) },
                                      { "arp-octaves", countOfFour (3) },
                                      { "note-rate", noteRate (1) },
                                      { "arp-rate-mult", rateMultiplier (5) },
                                      { "arp-gate", 0.4f } },
                                    arpShiftSettings (12, 2, shiftRandom), grooveSettings (human, 0.4f, 0.35f))));

    // Note order and shift both go up and come back, but through separate settings:
    // upDownExclusive is the arp mode, and shiftUpDown is the direction of the shift. Changing one
    // leaves the other turning as before.
    t.push_back (row ("Mirror Ladder", "Arp Plus", "", {},
                      joinSettings ({ { "arp-on", 1.0f },
                                      { "arp-mode", arpMode (upDownExclusive) },
                                      { "arp-octaves", countOfFour (3) },
                                      { "note-rate", noteRate (3) },
                                      { "arp-gate", 0.6f } },
                                    arpShiftSettings (3, 3, shiftUpDown), grooveSettings (mpc, 0.25f, 0.05f))));

    // countOfFour (2) appears twice with different meanings, once for two octaves and once for two
    // repeats, the pair of the name. Both come out as 0.375.
    t.push_back (row ("Diverge Pair", "Arp Plus", "", {},
                      joinSettings ({ { "arp-on", 1.0f },
                                      { "arp-mode", arpMode (diverge) },
                                      { "arp-octaves", countOfFour (2) },
                                      { "note-rate", noteRate (1) },
                                      { "arp-repeats", countOfFour (2) },
                                      { "arp-gate", 0.7f } },
                                    {}, grooveSettings (swing, 0.3f, 0.05f))));

    // The one arp entry without "arp-octaves", so it does not fix the octave range. Velocity moves
    // from 0.9 toward 0.6, a smaller drop than in Arp Up Down Wide.
    t.push_back (row ("Thumb Pulse", "Arp Plus", "", {},
                      joinSettings ({ { "arp-on", 1.0f },
                                      { "arp-mode", arpMode (thumb) },
                                      { "note-rate", noteRate (3) },
                                      { "arp-gate", 0.35f },
                                      { "arp-velocity", 0.9f },
                                      { "arp-vel-target", 0.6f },
                                      { "arp-vel-decay", 0.4f } },
                                    {}, grooveSettings (mpc, 0.35f, 0.05f))));

    // The fall comes from the amount of -5, since the direction is shiftUp; no other entry has a
    // negative shift amount. randomNoRepeat is position 9, right after randomOrder at 8, and the
    // two are easily mixed up.
    t.push_back (row ("Falling Random", "Arp Plus", "", {},
                      joinSettings ({ { "arp-on", 1.0f },
                                      { "arp-mode", arpMode (randomNoRepeat) },
                                      { "arp-octaves", countOfFour (3) },
                                      { "note-rate", noteRate (3) },
                                      { "arp-gate", 0.5f } },
                                    arpShiftSettings (-5, 4, shiftUp), grooveSettings (human, 0.3f, 0.2f))));

    // Rhythm

    // Grace notes a thirty-second before the hits and a ratchet into the bar line; a drum
    // figure, so held keys do not transpose it.
    t.push_back (row ("Stutter Flams", "Rhythm",
                      "0:C3:1:1 3.75:C3:0.25:0.4 4:C3:1:0.9 6:C3:0.5:0.6 6.5:C3:0.5:0.5 7:C3:0.5:0.45 "
                      "7.5:C3:0.5:0.4 8:C3:1:1 11.75:G3:0.25:0.4 12:G3:1:0.9 14:C3:0.25:0.7 14.25:C3:0.25:0.6 "
                      "14.5:C3:0.25:0.5 14.75:C3:0.25:0.4",
                      {}, { { "seq-length", bars (1) }, { "seq-follow", 0.0f }, { "seq-gate", 0.9f } }));

    // Two cycles of thirteen, looped at 26 steps so the rhythm never breaks.
    t.push_back (row ("Euclid Five In Thirteen", "Rhythm", euclidNotesText (5, 13, 26, 1.0f),
                      { holdLaneText ({ 1.0f, 0.2f, 0.5f, 0.8f, 0.3f, 0.6f, 0.9f, 0.1f, 0.7f, 0.4f, 0.5f, 1.0f, 0.25f }),
                        "", "", "" },
                      joinSettings ({ { "seq-length", steps (26) }, { "seq-gate", 0.4f }, { "lane1-length", steps (13) } },
                                    {}, grooveSettings (human, 0.2f, 0.15f))));

    // A bar of quarter notes played at a quarter of the speed, with a lane slowed to match.
    t.push_back (row ("Quarter Speed Swell", "Rhythm", "0:C3:4:0.5 4:D#3:4:0.6 8:G3:4:0.7 12:A#3:4:0.8",
                      { "0:0:c:0.6 16:1", "", "", "" },
                      { { "seq-length", bars (1) },
                        { "seq-rate", rate (-100) },
                        { "seq-legato", 1.0f },
                        { "lane1-length", bars (1) },
                        { "lane1-rate", rate (-100) } }));

    // Sixteenths at four times the speed.
    t.push_back (row ("Four Times Buzz", "Rhythm",
                      evenNotesText (0, 16, 16, { "C3", "C3", "G3", "C3" }, { 1.0f, 0.5f, 0.7f, 0.5f }, 0.5), {},
                      { { "seq-length", bars (1) }, { "seq-rate", rate (100) }, { "seq-gate", 0.5f } }));

    // Lanes

    // No notes of its own: key-restarted gate lanes to shape whatever is played.
    t.push_back (row ("Gate Ribbons", "Lanes", "",
                      { "0:1:h 1:0:h 2:1:h 4:0:h 6:1:h 7:0:h", "0:1:h 1.5:0:h 2:1:h 3:0:h 4:0.6:h 5:0:h",
                        "0:0:c:0.5 8:1:c:-0.5 16:0", "0:0.5:h 2:1:h 3:0:h 5:0.75:h 6:0.25:h" },
                      { { "seq-notes", 0.0f },
                        { "lane1-length", steps (8) },
                        { "lane1-trigger", laneTrigger (1) },
                        { "lane2-length", steps (6) },
                        { "lane2-trigger", laneTrigger (1) },
                        { "lane3-length", bars (1) },
                        { "lane3-trigger", laneTrigger (2) },
                        { "lane4-length", steps (7) },
                        { "lane4-trigger", laneTrigger (1) },
                        { "lane4-bipolar", 1.0f } }));

    // A two-bar phrase with one-shot lanes that rise and fall across it.
    t.push_back (row ("Phrase Envelopes", "Lanes",
                      "0:C3:2:0.9 2:D#3:1:0.7 3:G3:3:0.8 8:F3:2:0.75 10:D#3:2:0.7 12:D3:4:0.65 16:C3:2:0.9 "
                      "18:D#3:1:0.7 19:G3:2:0.8 22:A#3:2:0.85 24:G#3:4:0.75 28:G3:4:0.7",
                      { "0:0:c:-0.5 8:1:c:0.4 24:0.6:c:0.5 32:0", "0:1:c:0.6 32:0",
                        "0:0.5:c:-0.4 4:1:c:0.4 8:0.5:c:-0.4 12:0:c:0.4 16:0.5", "" },
                      { { "seq-length", bars (2) },
                        { "seq-gate", 0.9f },
                        { "lane1-length", bars (2) },
                        { "lane1-trigger", laneTrigger (1) },
                        { "lane1-loop", 0.0f },
                        { "lane2-length", bars (2) },
                        { "lane2-trigger", laneTrigger (1) },
                        { "lane2-loop", 0.0f },
                        { "lane3-length", bars (1) },
                        { "lane3-bipolar", 1.0f } }));

    // A slow, shallow bipolar wander for pitch, plus a key-restarted vibrato.
    t.push_back (row ("Pitch Lane Wander", "Lanes", "0:C3:8:0.8 8:G2:8:0.75 16:A#2:8:0.8 24:F2:8:0.7",
                      { "0:0.5:l 3:0.62:c:0.3 7:0.41:c:-0.3 11:0.55:l 16:0.47:c:0.4 21:0.66:c:-0.2 26:0.38:l 32:0.5",
                        "0:0.5:c:-0.45 1:1:c:0.45 2:0.5:c:-0.45 3:0:c:0.45 4:0.5", "", "" },
                      { { "seq-length", bars (2) },
                        { "seq-legato", 1.0f },
                        { "lane1-level", 0.3f },
                        { "lane1-bipolar", 1.0f },
                        { "lane1-length", bars (2) },
                        { "lane2-level", 0.15f },
                        { "lane2-bipolar", 1.0f },
                        { "lane2-length", steps (4) },
                        { "lane2-trigger", laneTrigger (1) } }));

    // Melodic

    // Long tones tied by quick turns around them.
    t.push_back (row ("Legato Glide Knots", "Melodic",
                      "0:C3:3:0.8 3:D3:0.5:0.6 3.5:D#3:0.5:0.65 4:D3:0.5:0.6 4.5:C3:3.5:0.8 8:G3:3:0.85 "
                      "11:G#3:0.5:0.6 11.5:G3:0.5:0.6 12:F3:0.5:0.6 12.5:D#3:3.5:0.75 16:A#2:2:0.7 18:C3:2:0.75 "
                      "20:D#3:0.5:0.6 20.5:F3:0.5:0.6 21:D#3:0.5:0.6 21.5:D3:2.5:0.7 24:C3:6:0.8 30:B2:2:0.6",
                      {}, { { "seq-length", bars (2) }, { "seq-legato", 1.0f } }));

    // A call in the first bar and its answer in the second, both off the grid.
    t.push_back (row ("Off Grid Call", "Melodic",
                      "0.333:G3:1:0.8 1.667:A#3:0.667:0.6 2.5:C4:1.5:0.85 4.75:A#3:0.75:0.6 5.5:G3:2:0.75 "
                      "9.2:F3:0.8:0.55 10:D#3:2:0.7 16.5:C3:1:0.75 17.75:D#3:0.75:0.6 18.667:F3:1.333:0.7 "
                      "20.25:G3:0.75:0.6 21.2:D#3:1.8:0.65 24:C3:3:0.8 28.5:G2:1.5:0.55",
                      {}, { { "seq-length", bars (2) }, { "seq-gate", 0.85f }, { "seq-swing", 0.15f } }));

    return t;
}
} // namespace

// Callers share one const vector, so they may keep references to its entries for as long as the
// process runs normally; the reference must not be used once static objects are being destroyed at
// exit.
const std::vector<FactoryPattern>& factoryPatterns()
{
    // Built on the first call. The language initialises a local static once even when several
    // threads call at the same time; the others wait until buildTable() has finished.
    static const std::vector<FactoryPattern> table = buildTable();
    return table;
}
} // namespace vantorel
