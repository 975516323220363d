/*
 * Checks how a Pattern is brought within its limits, compared, written to a juce::var and read
 * back. Sanitising tests fill a pattern by hand, call sanitise() and inspect what is left, so
 * limits appear as plain numbers: 282240 ticks, pitches 24 to 84, 2048 notes, 256 points per lane.
 * toVar() writes the pattern as it stands, while fromVar() fills gaps with defaults and returns a
 * sanitised result. A round trip is therefore exact only for a pattern that was sanitised first
 * and whose fractions fit four decimals.
 */
#include "engine/modulation/Pattern.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using vantorel::LanePoint;
using vantorel::Pattern;
using vantorel::PatternNote;

// Leaves the lanes at their defaults and does not sanitise, so a test can hold notes that break
// the limits until it calls sanitise() itself.
Pattern withNotes (std::vector<PatternNote> notes)
{
    Pattern p;
    p.notes = std::move (notes);
    return p;
}

// The Ptr keeps the new object alive while properties are added. The returned var takes its own
// reference, so the object outlives this function. Properties keep the order of the list, which
// matters where keys are compared in order.
juce::var object (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    juce::DynamicObject::Ptr o (new juce::DynamicObject());
    for (const auto& [key, value] : properties)
        o->setProperty (key, value);
    return juce::var (o.get());
}

juce::var array (std::initializer_list<juce::var> items)
{
    return juce::var (juce::Array<juce::var> (items));
}

// Returns the names in stored order, so comparing with a StringArray checks the order as well as
// the set of keys. A var that holds no object gives an empty list, which fails the comparison
// instead of dereferencing null.
juce::StringArray keysOf (const juce::var& v)
{
    juce::StringArray keys;
    if (auto* o = v.getDynamicObject())
        for (const auto& p : o->getProperties())
            keys.add (p.name.toString());
    return keys;
}

// One input note with its expected fate. The expected length and level are read only when kept is
// true, so removed cases carry zeros there.
struct NoteCase
{
    const char* what;
    PatternNote in;
    bool kept;
    int length;
    float level;
};

// Start, pitch and a length below 1 decide whether a note survives, while an overlong length and
// the level are repaired. For example, a note at 282000 with length 100000 is cut to 282240 -
// 282000 = 240 ticks.
TEST (PatternSanitise, NotesAreDroppedOrClampedByTheirBounds)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const NoteCase cases[] = {
        { "start on the last tick keeps one tick", { 282239, 10, 48, 0.8f }, true, 1, 0.8f },
        { "start on the end is removed", { 282240, 10, 48, 0.8f }, false, 0, 0 },
        { "negative start is removed", { -1, 10, 48, 0.8f }, false, 0, 0 },
        { "pitch 23 is removed", { 0, 10, 23, 0.8f }, false, 0, 0 },
        { "pitch 85 is removed", { 0, 10, 85, 0.8f }, false, 0, 0 },
        { "pitch 24 stays", { 0, 10, 24, 0.8f }, true, 10, 0.8f },
        { "pitch 84 stays", { 0, 10, 84, 0.8f }, true, 10, 0.8f },
        { "length 0 is removed", { 0, 0, 48, 0.8f }, false, 0, 0 },
        { "negative length is removed", { 0, -5, 48, 0.8f }, false, 0, 0 },
        { "length past the end is cut", { 282000, 100000, 48, 0.8f }, true, 240, 0.8f },
        { "level 1.5 becomes 1", { 0, 10, 48, 1.5f }, true, 10, 1.0f },
        { "level -0.2 becomes 0", { 0, 10, 48, -0.2f }, true, 10, 0.0f },
        { "level NaN becomes 0", { 0, 10, 48, nan }, true, 10, 0.0f },
    };

    for (const auto& c : cases)
    {
        auto p = withNotes ({ c.in });
        p.sanitise();
        // A fatal assertion, because the checks below index notes[0] and would read an empty
        // vector if a note expected to stay had been dropped.
        ASSERT_EQ (p.notes.size(), c.kept ? 1u : 0u) << c.what;

        if (c.kept)
        {
            EXPECT_EQ (p.notes[0].start, c.in.start) << c.what;
            EXPECT_EQ (p.notes[0].length, c.length) << c.what;
            EXPECT_EQ (p.notes[0].level, c.level) << c.what;
        }
    }
}

