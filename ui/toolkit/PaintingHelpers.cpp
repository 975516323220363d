/*
 * Draws the common surfaces of the editor (cards, panels, rails, rows, edges, fitted text) and
 * holds two helpers for animation and partial repaints. Fills go down first and edges over them;
 * the rounded outlines go through drawRoundedOutline, which uses g's current fill, so a colour or
 * gradient has to be set before that call. strokeInside, drawCross, drawFrame and fitText draw in
 * whatever colour the caller has set.
 */
#include "ui/toolkit/PaintingHelpers.h"

#include "ui/toolkit/Accents.h"
#include "ui/toolkit/BandedFills.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/OutlinePaths.h"
#include "ui/toolkit/StyleKeys.h"
#include "ui/toolkit/Theme.h"
#include "ui/toolkit/ThemeColours.h"

#include <algorithm>
#include <cmath>

namespace vantorel
{
namespace
{
// A stroke is centred on its path, so a 1-pixel line needs its path half a pixel inward to stay
// within the rectangle. A side shorter than one pixel becomes 0 instead of negative.
juce::Rectangle<float> insetByHalf (juce::Rectangle<float> r)
{
    return {r.getX() + 0.5f, r.getY() + 0.5f, juce::jmax (0.0f, r.getWidth() - 1.0f),
            juce::jmax (0.0f, r.getHeight() - 1.0f)};
}

// Truncates instead of rounding, so 151.67 gives 151, and clamps before the narrowing cast so that
// a value beyond 255 cannot wrap.
juce::uint8 channel (float x)
{
    return (juce::uint8)juce::jlimit (0, 255, (int)x);
}

// A level outside 0..4 takes the nearest entry, and a negative strength counts as no edge.
float edgeStrengthAt (int level)
{
    return juce::jmax (0.0f, themeMetrics.edgeStrength[(size_t)juce::jlimit (0, 4, level)]);
}
} // namespace

juce::ColourGradient gradientBetween (juce::Colour c1, juce::Point<float> p1, juce::Colour c2,
                                      juce::Point<float> p2)
{
    const auto d = juce::jlimit (0.0f, 2.0f, themeMetrics.gradientDepth);

    if (d <= 1.0f)
    {
        // Depth 1 leaves both colours alone; 0.5 pulls each a quarter of the way to the other, and
        // at 0 both meet at the midpoint, which gives a flat fill.
        const auto pull = (1.0f - d) * 0.5f;
        return {c1.interpolatedWith (c2, pull), p1, c2.interpolatedWith (c1, pull), p2, false};
    }

    // Depth 2 gives v = 1 / 1.5, about 0.667: a channel of 100 is lightened to 151 or darkened to
    // 66. Alpha is kept.
    const auto v = 1.0f / (1.0f + (d - 1.0f) * 0.5f);
    const auto lighten = [v] (juce::Colour c)
    {
        return juce::Colour (channel (255.0f - (255.0f - c.getRed()) * v),
                             channel (255.0f - (255.0f - c.getGreen()) * v),
                             channel (255.0f - (255.0f - c.getBlue()) * v), c.getAlpha());
    };
    const auto darken = [v] (juce::Colour c)
    {
        return juce::Colour (channel (c.getRed() * v), channel (c.getGreen() * v), channel (c.getBlue() * v),
                             c.getAlpha());
    };

    // The brighter end must be the one lightened; the other way round the two ends would move
    // closer together or change places. Each colour stays at its own point.
    if (perceivedBrightness (c1) >= perceivedBrightness (c2))
        return {lighten (c1), p1, darken (c2), p2, false};

    return {darken (c1), p1, lighten (c2), p2, false};
}

void strokeInside (juce::Graphics& g, juce::Rectangle<float> rect, float corner, float thickness)
{
    // Insets the path by half the line width: at thickness 2 a 10-pixel side gives an 8-pixel path
    // starting 1 pixel in, and the stroke then covers exactly the 10.
    const auto t = thickness;
    drawRoundedOutline (g,
                        {rect.getX() + t * 0.5f, rect.getY() + t * 0.5f,
                         juce::jmax (0.0f, rect.getWidth() - t), juce::jmax (0.0f, rect.getHeight() - t)},
                        corner, t);
}

void drawEdge (juce::Graphics& g, juce::Rectangle<float> rect, float corner, juce::Colour colour, int level)
{
    const auto a = juce::jmin (1.0f, colour.getFloatAlpha() * edgeStrengthAt (level));

    // 0.004 is about one step of an 8-bit alpha, so an edge this faint is not worth an outline.
    // Returning here leaves g's colour as it was.
    if (a <= 0.004f)
        return;

    g.setColour (colour.withAlpha (a));
    drawRoundedOutline (g, insetByHalf (rect), corner, 1.0f);
}

void drawTintedFrame (juce::Graphics& g, juce::Rectangle<float> rect, juce::Colour colour, float corner,
                      float emphasis)
{
    g.setColour (
        withAlphaTimes (colour, juce::jlimit (0.0f, 1.0f, 0.07f * emphasis + themeMetrics.frameFillAlpha)));
    g.fillRoundedRectangle (rect, corner);
    // For an emphasis of 0..1 the outline's factor runs from 0.62 to 0.92, so the frame stays
    // clearly visible even without emphasis.
    g.setColour (withAlphaTimes (colour, juce::jlimit (0.0f, 1.0f, 0.3f * emphasis + 0.62f)));
    drawRoundedOutline (g, insetByHalf (rect), corner, 1.0f);
}

void fillCard (juce::Graphics& g, juce::Rectangle<float> rect, float corner)
{
    g.setColour (cardFillColour());
    g.fillRoundedRectangle (rect, corner);

    const auto b = edgeStrengthAt (3);

    if (b <= 0.004f)
        return;

    g.setGradientFill (gradientBetween (withAlphaFraction (palette.cardEdge, 0.28f * b), rect.getTopLeft(),
                                        withAlphaFraction (palette.cardEdge, 0.45f * b),
                                        rect.getBottomLeft()));
    drawRoundedOutline (g, insetByHalf (rect), corner, 1.0f);
}

void fillPanel (juce::Graphics& g, juce::Rectangle<float> rect)
{
    g.setColour (panelFillColour());
    g.fillRoundedRectangle (rect, themeMetrics.panelCorner);
}

void fillWithEdge (juce::Graphics& g, juce::Rectangle<float> rect, juce::Colour fill, juce::Colour edge)
{
    g.setColour (fill);
    g.fillRoundedRectangle (rect, themeMetrics.sheetCorner);
    drawEdge (g, rect, themeMetrics.sheetCorner, edge, 0);
}

void fillRail (juce::Graphics& g, juce::Rectangle<int> rect, bool separatorOnLeft)
{
    g.setColour (applyTint (17, timesInverse (cardFillColour(), 1.18f)));
    g.fillRect (rect);
    g.setColour (withAlpha255 (palette.cardEdge, 178));
    // The separator lies inside the rail and over its fill: for x = 10 and width 50 the right-hand
    // one is column 59.
    g.fillRect (separatorOnLeft ? rect.getX() : rect.getRight() - 1, rect.getY(), 1, rect.getHeight());
}

juce::Colour paintSelectedRow (juce::Graphics& g, juce::Rectangle<float> rect, juce::Colour colour,
                               juce::Colour background)
{
    g.setColour (withAlphaTimes (colour, 0.17f));
    g.fillRect (rect);
    g.setColour (colour);
    // The marker bar keeps 4 pixels from the left, top and bottom; a row of 8 pixels or less has
    // no height left for it.
    g.fillRoundedRectangle (
        {rect.getX() + 4.0f, rect.getY() + 4.0f, 2.0f, juce::jmax (0.0f, rect.getHeight() - 8.0f)}, 1.0f);
    // The background is not painted here; it only serves to choose the ink.
    return legibleOn (colour, background);
}

void paintRailItem (juce::Graphics& g, juce::Rectangle<float> rect, const juce::String& text, int state,
                    bool disabled)
{
    juce::Colour ink;

    // The order of the tests decides: selected wins over disabled, and disabled over pressed and
    // hovered, so a disabled item does not react to the pointer. An unknown state is drawn as
    // idle.
    if (state == railItemSelected)
    {
        ink = paintSelectedRow (g, rect, disabled ? withAlpha255 (defaultAccent, 76) : defaultAccent,
                                cardFillColour());
    }
    else if (disabled)
    {
        g.setColour (withAlpha255 (palette.inset, 115));
        g.fillRect (rect);
        ink = palette.textMuted;
    }
    else if (state == railItemPressed)
    {
        g.setColour (withAlpha255 (defaultAccent, 26));
        g.fillRect (rect);
        ink = palette.textMuted;
    }
    else if (state == railItemHovered)
    {
        g.setColour (withAlpha255 (palette.text, 15));
        g.fillRect (rect);
        ink = palette.text;
    }
    else
    {
        ink = palette.textMuted;
    }

    // Applied after the branches so that it also reaches the ink of a selected item that is
    // disabled.
    if (disabled)
        ink = timesInverse (ink, 1.3f);

    g.setColour (ink);
    g.setFont (tabFont());
    g.drawText (upperCased (text), rect, juce::Justification::centred, false);
}

void drawCross (juce::Graphics& g, juce::Rectangle<float> rect, float thickness)
{
    g.drawLine (rect.getX(), rect.getY(), rect.getRight(), rect.getBottom(), thickness);
    g.drawLine (rect.getX(), rect.getBottom(), rect.getRight(), rect.getY(), thickness);
}

void paintCardBackground (juce::Graphics& g, juce::Rectangle<float> rect)
{
    fillRoundedSolid (g, palette.standingCard, rect, themeMetrics.cardCorner);
    drawEdge (g, rect, themeMetrics.cardCorner, withAlpha255 (palette.standingOutline, 115), 1);
}

void fitText (juce::Graphics& g, const juce::String& text, juce::Font font, juce::Rectangle<float> area)
{
    if (text.isEmpty() || area.isEmpty())
        return;

    auto width = font.getStringWidthFloat (text);

    // Keeps a zero width out of the divisions below.
    if (width <= 0.0f)
        return;

    // The font shrinks only when the squeeze alone cannot do it. Text 200 wide in an area of 150
    // would still need 168, so the height is multiplied by 150 / 168, about 0.89; the width is
    // then measured again for the new font.
    if (area.getWidth() < 0.84f * width)
    {
        const auto factor = juce::jlimit (0.8f, 1.0f, area.getWidth() / (0.84f * width));
        font = font.withHeight (juce::jlimit (0.1f, 10000.0f, font.getHeight() * factor));
        width = font.getStringWidthFloat (text);
    }

    const auto s = juce::jlimit (0.84f, 1.0f, area.getWidth() / width);
    auto shown = text;

    if (width * s > area.getWidth())
    {
        const auto ellipsisWidth = font.getStringWidthFloat ("....");

        // Room is kept for four dots though three are added, which leaves a little slack. If
        // nothing fits, the text is dropped entirely and just the dots are drawn.
        while (shown.isNotEmpty() && (font.getStringWidthFloat (shown) + ellipsisWidth) * s > area.getWidth())
            shown = shown.dropLastCharacters (1);

        shown << "...";
    }

    // Laid out in an area widened by 1 / s (and a pixel of slack, so the framework never cuts
    // the last glyph), then squeezed by s about the centre into the area.
    const auto centre = area.getCentre();
    const auto laidOut = area.withSizeKeepingCentre (area.getWidth() / s + 2.0f, area.getHeight());

    // Undoes the squeeze on return; otherwise the caller's later drawing would be scaled too.
    juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (juce::AffineTransform::scale (s, 1.0f, centre.x, centre.y));
    g.setFont (font);
    g.drawText (shown, laidOut, juce::Justification::centred, false);
}

bool hasFlatFields (const juce::Component* component)
{
    // Starts at the component itself, so its own flag counts; a null component gives false.
    for (auto* c = component; c != nullptr; c = c->getParentComponent())
        if (styleFlag (*c, styleKeys::flatFields))
            return true;

    return false;
}

juce::Colour flatFieldFill (const juce::Component* owner)
{
    const auto card = cardFillColour();
    // Moves a channel about 7.4 % of the way to white: 40 becomes 55, while 255 stays.
    const auto lift = [] (juce::uint8 c) { return channel (255.0f - (255.0f - (float)c) * 0.9259259f); };
    const juce::Colour lifted (lift (card.getRed()), lift (card.getGreen()), lift (card.getBlue()),
                               card.getAlpha());
    return applyTint (5, lifted.interpolatedWith (accentFor (owner), 0.12f));
}

bool rampTowards (float& value, float target, int durationMs, double elapsedMs)
{
    // A ramp without duration lands as soon as any time has passed.
    const auto step = durationMs <= 0
                          ? (elapsedMs > 0.0 ? std::abs (target - value) : 0.0f)
                          : (float)(juce::jlimit (0.0, (double)durationMs, elapsedMs) / (double)durationMs);
    const auto before = value;

    if (value < target)
        value = juce::jmin (target, value + step);
    else if (value > target)
        value = juce::jmax (target, value - step);

    return value != before;
}
void drawFrame (juce::Graphics& g, juce::Rectangle<int> rect, int thickness)
{
    auto r = rect;
    const int t = std::max (0, thickness);
    // Each strip is cut from what the previous ones left, so no corner is filled twice, which
    // would show in a translucent colour. With a height of 3 and a thickness of 2 the top takes 2
    // rows and the bottom the last one.
    g.fillRect (r.removeFromTop (t));
    g.fillRect (r.removeFromBottom (t));
    g.fillRect (r.removeFromLeft (t));
    g.fillRect (r.removeFromRight (t));
}

void repaintMovedArea (juce::Component& component, juce::Rectangle<int>& paintedArea, juce::Rectangle<int> newArea)
{
    const auto bounds = component.getLocalBounds();
    if (const auto old = paintedArea.getIntersection (bounds); !old.isEmpty())
        component.repaint (old);
    if (const auto now = newArea.getIntersection (bounds); !now.isEmpty())
        component.repaint (now);
    // Stored unclipped, since the next call clips it to the bounds the component has by then. An
    // empty new area just erases the old one.
    paintedArea = newArea;
}
} // namespace vantorel
