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
} // namespace vantorel
