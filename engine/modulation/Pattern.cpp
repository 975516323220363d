/*
 * Converts patterns to and from trees of JUCE variants and brings their contents into range and
 * order. Reading is tolerant: each number is first only saturated into its target type, and one
 * sanitising pass at the end does the range checks, sorting and cutting. Writing goes straight
 * from the lists to the tree, with floats rounded and nothing checked. Both directions share one
 * set of property names, so a renamed key changes reader and writer together.
 */
#include "engine/modulation/Pattern.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantorel
{
namespace
{
struct Keys
{
    juce::Identifier notes { "notes" }, lanes { "lanes" };
    juce::Identifier start { "start" }, len { "len" }, pitch { "pitch" }, level { "level" };
    juce::Identifier tick { "tick" }, value { "value" }, shape { "shape" }, tension { "tension" };
};

const Keys& keys()
{
    // Built on the first call and then shared, so the identifiers are not created again for each
    // note or point.
    static const Keys k;
    return k;
}

// NaN has no place in a sanitised pattern (std::clamp would pass it through); it reads as 0.
float clampFinite (float x, float low, float high) noexcept
{
    // Infinities need no special case: the clamp takes them to the nearer bound.
    return std::clamp (std::isnan (x) ? 0.0f : x, low, high);
}

// var's own integer conversion casts doubles straight to int, which is undefined outside the
// int range; documents come from outside, so saturate instead. Fractions truncate toward zero.
std::int32_t readInteger (const juce::var& v) noexcept
{
    constexpr auto lowest = std::numeric_limits<std::int32_t>::min();
    constexpr auto highest = std::numeric_limits<std::int32_t>::max();

    if (v.isDouble())
    {
        const double d = v;

        if (std::isnan (d))
            return 0;

        // The clamp must come before the cast: 2.9 gives 2, -2.9 gives -2, and 1e12 gives
        // 2147483647.
        return (std::int32_t) std::clamp (std::trunc (d), (double) lowest, (double) highest);
    }

    if (v.isInt64())
        return (std::int32_t) std::clamp ((juce::int64) v, (juce::int64) lowest, (juce::int64) highest);

    return (int) v;
}

// Doubles outside the float range would make the narrowing undefined.
float readFloat (const juce::var& v) noexcept
{
    const double d = v;

    // NaN is passed on here and becomes 0 in sanitise(), so a NaN level ends up silent instead of
    // at the default 0.8.
    if (std::isnan (d))
        return std::numeric_limits<float>::quiet_NaN();

    constexpr double limit = std::numeric_limits<float>::max();
    return (float) std::clamp (d, -limit, limit);
}

// Four decimals in single precision, halves away from zero, widened for the JSON writer.
juce::var roundedFloat (float x)
{
    // For example 0.33333 scales to 3333.3, rounds to 3333 and is written as about 0.3333. A
    // pattern read back can therefore compare unequal to the one that was written.
    return juce::var ((double) (std::round (x * 10000.0f) / 10000.0f));
}

PatternNote noteFromVar (const juce::var& element)
{
    PatternNote note;

    // An element that is not an object still yields a note with the default fields. Those are all
    // in range, so it survives sanitise() as a note at tick 0.
    if (element.getDynamicObject() == nullptr)
        return note;

    const auto& k = keys();
    // Each default goes in as the fallback value, so a missing property leaves its field as it
    // was.
    note.start = readInteger (element.getProperty (k.start, note.start));
    note.length = readInteger (element.getProperty (k.len, note.length));
    note.pitch = readInteger (element.getProperty (k.pitch, note.pitch));
    note.level = readFloat (element.getProperty (k.level, (double) note.level));
    return note;
}

LanePoint pointFromVar (const juce::var& element)
{
    LanePoint point;

    if (element.getDynamicObject() == nullptr)
        return point;

    const auto& k = keys();
    point.tick = readInteger (element.getProperty (k.tick, 0));
    point.value = readFloat (element.getProperty (k.value, 0.0));
    point.shape = readInteger (element.getProperty (k.shape, 0));
    point.tension = readFloat (element.getProperty (k.tension, 0.0));
    return point;
}

bool sameNote (const PatternNote& a, const PatternNote& b) noexcept
{
    return a.start == b.start && a.length == b.length && a.pitch == b.pitch && a.level == b.level;
}

bool samePoint (const LanePoint& a, const LanePoint& b) noexcept
{
    return a.tick == b.tick && a.value == b.value && a.shape == b.shape && a.tension == b.tension;
}
} // namespace

void Pattern::sanitise()
{
    // Runs before the lengths are trimmed: with every remaining start below patternEndTick, the
    // room left for a note is at least one tick.
    notes.erase (std::remove_if (notes.begin(), notes.end(),
                                 [] (const PatternNote& n)
                                 {
                                     return n.pitch < lowestPatternPitch || n.pitch > highestPatternPitch
                                            || n.start < 0 || n.start >= patternEndTick || n.length <= 0;
                                 }),
                 notes.end());

    for (auto& n : notes)
    {
        // Subtracting the start avoids the overflow that start + length could cause for huge
        // lengths. At 5040 ticks per quarter the end is 282240, so a note at 282000 with length
        // 1260 is cut to 240.
        n.length = std::min (n.length, patternEndTick - n.start);
        n.level = clampFinite (n.level, 0.0f, 1.0f);
    }

    // Notes with equal start and pitch are not merged; they keep their incoming order.
    std::stable_sort (notes.begin(), notes.end(), [] (const PatternNote& a, const PatternNote& b)
                      { return a.start != b.start ? a.start < b.start : a.pitch < b.pitch; });

    // Cutting after the sort drops the notes that come last in time, whatever their place in the
    // input.
    if (notes.size() > (size_t) maxPatternNotes)
        notes.resize ((size_t) maxPatternNotes);

    for (auto& lane : lanes)
    {
        for (auto& p : lane)
        {
            // Out-of-range points are moved to the edge, not dropped. Points at -5 and 0 both end
            // up at tick 0, and the stable sort below keeps their list order.
            p.tick = std::clamp (p.tick, 0, patternEndTick);
            p.value = clampFinite (p.value, 0.0f, 1.0f);
            p.shape = std::clamp (p.shape, 0, 2);
            p.tension = clampFinite (p.tension, -0.98f, 0.98f);
        }

        std::stable_sort (lane.begin(), lane.end(),
                          [] (const LanePoint& a, const LanePoint& b) { return a.tick < b.tick; });

        if (lane.size() > (size_t) maxLanePoints)
            lane.resize ((size_t) maxLanePoints);
    }
}

bool Pattern::operator== (const Pattern& other) const
{
    // The four-iterator form also fails on different lengths. Order counts, so two patterns with
    // the same notes match reliably only once both are sanitised.
    if (! std::equal (notes.begin(), notes.end(), other.notes.begin(), other.notes.end(), sameNote))
        return false;

    for (size_t l = 0; l < lanes.size(); ++l)
        if (! std::equal (lanes[l].begin(), lanes[l].end(), other.lanes[l].begin(), other.lanes[l].end(),
                          samePoint))
            return false;

    return true;
}

juce::var Pattern::toVar() const
{
    const auto& k = keys();

    juce::Array<juce::var> noteArray;
    noteArray.ensureStorageAllocated ((int) notes.size());

    for (const auto& n : notes)
    {
        juce::DynamicObject::Ptr object (new juce::DynamicObject());
        object->setProperty (k.start, (int) n.start);
        object->setProperty (k.len, (int) n.length);
        object->setProperty (k.pitch, (int) n.pitch);
        object->setProperty (k.level, roundedFloat (n.level));
        noteArray.add (juce::var (object.get()));
    }

    juce::Array<juce::var> laneArray;

    for (const auto& lane : lanes)
    {
        juce::Array<juce::var> points;
        points.ensureStorageAllocated ((int) lane.size());

        for (const auto& p : lane)
        {
            juce::DynamicObject::Ptr object (new juce::DynamicObject());
            object->setProperty (k.tick, (int) p.tick);
            object->setProperty (k.value, roundedFloat (p.value));
            object->setProperty (k.shape, (int) p.shape);
            object->setProperty (k.tension, roundedFloat (p.tension));
            points.add (juce::var (object.get()));
        }

        // An empty lane still adds an empty array, because a lane is identified only by its
        // position when read back.
        laneArray.add (juce::var (points));
    }

    juce::DynamicObject::Ptr result (new juce::DynamicObject());
    result->setProperty (k.notes, juce::var (noteArray));
    result->setProperty (k.lanes, juce::var (laneArray));
    return juce::var (result.get());
}

Pattern Pattern::fromVar (const juce::var& value)
{
    Pattern pattern;
    const auto& k = keys();

    if (value.getDynamicObject() != nullptr)
    {
        if (const auto* noteArray = value.getProperty (k.notes, {}).getArray())
        {
            pattern.notes.reserve ((size_t) noteArray->size());

            for (const auto& element : *noteArray)
                pattern.notes.push_back (noteFromVar (element));
        }

        if (const auto* laneArray = value.getProperty (k.lanes, {}).getArray())
        {
            // Surplus lanes are ignored, and lanes missing from the document stay empty.
            const int count = std::min (laneArray->size(), numPatternLanes);

            for (int l = 0; l < count; ++l)
            {
                // An entry that is not an array leaves its own lane empty without shifting the
                // later ones.
                if (const auto* points = laneArray->getReference (l).getArray())
                {
                    auto& lane = pattern.lanes[(size_t) l];
                    lane.reserve ((size_t) points->size());

                    for (const auto& element : *points)
                        lane.push_back (pointFromVar (element));
                }
            }
        }
    }

    // Has to come last: up to here the lists may hold NaN, out-of-range values and more entries
    // than the capacities allow.
    pattern.sanitise();
    return pattern;
}
} // namespace vantorel
