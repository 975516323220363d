#pragma once

#include "engine/core/CurvePoint.h"

#include <vector>

// The 72 built-in LFO shapes: 32 built in code from fixed points and formulas, 40 parsed
// from shape texts. All lists are built once at static initialisation and are read-only
// afterwards, so any thread may read them without locking.

namespace vantorel::lfoshapes
{
constexpr int numFormulaShapes = 32;
constexpr int numPresetShapes = 40;
constexpr int numShapes = 72;

extern const char* const shapeNames[numFormulaShapes];

struct PresetShape
{
    const char* group;
    const char* name;
    const char* syncLength; // tempo-synced length the editor sets when the shape is chosen
    int unipolar;           // 1 or 0
    float steps;            // length of the shape in grid steps
    const char* text;       // the shape text
};

extern const PresetShape presetShapes[numPresetShapes];

using PointList = std::vector<CurvePoint>;

// Display name of any of the 72 shapes, in the order of the LFO wave choices; index clamped.
const char* shapeDisplayName (int index) noexcept;

// The built list of a shape; the index is clamped to 0..71.
const PointList& shape (int index) noexcept;

// The shape's value (-1..1) at phase x, without node offsets. Real-time safe.
float evaluate (int index, float x) noexcept;

// Fills the library; runs once during static initialisation.
void buildAll();

// Frees the lists; only for process exit, when no thread reads them any more.
void destroyAll();

// The rules that build one shape, and the pieces they are made of.
PointList buildShape (int index);
double formula (int number, double x) noexcept; // x is passed at most 0.9999
PointList sampleFormula (int number, int intervals);
PointList parseShapeText (const PresetShape& row);
} // namespace vantorel::lfoshapes
