#include "engine/core/CurveEvaluation.h"

#include "engine/core/CurvePointAccess.h"

#include <algorithm>
#include <cmath>

namespace vantorel
{
float shapeCurve (float t, float c) noexcept
{
    if (c == 0.0f)
        return t;
    if (c <= -100.0f)
        return 1.0f - std::pow (10.0f, -3.0f * t);
    if (c > 0.0f)
        return std::pow (t, 3.0f * c + 1.0f);
    return 1.0f - std::pow (1.0f - t, 1.0f - 3.0f * c);
}

namespace
{
float levelOf (const CurvePoint& p, const float* nodeLevelOffsets) noexcept
{
    const float y = loadRelaxed (p.y);
    const int slot = loadRelaxed (p.slot);
    if (nodeLevelOffsets == nullptr || slot < 0 || slot >= numNodeSlots)
        return y;
    return std::clamp (y + nodeLevelOffsets[slot], 0.0f, 1.0f);
}

// The first point not left of x, or the last point.
int scanSegment (const CurvePoint* points, int count, float x) noexcept
{
    int end = 0;
    while (end < count && loadRelaxed (points[end].x) < x)
        ++end;
    return end == count ? count - 1 : end;
}

// With x never decreasing, the points before end are all left of x once end - 1 is, so the
// hint gives what scanSegment would.
bool hintBrackets (const CurvePoint* points, int count, float x, int end) noexcept
{
    if (end < 0 || end >= count)
        return false;
    if (end > 0 && ! (loadRelaxed (points[end - 1].x) < x))
        return false;
    return end == count - 1 || ! (loadRelaxed (points[end].x) < x);
}

float evaluateSegment (const CurvePoint* points, int end, float x, const float* nodeLevelOffsets,
                       const float* nodeCurveOffsets) noexcept
{
    const CurvePoint& b = points[end];
    const CurvePoint& a = points[end > 0 ? end - 1 : 0];
    const float ax = loadRelaxed (a.x);
    const float bx = loadRelaxed (b.x);
    const float t = std::clamp ((x - ax) / std::max (bx - ax, 0.0001f), 0.0f, 1.0f);

    float bend = loadRelaxed (b.curve);
    const int bSlot = loadRelaxed (b.slot);
    if (nodeCurveOffsets != nullptr && bSlot >= 0 && bSlot < numNodeSlots)
        bend += nodeCurveOffsets[bSlot];
    bend = std::clamp (bend, -3.0f, 3.0f);

    const float startLevel = levelOf (a, nodeLevelOffsets);
    const float endLevel = levelOf (b, nodeLevelOffsets);
    return (startLevel + (endLevel - startLevel) * shapeCurve (t, bend)) * 2.0f - 1.0f;
}
} // namespace

float evaluateCurvePoints (const CurvePoint* points, int count, float x, const float* nodeLevelOffsets,
                           const float* nodeCurveOffsets) noexcept
{
    if (points == nullptr || count <= 0)
        return 0.0f;
    if (count == 1)
        return levelOf (points[0], nodeLevelOffsets) * 2.0f - 1.0f;
    return evaluateSegment (points, scanSegment (points, count, x), x, nodeLevelOffsets, nodeCurveOffsets);
}

bool curvePointsAscending (const CurvePoint* points, int count) noexcept
{
    if (points == nullptr)
        return false;
    for (int i = 1; i < count; ++i)
        if (! (loadRelaxed (points[i - 1].x) <= loadRelaxed (points[i].x)))
            return false;
    return true;
}

float evaluateCurvePoints (const CurvePoint* points, int count, float x, const float* nodeLevelOffsets,
                           const float* nodeCurveOffsets, bool ascending, int& segmentHint) noexcept
{
    if (points == nullptr || count <= 0)
        return 0.0f;
    if (count == 1)
        return levelOf (points[0], nodeLevelOffsets) * 2.0f - 1.0f;
    if (! (ascending && hintBrackets (points, count, x, segmentHint)))
        segmentHint = scanSegment (points, count, x);
    return evaluateSegment (points, segmentHint, x, nodeLevelOffsets, nodeCurveOffsets);
}
namespace
{
// One segment's values, read once for the samples that stay in it.
struct SegmentRun
{
    float ax = 0.0f, width = 1.0f, bend = 0.0f, startLevel = 0.0f, rise = 0.0f;
    float left = 0.0f, right = 0.0f; // the hint's bracket: left < x <= right
    bool open = false, closed = false; // no left bound (first point) / no right bound (last point)

