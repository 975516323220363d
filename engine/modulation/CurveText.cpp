/*
 * Converts curve points between text and memory and moves them to and from the array another
 * thread reads. The formatter and the parser mirror each other: x, y, curve, then a slot that is
 * left out when negative and read back as -1. Values survive a round trip only to four decimals
 * and within the parser's clamps. Publishing sets the count to 0, writes the points and sets the
 * count last, and readCurvePoints copies up to the count it loaded.
 */
#include "engine/modulation/CurveText.h"

#include <algorithm>
#include <cmath>

namespace vantorel
{
namespace
{
juce::String fourDecimals (float v)
{
    // Values that round to zero are written without a sign.
    if (std::abs (v) < 0.00005f)
        v = 0.0f;
    return juce::String (v, 4);
}

float readNumber (const juce::String& field)
{
    auto p = field.getCharPointer();
    const double v = juce::CharacterFunctions::readDoubleValue (p);
    // NaN has to go here, because the callers' std::clamp compares false against it and would hand
    // it on as a coordinate.
    return std::isnan (v) ? 0.0f : (float) v;
}
} // namespace

juce::String formatCurveText (const CurvePoint* points, int count)
{
    juce::String text;
    for (int i = 0; i < count; ++i)
    {
        const CurvePoint p = loadPointRelaxed (points[i]);
        if (i > 0)
            text << ";";
        text << fourDecimals (p.x) << "," << fourDecimals (p.y) << "," << fourDecimals (p.curve);
        if (p.slot >= 0)
            text << "," << juce::String (p.slot);
    }
    return text;
}

juce::String formatCurveText (const CurvePointList& points)
{
    return formatCurveText (points.data(), (int) points.size());
}

int parseCurveText (const juce::String& text, CurvePoint* out, int maxPoints)
{
    if (text.isEmpty() || maxPoints <= 0)
        return 0;

    int count = 0;
    int start = 0;
    const int length = text.length();
    // The test is <= so that an empty last piece is still visited. "0,0,0;1,1,0" has length 11:
    // the pieces are 0 to 5 and 6 to 11, then start is 12 and the loop ends.
    while (start <= length && count < maxPoints)
    {
        int end = text.indexOfChar (start, ';');
        if (end < 0)
            end = length;

        juce::StringArray fields;
        fields.addTokens (text.substring (start, end), ",", "");
        if (fields.size() >= 3)
        {
            CurvePoint p;
            p.x = std::clamp (readNumber (fields[0]), 0.0f, 1.0f);
            p.y = std::clamp (readNumber (fields[1]), 0.0f, 1.0f);
            p.curve = std::clamp (readNumber (fields[2]), -3.0f, 3.0f);
            p.slot = fields.size() >= 4 ? std::clamp (fields[3].getIntValue(), -1, 15) : -1;
            out[count++] = p;
        }
        start = end + 1;
    }
    return count;
}

CurvePointList parseCurveText (const juce::String& text)
{
    CurvePoint points[maxCurvePoints];
    const int n = parseCurveText (text, points, maxCurvePoints);
    return CurvePointList (points, points + n);
}

void publishCurvePoints (CurvePoint* array, std::atomic<int>& count, const CurvePointList& points)
{
    count.exchange (0);

    auto sorted = points;
    // Stable, so points with equal x, a vertical jump, keep their list order. Sorting precedes the
    // cut to 64: of 70 points, the six furthest right are dropped.
    std::stable_sort (sorted.begin(), sorted.end(),
                      [] (const CurvePoint& a, const CurvePoint& b) { return a.x < b.x; });

    const int n = std::min ((int) sorted.size(), maxCurvePoints);
    for (int i = 0; i < n; ++i)
    {
        CurvePoint p = sorted[(size_t) i];
        if (p.slot < 0 || p.slot > 15)
            p.slot = -1;
        storePointRelaxed (array[i], p);
    }

    count.exchange (n);
}

CurvePointList readCurvePoints (const CurvePoint* array, const std::atomic<int>& count)
{
    const int n = std::clamp (count.load(), 0, maxCurvePoints);
    CurvePointList points;
    points.reserve ((size_t) n);
    for (int i = 0; i < n; ++i)
        points.push_back (loadPointRelaxed (array[i]));
    return points;
}

CurvePointList stripNodeSlots (CurvePointList points)
{
    for (auto& p : points)
        p.slot = -1;
    return points;
}
} // namespace vantorel
