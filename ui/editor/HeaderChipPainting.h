#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vantorel
{
// The look every header widget shares. state: 0 idle, 1 hovered, 2 pressed (or editing).
// emphasis: 1 accent outline and ink (the sound chip), 2 muted ink, anything else plain.
void paintHeaderChip (juce::Graphics& g, juce::Rectangle<float> face, int emphasis, int state);
juce::Colour headerChipInk (int emphasis, int state);
void paintFocusRing (juce::Graphics& g, const juce::Component& c, juce::Rectangle<float> face);

// The face rectangle of a component of size w x h: half a pixel in, never negative.
juce::Rectangle<float> headerChipFace (int width, int height);
float headerChipCorner();

juce::Font chipFont();
int chipWidthFor (const juce::String& text);
} // namespace vantorel
