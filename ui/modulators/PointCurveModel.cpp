/*
 * Limits a by-value copy of the points to the stored ranges, leaving the caller's own list as it
 * was.
 */
#include "ui/modulators/PointCurveModel.h"

#include <algorithm>

namespace vantorel
{
CurvePoints PointCurveModel::clampedForStore (CurvePoints list)
{
    for (auto& p : list)
    {
        p.x = std::clamp (p.x, 0.0f, 1.0f);
        p.y = std::clamp (p.y, 0.0f, 1.0f);
        p.curve = std::clamp (p.curve, -3.0f, 3.0f);
    }
    return list;
}
} // namespace vantorel
