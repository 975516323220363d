#pragma once

#include "ui/modulators/CurveModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The painters the modulator canvases share: the well and its grid, a curve with its fill and
// glow, a node, the path of a point list and the time captions of the envelope view.

namespace vantorel
{
// The canvas colours, read from the theme at paint time.
namespace canvasInk
{
juce::Colour well();
juce::Colour wellShade();
juce::Colour body();      // node bodies
juce::Colour highlight(); // the curve's highlight stroke
juce::Colour deepShade();
juce::Colour alert();
juce::Colour cyan();
juce::Colour divider(); // the grid line of panel frames
} // namespace canvasInk

constexpr float canvasCornerRadius = 4.0f;

// A value v in 0..1 lies at top + height/2 - (2v - 1) * 0.42 * height.
float canvasValueY (juce::Rectangle<float> area, float value) noexcept;

void strokeCurveWithGlow (juce::Graphics& g, const juce::Path& curve, const juce::Path& fill,
                          juce::Rectangle<float> area, juce::Colour colour);
void paintCanvasGrid (juce::Graphics& g, juce::Rectangle<float> area, bool centreLine, int columns, int rows,
                      float strength);
void paintCurveNode (juce::Graphics& g, juce::Point<float> centre, juce::Colour colour, bool large, bool square,
                     float fade);
// 24 segments per point, each bent by the curve of the point it ends at; empty below 2 points.
juce::Path buildCurvePath (const CurvePoints& points, juce::Rectangle<float> area);
juce::String formatTimeCaption (float seconds, bool synced, double tempo);

// The animated looks of routed curves, on the millisecond clock: a 2.4 s breathing value 0..1 and
// the clock of the flowing dashes (7 px per second).
float pulsePhase (double milliseconds) noexcept;
float dashClock (double milliseconds) noexcept;
// A glow stroke widened and brightened by the theme's glow strength.
float glowWidth (float width) noexcept;
float glowAlpha (float alpha) noexcept;

// 7 px glints with 4.5 px gaps travelling along a path towards its end, fading in and out over
// the first and last 17.25 px; nothing at fade 0.
void paintFlowingDashes (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float width, float clock,
                         float fade);
// The alpha (0..1) of the piece whose middle lies at mid on a path of length total.
float flowingDashAlpha (float mid, float total, int piece, float colourAlpha, float fade) noexcept;
} // namespace vantorel
