#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Rounded outlines with their stroke built once. Stroking a path re-derives its outline (joints,
// arcs, flattening) on every paint, though a card's or a field's frame stays where it is from frame
// to frame; the stroke is kept per rectangle, corner, line width and device scale. Message thread
// first; another thread strokes directly.

namespace vantorel
{
// As g.drawRoundedRectangle (rect, corner, thickness), in g's current fill.
void drawRoundedOutline (juce::Graphics& g, juce::Rectangle<float> rect, float corner, float thickness);
} // namespace vantorel
