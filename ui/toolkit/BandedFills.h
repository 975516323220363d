#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Large fills with the framework's pixels at a fraction of its cost. A rounded rectangle is
// rasterised as a path into an edge table of every row it covers, and a gradient's colour is
// looked up pixel by pixel; but between sides on whole pixels only the corner rows need the path,
// and a vertical gradient is one solid colour per row. Where that does not hold (sides between
// pixels, a zoomed context, a slanted or radial gradient) these draw as the framework does.
// g's fill afterwards is unspecified.

namespace vantorel
{
// As g.setGradientFill (gradient) then g.fillRoundedRectangle (rect, corner) (or g.fillRect (rect)
// for corner 0).
void fillRoundedGradient (juce::Graphics& g, const juce::ColourGradient& gradient,
                          juce::Rectangle<float> rect, float corner);

// As g.setColour (colour) then g.fillRoundedRectangle (rect, corner).
void fillRoundedSolid (juce::Graphics& g, juce::Colour colour, juce::Rectangle<float> rect, float corner);
} // namespace vantorel