TEST (PatternSanitise, LanePointsAreClampedNeverRemoved)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        LanePoint in, out;
    } const cases[] = {
        { { 282240, 0.5f, 0, 0.0f }, { 282240, 0.5f, 0, 0.0f } },
        { { 300000, 0.5f, 0, 0.0f }, { 282240, 0.5f, 0, 0.0f } },
        { { -5, 0.5f, 0, 0.0f }, { 0, 0.5f, 0, 0.0f } },
        { { 0, 0.5f, 7, 0.0f }, { 0, 0.5f, 2, 0.0f } },
        { { 0, 0.5f, -1, 0.0f }, { 0, 0.5f, 0, 0.0f } },
        { { 0, 0.5f, 0, 1.2f }, { 0, 0.5f, 0, 0.98f } },
        { { 0, 0.5f, 0, -3.0f }, { 0, 0.5f, 0, -0.98f } },
        { { 0, 2.0f, 0, 0.0f }, { 0, 1.0f, 0, 0.0f } },
        { { 0, nan, 0, nan }, { 0, 0.0f, 0, 0.0f } },
    };

    // Runs every case on each of the four lanes, since a lane skipped by sanitise() would
    // otherwise go unnoticed.
    for (int lane = 0; lane < 4; ++lane)
    {
        for (const auto& c : cases)
        {
            Pattern p;
            p.lanes[(size_t) lane] = { c.in };
            p.sanitise();
            ASSERT_EQ (p.lanes[(size_t) lane].size(), 1u);
            const auto& got = p.lanes[(size_t) lane][0];
            EXPECT_EQ (got.tick, c.out.tick);
            EXPECT_EQ (got.value, c.out.value);
            EXPECT_EQ (got.shape, c.out.shape);
            EXPECT_EQ (got.tension, c.out.tension);
        }
    }
}

