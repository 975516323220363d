#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The shared painters that give the editor's surfaces their common look. Each reads the theme
// at the moment it paints and sets its own colour on g; the caller's colour is not restored.

namespace vantorel
{
// A linear gradient from c1 at p1 to c2 at p2 whose contrast the theme's gradient depth sets.
juce::ColourGradient gradientBetween (juce::Colour c1, juce::Point<float> p1, juce::Colour c2,
                                      juce::Point<float> p2);

// The same pixels as g.drawRect (rect, thickness), as four fills: the renderer turns drawRect's
// list of edges into an edge table of the whole rectangle and cuts it against every clip
// rectangle, which over a large component with a small dirty area costs far more than the edges.
void drawFrame (juce::Graphics& g, juce::Rectangle<int> rect, int thickness);
// A rounded outline lying wholly inside rect.
void strokeInside (juce::Graphics& g, juce::Rectangle<float> rect, float corner, float thickness);
// A 1-pixel rounded outline whose strength the theme sets per level 0..4.
void drawEdge (juce::Graphics& g, juce::Rectangle<float> rect, float corner, juce::Colour colour, int level);
// A translucent fill and a stronger outline in one colour (lit buttons); emphasis 0..1.
void drawTintedFrame (juce::Graphics& g, juce::Rectangle<float> rect, juce::Colour colour, float corner,
                      float emphasis);
// A card: the card fill and a 1-pixel edge that grows stronger towards the bottom.
void fillCard (juce::Graphics& g, juce::Rectangle<float> rect, float corner);
void fillPanel (juce::Graphics& g, juce::Rectangle<float> rect);
// A sheet: a fill and an edge of level 0.
void fillWithEdge (juce::Graphics& g, juce::Rectangle<float> rect, juce::Colour fill, juce::Colour edge);
// A page-rail column with its 1-pixel separator on the left or the right.
void fillRail (juce::Graphics& g, juce::Rectangle<int> rect, bool separatorOnLeft);

// States of a page-rail item.
enum RailItemState : int
{
    railItemIdle = 0,
    railItemHovered = 1,
    railItemPressed = 2,
    railItemSelected = 3
};

void paintRailItem (juce::Graphics& g, juce::Rectangle<float> rect, const juce::String& text, int state,
                    bool disabled);
// A selected row in the colour; returns the ink for the row's text.
juce::Colour paintSelectedRow (juce::Graphics& g, juce::Rectangle<float> rect, juce::Colour colour,
                               juce::Colour background);
// The two diagonals of rect in the current colour (close and delete marks).
void drawCross (juce::Graphics& g, juce::Rectangle<float> rect, float thickness);
// A standing card.
void paintCardBackground (juce::Graphics& g, juce::Rectangle<float> rect);

// One line of text centred in area: the font shrinks to 0.8 and the text squeezes to 0.84 of
// its width before it is cut with "...".
void fitText (juce::Graphics& g, const juce::String& text, juce::Font font, juce::Rectangle<float> area);

// True at the first component walking up whose flatFields is set.
bool hasFlatFields (const juce::Component* component);
// The flat-field fill of an owner: the card fill lifted a little and mixed towards its accent.
juce::Colour flatFieldFill (const juce::Component* owner);

// Repaints what an overlay covered before and what it covers now (each clipped to the component)
// and remembers the new area: canvas-sized overlays never repaint the whole canvas.
void repaintMovedArea (juce::Component& component, juce::Rectangle<int>& paintedArea, juce::Rectangle<int> newArea);

// Moves value towards target by clamp (elapsedMs, 0, durationMs) / max (durationMs, 1), never
// past it; true when the value changed.
bool rampTowards (float& value, float target, int durationMs, double elapsedMs);
} // namespace vantorel
