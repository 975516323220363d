#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The theme values the patch browser and the tag manager draw with, read at paint time so a
// theme change followed by a repaint recolours them.
namespace vantorel::browserstyle
{
juce::Colour background();
juce::Colour fieldFill();     // wells and idle chips
juce::Colour fieldText();     // bright text; also the veil and shadow colour
juce::Colour fieldWarning();  // destructive accents, favourites, the loaded sound
juce::Colour fieldOnAccent(); // card fill and text on accent fills
juce::Colour fieldMuted();    // dim text and icons
juce::Colour fieldEdge();     // outlines
juce::Colour fieldAccent();   // checked boxes, selection, caret

juce::Colour scrim();         // the shade behind a sheet over the editor (opaque black)

float controlCorner();
float cardCorner();
float scrollbarCorner();

// The editor's face at that height, weight and extra kerning (family slot 1).
juce::Font font (float height, bool medium, float kerning);

// The browser's text-field style: 12 px regular, transparent fill and outline, field colours
// bound to the theme. A focused outline that is not transparent follows the accent at its alpha.
void styleTextField (juce::TextEditor& field, juce::BorderSize<int> border, juce::Colour focusedOutline);

// A hovered chip's darkened fill, tinted by the theme's hover tint.
juce::Colour hoverTint (juce::Colour colour);

// The card behind the whole browser.
void paintCardBackground (juce::Graphics& g, juce::Rectangle<float> area);
} // namespace vantorel::browserstyle
