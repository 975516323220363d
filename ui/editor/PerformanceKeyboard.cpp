/*
 * Draws the keys of the on-screen keyboard and repaints a single key when its note changes. The
 * watcher hears the note from the key state and calls repaintKey, which invalidates that key's
 * rectangle; the framework then calls drawWhiteNote or drawBlackNote. Both build the outline with
 * keyPath and layer fill, edge band, pressed glow and outline in that order.
 */
#include "ui/editor/PerformanceKeyboard.h"

#include "ui/toolkit/Theme.h"
#include "ui/toolkit/ThemeColours.h"

#include <algorithm>

namespace vantorel
{
namespace
{
// Channel arithmetic as the framework's darker/brighter do it, truncating.
juce::Colour scaled (juce::Colour c, float factor)
{
    // The casts cut off fractions, so 200 at 0.952381 becomes 190. The factor must lie in 0..1,
    // since a larger one could leave the byte range.
    return juce::Colour ((juce::uint8) (c.getRed() * factor), (juce::uint8) (c.getGreen() * factor),
                         (juce::uint8) (c.getBlue() * factor), c.getAlpha());
}

juce::Colour lifted (juce::Colour c, float keep)
{
    // Shrinks the distance to white: with keep 0.8, a channel of 55 becomes 255 - 200 * 0.8 = 95.
    // A smaller keep is brighter, and 1 changes nothing.
    const auto lift = [keep] (juce::uint8 v) { return (juce::uint8) (255 - (255 - v) * keep); };
    return juce::Colour (lift (c.getRed()), lift (c.getGreen()), lift (c.getBlue()), c.getAlpha());
}

// A band drawn only inside the key's outline.
void fillWithinKey (juce::Graphics& g, const juce::Path& key, juce::Rectangle<float> band, juce::Colour colour)
{
    // Restores the clip on return; without it the outline stroked later would be cut to the key's
    // inside.
    juce::Graphics::ScopedSaveState clip (g);
    g.reduceClipRegion (key);
    g.setColour (colour);
    g.fillRect (band);
}

void paintPressedGlow (juce::Graphics& g, const juce::Path& key, juce::Rectangle<float> area, int alpha)
{
    juce::ColourGradient glow (palette.accent.withAlpha ((juce::uint8) alpha), 0.0f, area.getBottom(),
                               palette.accent.withAlpha ((juce::uint8) 0), 0.0f, area.getY(), false);
    g.setGradientFill (glow);
    g.fillPath (key);
}
} // namespace

PerformanceKeyboard::PerformanceKeyboard (juce::MidiKeyboardState& keys)
    : juce::MidiKeyboardComponent (keys, horizontalKeyboard), keyState (keys)
{
    // The framework's keyboard keeps a timer that looks for state changes; the watcher repaints
    // at the change itself. The timer is a private base, reached through the C-style cast.
    ((juce::Timer*) static_cast<juce::MidiKeyboardComponent*> (this))->stopTimer();
    keyState.addListener (&watcher);
}

PerformanceKeyboard::~PerformanceKeyboard()
{
    // The watcher is a member, so it has to leave the listener list before it is destroyed.
    keyState.removeListener (&watcher);
}

void PerformanceKeyboard::repaintKey (int note)
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());
    // Notes outside the shown range have no key to repaint. Rounding the rectangle outwards covers
    // keys with fractional edges.
    if (note >= getRangeStart() && note <= getRangeEnd())
        repaint (getRectangleForKey (note).getSmallestIntegerContainer());
}

juce::Path PerformanceKeyboard::keyPath (juce::Rectangle<float> area)
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    // Half a pixel is left free on both sides so that the 1-pixel outline stays within the area: a
    // key 20 wide at x = 0 runs from 0.5 to 19.5.
    const float innerW = std::max (w - 1.0f, 0.0f);
    const float r = 1.25f * themeMetrics.keyCorner;
    // Limits the radii to half the size, so the corners of a very narrow or flat key meet but do
    // not cross.
    const float rx = std::min (innerW / 2.0f, r), ry = std::min (h / 2.0f, r);
    const float left = x + 0.5f, right = left + innerW, bottom = y + h;

    juce::Path p;
    p.startNewSubPath (left, y);
    p.lineTo (right, y);
    p.lineTo (right, bottom - ry);
    // The control points lie 0.45 of the radius from the corner, thus 0.55 from the arc's ends,
    // which comes close to a quarter circle.
    p.cubicTo (right, bottom - 0.45f * ry, right - 0.45f * rx, bottom, right - rx, bottom);
    p.lineTo (left + rx, bottom);
    p.cubicTo (left + 0.45f * rx, bottom, left, bottom - 0.45f * ry, left, bottom - ry);
    p.closeSubPath();
    return p;
}

void PerformanceKeyboard::drawWhiteNote (int, juce::Graphics& g, juce::Rectangle<float> area, bool isDown,
                                         bool isOver, juce::Colour, juce::Colour)
{
    const auto key = keyPath (area);
    auto k = applyTint (11, palette.whiteKey);
    if (isOver && !isDown)
        k = scaled (k, 0.952381f);

    const float innerW = std::max (area.getWidth() - 1.0f, 0.0f);
    const float left = area.getX() + 0.5f, bottom = area.getBottom();

    // The shade at the top fades out over the upper 30 percent; below that the gradient holds its
    // end colour.
    g.setGradientFill (juce::ColourGradient (scaled (k, 0.89285713f), 0.0f, area.getY(), k, 0.0f,
                                             area.getY() + 0.3f * area.getHeight(), false));
    g.fillPath (key);
    fillWithinKey (g, key, { left, bottom - 3.0f, innerW, 3.0f }, scaled (k, 0.8333333f));
    if (isDown)
        paintPressedGlow (g, key, area, 230);

    g.setColour (palette.background.withAlpha ((juce::uint8) 89));
    g.strokePath (key, juce::PathStrokeType (1.0f));
}

void PerformanceKeyboard::drawBlackNote (int, juce::Graphics& g, juce::Rectangle<float> area, bool isDown,
                                         bool isOver, juce::Colour)
{
    const auto key = keyPath (area);
    auto k = applyTint (12, palette.blackKey);
    // Hover lifts towards white here because multiplying cannot change a channel of 0, while
    // lifting takes it to 51.
    if (isOver && !isDown)
        k = lifted (k, 0.8f);

    const float innerW = std::max (area.getWidth() - 1.0f, 0.0f);
    const float left = area.getX() + 0.5f, bottom = area.getBottom();

    g.setColour (k);
    g.fillPath (key);
    // The band ends one pixel above the bottom and keeps one pixel clear at the sides, so it reads
    // as a lit front edge.
    fillWithinKey (g, key, { left + 1.0f, bottom - 4.0f, std::max (innerW - 2.0f, 0.0f), 3.0f },
                   lifted (k, 0.64516133f));
    if (isDown)
        paintPressedGlow (g, key, area, 242);

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 115));
    g.strokePath (key, juce::PathStrokeType (1.0f));
}
} // namespace vantorel
