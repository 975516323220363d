/*
 * Stateless drawing helpers for cards, segmented cell groups and power lamps, plus a lookup in the
 * filter model table. Colours and corner sizes come from the shared palette and theme metrics at
 * the time of each call, so a repaint after a theme change picks up the new look. A cell group is
 * used in two steps: the layout helper gives the cells their bounds, and the paint helper relies
 * on them for its background, highlights, dividers and labels.
 */
#include "ui/effects/CardPainting.h"

#include "engine/voice/FilterModelTable.h"
#include "ui/toolkit/PaintingHelpers.h"
#include "ui/toolkit/Theme.h"
#include "ui/toolkit/ThemeColours.h"

#include <cmath>

namespace vantorel
{
namespace
{
// The factor must lie between 0 and 1, since the products are cast straight to 8 bits. Fractions
// are cut off: 200 / 1.3 becomes 153. Alpha is kept.
juce::Colour scaledChannels (juce::Colour c, float factor)
{
    return juce::Colour ((juce::uint8) (c.getRed() * factor), (juce::uint8) (c.getGreen() * factor),
                         (juce::uint8) (c.getBlue() * factor), c.getAlpha());
}

// Here f is the share of the distance to white that remains: 1 keeps the colour and 0 gives white.
// A channel of 100 with f = 0.5 becomes 177.
juce::Colour lightened (juce::Colour c, float f)
{
    const auto channel = [f] (juce::uint8 v) { return (juce::uint8) (255.0f - (255.0f - (float) v) * f); };
    return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
}
} // namespace

void paintInsetPanel (juce::Graphics& g, const juce::Rectangle<float>& area, float corner)
{
    fillCard (g, area, corner);
}

void paintCard (juce::Graphics& g, const juce::Rectangle<float>& area, bool sheen)
{
    g.setColour (cardFillColour());
    g.fillRect (area);

    const float b = juce::jmax (0.0f, themeMetrics.edgeStrength[3]);
    if (! sheen || b <= 0.004f)
        return;

    // A strength of 1 gives alpha 0.45 at the top and 0.28 at the bottom; the limits keep larger
    // strengths within a valid alpha.
    g.setGradientFill (gradientBetween (withAlphaFraction (palette.cardEdge, juce::jlimit (0.0f, 1.0f, 0.45f * b)),
                                        area.getTopLeft(),
                                        withAlphaFraction (palette.cardEdge, juce::jlimit (0.0f, 1.0f, 0.28f * b)),
                                        area.getBottomLeft()));
    g.drawRect (area.reduced (0.5f), 1.0f);
}

void layoutCellsEvenly (std::vector<GroupCell>& cells, juce::Rectangle<int>& strip)
{
    const int n = (int) cells.size();
    for (int i = 0; i < n; ++i)
    {
        // Dividing what is left by the cells still to come spreads the rounding, so the last cell
        // ends at the strip's edge: 100 pixels over 3 cells give 33, 33 and 34. The caller's strip
        // is used up along the way.
        const int c = juce::jmin (strip.getWidth(), strip.getWidth() / (n - i));
        cells[(size_t) i].bounds = { strip.getX(), strip.getY(), c, strip.getHeight() };
        strip.removeFromLeft (c);
    }
}

void paintCellGroup (juce::Graphics& g, const std::vector<GroupCell>& cells, int selected, int hovered,
                     juce::Colour accent, const juce::Font& font, bool square)
{
    if (cells.empty())
        return;

    const auto first = cells.front().bounds, last = cells.back().bounds;
    // Only the outer two cells decide the group's area, so the cells must be in order along one
    // strip.
    const auto area = (first.isEmpty() ? last : last.isEmpty() ? first : first.getUnion (last)).toFloat();
    const float corner = square ? 0.0f : themeMetrics.comboCorner; // the chip corner

    juce::Path clip;
    clip.addRoundedRectangle (area, corner);

    if (square)
        paintCard (g, area, false);
    else
        fillCard (g, area, corner);

    for (int i = 0; i < (int) cells.size(); ++i)
    {
        if (i != selected && i != hovered)
            continue;

        const auto cell = cells[(size_t) i].bounds.toFloat();
        // The saved state undoes the clip after each cell, so the dividers, border and labels
        // below are drawn without it. The clip itself keeps a highlight in an end cell inside the
        // rounded corners.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (clip);

        // Selection wins when the selected cell is also the hovered one.
        if (i == selected)
        {
            g.setColour (accent.withMultipliedAlpha (0.22f));
            g.fillRect (cell);
            // The underline is 18 pixels wide but keeps 3 free on each side in narrow cells: a
            // cell of 20 gets 14.
            const float w = juce::jmin (18.0f, cell.getWidth() - 6.0f);
            g.setColour (accent);
            g.fillRoundedRectangle ({ cell.getX() + (cell.getWidth() - w) / 2.0f, cell.getBottom() - 3.0f, w, 2.0f },
                                    1.0f);
        }
        else
        {
            g.setColour (withAlpha255 (palette.text, 15));
            g.fillRect (cell);
        }
    }

    g.setColour (withAlpha255 (palette.cardEdge, 153));
    if (area.getHeight() - 4.0f > 0.0f)
        for (size_t i = 1; i < cells.size(); ++i)
            g.fillRect ((float) cells[i].bounds.getX(), area.getY() + 2.0f, 1.0f, area.getHeight() - 4.0f);

    g.setGradientFill (gradientBetween (withAlpha255 (palette.cardEdge, 71), area.getTopLeft(),
                                        withAlpha255 (palette.cardEdge, 115), area.getBottomLeft()));
    g.drawRoundedRectangle (area.reduced (0.5f), corner, 1.0f);

    g.setFont (font);
    // On a dark card the accent moves a quarter of the way to white so the label stands out; a
    // brighter card takes the other adjustment.
    const auto selectedInk = perceivedBrightness (cardFillColour()) < 0.55f
                                 ? accent.interpolatedWith (juce::Colours::white, 0.25f)
                                 : timesInverse (accent, 1.55f);

    for (int i = 0; i < (int) cells.size(); ++i)
    {
        g.setColour ((i == selected ? selectedInk : palette.textMuted).withAlpha (1.0f));
        g.drawText (cells[(size_t) i].label.toUpperCase(), cells[(size_t) i].bounds, juce::Justification::centred,
                    true);
    }
}

void paintPowerLamp (juce::Graphics& g, const juce::Rectangle<float>& area, juce::Colour colour, bool on,
                     bool emphasised, float phase)
{
    // One half sine wave per phase run: the pulse peaks at 0.5, and phases 0 and 1 look the same,
    // so a pulse starts and ends at the resting look.
    const float s = std::sin (juce::MathConstants<float>::pi * juce::jlimit (0.0f, 1.0f, phase));
    const float d = 0.8f * juce::jmin (area.getWidth(), area.getHeight());
    const auto centre = area.getCentre();
    const auto lamp = juce::Rectangle<float> (centre.x - d / 2.0f, centre.y - d / 2.0f, d, d);

    if (! on)
    {
        const auto ring = applyTint (6, scaledChannels (colour, emphasised ? 1.0f / 1.3f : 1.0f / 1.45f));
        g.setColour (ring.withAlpha ((juce::uint8) (emphasised ? 255 : 204)));
        g.drawEllipse (lamp.reduced (0.2f * d), juce::jmax (1.0f, 0.12f * d));
        return;
    }

    // The glow reaches beyond the given area: a 20 pixel square has d = 16 and a resting radius of
    // 15.2, growing to 20.8 at the peak, so it needs room around it.
    const float radius = (0.35f * s + 0.95f + (emphasised ? 0.12f : 0.0f)) * d;
    const float glow = juce::jlimit (0.0f, 1.0f, 0.3f * s + 0.42f);
    g.setGradientFill (juce::ColourGradient (colour.withAlpha (glow), centre, colour.withAlpha (0.0f),
                                             { centre.x + radius, centre.y }, true));
    g.fillEllipse (centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius);

    // The share passed on falls from about 0.87 at rest to 0.65 at the peak, which makes the lamp
    // body paler as it pulses.
    g.setColour (applyTint (7, lightened (colour, 1.0f / (0.4f * s + 0.15f + 1.0f))));
    g.fillEllipse (lamp.reduced (0.16f * d));

    const float core = 0.48f * d;
    const auto coreBox = juce::Rectangle<float> (core, core).withCentre (centre);
    g.setColour (colour.interpolatedWith (juce::Colours::white, 0.55f).withAlpha ((juce::uint8) 230));
    g.fillEllipse (coreBox.reduced (0.12f * core));
}

bool filterModelLacksCharacter (int model)
{
    // An index outside the table is read as its nearest end, so a negative model answers for entry
    // 0.
    return filterModels[juce::jlimit (0, numFilterModels - 1, model)].isCharacter == 0;
}
} // namespace vantorel
