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

float evaluateCurvePoints (const CurvePoint* points, int count, float x, const float* nodeLevelOffsets,
                           const float* nodeCurveOffsets) noexcept
{
    if (points == nullptr || count <= 0)
        return 0.0f;

    auto levelOf = [nodeLevelOffsets] (const CurvePoint& p) noexcept
    {
        const float y = loadRelaxed (p.y);
        const int slot = loadRelaxed (p.slot);
        if (nodeLevelOffsets == nullptr || slot < 0 || slot >= numNodeSlots)
            return y;
        return std::clamp (y + nodeLevelOffsets[slot], 0.0f, 1.0f);
    };

    if (count == 1)
        return levelOf (points[0]) * 2.0f - 1.0f;

    int end = 0;
    while (end < count && loadRelaxed (points[end].x) < x)
        ++end;
    if (end == count)
        end = count - 1;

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

    const float startLevel = levelOf (a);
    const float endLevel = levelOf (b);
    return (startLevel + (endLevel - startLevel) * shapeCurve (t, bend)) * 2.0f - 1.0f;
}
} // namespace vantorel
