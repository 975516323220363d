#pragma once

#include "engine/core/CurvePoint.h"
#include "engine/core/CurvePointAccess.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <vector>

// The text form of a point list, shared by every saved curve: points joined by ";", fields
// x, y, curve and an optional node slot joined by ",". Also the lock-free publication of a
// list into a fixed point array that the audio thread reads through its count.

namespace vantorel
{
constexpr int maxCurvePoints = 64;

using CurvePointList = std::vector<CurvePoint>;

// Writes x, y and curve with four decimals and the slot only when it is 0 or more.
juce::String formatCurveText (const CurvePoint* points, int count);
juce::String formatCurveText (const CurvePointList& points);

// Reads at most maxPoints points into out, in text order, and returns how many. Pieces with
// fewer than three fields are skipped; x and y are clamped to 0..1, curve to -3..3, the slot
// to -1..15; a field that is no number reads as 0.
int parseCurveText (const juce::String& text, CurvePoint* out, int maxPoints);
CurvePointList parseCurveText (const juce::String& text);

// Count to 0, a stable sort by x of the first points, at most 64 written (a slot outside 0..15
// becomes -1), then the count.
void publishCurvePoints (CurvePoint* array, std::atomic<int>& count, const CurvePointList& points);

// A copy of the published points; the count is read once.
CurvePointList readCurvePoints (const CurvePoint* array, const std::atomic<int>& count);

// The same list with every slot set to -1.
CurvePointList stripNodeSlots (CurvePointList points);
} // namespace vantorel
