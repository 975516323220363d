#pragma once

#include "ui/modulators/CurveModel.h"

// The curve tools' edits of a point list: pure functions, so the strip only takes the shown
// list, hands it to one of these and commits the result.

namespace vantorel::curveedits
{
CurvePoints straightened (CurvePoints points);
// Alternating bends of 0.257 from the second point on.
CurvePoints smoothed (CurvePoints points);
// Mirrored in time over the list's own span; node-slot bindings are dropped.
CurvePoints mirrored (const CurvePoints& points);
CurvePoints inverted (CurvePoints points);
// Flat steps sampled from the curve: octaves of the 128 notes, or 8 equal steps.
CurvePoints staircase (const CurvePoints& points, bool noteSteps);
} // namespace vantorel::curveedits
