#include "ui/modulators/CurveEdits.h"

#include "engine/core/CurveEvaluation.h"

#include <algorithm>

namespace vantorel::curveedits
{
CurvePoints straightened (CurvePoints points)
{
    for (auto& p : points)
        p.curve = 0.0f;
    return points;
}

CurvePoints smoothed (CurvePoints points)
{
    if (points.size() < 2)
        return points;
    for (size_t i = 1; i < points.size(); ++i)
        points[i].curve = (i % 2 == 1) ? -0.257f : 0.257f;
    return points;
}

CurvePoints mirrored (const CurvePoints& old)
{
    const size_t n = old.size();
    if (n < 2)
        return old;
    const float a = old.front().x;
    const float b = old.back().x;
    CurvePoints points (n);
    for (size_t i = 0; i < n; ++i)
    {
        const auto& source = old[n - 1 - i];
        // A segment's bend lives on its end point: walked backwards, it moves to the other end.
        points[i] = CurvePoint{a + b - source.x, source.y, i == 0 ? 0.0f : -old[n - i].curve, -1};
    }
    return points;
}

CurvePoints inverted (CurvePoints points)
{
    for (auto& p : points)
    {
        p.y = 1.0f - p.y;
        p.curve = -p.curve;
    }
    return points;
}

CurvePoints staircase (const CurvePoints& points, bool noteSteps)
{
    if (points.empty())
        return points;
    const int steps = noteSteps ? 11 : 8;
    const auto levelAt = [&points] (float position) {
        if (points.size() == 1)
            return std::clamp (points[0].y, 0.0f, 1.0f);
        size_t i = 1;
        while (i < points.size() - 1 && points[i].x < position)
            ++i;
        const auto& a = points[i - 1];
        const auto& b = points[i];
        const float f = std::clamp ((position - a.x) / std::max (b.x - a.x, 1.0e-4f), 0.0f, 1.0f);
        return std::clamp (a.y + shapeCurve (f, b.curve) * (b.y - a.y), 0.0f, 1.0f);
    };

    CurvePoints result;
    for (int g = 0; g < steps; ++g)
    {
        const float lo = noteSteps ? std::min (1.0f, 12.0f * g / 127.0f) : (float) g / (float) steps;
        const float hi = noteSteps ? std::min (1.0f, 12.0f * (g + 1) / 127.0f) : (float) (g + 1) / (float) steps;
        if (hi <= lo)
            break;
        const float level = levelAt (0.5f * (lo + hi));
        result.push_back ({lo, level, 0.0f, -1});
        result.push_back ({std::max (hi - 0.002f, lo), level, 0.0f, -1});
    }
    if (result.size() > 64)
        result.resize (64);
    return result;
}
} // namespace vantorel::curveedits
