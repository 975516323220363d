/*
 * Paints a field's background in the first style that applies to its owner: flush, flat, drawer
 * card or, failing those, a rounded inset. The text area and ink are worked out afterwards in the
 * same way for all four, so callers lay out text without knowing which style was painted.
 */
#include "ui/toolkit/FieldFrame.h"

#include "ui/toolkit/Accents.h"
#include "ui/toolkit/PaintingHelpers.h"
#include "ui/toolkit/StyleKeys.h"
#include "ui/toolkit/Theme.h"
#include "ui/toolkit/ThemeColours.h"

#include <algorithm>

namespace vantorel
{
namespace
{
constexpr int fieldEdgeLevel = 3;
constexpr float insetCorner = 3.0f;
constexpr int mutedEdgeAlpha = 178;
constexpr int inkAlpha = 230;

juce::Rectangle<float> textAreaOf (juce::Rectangle<float> field)
{
    // A field of 100 by 20 has margins of 22 and 5.2, leaving 56 by 9.6 for text.
    const float dx = field.getWidth() * 0.22f;
    const float dy = field.getHeight() * 0.26f;
    return { field.getX() + dx, field.getY() + dy, std::max (field.getWidth() - 2.0f * dx, 0.0f),
             std::max (field.getHeight() - 2.0f * dy, 0.0f) };
}

void paintBackground (juce::Graphics& g, const juce::Component* owner, juce::Rectangle<float> field, bool muted)
{
    // This test comes first, so it wins over the flat and drawer styles. The fill spans the
    // owner's full width from x = 0, so g must have the owner's origin, and muted shows only in
    // the ink.
    if (owner != nullptr && styleFlag (*owner, styleKeys::flushSides))
    {
        g.setColour (flatFieldFill (owner));
        g.fillRect (juce::Rectangle<float> (0.0f, field.getY(), (float) owner->getWidth(), field.getHeight()));
        return;
    }

    if (owner != nullptr && hasFlatFields (owner))
    {
        // Moved in by half a pixel on each side: 100 by 20 becomes 99 by 19.
        const juce::Rectangle<float> rect (field.getX() + 0.5f, field.getY() + 0.5f,
                                           std::max (field.getWidth() - 1.0f, 0.0f),
                                           std::max (field.getHeight() - 1.0f, 0.0f));
        g.setColour (cardFillColour());
        g.fillRect (rect);
        drawEdge (g, rect, 0.0f, muted ? withAlpha255 (palette.cardEdge, mutedEdgeAlpha) : accentFor (owner),
                  fieldEdgeLevel);
        return;
    }

    if (owner != nullptr && sitsOnDrawer (owner))
    {
        fillCard (g, field, themeMetrics.comboCorner);
        return;
    }

    // A null owner ends up here too, so dimIfModuleOff gets null, as it does for the ink.
    g.setColour (muted ? palette.entryFill : dimIfModuleOff (owner, palette.entryFill));
    g.fillRoundedRectangle (field, insetCorner);
    drawEdge (g, field, insetCorner, muted ? palette.outline : defaultOutline, fieldEdgeLevel);
}
} // namespace

FieldFrame paintFieldFrame (juce::Graphics& g, const juce::Component* owner, juce::Rectangle<float> field, bool muted)
{
    paintBackground (g, owner, field, muted);
    const auto ink = muted ? palette.textMuted : dimIfModuleOff (owner, withAlpha255 (palette.text, inkAlpha));
    return { textAreaOf (field), ink };
}
} // namespace vantorel
