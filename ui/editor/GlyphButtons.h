#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vantorel
{
// The header's icon buttons. glyph: 0 undo, 1 redo, 2 save, 3 save as. No button draws its name.
class GlyphButton : public juce::Button
{
public:
    GlyphButton (const juce::String& name, int glyph);

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    const int glyph;
};

// Three bars; opens the overflow menu.
class OverflowButton : public juce::Button
{
public:
    explicit OverflowButton (const juce::String& name);

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
};

// Ink of a header button by chip state, halved in alpha when disabled.
juce::Colour headerButtonInk (int state, bool disabled);
juce::Path headerGlyphPath (int glyph, float width, float height);
} // namespace vantorel
