#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Captions drawn from cached pictures of their laid-out glyphs. Drawing a glyph costs an edge-table
// copy, a shift and a blend, and the framework's layout cache is a search by string; a caption is
// mostly the same text in the same place from frame to frame, so a copy of its pixels is several
// times cheaper. The pictures are keyed by everything the glyphs depend on (text, font, colour, the
// area's size and sub-pixel offset, justification and device scale); at a fractional device scale,
// or under a transform that is not a whole scale, the text is drawn directly.

namespace vantorel
{
// As g.drawText, in the given colour with g's current font.
void drawTextPicture (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                      juce::Justification justification, bool useEllipsesIfTooBig, juce::Colour colour);
void drawTextPicture (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                      juce::Justification justification, bool useEllipsesIfTooBig, juce::Colour colour);

// As g.drawFittedText, in the given colour with g's current font.
void drawFittedTextPicture (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                            juce::Justification justification, int maximumLines, float minimumHorizontalScale,
                            juce::Colour colour);

// How many pictures were painted so far; a test reads it to tell a copy from a new picture.
int textPicturesPainted() noexcept;
} // namespace vantorel
