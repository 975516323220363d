/*
 * Draws the modulation routing table from layout and model data that the page already holds;
 * nothing here changes a route. paintItems fixes the order: panels and scroll bars first, then
 * counts, captions, the global row and grid lines, and the route rows last, so that row fills lie
 * over the grid. A visible row is addressed by its slot N, and rowScroll + N gives the entry in
 * rows, while hover ids are built from the slot alone. sourceDragImage stands apart and renders a
 * small chip for a source into an image of its own.
 */
#include "ui/routing/ModRoutingPage.h"

#include "engine/modulation/ModIds.h"
#include "processor/VantorelProcessor.h"
#include "ui/routing/DrawerText.h"
#include "ui/routing/RoutingColours.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/PointerState.h"
#include "ui/toolkit/Theme.h"
#include "ui/toolkit/ThemeColours.h"

#include <cmath>

namespace vantorel
{
namespace
{
// Shared by the captions of the MIN, MAX and CURVE columns, in that order.
const juce::Colour minColour (0xff7fb2d9), maxColour (0xffb9a7e0), curveColour (0xffe0c07f);

juce::Font chipFont() { return namedFont (namedFontChip); }

// An index outside the source table falls back to cyan, so sourceColourAt is called with a valid
// index only.
juce::Colour colourOfSource (int source)
{
    return source >= 0 && source < numModSources ? sourceColourAt (source) : routingColours::cyan();
}

// A zero is still drawn, but faint, so the column keeps its shape and sources with routes stand
// out.
void drawCount (juce::Graphics& g, juce::Rectangle<float> box, int count, juce::Colour lit)
{
    using namespace routingColours;
    g.setColour (count > 0 ? lit : dimText().withAlpha (0.45f));
    g.setFont (chipFont());
    g.drawText (juce::String (count), box, juce::Justification::centredRight, false);
}
} // namespace

void ModRoutingPage::paintItems (juce::Graphics& g)
{
    paintTitledPanel (g, leftPanel, "SOURCE");
    drawDividerLeftOf (g, rightPanel);
    paintTitledPanel (g, rightPanel, {});

    paintScrollBar (g, sourceBar, (int) sourceList.size(), sourceScroll, sourceRowsVisible);
    paintScrollBar (g, rowBar, (int) rows.size(), rowScroll, rowsVisible);
    paintCounts (g);
    paintCaptions (g);
    paintGlobalRow (g);
    paintGrid (g);
    for (int N = 0; N < (int) routeRowBands.size(); ++N)
        paintRouteRow (g, N);
}

// Draws a track and, when there is more than fits, a thumb; n is the item count and v how many are
// visible. With n = 40, v = 10, scroll = 15 and a bar 200 high, f is 0.25, position is 15 / 30 =
// 0.5, and a thumb 50 high starts 75 below the top.
void ModRoutingPage::paintScrollBar (juce::Graphics& g, juce::Rectangle<float> bar, int n, int scroll,
                                     int v) const
{
    if (bar.getWidth() <= 0.0f || bar.getHeight() <= 0.0f)
        return;
    const float corner = std::min (bar.getWidth() * 0.5f, themeMetrics.fieldCorner);
    // The cast selects JUCE's 0 to 255 overload of withAlpha; 128 is about half opaque.
    g.setColour (routingColours::edge().withAlpha ((juce::uint8) 128));
    g.fillRoundedRectangle (bar, corner);
    // When everything fits, the bare track stays as the sign that there is nothing to scroll.
    if (n <= v || n <= 0)
        return;

    // The floor of 0.12 keeps the thumb visible in very long lists. Because the travel below is (1
    // - f) of the bar, the thumb still ends exactly at the bottom at full scroll.
    const float f = juce::jlimit (0.12f, 1.0f, (float) v / (float) n);
    const float position = juce::jlimit (0.0f, 1.0f, (float) scroll / (float) std::max (1, n - v));
    const float thumbHeight = bar.getHeight() * f;
    const float top = bar.getY() + (1.0f - f) * bar.getHeight() * position;
    g.setColour (routingColours::accent().withAlpha ((juce::uint8) 191));
    g.fillRoundedRectangle ({ bar.getX(), top, bar.getWidth(), thumbHeight }, corner);
}

void ModRoutingPage::paintCounts (juce::Graphics& g)
{
    // The total runs over all sources, not only those in sourceList, so it does not depend on what
    // the list shows.
    int total = 0;
    for (int s = 0; s < numModSources; ++s)
        total += routeCountFor (s);
    drawCount (g, totalCountBox, total, routingColours::cyan());

    // Band i shows the source at sourceScroll + i. The loop ends with the list, which leaves bands
    // past the last source blank.
    for (size_t i = 0; i < sourceRowBands.size() && sourceScroll + (int) i < (int) sourceList.size(); ++i)
    {
        const auto& band = sourceRowBands[i];
        const float w = std::min (band.getWidth(), 22.0f);
        drawCount (g, { band.getRight() - w, band.getY(), w, band.getHeight() },
                   routeCountFor (sourceList[(size_t) sourceScroll + i]), routingColours::accent());
    }
}

void ModRoutingPage::paintCaptions (juce::Graphics& g)
{
    using namespace routingColours;
    // Captions and colours are parallel tables indexed by column, so a new or moved column needs
    // the same change in both, in the limit of 10 below and in the alignment test on k.
    static const char* const captions[] = { "", "", "", "SOURCE", "DESTINATION", "AMOUNT", "MIN", "MAX", "CURVE",
                                            "VIA" };
    const juce::Colour colours[] = { dimText(), dimText(), dimText(), accent(),    secondaryText(),
                                     accent(),  minColour, maxColour, curveColour, cyan() };
    for (size_t k = 0; k < captionCells.size() && k < 10; ++k)
    {
        const auto& cell = captionCells[k];
        if (cell.getWidth() <= 0.0f || cell.getHeight() <= 0.0f || *captions[k] == 0)
            continue;
        // Columns up to DESTINATION hold left-aligned text and the rest hold centred values, and
        // each caption follows its column.
        drawCaption (g, cell, captions[k],
                     k <= 4 ? juce::Justification::centredLeft : juce::Justification::centred,
                     colours[k].withAlpha (0.85f));
    }
}

void ModRoutingPage::paintGlobalRow (juce::Graphics& g)
{
    using namespace routingColours;
    if (globalBand.getWidth() <= 0.0f || globalBand.getHeight() <= 0.0f || columnEdges.size() < 2)
        return;

    // The row lights up when at least one global parameter is off its normalised centre of 0.5.
    // The 0.002 margin absorbs rounding: 0.501 still counts as neutral, 0.51 as active. Ids
    // without a parameter are skipped.
    bool active = false;
    for (const char* id : { "mod-global-amount", "mod-global-min", "mod-global-max", "mod-global-curve" })
        if (auto* parameter = state.getParameter (id))
            active = active || std::abs (parameter->getValue() - 0.5f) > 0.002f;

    g.setColour (routeTrack().withAlpha (active ? 0.55f : 0.3f));
    g.fillRect (globalBand);

    // Column 4 is the destination column, so the label lines up with the destination names below
    // it.
    const auto cell = cellBounds (4, globalBand.getY(), globalBand.getHeight());
    drawCaption (g, cell.withTrimmedLeft (std::min (4.0f, cell.getWidth())), "GLOBAL",
                 juce::Justification::centredLeft,
                 active ? secondaryText().withAlpha (0.95f) : dimText().withAlpha (0.6f));

    g.setColour (outline().withAlpha (0.8f));
    g.fillRect (juce::Rectangle<float> (columnEdges.front(), globalBand.getBottom(),
                                        columnEdges.back() - columnEdges.front(), 1.0f));
}

void ModRoutingPage::paintGrid (juce::Graphics& g)
{
    using namespace routingColours;
    if (routeRowBands.empty() || columnEdges.size() < 2)
        return;
    const float left = columnEdges.front(), right = columnEdges.back();
    const float top = captionBand.getY(), bottom = routeRowBands.back().getBottom();

    g.setColour (outline().withAlpha (0.5f));
    // Only inner edges get a line: five edges give lines at indexes 1, 2 and 3. Writing the test
    // as i + 1 < size avoids subtracting from an unsigned size. std::floor puts the thin lines on
    // whole coordinates so they are not smeared over two.
    for (size_t i = 1; i + 1 < columnEdges.size(); ++i)
        g.fillRect (juce::Rectangle<float> (std::floor (columnEdges[i]), top, 1.0f, bottom - top));
    g.fillRect (juce::Rectangle<float> (left, std::floor (captionBand.getBottom()), right - left, 1.0f));

    g.setColour (outline().withAlpha (0.28f));
    for (size_t N = 1; N < routeRowBands.size(); ++N)
        g.fillRect (juce::Rectangle<float> (left, std::floor (routeRowBands[N].getY()), right - left, 1.0f));
}

void ModRoutingPage::paintRouteRow (juce::Graphics& g, int N)
{
    using namespace routingColours;
    // Slots past the end of the list draw nothing, not even a stripe.
    const int r = rowScroll + N;
    if (r < 0 || r >= (int) rows.size())
        return;
    const auto& row = rows[(size_t) r];
    const auto band = routeRowBands[(size_t) N];
    // Stripes follow the slot rather than the route, so they stand still while the rows scroll
    // through them.
    if (N % 2 == 1)
    {
        g.setColour (cardFillColour().withAlpha (0.55f));
        g.fillRect (band);
    }

    const float y = band.getY() + 1.0f, h = band.getHeight() - 2.0f;
    const int hovered = hoveredItemId();

    // Bypass button.
    if (const auto cell = cellBounds (0, y, h); cell.getWidth() - 6.0f > 4.0f && cell.getHeight() - 4.0f > 4.0f)
    {
        const juce::Rectangle<float> box (cell.getX() + 3.0f, cell.getY() + 2.0f, cell.getWidth() - 6.0f,
                                          cell.getHeight() - 4.0f);
        // Hover ids come in blocks of 20: 620 for polarity, 640 for bypass and 660 for source,
        // each plus the slot. A slot number of 20 or more would run into the next block.
        const bool over = hovered == 640 + N;
        if (row.bypassed)
        {
            g.setColour (routingColours::coral().withAlpha (over ? 0.92f : 0.78f));
            g.fillRect (box);
            // The colour left set by either branch is the one the BYP text is drawn in.
            g.setColour (palette.background);
        }
        else
        {
            g.setColour (outline().withAlpha (over ? 0.8f : 0.45f));
            g.drawRect (box, 1.0f);
            g.setColour (dimText().withAlpha (over ? 0.95f : 0.5f));
        }
        g.setFont (chipFont());
        g.drawText ("BYP", box, juce::Justification::centred, false);
    }

    // Polarity glyph: one half of the square for a unipolar source, both for a bipolar one.
    {
        const auto cell = cellBounds (1, y, h);
        const auto colour = colourOfSource (row.source);
        // A polarity that cannot be switched stays pale and ignores the pointer.
        g.setColour (! row.polaritySwitchable    ? colour.withAlpha (0.3f)
                     : hovered == 620 + N ? colour
                                          : colour.withAlpha (0.85f));
        const float C = std::min (cell.getWidth(), cell.getHeight()) - 6.0f;
        if (C > 3.0f)
        {
            const auto square = juce::Rectangle<float> (C, C).withCentre (cell.getCentre());
            g.drawRect (square, 1.0f);
            // With C = 12, k is 8 and the first triangle has its right angle at (2, 2) inside the
            // square, with legs of 6.8. The second mirrors it from the corner at (10, 10), and the
            // 1.2 taken off each leg leaves a diagonal gap between them.
            const float sx = square.getX(), sy = square.getY(), k = std::max (C - 4.0f, 0.0f);
            juce::Path lower;
            lower.addTriangle (sx + 2.0f, sy + 2.0f, sx + 2.0f + k - 1.2f, sy + 2.0f, sx + 2.0f, sy + 2.0f + k - 1.2f);
            g.fillPath (lower);
            if (row.bipolar)
            {
                juce::Path upper;
                upper.addTriangle (sx + 2.0f + k, sy + 3.2f, sx + 2.0f + k, sy + 2.0f + k, sx + 3.2f, sy + 2.0f + k);
                g.fillPath (upper);
            }
        }
    }

    // Grip.
    if (const auto cell = cellBounds (2, y, h); cell.getWidth() > 0.0f && cell.getHeight() > 0.0f)
    {
        // pressedRow is compared with the list index r, not the slot, so the highlight stays with
        // the pressed route if the list scrolls.
        const bool over = r == pressedRow || cell.contains (pointer::position (*this).toFloat());
        g.setColour (dimText().withAlpha (over ? 0.95f : 0.45f));
        for (int i = 0; i < 3; ++i)
            g.fillRect (juce::Rectangle<float> (cell.getCentreX() - 3.0f, cell.getCentreY() - 4.5f + 4.0f * (float) i,
                                                6.0f, 1.0f));
    }

    // Source.
    if (const auto cell = cellBounds (3, y, h);
        sourceColumnShown && cell.getWidth() > 0.0f && cell.getHeight() > 0.0f)
    {
        const juce::Rectangle<float> inner (cell.getX() + 2.0f, cell.getY() + 1.0f,
                                            std::max (0.0f, cell.getWidth() - 4.0f),
                                            std::max (0.0f, cell.getHeight() - 2.0f));
        const bool over = hovered == 660 + N;
        if (over)
        {
            g.setColour (accent().withAlpha (0.18f));
            g.fillRect (inner);
        }
        const auto text = juce::String (modSourceIds[row.source]).toUpperCase();
        const auto font = chipFont();
        g.setFont (font);
        g.setColour (accent().withAlpha (over ? 1.0f : 0.85f));
        g.drawText (text, inner.withTrimmedLeft (std::min (2.0f, inner.getWidth())), juce::Justification::centredLeft,
                    false);
        if (over)
        {
            // The underline starts where the text does and is cut to the cell. In a very narrow
            // cell the width turns negative, hence the test before the fill.
            const float width = std::min (font.getStringWidthFloat (text), inner.getWidth() - 4.0f);
            if (width > 0.0f)
                g.fillRect (juce::Rectangle<float> (inner.getX() + 2.0f, inner.getBottom() - 1.0f, width, 1.0f));
        }
    }

    // Destination.
    if (const auto cell = cellBounds (4, y, h).toNearestInt(); ! cell.isEmpty())
    {
        // drawFittedText needs an integer rectangle, which is why the cell was rounded. Long names
        // are squeezed to 75 percent width at the least before being shortened.
        g.setColour (secondaryText());
        g.setFont (namedFont (namedFontControl));
        g.drawFittedText (prettyParameterId (row.destination).toUpperCase(), cell, juce::Justification::centredLeft, 1,
                          0.75f);
    }
}

juce::Image ModRoutingPage::sourceDragImage (int source)
{
    // The image starts out cleared to transparent, so the area outside the rounded chip lets the
    // background through.
    juce::Image image (juce::Image::ARGB, 56, 18, true);
    juce::Graphics g (image);
    const auto colour = colourOfSource (source);
    const float corner = themeMetrics.controlCorner;
    g.setColour (colour.withAlpha ((juce::uint8) 46));
    g.fillRoundedRectangle ({ 1.0f, 1.0f, 54.0f, 16.0f }, corner);
    g.setColour (colour);
    // The half-unit offset centres the 1 wide stroke between whole coordinates, so it covers 1 to
    // 2 exactly and stays sharp.
    g.drawRoundedRectangle ({ 1.5f, 1.5f, 53.0f, 15.0f }, corner, 1.0f);
    g.setColour (routingColours::text());
    g.setFont (chipFont());
    const auto id = source >= 0 && source < numModSources ? juce::String (modSourceIds[source]) : juce::String();
    g.drawText (prettyParameterId (id).toUpperCase(), juce::Rectangle<float> (1.0f, 1.0f, 54.0f, 16.0f),
                juce::Justification::centred, false);
    return image;
}
} // namespace vantorel
