/*
 * Turns the page's toolbar items into text and pixels. paintToolbarItems walks the item list,
 * treats a run of neighbours with the same group number as one unit, and picks a drawing by the
 * first item's kind and style. Picker rows, tool glyphs and readout strings come from the helpers,
 * which read the selection, the grid setting and the lane state without changing them. Positions
 * come from the bounds already stored in the items, so that list has to be built before painting.
 */
#include "ui/pattern/PatternPage.h"

#include "engine/modulation/ModIds.h"
#include "engine/core/MusicalKernels.h"
#include "ui/pattern/PatternStyle.h"
#include "ui/toolkit/Accents.h"
#include "ui/toolkit/ThemeColours.h"

#include <cmath>
#include <numeric>

namespace vantorel
{
using namespace patternstyle;

// Signatures with unit 8 count in groups of three eighths, 3 x 2520 = 7560 ticks, so a 6/8 bar has
// two beats rather than six. An index outside the table is clamped to its nearest entry.
int PatternPage::beatTicks (int signature)
{
    return timeSignatures[juce::jlimit (0, numTimeSignatures - 1, signature)].unit == 8 ? 7560 : 5040;
}

juce::String PatternPage::noteLengthText (int ticks)
{
    // Lengths that match a grid division take its label; other lengths fall through to a computed
    // fraction.
    for (const auto& division : gridDivisions)
        if (division.ticks == ticks)
            return division.label;

    // 20160 ticks are a whole note, four quarters of 5040, so dividing by the gcd gives the
    // reduced fraction. If no division matches, 7560 has a gcd of 2520 and reads 3/8.
    const int g = std::gcd (ticks, 20160);
    // Denominators above 64 are shown in quarter notes with two decimals instead: 1000 ticks has a
    // gcd of 40, hence denominator 504, and reads 0.20 BT.
    if (g <= 0 || 20160 / g > 64)
        return juce::String (ticks / 5040.0, 2) + " BT";

    return juce::String (ticks / g) + "/" + juce::String (20160 / g);
}

juce::Colour PatternPage::laneColour (int lane)
{
    if (lane < 0 || lane > 3)
        return adjustForTheme (cyan());

    const int index = 48 + lane;
    // Stepping by 0.618034, the golden ratio's fraction, spreads neighbouring lanes apart in hue,
    // and the last two constants squeeze the result into about 0.07 to 0.56. Lane 0 has index 48
    // and a fraction near 0.131, giving a hue of about 0.133; lane 1 lands near 0.433. Adding 1000
    // leaves the fraction alone and keeps the fmod argument positive for small indices.
    const float hue = (float) (std::fmod ((index - 4) * 0.618034 + 0.9371428 + 1000.0, 1.0) * 0.4861111 + 0.06944445);
    return adjustForTheme (juce::Colour::fromHSV (hue, themeMetrics.sourceSaturation, themeMetrics.sourceBrightness, 1.0f));
}

juce::String PatternPage::toolbarItemText (const ToolbarItem& item) const
{
    const int signature = signatureIndex();
    const int bar = ticksPerBar (signature);

    if (item.kind == 0 && item.value == 99)
    {
        // Describes the first selected note, even when several are selected. The flags run
        // parallel to the notes, and testing both sizes keeps the loop in range if they differ.
        for (size_t i = 0; i < pattern.notes.size() && i < selection.size(); ++i)
            if (selection[i] != 0)
            {
                const auto& n = pattern.notes[i];
                // Bar and beat count from 1. With a bar of 20160 ticks and a beat of 5040, a start
                // of 25200 gives bar 2 with 5040 left over, so beat 2. A level of 1.0 reads 127.
                return midiNoteName (n.pitch) + "  " + juce::String (n.start / bar + 1) + "."
                       + juce::String ((n.start % bar) / beatTicks (signature) + 1) + "  " + noteLengthText (n.length)
                       + "  " + juce::String (juce::roundToInt (n.level * 127.0f));
            }
        return {};
    }

    // A stepper item with value 0 shows the live setting instead of its fixed label; kinds not
    // handled here fall back to the label.
    if (item.style == 1 && item.value == 0)
    {
        // patternLengthTicks returns a double, so the division keeps fractions: one and a half
        // bars reads 1.50 BARS.
        if (item.kind == 2)
            return juce::String (patternLengthTicks() / bar, 2) + " BARS";
        if (item.kind == 4)
            return timeSignatures[signature].name;
        if (item.kind == 6)
            return gridDivisions[(size_t) juce::jlimit (0, 12, gridDivision)].label;
    }

    return item.label;
}

void PatternPage::paintToolGlyph (juce::Graphics& g, int tool, juce::Rectangle<float> r, juce::Colour colour)
{
    // Centres a 12 by 8 box in r; the shapes below use its edges L, R, T, B and its midlines M, C.
    // In a cell 20 wide and 16 high the box is inset by 4 on all sides.
    const float L = r.getX() + (r.getWidth() - 12.0f) / 2.0f, T = r.getY() + (r.getHeight() - 8.0f) / 2.0f;
    const float R = L + 12.0f, B = T + 8.0f, M = L + 6.0f, C = T + 4.0f;
    juce::Path path;

    switch (tool)
    {
        case 0:
            path.startNewSubPath (L, B);
            path.lineTo (M, C);
            path.lineTo (R, T);
            break;
        case 1:
            path.startNewSubPath (L, B);
            path.lineTo (R, T);
            break;
        case 2:
            path.startNewSubPath (L, B);
            path.lineTo (L, C);
            path.lineTo (M, C);
            path.lineTo (M, T);
            path.lineTo (R, T);
            break;
        case 3:
            path.startNewSubPath (L, T);
            path.lineTo (M, B);
            path.lineTo (M, T);
            path.lineTo (R, B);
            break;
        case 4:
            path.startNewSubPath (L, B);
            path.lineTo (M, T);
            path.lineTo (M, B);
            path.lineTo (R, T);
            break;
        case 5:
            path.startNewSubPath (L, B);
            path.lineTo (L + 3.0f, T);
            path.lineTo (L + 9.0f, B);
            path.lineTo (R, T);
            break;
        default:
            // Two cubics form one wave cycle. Their control points lie 2 pixels outside the box
            // because a cubic does not reach them: it peaks at three quarters of the 6-pixel
            // offset, 4.5 pixels from the midline.
            path.startNewSubPath (L, C);
            path.cubicTo (L + 2.16f, T - 2.0f, M - 2.16f, T - 2.0f, M, C);
            path.cubicTo (M + 2.16f, B + 2.0f, R - 2.16f, B + 2.0f, R, C);
            break;
    }

    g.setColour (colour);
    g.strokePath (path, juce::PathStrokeType (1.3f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // Tool 0 gets square handles on its three vertices, filled after the stroke so they cover the
    // line.
    if (tool == 0)
        for (auto p : { juce::Point<float> (L, B), juce::Point<float> (M, C), juce::Point<float> (R, T) })
            g.fillRect (juce::Rectangle<float> (3.0f, 3.0f).withCentre (p));
}

// The hover test derives the row's index from its address, so item must refer to an element of
// items; a copy would give a meaningless offset. An active row shows no hover fill.
void PatternPage::paintPickerRow (juce::Graphics& g, const ToolbarItem& item)
{
    const bool active = isActionActive ({ item.kind, item.value });
    const auto r = item.bounds;

    if (active)
    {
        const auto a = inheritedPanelAccent (this);
        g.setColour (item.kind == 28 ? a : withAlpha255 (a, 217));
        g.fillRect (r);
    }
    else if (&item - items.data() == hoveredItem)
    {
        g.setColour (withAlpha255 (outline(), 115));
        g.fillRect (r);
    }

    g.setFont (controlFont());
    g.setColour (active ? background() : mutedText());
    g.drawText (item.label.toUpperCase(), juce::Rectangle<int> (r.getX() + 6, r.getY(), juce::jmax (0, r.getWidth() - 12),
                                                                juce::jmax (0, r.getHeight())),
                juce::Justification::centredLeft, false);
}

void PatternPage::paintToolbarItems (juce::Graphics& g)
{
    const auto accent = inheritedPanelAccent (this);
    const auto font = toolbarFont();

    for (size_t start = 0; start < items.size();)
    {
        // Finds one past the last item of the run. Members of a group must lie next to each other,
        // since the same number further on starts a new unit. end is at least start + 1, so the
        // outer loop moves on.
        size_t end = start + 1;
        while (end < items.size() && items[end].group == items[start].group)
            ++end;

        const auto& first = items[start];

        if (first.kind == 28 || first.kind == 29)
        {
            for (size_t i = start; i < end; ++i)
                paintPickerRow (g, items[i]);
        }
        else if (first.style == 0)
        {
            // Empty bounds on the first item hide the whole group.
            if (! first.bounds.isEmpty())
            {
                std::vector<GroupCell> cells;
                int active = -1, hovered = -1;

                for (size_t i = start; i < end; ++i)
                {
                    cells.push_back ({ items[i].label, items[i].bounds });
                    // active and hovered are positions within the group, while hoveredItem indexes
                    // the whole list, hence the subtraction. -1 means none, and if several cells
                    // are active the last one wins.
                    if (isActionActive ({ items[i].kind, items[i].value }))
                        active = (int) (i - start);
                    if ((int) i == hoveredItem)
                        hovered = (int) (i - start);
                }

                paintCellGroup (g, cells, active, hovered, accent, font, true);

                // Runs after paintCellGroup so that the glyphs and lane stripes land on top of the
                // cells.
                for (size_t i = start; i < end; ++i)
                {
                    const auto& item = items[i];
                    if (item.kind == 7)
                        paintToolGlyph (g, item.value, item.bounds.toFloat(),
                                        isActionActive ({ 7, item.value }) ? contrastingInk (accent) : mutedText());
                    else if (item.kind == 25)
                    {
                        const auto r = item.bounds;
                        const int h = juce::jmin (r.getHeight(), 2);
                        g.setColour (laneColour (item.value).withAlpha (isLaneBypassed (item.value) ? 0.25f : 1.0f));
                        g.fillRect (r.getX() + 4, r.getBottom() - h, juce::jmax (0, r.getWidth() - 8), h);
                    }
                }
            }
        }
        else if (first.style == 1)
        {
            // A stepper is exactly three items in the order left arrow, value, right arrow; a
            // style 1 group of another size paints nothing.
            if (end - start == 3)
            {
                const auto& left = items[start];
                const auto& middle = items[start + 1];
                const auto& right = items[start + 2];
                const auto span = left.bounds.getUnion (right.bounds);
                paintCard (g, span.toFloat().expanded (2.0f, 1.0f), true);
                g.setFont (font);
                g.setColour (text());
                g.drawText (toolbarItemText (middle).toUpperCase(), middle.bounds, juce::Justification::centred, true);
                g.setColour ((int) start == hoveredItem ? text() : mutedText());
                g.drawText ("<", left.bounds, juce::Justification::centred, true);
                g.setColour ((int) start + 2 == hoveredItem ? text() : mutedText());
                g.drawText (">", right.bounds, juce::Justification::centred, true);
            }
        }
        else if (first.style == 2)
        {
            const auto content = toolbarItemText (first);
            if (content.isNotEmpty())
            {
                const auto r = first.bounds;
                paintCard (g, r.toFloat(), true);
                g.setFont (captionFont());
                g.setColour (text());
                g.drawText (content.toUpperCase(), juce::Rectangle<int> (r.getX() + 6, r.getY(), juce::jmax (0, r.getWidth() - 12),
                                                                         juce::jmax (0, r.getHeight())),
                            juce::Justification::centred, false);
            }
        }
        else if (first.style == 3)
        {
            g.setFont (captionFont());
            g.setColour (first.label == "PATTERN" ? accent : mutedText());
            g.drawText (first.label.toUpperCase(), first.bounds, juce::Justification::centredLeft, false);
        }
        else if (first.style == 4)
        {
            const auto c = first.bounds.toFloat().getCentre();
            juce::Path arrows;
            // Value 0 gives a horizontal double arrow, other values a vertical one, drawn as two
            // 5-pixel arrows from the centre outwards.
            const auto a = first.value == 0 ? juce::Point<float> (c.x - 5.0f, c.y) : juce::Point<float> (c.x, c.y - 5.0f);
            const auto b = first.value == 0 ? juce::Point<float> (c.x + 5.0f, c.y) : juce::Point<float> (c.x, c.y + 5.0f);
            arrows.addArrow ({ c, a }, 1.2f, 4.0f, 3.0f);
            arrows.addArrow ({ c, b }, 1.2f, 4.0f, 3.0f);
            g.setColour (mutedText());
            g.fillPath (arrows);
        }

        start = end;
    }
}
} // namespace vantorel