// The levels act as name tags for the notes. Start 0 comes first with its two equal notes in input
// order (0.2, 0.5), then start 100 with pitch 40 (0.3) ahead of the two at pitch 60 (0.1, 0.4).
TEST (PatternSanitise, OrdersStablyByStartThenPitch)
{
    auto p = withNotes ({ { 100, 10, 60, 0.1f },
                          { 0, 10, 50, 0.2f },
                          { 100, 10, 40, 0.3f },
                          { 100, 10, 60, 0.4f },
                          { 0, 10, 50, 0.5f } });
    p.sanitise();

    const float levels[] = { 0.2f, 0.5f, 0.3f, 0.1f, 0.4f };
    ASSERT_EQ (p.notes.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ (p.notes[i].level, levels[i]) << i;
}

TEST (PatternSanitise, CutsToCapacityAfterSorting)
{
    std::vector<PatternNote> notes;
    // Written latest first, so only sorting finds the one to drop.
    for (int i = 2048; i >= 0; --i)
        notes.push_back ({ i * 100, 10, 48 + (i % 2), 0.8f });
    // Shares the latest start with the note at pitch 48, giving 2050 notes in all. Both notes at
    // tick 204800 sort behind the 2048 earlier ones, so the cut removes both and the last start
    // left is 204700.
    notes.push_back ({ 2048 * 100, 10, 47, 0.8f });

    auto p = withNotes (notes);
    p.sanitise();
    ASSERT_EQ (p.notes.size(), 2048u);
    EXPECT_EQ (p.notes.back().start, 2047 * 100);

    // 300 points at ticks 0 to 2990 are added in falling order. Sorting before the cut keeps the
    // 256 earliest, so the last tick is 2550; cutting first would have kept the latest points.
    Pattern lanes;
    for (int i = 299; i >= 0; --i)
        lanes.lanes[2].push_back ({ i * 10, 0.5f, 0, 0.0f });
    lanes.sanitise();
    ASSERT_EQ (lanes.lanes[2].size(), 256u);
    EXPECT_EQ (lanes.lanes[2].front().tick, 0);
    EXPECT_EQ (lanes.lanes[2].back().tick, 255 * 10);

    // Two points share tick 50 and must keep their input order behind the point at tick 10, as
    // points on one tick are told apart only by position.
    Pattern stable;
    stable.lanes[0] = { { 50, 0.1f, 0, 0.0f }, { 10, 0.2f, 0, 0.0f }, { 50, 0.3f, 0, 0.0f } };
    stable.sanitise();
    EXPECT_EQ (stable.lanes[0][1].value, 0.1f);
    EXPECT_EQ (stable.lanes[0][2].value, 0.3f);
}

TEST (PatternEquality, ComparesEveryFieldOfNotesAndLanes)
{
    Pattern a;
    a.notes = { { 0, 1260, 48, 0.8f } };
    a.lanes[3] = { { 0, 0.5f, 1, 0.2f } };

    auto same = a;
    EXPECT_TRUE (a == same);

    auto b = a;
    // The next float above 0.8 is the smallest possible change, so equality has to be exact and
    // not within a tolerance.
    b.notes[0].level = std::nextafter (0.8f, 1.0f);
    EXPECT_FALSE (a == b);

    b = a;
    b.lanes[3][0].tension = 0.3f;
    EXPECT_FALSE (a == b);

    b = a;
    // Adds a default point to an empty lane, so the lanes differ in size alone.
    b.lanes[1].push_back ({});
    EXPECT_FALSE (a == b);

    b = a;
    b.notes.clear();
    EXPECT_TRUE (b != a);
}

// Fixes key names, key order and number types of the written form. Fractions are rounded to four
// decimals: 0.33333 becomes 0.3333, 0.123456 becomes 0.1235 and -0.55555 becomes -0.5556.
TEST (PatternJson, WritesTheDocumentedLayout)
{
    Pattern p;
    p.notes = { { 5040, 630, 60, 0.33333f } };
    p.lanes[1] = { { 20160, 0.123456f, 2, -0.55555f } };

    const auto v = p.toVar();
    EXPECT_EQ (keysOf (v), juce::StringArray ({ "notes", "lanes" }));

    const auto* notes = v["notes"].getArray();
    ASSERT_NE (notes, nullptr);
    ASSERT_EQ (notes->size(), 1);
    const auto note = notes->getReference (0);
    EXPECT_EQ (keysOf (note), juce::StringArray ({ "start", "len", "pitch", "level" }));
    EXPECT_TRUE (note["start"].isInt());
    EXPECT_EQ ((int) note["start"], 5040);
    EXPECT_EQ ((int) note["len"], 630);
    EXPECT_EQ ((int) note["pitch"], 60);
    EXPECT_TRUE (note["level"].isDouble());
    // The expected value is a float widened to double, because the double literal 0.3333 has
    // different bits and would not compare equal.
    EXPECT_EQ ((double) note["level"], (double) 0.3333f);

    const auto* lanes = v["lanes"].getArray();
    ASSERT_NE (lanes, nullptr);
    ASSERT_EQ (lanes->size(), 4);
    EXPECT_EQ (lanes->getReference (0).getArray()->size(), 0);
    const auto point = lanes->getReference (1).getArray()->getReference (0);
    EXPECT_EQ (keysOf (point), juce::StringArray ({ "tick", "value", "shape", "tension" }));
    EXPECT_EQ ((double) point["value"], (double) 0.1235f);
    EXPECT_EQ ((int) point["shape"], 2);
    EXPECT_EQ ((double) point["tension"], (double) -0.5556f);

    // Even an empty pattern writes four lane arrays, so a lane's position in the list always
    // identifies it.
    const auto empty = Pattern().toVar();
    EXPECT_EQ (empty["notes"].getArray()->size(), 0);
    ASSERT_EQ (empty["lanes"].getArray()->size(), 4);
    for (const auto& lane : *empty["lanes"].getArray())
        EXPECT_EQ (lane.getArray()->size(), 0);
}

// Pitch 100 and start -20 would both be removed by sanitise(), so two written notes show that
// toVar() leaves the content alone.
TEST (PatternJson, WritesWithoutSanitising)
{
    const auto p = withNotes ({ { 0, 10, 100, 0.5f }, { -20, 10, 48, 0.5f } });
    EXPECT_EQ (p.toVar()["notes"].getArray()->size(), 2);
}

// Input of the wrong kind must not fail the read. A void var, an object without known keys and a
// bare array all give a default pattern.
TEST (PatternJson, ReadsDefaultsAndIgnoresWhatItCannotUse)
{
    EXPECT_TRUE (Pattern::fromVar ({}) == Pattern());
    EXPECT_TRUE (Pattern::fromVar (object ({ { "other", 1 } })) == Pattern());
    EXPECT_TRUE (Pattern::fromVar (array ({ 1, 2 })) == Pattern());

    // A list entry that is not an object still counts as a note, with every field at its default.
    const auto oneNumber = Pattern::fromVar (object ({ { "notes", array ({ 5 }) } }));
    ASSERT_EQ (oneNumber.notes.size(), 1u);
    EXPECT_EQ (oneNumber.notes[0].start, 0);
    EXPECT_EQ (oneNumber.notes[0].length, 1260);
    EXPECT_EQ (oneNumber.notes[0].pitch, 48);
    EXPECT_EQ (oneNumber.notes[0].level, 0.8f);

    // A fractional tick is cut towards zero, not rounded: 100.9 becomes 100.
    const auto fraction = Pattern::fromVar (object ({ { "notes", array ({ object ({ { "start", 100.9 } }) }) } }));
    ASSERT_EQ (fraction.notes.size(), 1u);
    EXPECT_EQ (fraction.notes[0].start, 100);

    const auto point = object ({ { "tick", 10 } });
    // The five entries cover a normal lane, an empty one, a string that reads as an empty lane, a
    // lane with a stray number, and a fifth lane that has no place in the pattern and is ignored.
    const auto five = Pattern::fromVar (object ({ { "lanes", array ({ array ({ point }), array ({}), "not a lane",
                                                                       array ({ point, 7 }), array ({ point }) }) } }));
    EXPECT_EQ (five.lanes[0].size(), 1u);
    EXPECT_EQ (five.lanes[1].size(), 0u);
    EXPECT_EQ (five.lanes[2].size(), 0u);
    ASSERT_EQ (five.lanes[3].size(), 2u);
    EXPECT_EQ (five.lanes[3][0].tick, 0) << "the number sorts first as an all-zero point";
    EXPECT_EQ (five.lanes[3][1].tick, 10);

    // With fewer than four lanes given, the remaining ones stay empty.
    const auto two = Pattern::fromVar (object ({ { "lanes", array ({ array ({ point }), array ({ point }) }) } }));
    EXPECT_EQ (two.lanes[1].size(), 1u);
    EXPECT_TRUE (two.lanes[2].empty() && two.lanes[3].empty());
}

TEST (PatternJson, AbsurdNumbersSaturateInsteadOfOverflowing)
{
    // Takes vars so that each field can be a double, a 64-bit integer or a string.
    const auto note = [] (juce::var start, juce::var len, juce::var pitch, juce::var level)
    { return object ({ { "start", start }, { "len", len }, { "pitch", pitch }, { "level", level } }); };

    // Of the seven notes, the one with the huge start and the two with impossible pitches are
    // dropped. The survivors start at 0, 10, 20 and 30, which fixes their positions after sorting
    // for the checks below.
    const auto p = Pattern::fromVar (object (
        { { "notes", array ({ note (1.0e300, 10, 48, 0.5), note (0, 1.0e300, 48, 0.5), note (0, 10, -1.0e300, 0.5),
                              note (0, 10, (juce::int64) 1 << 40, 0.5), note (10, 10, 50, 1.0e300),
                              note (20, 10, 52, "nan"), note (30, 10, 54, -1.0e300) }) },
          { "lanes", array ({ array ({ object ({ { "tick", -1.0e300 }, { "value", 1.0e300 }, { "shape", 1.0e300 },
                                                 { "tension", -1.0e300 } }) }) }) } }));

    ASSERT_EQ (p.notes.size(), 4u);
    EXPECT_EQ (p.notes[0].start, 0);
    EXPECT_EQ (p.notes[0].length, 282240) << "a huge length is cut to the pattern end";
    EXPECT_EQ (p.notes[1].level, 1.0f);
    EXPECT_EQ (p.notes[2].level, 0.0f);
    EXPECT_EQ (p.notes[3].level, 0.0f);

    ASSERT_EQ (p.lanes[0].size(), 1u);
    EXPECT_EQ (p.lanes[0][0].tick, 0);
    EXPECT_EQ (p.lanes[0][0].value, 1.0f);
    EXPECT_EQ (p.lanes[0][0].shape, 2);
    EXPECT_EQ (p.lanes[0][0].tension, -0.98f);
}

TEST (PatternJson, RoundTripsThroughJsonText)
{
    // Each fraction has at most four decimals, so the rounding in toVar() loses nothing that
    // equality could detect. The note at 282239 and the point at 282240 cover the last positions
    // allowed.
    Pattern p;
    p.notes = { { 0, 1260, 48, 0.8f }, { 1890, 630, 60, 0.3333f }, { 282239, 1, 84, 1.0f } };
    p.lanes[0] = { { 0, 0.3f, 0, -0.6f }, { 20160, 0.9f, 0, 0.5f } };
    p.lanes[2] = { { 282240, 1.0f, 1, 0.98f } };
    p.lanes[3] = { { 5, 0.0001f, 2, -0.98f } };
    p.sanitise();

    // Compares through the var directly, then through multi-line and single-line JSON text, so a
    // failure shows whether the conversion or the text step lost data.
    EXPECT_TRUE (Pattern::fromVar (p.toVar()) == p);
    EXPECT_TRUE (Pattern::fromVar (juce::JSON::parse (juce::JSON::toString (p.toVar()))) == p);
    EXPECT_TRUE (Pattern::fromVar (juce::JSON::parse (juce::JSON::toString (p.toVar(), true))) == p);
}
} // namespace
