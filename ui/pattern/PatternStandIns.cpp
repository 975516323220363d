/*
 * Paints cards, inset panels and joined groups of cells in the toolkit's theme colours, and spells
 * note numbers as names. The painters keep no state of their own: each call takes its geometry and
 * selection from the caller and reads the palette and theme metrics afresh. A square cell group
 * gets its base from the plain card painter, a rounded one from the toolkit's fill. Note naming is
 * independent of the painting.
 */
#include "ui/pattern/PatternStandIns.h"

#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/PaintingHelpers.h"
#include "ui/toolkit/Theme.h"
#include "ui/toolkit/ThemeColours.h"

namespace vantorel::standin
{
void paintInsetPanel (juce::Graphics& g, juce::Rectangle<float> area, float corner)
{
    fillCard (g, area, corner);
}

void paintCard (juce::Graphics& g, juce::Rectangle<float> area, bool sheen)
{
    g.setColour (cardFillColour());
    g.fillRect (area);

    // With a strength of 1 the edge fades from alpha 0.45 at the top to 0.28 at the bottom. Larger
    // strengths are capped at full alpha, and at 0.004 or less no edge is drawn.
    const float b = juce::jmax (0.0f, themeMetrics.edgeStrength[3]);

    if (! sheen || b <= 0.004f)
        return;

    g.setGradientFill (gradientBetween (withAlphaFraction (palette.cardEdge, juce::jlimit (0.0f, 1.0f, 0.45f * b)),
                                        area.getTopLeft(),
                                        withAlphaFraction (palette.cardEdge, juce::jlimit (0.0f, 1.0f, 0.28f * b)),
                                        area.getBottomLeft()));
    g.drawRect (area.reduced (0.5f), 1.0f);
}

void paintCellGroup (juce::Graphics& g, const std::vector<GroupCell>& cells, int selected, int hovered,
                     juce::Colour accent, const juce::Font& font, bool square)
{
    if (cells.empty())
        return;

    // Only the two end cells set the group's area, so the cells must come in order along the row.
    const auto first = cells.front().bounds, last = cells.back().bounds;
    auto area = (first.isEmpty() ? last : last.isEmpty() ? first : first.getUnion (last)).toFloat();
    const float corner = square ? 0.0f : themeMetrics.controlCorner;

    // Keeps the square highlight of an end cell inside the group's rounded corners.
    juce::Path clip;
    clip.addRoundedRectangle (area, corner);

    if (square)
        paintCard (g, area, false);
    else
        fillCard (g, area, corner);

    for (int i = 0; i < (int) cells.size(); ++i)
    {
        // Highlights go down before separators, frame and labels, which therefore stay visible on
        // top. A cell both selected and hovered is painted as selected.
        if (i != selected && i != hovered)
            continue;

        const auto cell = cells[(size_t) i].bounds.toFloat();
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (clip);

        if (i == selected)
        {
            g.setColour (accent.withMultipliedAlpha (0.22f));
            g.fillRect (cell);
            // A 40 px cell gets the full 18 px marker, a 20 px cell one of 14 px.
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

    for (size_t i = 1; i < cells.size(); ++i)
        if (area.getHeight() - 4.0f > 0.0f)
            g.fillRect ((float) cells[i].bounds.getX(), area.getY() + 2.0f, 1.0f, area.getHeight() - 4.0f);

    g.setGradientFill (gradientBetween (withAlpha255 (palette.cardEdge, 71), area.getTopLeft(),
                                        withAlpha255 (palette.cardEdge, 115), area.getBottomLeft()));
    g.drawRoundedRectangle (area.reduced (0.5f), corner, 1.0f);

    g.setFont (font);
    const auto fill = cardFillColour();
    const auto selectedInk = perceivedBrightness (fill) < 0.55f ? accent.interpolatedWith (juce::Colours::white, 0.25f)
                                                                : timesInverse (accent, 1.55f);

    for (int i = 0; i < (int) cells.size(); ++i)
    {
        g.setColour ((i == selected ? selectedInk : palette.textMuted).withAlpha (1.0f));
        g.drawText (cells[(size_t) i].label.toUpperCase(), cells[(size_t) i].bounds, juce::Justification::centred,
                    true);
    }
}

juce::String midiNoteName (int note)
{
    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    // Clamping comes first because a negative remainder would index before the table. 61 gives
    // remainder 1 and octave 5 - 1, so "C#4".
    const int n = juce::jlimit (0, 127, note);
    return juce::String (names[n % 12]) + juce::String (n / 12 - 1);
}

} // namespace vantorel::standin