    SegmentRun (const CurvePoint* points, int count, int end, const float* nodeLevelOffsets,
                const float* nodeCurveOffsets) noexcept
    {
        const CurvePoint& b = points[end];
        const CurvePoint& a = points[end > 0 ? end - 1 : 0];
        ax = loadRelaxed (a.x);
        const float bx = loadRelaxed (b.x);
        width = std::max (bx - ax, 0.0001f);
        bend = loadRelaxed (b.curve);
        const int bSlot = loadRelaxed (b.slot);
        if (nodeCurveOffsets != nullptr && bSlot >= 0 && bSlot < numNodeSlots)
            bend += nodeCurveOffsets[bSlot];
        bend = std::clamp (bend, -3.0f, 3.0f);
        startLevel = levelOf (a, nodeLevelOffsets);
        rise = levelOf (b, nodeLevelOffsets) - startLevel;
        open = end == 0;
        closed = end == count - 1;
        left = ax;
        right = bx;
    }

    bool holds (float x) const noexcept { return (open || left < x) && (closed || ! (right < x)); }
};

// The segment's values over n samples, as evaluateSegment gives them one by one. A straight
// segment's shape is t itself; so is a level one's, where only t's NaN can reach the sum (the
// difference of levels is zero), and t is NaN exactly when the bent shape is.
void runSegment (const SegmentRun& g, const float* x, float* out, int n) noexcept
{
    const float ax = g.ax, width = g.width, startLevel = g.startLevel, rise = g.rise;
    if (g.bend == 0.0f || rise == 0.0f)
    {
        for (int i = 0; i < n; ++i)
        {
            const float t = std::clamp ((x[i] - ax) / width, 0.0f, 1.0f);
            out[i] = (startLevel + rise * t) * 2.0f - 1.0f;
        }
        return;
    }
    for (int i = 0; i < n; ++i)
    {
        const float t = std::clamp ((x[i] - ax) / width, 0.0f, 1.0f);
        out[i] = (startLevel + rise * shapeCurve (t, g.bend)) * 2.0f - 1.0f;
    }
}
} // namespace

void evaluateCurveRun (const CurvePoint* points, int count, const float* x, float* out, int n,
                       const float* nodeLevelOffsets, const float* nodeCurveOffsets, bool ascending,
                       int& segmentHint) noexcept
{
    if (points == nullptr || count <= 0 || count == 1)
    {
        const float v = points == nullptr || count <= 0 ? 0.0f : levelOf (points[0], nodeLevelOffsets) * 2.0f - 1.0f;
        std::fill (out, out + n, v);
        return;
    }
    int i = 0;
    while (i < n)
    {
        if (! (ascending && hintBrackets (points, count, x[i], segmentHint)))
            segmentHint = scanSegment (points, count, x[i]);
        const SegmentRun g (points, count, segmentHint, nodeLevelOffsets, nodeCurveOffsets);
        // The samples after i that the same segment serves: with the order flag, those the hint
        // still brackets; without it, those the scan would put there again.
        int j = i + 1;
        if (ascending)
            while (j < n && g.holds (x[j]))
                ++j;
        else
            while (j < n && scanSegment (points, count, x[j]) == segmentHint)
                ++j;
        runSegment (g, x + i, out + i, j - i);
        i = j;
    }
}
} // namespace vantorel
