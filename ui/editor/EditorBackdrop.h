#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor's own painting, in canvas pixels: the region fills behind the rack, the drawer and
// the performance strip, and the soft shadows either side of the drawer's tab bar. Pure functions
// of the theme, so they can be painted into an image in a test.

namespace vantorel
{
// tabTop and tabBottom are the tab bar's top and bottom edges.
void paintEditorBackdrop (juce::Graphics& g, int tabTop, int tabBottom);

// Nothing at a strength of 0.01 or less; strengths above 2 count as 2.
void paintDrawerShadows (juce::Graphics& g, int tabBottom, float strength);

// The fill below the tab bar: the panel colour through the theme's first tint.
juce::Colour lowerDrawerFill();
} // namespace vantorel
