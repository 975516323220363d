/*
 * Turns step-based note and lane text into pattern values, and generates such text for even,
 * Euclidean and held sequences. Both parsers send their text through one splitter and convert
 * fields with shared helpers, so notes and lanes treat bad numbers alike. The generators return
 * text in the form the parsers accept, with items joined by single spaces. Nothing is kept between
 * calls.
 */
#include "state/PatternText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace vantorel
{
namespace
{
// Items with fewer than two fields (empty items from doubled spaces among them) are skipped.
template <typename Visit>
void forEachItem (const juce::String& text, Visit&& visit)
{
    for (const auto& item : juce::StringArray::fromTokens (text, " ", ""))
    {
        const auto fields = juce::StringArray::fromTokens (item, ":", "");

        if (fields.size() >= 2)
            visit (fields);
    }
}

// A position or length in steps to ticks, halves away from zero; 0 outside the int range.
std::int32_t stepsToTicks (const juce::String& field)
{
    // At 1260 ticks to a step, "0.5" becomes 630, and "1.333333" gives 1679.99958, which rounds to
    // 1680, so a triplet position cut to six decimals still lands on its exact tick.
    const double ticks = std::round (field.getDoubleValue() * ticksPerStep);

    // The range test is negated so that NaN, which fails both comparisons, also gives 0. Casting
    // NaN or an out-of-range double to an integer is undefined.
    if (! (ticks >= (double) std::numeric_limits<std::int32_t>::min()
           && ticks <= (double) std::numeric_limits<std::int32_t>::max()))
        return 0;

    return (std::int32_t) ticks;
}

float fieldAsFloat (const juce::String& field)
{
    // Values beyond the float range are clamped before the cast, so infinity becomes the largest
    // float; NaN stays NaN.
    const double value = field.getDoubleValue();
    constexpr double limit = std::numeric_limits<float>::max();
    return std::isnan (value) ? std::numeric_limits<float>::quiet_NaN() : (float) std::clamp (value, -limit, limit);
}

juce::String decimal (double value)
{
    return juce::String (value, 6);
}
} // namespace

std::vector<PatternNote> parseNoteText (const juce::String& text)
{
    std::vector<PatternNote> notes;

    forEachItem (text, [&notes] (const juce::StringArray& fields)
    {
        PatternNote note;
        note.start = stepsToTicks (fields[0]);
        note.pitch = noteNameToMidi (fields[1]);
        // The default is for an absent field, not an empty one: "0:C3::0.5" has four fields and
        // its length reads as 0.
        note.length = fields.size() > 2 ? stepsToTicks (fields[2]) : ticksPerStep;
        note.level = fields.size() > 3 ? fieldAsFloat (fields[3]) : 0.8f;
        notes.push_back (note);
    });

    return notes;
}

std::vector<LanePoint> parseLaneText (const juce::String& text)
{
    std::vector<LanePoint> points;

    forEachItem (text, [&points] (const juce::StringArray& fields)
    {
        LanePoint point;
        point.tick = stepsToTicks (fields[0]);
        point.value = fieldAsFloat (fields[1]);
        point.shape = fields.size() > 2 ? (fields[2] == "h" ? 1 : fields[2] == "l" ? 2 : 0) : 0;
        point.tension = fields.size() > 3 ? fieldAsFloat (fields[3]) : 0.0f;
        points.push_back (point);
    });

    return points;
}

int noteNameToMidi (const juce::String& name)
{
    constexpr int fallback = 48;

    if (name.isEmpty())
        return fallback;

    auto p = name.getCharPointer();
    int semitone = 0;

    switch (juce::CharacterFunctions::toUpperCase (p.getAndAdvance()))
    {
        case 'C': semitone = 0; break;
        case 'D': semitone = 2; break;
        case 'E': semitone = 4; break;
        case 'F': semitone = 5; break;
        case 'G': semitone = 7; break;
        case 'A': semitone = 9; break;
        case 'B': semitone = 11; break;
        default: return fallback;
    }

    if (*p == '#')
    {
        // An accidental may take the semitone outside 0..11, which the octave sum absorbs: "B#3"
        // is 12 + 48 = 60, the same as "C4".
        ++semitone;
        ++p;
    }
    else if (*p == 'b')
    {
        --semitone;
        ++p;
    }

    // As atoi reads it: leading white space, a sign, digits; nothing readable is octave 0.
    const long octave = std::strtol (juce::String (p).toRawUTF8(), nullptr, 10);
    // strtol saturates on huge numbers, and 12 times that would overflow. At 100 octaves either
    // way the result is still far outside the pitch range, so the final clamp is unaffected.
    const long bounded = std::clamp (octave, -100L, 100L);
    return std::clamp ((int) (semitone + 12 * (bounded + 1)), lowestPatternPitch, highestPatternPitch);
}

juce::String evenNotesText (double start, double span, int count, const juce::StringArray& names,
                            const std::vector<float>& levels, double lengthFactor)
{
    juce::StringArray items;

    if (count <= 0 || names.isEmpty())
        return {};

    for (int i = 0; i < count; ++i)
    {
        // Start 0, span 4 and count 3 give positions 0, 1.333333 and 2.666667, with length
        // 1.333333 at a factor of 1.
        const float level = levels.empty() ? 0.8f : levels[(size_t) i % levels.size()];
        items.add (decimal (start + i * span / count) + ":" + names[i % names.size()] + ":"
                   + decimal (lengthFactor * span / count) + ":" + decimal (level));
    }

    return items.joinIntoString (" ");
}

juce::String euclidNotesText (int hits, int cycle, int steps, float accent)
{
    juce::StringArray items;

    if (hits <= 0 || cycle <= 0)
        return {};

    for (int i = 0; i < steps; ++i)
    {
        const int r = i % cycle;

        // For 3 hits in 8, the remainders of 3 * r are 0, 3, 6, 1, 4, 7, 2, 5, and those below 3
        // put hits on steps 0, 3 and 6. Step 0 of a cycle is a hit for any positive count, and
        // hits >= cycle fills every step. The 64-bit product keeps large counts from overflowing.
        if ((juce::int64) hits * r % cycle < hits)
            items.add (juce::String (i) + ":C3:1:" + decimal (r == 0 ? accent : 0.7f));
    }

    return items.joinIntoString (" ");
}

juce::String holdLaneText (const std::vector<float>& values)
{
    juce::StringArray items;

    for (size_t i = 0; i < values.size(); ++i)
        items.add (juce::String ((int) i) + ":" + decimal (values[i]) + ":h");

    return items.joinIntoString (" ");
}
} // namespace vantorel
