/*
 * Checks the built-in table of patterns against a fixed list, the text parsers and the documents
 * made from its rows. A row holds its notes and lanes as text, plus normalised settings. The
 * helpers turn these into a Pattern and into lengths in ticks, and the tests compare the results
 * with what sanitise and factoryPatternDocument give. Several tests walk the whole table, so a new
 * row needs an entry in expectedRows and must also keep the conventions for text and settings.
 */
#include "state/FactoryPatterns.h"

#include "engine/core/MusicalKernels.h"
#include "engine/modulation/Pattern.h"
#include "state/PatternDocument.h"
#include "state/PatternText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace
{
using namespace vantorel;

// Name and category of each row, in table order. Categories are not one block each: Rhythm and
// Lanes come back further down, so a row cannot be moved next to its kin without changing this
// order.
const std::pair<const char*, const char*> expectedRows[] = {
    { "Octave Stagger", "Bass" },
    { "Offbeat Sub", "Bass" },
    { "Rolling Line", "Bass" },
    { "Acid Walk", "Bass" },
    { "Dotted Drive", "Bass" },
    { "Riff And Stabs", "Chords" },
    { "Offbeat Stabs", "Chords" },
    { "Pad Holds", "Chords" },
    { "Arp Up", "Arp" },
    { "Arp Up Down Wide", "Arp" },
    { "Arp Triplets", "Arp" },
    { "Quintuplet Gate", "Rhythm" },
    { "Euclid Five Of Seven", "Rhythm" },
    { "Euclid Seven Of Eleven", "Rhythm" },
    { "Half Time Limp", "Rhythm" },
    { "Double Time Stumble", "Rhythm" },
    { "Five Four Line", "Odd Meters" },
    { "Seven Up", "Odd Meters" },
    { "Six Eight Roll", "Odd Meters" },
    { "Short Bar Drift", "Odd Meters" },
    { "Drifting Lanes", "Lanes" },
    { "Key Envelopes", "Lanes" },
    { "Polymeter Steps", "Lanes" },
    { "Quintuplet Crawl", "Tuplets" },
    { "Seven Against Four", "Tuplets" },
    { "Nine Rain", "Tuplets" },
    { "Dotted Ladder", "Tuplets" },
    { "Broken Clave 5/4", "Polymeter" },
    { "Thirteen Loop", "Polymeter" },
    { "Three Lanes Walk Out", "Polymeter" },
    { "Seven Four Skip", "Polymeter" },
    { "Six Eight Lurch", "Polymeter" },
    { "Ratchet Stairs", "Arp Plus" },
    { "Converge Decay", "Arp Plus" },
    { "Random Fifths", "Arp Plus" },
    { "Latched Chord Grain", "Arp Plus" },
    { "Pinky Drift Down", "Arp Plus" },
    { "As Played Scatter", "Arp Plus" },
    { "Mirror Ladder", "Arp Plus" },
    { "Diverge Pair", "Arp Plus" },
    { "Thumb Pulse", "Arp Plus" },
    { "Falling Random", "Arp Plus" },
    { "Stutter Flams", "Rhythm" },
    { "Euclid Five In Thirteen", "Rhythm" },
    { "Quarter Speed Swell", "Rhythm" },
    { "Four Times Buzz", "Rhythm" },
    { "Gate Ribbons", "Lanes" },
    { "Phrase Envelopes", "Lanes" },
    { "Pitch Lane Wander", "Lanes" },
    { "Legato Glide Knots", "Melodic" },
    { "Off Grid Call", "Melodic" },
};

// Finds a row by its exact name. A miss is recorded as a failure but does not stop the test, so
// the caller still needs a row to work with.
const FactoryPattern& rowNamed (const juce::String& name)
{
    for (const auto& row : factoryPatterns())
        if (row.name == name)
            return row;

    // Static, so that the returned reference stays valid after the function ends.
    static const FactoryPattern none;
    ADD_FAILURE() << "no row " << name;
    return none;
}

// Parses the text only and does not sanitise, so notes and points stay in the order they were
// written. The tests rely on this to compare the state before and after sanitising.
Pattern parsedPattern (const FactoryPattern& row)
{
    Pattern p;
    p.notes = parseNoteText (row.notes);
    for (size_t l = 0; l < 4; ++l)
        p.lanes[l] = parseLaneText (row.lanes[l]);
    return p;
}

// Counts the items between spaces without using the parsers. A parser that skips a malformed item
// then gives a smaller count than this. Empty tokens, as from a double space, do not count.
int itemCount (const juce::String& text)
{
    int count = 0;
    for (const auto& item : juce::StringArray::fromTokens (text, " ", ""))
        count += item.isNotEmpty() ? 1 : 0;
    return count;
}

// The last value a row gives a setting, or the parameter's default meaning when it has none.
float settingOf (const FactoryPattern& row, const char* id, float fallback)
{
    // Runs through the whole list instead of stopping at the first match, so a repeated id gives
    // its last value, just as in the document.
    float value = fallback;
    for (const auto& s : row.settings)
        if (s.id == id)
            value = s.value;
    return value;
}

// A normalised length covers eight bars: 0.125 is one bar, 0.5 is four, and 1/128 is a sixteenth
// of a bar. The bar depends on the signature, so the same value gives different tick counts. Very
// small values are raised to 630 ticks, half of the 1260-tick step used below.
int lengthTicks (float value, int signature)
{
    return std::max ((int) std::lround (value * 8.0 * ticksPerBar (signature)), 630);
}

// Turns the normalised choice back into an index from 0 to 4. The fallback 0.3 gives 1.5 and so
// index 1; a value of 0.5 gives 2.5 and so index 2. The upper limit matters for 1.0, which would
// otherwise give 5.
int signatureOf (const FactoryPattern& row)
{
    return std::min ((int) (settingOf (row, "seq-signature", 0.3f) * 5.0f), 4);
}

TEST (FactoryPatterns, TableHasTheRowsInPickerOrder)
{
    const auto& table = factoryPatterns();
    // These must stop the test on failure, because the loop indexes expectedRows with the table's
    // size.
    ASSERT_EQ (table.size(), std::size (expectedRows));
    ASSERT_EQ ((int) table.size(), numFactoryPatterns);

    for (size_t i = 0; i < table.size(); ++i)
    {
        EXPECT_EQ (table[i].name, expectedRows[i].first) << i;
        EXPECT_EQ (table[i].category, expectedRows[i].second) << i;
    }

    // The same object has to come back each time, since rowNamed hands out references into it.
    EXPECT_EQ (&factoryPatterns(), &table) << "built once";
}

TEST (FactoryPatterns, ArpRowsLeaveTheNotesToTheKeys)
{
    // Rows in Arp Plus may bring their own notes, for instance the held chords of Ratchet Stairs.
    // The exact count makes a row that gains or loses its notes show up.
    int arpPlusWithNotes = 0;

    for (const auto& row : factoryPatterns())
    {
        if (row.category == "Arp")
        {
            EXPECT_TRUE (row.notes.isEmpty()) << row.name;
        }

        if (row.category == "Arp" || row.category == "Arp Plus")
        {
            // The fallback is 0, so a row that leaves the setting out fails as well.
            EXPECT_EQ (settingOf (row, "arp-on", 0.0f), 1.0f) << row.name;
        }

        if (row.category == "Arp Plus" && row.notes.isNotEmpty())
            ++arpPlusWithNotes;
    }

    EXPECT_EQ (arpPlusWithNotes, 2);
}

// Each row is written so that sanitising only sorts it: nothing is dropped, clamped or cut,
// every note starts and ends inside the row's pattern length and every lane point lies within
// its lane's length. The document then reads back to the same pattern.
TEST (FactoryPatterns, EveryRowParsesAndSanitisesToItself)
{
    for (const auto& row : factoryPatterns())
    {
        SCOPED_TRACE (row.name.toStdString());

        const auto parsed = parsedPattern (row);
        // Compared before sanitising, so a lost item is blamed on the text and not on the
        // clean-up.
        EXPECT_EQ ((int) parsed.notes.size(), itemCount (row.notes)) << "an item was skipped";

        // Builds the expected result by sorting alone: notes by start, then pitch. The sort is
        // stable, so notes equal in both keep their order from the text.
        auto sorted = parsed;
        std::stable_sort (sorted.notes.begin(), sorted.notes.end(), [] (const PatternNote& a, const PatternNote& b)
                          { return a.start != b.start ? a.start < b.start : a.pitch < b.pitch; });

        for (size_t l = 0; l < 4; ++l)
        {
            EXPECT_EQ ((int) parsed.lanes[l].size(), itemCount (row.lanes[l])) << "lane " << l + 1;
            // Points are ordered by tick only. Two points on one tick keep their written order,
            // which decides the value before and after a jump.
            std::stable_sort (sorted.lanes[l].begin(), sorted.lanes[l].end(),
                              [] (const LanePoint& a, const LanePoint& b) { return a.tick < b.tick; });
        }

        auto sanitised = parsed;
        sanitised.sanitise();
        EXPECT_TRUE (sanitised == sorted) << "sanitising changed more than the order";

        const int signature = signatureOf (row);
        // The fallback 0.5 means four bars when a row names no length.
        const int patternLength = lengthTicks (settingOf (row, "seq-length", 0.5f), signature);

        for (const auto& n : sanitised.notes)
        {
            // Ending exactly on the pattern's end is allowed. In Pad Holds the last chord starts
            // at 46.5 and lasts 17.5, which makes 64 sixteenths, the full four bars of its length
            // 0.5.
            EXPECT_LE (n.start + n.length, patternLength) << "note at " << n.start;
            EXPECT_GT (n.level, 0.0f) << "note at " << n.start;
        }

        for (int l = 0; l < 4; ++l)
        {
            // Kept in a variable because settingOf gets a raw pointer into this string.
            const auto id = "lane" + juce::String (l + 1) + "-length";
            // Each lane has its own length, so its points are measured against that and not
            // against the pattern. A point on the very end is fine: lane 4 of Pad Holds is 13/128
            // long and its last point is at 13.
            const int laneLength = lengthTicks (settingOf (row, id.toRawUTF8(), 0.5f), signature);
            for (const auto& p : sanitised.lanes[(size_t) l])
                EXPECT_LE (p.tick, laneLength) << "lane " << l + 1;
        }

        const auto document = factoryPatternDocument (row);
        EXPECT_TRUE (Pattern::fromVar (document["pattern"]) == sanitised);
        // Goes through JSON text as well, so the numbers must also survive being printed and
        // parsed.
        EXPECT_TRUE (Pattern::fromVar (juce::JSON::parse (juce::JSON::toString (document))["pattern"]) == sanitised);
    }
}

// Normalised values as the parameters store them: choices at the middle of their share, switches
// 0 or 1, lengths in sixteenths of a bar, rates as whole offsets, amounts within 0..1.
TEST (FactoryPatterns, SettingsFollowTheConventions)
{
    // Number of options for each choice setting. Option i of n is stored as (i + 0.5) / n, so
    // 0.625 with 4 options is option 2. A wrong count here would make good values look off centre.
    const std::map<juce::String, int> choiceCounts {
        { "seq-signature", 5 },    { "seq-trigger", 2 },   { "arp-mode", 12 },     { "note-rate", 6 },
        { "arp-rate-mult", 7 },    { "arp-octaves", 4 },   { "arp-repeats", 4 },   { "arp-shift", 25 },
        { "arp-shift-cycles", 8 }, { "arp-shift-dir", 4 }, { "groove-template", 4 }, { "lane1-trigger", 3 },
        { "lane2-trigger", 3 },    { "lane3-trigger", 3 }, { "lane4-trigger", 3 },
    };

    const auto& ids = patternSettingIds();

    for (const auto& row : factoryPatterns())
    {
        SCOPED_TRACE (row.name.toStdString());
        std::set<juce::String> seen;

        for (const auto& s : row.settings)
        {
            EXPECT_TRUE (ids.contains (s.id)) << s.id;
            // The insert reports false for an id already in the set. The document would keep only
            // the last value of a repeat, so the table must not contain one.
            EXPECT_TRUE (seen.insert (s.id).second) << "repeated " << s.id;
            EXPECT_GE (s.value, 0.0f) << s.id;
            EXPECT_LE (s.value, 1.0f) << s.id;

            // This test has to come before the suffix tests. The id note-rate ends in -rate but is
            // a choice: 0.5833333 is option 3 of 6, yet as a rate offset it would be 16.67 and
            // fail.
            if (const auto count = choiceCounts.find (s.id); count != choiceCounts.end())
            {
                // Undoes the centring and expects a whole number. The tolerance is for shares such
                // as 5/6, written as 0.8333333.
                const double index = s.value * count->second - 0.5;
                EXPECT_NEAR (index, std::round (index), 1.0e-4) << s.id;
            }
            else if (s.id == "seq-notes" || s.id == "seq-follow" || s.id == "seq-legato" || s.id == "arp-on"
                     || s.id == "arp-latch" || s.id.endsWith ("-bipolar") || s.id.endsWith ("-loop"))
            {
                EXPECT_TRUE (s.value == 0.0f || s.value == 1.0f) << s.id;
            }
            else if (s.id.endsWith ("-length"))
            {
                // Exact comparison works here because multiplying by 128 only changes the
                // exponent. The value 0.0390625 gives 5, which is five sixteenths of a bar.
                EXPECT_EQ (s.value * 128.0f, std::round (s.value * 128.0f)) << s.id;
                EXPECT_GT (s.value, 0.0f) << s.id;
            }
            else if (s.id.endsWith ("-rate"))
            {
                // The middle, 0.5, is offset 0 and the range is -100 to 100. So 0.665 is 33 and
                // 0.375 is -25. Decimal values like 0.665 have no exact float, hence the
                // tolerance.
                const double offset = (s.value - 0.5) * 200.0;
                EXPECT_NEAR (offset, std::round (offset), 1.0e-3) << s.id;
            }
        }

        // Also keeps n - 3 below from wrapping round, since the size is unsigned.
        if (row.settings.size() >= 3)
        {
            // The groove triple, when present, closes the list.
            const auto hasGroove = seen.count ("groove-template") > 0;
            if (hasGroove)
            {
                const auto n = row.settings.size();
                EXPECT_EQ (row.settings[n - 3].id, "groove-template");
                EXPECT_EQ (row.settings[n - 2].id, "groove-amount");
                EXPECT_EQ (row.settings[n - 1].id, "groove-jitter");
            }
        }
    }
}

// Expected content of one row. In the lanes a null pointer means the text is not compared, while
// an empty string demands an empty lane. The settings are compared by position, so their order
// counts too.
struct GivenRow
{
    const char* name;
    const char* notes; // nullptr where the text is generated
    std::array<const char*, 4> lanes;
    std::vector<std::pair<const char*, float>> settings;
};

// A note reads start:pitch:length:level, with times in sixteenths, and a lane point starts with
// its time and value. The table must match these strings character by character, so even a change
// in spacing that parses the same makes the test fail.
const GivenRow givenRows[] = {
    { "Octave Stagger",
      "0:C2:1:1 1.5:C3:0.5:0.5 2:C2:1:0.8 3.5:C3:0.5:0.45 4.75:C2:0.75:0.9 6:C3:0.5:0.55 7:C2:1:0.85 "
      "8.667:C3:0.333:0.4 9:C2:1:0.95 10.5:D#3:0.5:0.5 11.25:C2:0.75:0.8 13:G2:1:0.9 14.333:A#2:0.667:0.6 "
      "15.5:C3:0.5:0.7",
      { "0:0.3:c:-0.6 1.5:0.9:c:0.5 4.75:0.2:c:-0.5 9:1:c:-0.6 13:0.4:c:0.4 16:0.3", "", "", "" },
      { { "seq-length", 0.125f },
        { "seq-gate", 0.6f },
        { "groove-template", 0.625f },
        { "groove-amount", 0.55f },
        { "groove-jitter", 0.1f } } },
    { "Acid Walk",
      "0:C2:1:1 1:C2:0.5:0.5 1.5:C3:1:0.8 3:C2:1:0.5 4:D#2:1.5:0.9 5.667:C2:0.667:0.6 6.333:C2:0.667:0.5 "
      "7:G2:1:0.7 9:C2:1:1 10:A#1:0.5:0.5 10.5:C2:1.5:0.8 12.75:D#2:1:0.9 14:F2:0.5:0.6 14.5:G2:1.5:0.8",
      { "0:0.9:c:-0.7 3:0.1:l 4:0.6:c:-0.6 7:0.05:l 9:1:c:-0.8 12:0.1:l 12.75:0.7:c:-0.5 16:0.1:l", "", "",
        "0:0.2:h 1.5:1:h 3:0.2:h 7:0.9:h 9:0.2:h 12.75:1:h 14:0.2:h" },
      { { "seq-length", 0.125f },
        { "seq-gate", 0.9f },
        { "seq-legato", 1.0f },
        { "groove-template", 0.375f },
        { "groove-amount", 0.45f },
        { "groove-jitter", 0.0f } } },
    { "Pad Holds",
      "0:C3:15:0.7 0:D#3:15:0.7 0:G3:15:0.7 14.5:G#2:18:0.7 14.5:C3:18:0.7 14.5:D#3:18:0.7 32.667:A#2:14:0.7 "
      "32.667:D3:14:0.7 32.667:F3:14:0.7 46.5:G2:17.5:0.7 46.5:B2:17.5:0.7 46.5:D3:17.5:0.7",
      { "0:0:c:0.4 32:1:c:-0.4 64:0", "", "", "0:0.5:c:0.5 7:1:c:-0.5 13:0" },
      { { "seq-length", 0.5f },
        { "seq-legato", 1.0f },
        { "lane1-length", 0.5f },
        { "lane4-length", 0.1015625f },
        { "lane4-trigger", 0.8333333f },
        { "lane4-bipolar", 1.0f } } },
    { "Arp Up",
      "",
      { "", "", "", "" },
      { { "arp-on", 1.0f },
        { "arp-mode", 0.0416667f },
        { "arp-octaves", 0.375f },
        { "note-rate", 0.75f },
        { "arp-repeats", 0.375f },
        { "arp-gate", 0.6f },
        { "arp-shift", 0.78f },
        { "arp-shift-cycles", 0.1875f },
        { "arp-shift-dir", 0.125f },
        { "groove-template", 0.875f },
        { "groove-amount", 0.3f },
        { "groove-jitter", 0.2f } } },
    { "Euclid Five Of Seven",
      nullptr,
      { nullptr, "", "", "" },
      { { "seq-length", 0.125f },
        { "seq-gate", 0.5f },
        { "lane1-length", 0.0390625f },
        { "groove-template", 0.875f },
        { "groove-amount", 0.3f },
        { "groove-jitter", 0.3f } } },
    { "Five Four Line",
      "0:C2:2:1 3:C2:1:0.6 4.667:D#2:1.333:0.8 8:G2:2:0.9 11:G2:1:0.6 12.5:A#2:1.5:0.8 16:C3:1.6:0.9 "
      "17.6:A#2:1.6:0.6 19.2:G2:0.8:0.7",
      { "", "", "", "" },
      { { "seq-length", 0.125f },
        { "seq-signature", 0.5f },
        { "seq-gate", 0.8f },
        { "groove-template", 0.875f },
        { "groove-amount", 0.3f },
        { "groove-jitter", 0.15f } } },
    { "Drifting Lanes",
      "0:C2:3:0.9 3.5:C2:2:0.6 6.667:D#2:3:0.9 11:G1:4:0.7 15:A#1:1:0.5",
      { "0:0:c:0.4 6:1:c:-0.4 12:0", "0:1:l 10:0:l 20:1", "0:0.5:c:-0.45 4:1:c:0.45 8:0.5:c:-0.45 12:0:c:0.45 16:0.5",
        "0:0.2:h 3:0.8:h 5:0.4:h 9:1:h 14:0.3:h 16:0.2" },
      { { "seq-length", 0.125f },
        { "lane1-length", 0.09375f },
        { "lane1-trigger", 0.8333333f },
        { "lane2-length", 0.15625f },
        { "lane2-trigger", 0.8333333f },
        { "lane3-length", 0.125f },
        { "lane3-rate", 0.665f },
        { "lane4-length", 0.125f },
        { "lane4-rate", 0.375f },
        { "lane3-bipolar", 1.0f } } },
    { "Ratchet Stairs",
      "0:C3:4:0.9 0:D#3:4:0.9 0:G3:4:0.9 6:A#2:2:0.7 6:D3:2:0.7 10:G#2:6:0.85 10:C3:6:0.85 10:D#3:6:0.85",
      { "", "", "", "" },
      { { "seq-length", 0.125f },
        { "arp-on", 1.0f },
        { "arp-mode", 0.0416667f },
        { "arp-octaves", 0.375f },
        { "note-rate", 0.5833333f },
        { "arp-gate", 0.5f },
        { "arp-repeats", 0.625f },
        { "arp-shift", 0.7f },
        { "arp-shift-cycles", 0.4375f },
        { "arp-shift-dir", 0.125f } } },
};

TEST (FactoryPatterns, TheEightRowsGivenInFullAreExact)
{
    for (const auto& given : givenRows)
    {
        SCOPED_TRACE (given.name);
        const auto& row = rowNamed (given.name);

        if (given.notes != nullptr)
        {
            EXPECT_EQ (row.notes, given.notes);
        }

        for (size_t l = 0; l < 4; ++l)
        {
            if (given.lanes[l] != nullptr)
            {
                EXPECT_EQ (row.lanes[l], given.lanes[l]) << "lane " << l + 1;
            }
        }

        // Stops the test on a different count, because the loop indexes the row by the expected
        // size.
        ASSERT_EQ (row.settings.size(), given.settings.size());
        for (size_t i = 0; i < given.settings.size(); ++i)
        {
            EXPECT_EQ (row.settings[i].id, given.settings[i].first) << i;
            EXPECT_NEAR (row.settings[i].value, given.settings[i].second, 1.0e-6) << given.settings[i].first;
        }
    }

    // The generated row: five of seven over 16 steps, accents on every cycle start.
    const auto euclid = parsedPattern (rowNamed ("Euclid Five Of Seven"));
    // One cycle has hits on steps 0, 2, 3, 5 and 6. Adding 7 gives 7, 9, 10, 12 and 13, and the
    // third cycle gets only step 14, since its next hit would be 16, past the last step, 15.
    const int steps[] = { 0, 2, 3, 5, 6, 7, 9, 10, 12, 13, 14 };
    ASSERT_EQ (euclid.notes.size(), std::size (steps));
    for (size_t i = 0; i < std::size (steps); ++i)
    {
        EXPECT_EQ (euclid.notes[i].start, steps[i] * 1260);
        EXPECT_EQ (euclid.notes[i].length, 1260);
        EXPECT_EQ (euclid.notes[i].pitch, 48);
        // Steps 0, 7 and 14 start a cycle and get the full level. The rest have 0.7.
        EXPECT_EQ (euclid.notes[i].level, steps[i] % 7 == 0 ? 1.0f : 0.7f);
    }

    // The lane has one point on each of five steps and is five sixteenths long, so it runs against
    // both the cycle of seven and the 16 steps.
    const float holds[] = { 1.0f, 0.4f, 0.8f, 0.2f, 0.6f };
    ASSERT_EQ (euclid.lanes[0].size(), std::size (holds));
    for (size_t i = 0; i < std::size (holds); ++i)
    {
        EXPECT_EQ (euclid.lanes[0][i].tick, (int) i * 1260);
        EXPECT_EQ (euclid.lanes[0][i].value, holds[i]);
        EXPECT_EQ (euclid.lanes[0][i].shape, 1);
    }
}

TEST (FactoryPatterns, DocumentsCarryTheRowAndOnlyItsSettings)
{
    const auto arp = factoryPatternDocument (rowNamed ("Arp Up"));
    juce::StringArray keys;
    for (const auto& p : arp.getDynamicObject()->getProperties())
        keys.add (p.name.toString());
    // Properties keep the order in which they were set, so this checks the order of the keys as
    // well as their names.
    EXPECT_EQ (keys, juce::StringArray ({ "format", "version", "name", "category", "pattern", "settings" }));
    EXPECT_EQ (arp["format"].toString(), "vantorel-pattern");
    // The cast on the next line would also accept a version stored as text or as a floating-point
    // number, so the type is checked by itself.
    EXPECT_TRUE (arp["version"].isInt());
    EXPECT_EQ ((int) arp["version"], 2);
    EXPECT_EQ (arp["name"].toString(), "Arp Up");
    EXPECT_EQ (arp["category"].toString(), "Arp");
    EXPECT_EQ (arp["pattern"]["notes"].getArray()->size(), 0);
    ASSERT_EQ (arp["pattern"]["lanes"].getArray()->size(), 4);
    for (const auto& lane : *arp["pattern"]["lanes"].getArray())
        EXPECT_EQ (lane.getArray()->size(), 0);
    EXPECT_EQ (arp["settings"].getDynamicObject()->getProperties().size(), 12);
    // The setting is a float widened to double, and the double 0.78 is a slightly different
    // number. The expected value has to take the same way.
    EXPECT_DOUBLE_EQ ((double) arp["settings"]["arp-shift"], (double) 0.78f);
    EXPECT_EQ (arp["settings"].getDynamicObject()->getProperties().getName (0).toString(), "arp-on");

    // The chord notes follow the bass line in the text but come out sorted by start and pitch.
    const auto riff = factoryPatternDocument (rowNamed ("Riff And Stabs"));
    const auto* notes = riff["pattern"]["notes"].getArray();
    ASSERT_NE (notes, nullptr);
    // Together with the order check below, this shows that sorting lost no note.
    ASSERT_EQ (notes->size(), itemCount (rowNamed ("Riff And Stabs").notes));
    const auto textOrder = parseNoteText (rowNamed ("Riff And Stabs").notes);
    // Makes sure the row is a real test of sorting. If its text were already in order, the loop
    // below would pass even without a sort.
    EXPECT_FALSE (std::is_sorted (textOrder.begin(), textOrder.end(),
                                  [] (const PatternNote& a, const PatternNote& b) { return a.start < b.start; }));
    for (int i = 1; i < notes->size(); ++i)
    {
        const auto& a = notes->getReference (i - 1);
        const auto& b = notes->getReference (i);
        EXPECT_TRUE ((int) a["start"] < (int) b["start"]
                     || ((int) a["start"] == (int) b["start"] && (int) a["pitch"] <= (int) b["pitch"]))
            << i;
    }

    // A repeated id keeps its first place and its last value.
    FactoryPattern twice { "Twice", "Test", "", {}, { { "seq-gate", 0.2f }, { "seq-length", 0.5f }, { "seq-gate", 0.7f } } };
    // Copied, not bound by reference, because the document it comes from is a temporary. The copy
    // shares the settings object and keeps it alive.
    const auto settings = factoryPatternDocument (twice)["settings"];
    ASSERT_EQ (settings.getDynamicObject()->getProperties().size(), 2);
    // The id seq-gate stands before and after seq-length in the list, with 0.2 and then 0.7. The
    // first place and the second value must remain.
    EXPECT_EQ (settings.getDynamicObject()->getProperties().getName (0).toString(), "seq-gate");
    EXPECT_DOUBLE_EQ ((double) settings["seq-gate"], (double) 0.7f);
}

TEST (FactoryPatterns, SettingHelpers)
{
    // The middle of the option's share: (2 + 0.5) / 4 is 0.625, and (0 + 0.5) / 12 is 1/24. A
    // count of zero or less gives 0 instead of dividing.
    EXPECT_FLOAT_EQ (choiceValue (2, 4), 0.625f);
    EXPECT_FLOAT_EQ (choiceValue (0, 12), 1.0f / 24.0f);
    EXPECT_EQ (choiceValue (3, 0), 0.0f);
    EXPECT_EQ (choiceValue (3, -2), 0.0f);

    // The arguments count from different starts. The shift runs from -12, so -12 is option 0 of
    // 25; 8 cycles is option 7 of 8, as cycles count from 1; direction 3 is option 3 of 4, giving
    // 3.5 / 4 = 0.875.
    const auto shift = arpShiftSettings (-12, 8, 3);
    ASSERT_EQ (shift.size(), 3u);
    EXPECT_EQ (shift[0].id, "arp-shift");
    EXPECT_FLOAT_EQ (shift[0].value, 0.5f / 25.0f);
    EXPECT_FLOAT_EQ (shift[1].value, 7.5f / 8.0f);
    EXPECT_FLOAT_EQ (shift[2].value, 0.875f);

    // The lists are joined in argument order: one setting, then three for the shift, then three
    // for the groove. The groove therefore starts at index 4, and its template 1 of 4 is stored as
    // 0.375.
    const auto joined = joinSettings ({ { "seq-gate", 0.5f } }, shift, grooveSettings (1, 0.4f, 0.1f));
    ASSERT_EQ (joined.size(), 7u);
    EXPECT_EQ (joined[0].id, "seq-gate");
    EXPECT_EQ (joined[1].id, "arp-shift");
    EXPECT_EQ (joined[4].id, "groove-template");
    EXPECT_FLOAT_EQ (joined[4].value, 0.375f);
    EXPECT_EQ (joined[6].id, "groove-jitter");
}
} // namespace
