#pragma once

#include "engine/core/CurvePoint.h"

// The one curve evaluator shared by drawn shapes, built-in LFO shapes, trackers and
// envelopes. Real-time safe: no allocation, no locks.

namespace vantorel
{
constexpr int numNodeSlots = 16;

// Bends t (0..1) by c: straight at 0, slow start for c > 0, fast start for c < 0, and the
// exponential envelope code (c <= -100) as 1 - 10^(-3t).
float shapeCurve (float t, float c) noexcept;

// The bipolar value (-1..1) of a point list at x. Node offsets (16 entries each, either may be
// null) move the level and the bend of points that are bound to a node slot. The points are
// read as relaxed atomic values, so a list that is being republished is never torn mid-field.
float evaluateCurvePoints (const CurvePoint* points, int count, float x, const float* nodeLevelOffsets,
                           const float* nodeCurveOffsets) noexcept;

// True when the points' x never decreases, the condition for a segment hint to stand in for the scan.
bool curvePointsAscending (const CurvePoint* points, int count) noexcept;

// The same value as above, bit for bit, for callers stepping x through one list: segmentHint is the
// end point of the last segment used (-1 for none). It is only trusted when ascending is true and
// it still brackets x; otherwise the list is scanned from the start. It returns updated.
float evaluateCurvePoints (const CurvePoint* points, int count, float x, const float* nodeLevelOffsets,
                           const float* nodeCurveOffsets, bool ascending, int& segmentHint) noexcept;

// The values of n points x[i] in turn, bit for bit what the call above gives sample by sample with
// the same hint (which it returns updated): the segment's fields are read once for the samples
// that stay in it.
void evaluateCurveRun (const CurvePoint* points, int count, const float* x, float* out, int n,
                       const float* nodeLevelOffsets, const float* nodeCurveOffsets, bool ascending,
                       int& segmentHint) noexcept;
} // namespace vantorel
