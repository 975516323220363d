/*
 * Lays out and paints the signal strip, and finds the lane under a point. computeFlowLayout sorts
 * the occupied slots into three lanes and turns them into rectangles. paintFlowStrip,
 * paintLaneZones and laneZoneAt each compute that layout afresh, so what is drawn and what is hit
 * come from the same numbers. Lane 0 is in line, 1 is bus A and 2 is bus B, while the layout's bus
 * arrays are indexed by lane minus 1.
 */
#include "ui/effects/FxRackPage.h"
#include "ui/routing/RoutingColours.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/StyleKeys.h"
#include "ui/toolkit/Theme.h"

namespace vantorel
{
namespace
{
juce::Rectangle<int> grownClamped (juce::Rectangle<int> r, int dx, int dy)
{
    return { r.getX() - dx, r.getY() - dy, juce::jmax (0, r.getWidth() + 2 * dx), juce::jmax (0, r.getHeight() + 2 * dy) };
}

juce::String displayNameOf (int type)
{
    if (type <= 0 || type >= numFxTypes)
        return {};
    return upperCased (fxTypes[type].longName != nullptr ? fxTypes[type].longName : fxTypes[type].name);
}
} // namespace

FxRackPage::FlowLayout FxRackPage::computeFlowLayout() const
{
    FlowLayout L;
    // Slots are visited in ascending order, so the cards of a lane keep the rack order. A card's
    // lane comes from this sorting and not from slotLane, so a per-note slot also gets the colour
    // of lane 0.
    std::vector<int> lanes[3];
    for (int i = 0; i < numFxSlots; ++i)
        if (slotType (i) != 0)
            lanes[runsPerNote (i) ? 0 : juce::jlimit (0, 2, slotLane (i))].push_back (i); // per note is in line

    const auto area = areaBounds (1);
    const int ax = area.getX(), ay = area.getY(), aw = area.getWidth(), ah = area.getHeight();
    const int x = ax + 6, d = juce::jmax (0, aw - 12);
    // U is the height still to hand out, after 19 px above and 3 px below. Each row takes its wish
    // or whatever is left, and the buses get the rest, so they shrink first on a short strip. A
    // height of 200 gives 178: 12 for the caption, 17 for the cards, 4 for the gap, 12 for the
    // stems and 133 for the buses.
    int U = juce::jmax (0, ah - 22);

    const int m1 = juce::jmin (U, 12);
    L.seriesCaption = { x, ay + 19, d, m1 };
    U -= m1;

    const int y1 = ay + 19 + m1;
    const int m2 = juce::jmin (U, 17);
    U -= m2;
    // Caption and card row form one drop target; with no room for cards it is the caption alone.
    L.seriesZone = (d < 1 || m2 < 1) ? L.seriesCaption : juce::Rectangle<int> (x, ay + 19, d, m1 + m2);

    L.seriesIsEmpty = lanes[0].empty();
    if (L.seriesIsEmpty)
        L.seriesEmptyHint = { x, y1, d, m2 };
    else
    {
        const int n = (int) lanes[0].size();
        // Dividing by at least four keeps a few cards from stretching across the strip. With d =
        // 158, two cards get 39 px each and six get 26, less 3 px of gap.
        const int g = d / juce::jmax (4, n);
        for (int k = 0; k < n; ++k)
        {
            const int slot = lanes[0][(size_t) k];
            L.cards.push_back ({ slotType (slot), slot, 0, { x + g * k, y1, juce::jmax (0, g - 3), m2 } });
        }
    }

    const int gap = juce::jmin (U, 4);
    const int yb = y1 + m2 + gap;
    U -= gap;
    const int m3 = juce::jmin (U, 12);
    L.stems = { x, yb + U - m3, d, m3 };
    const int u = U - m3;

    const int half = d / 2;
    const int cw = juce::jmax (0, half - 4);
    const int c = juce::jmin (u, 12);
    const int rows = juce::jmax (1, (int) juce::jmax (lanes[1].size(), lanes[2].size()));
    // Both buses share one row pitch, set by the longer list, so their cards line up. With 60 px
    // below the caption and 5 rows the pitch is 12 and a card is 10 px high.
    const int p = juce::jlimit (10, 17, (u - c) / rows);

    for (int b = 0; b < 2; ++b)
    {
        const int bx = x + b * half;
        L.busZone[b] = { bx, yb, cw, u };
        L.busCaption[b] = { bx, yb, cw, c };
        if (b == 0)
        {
            // The chain toggle takes the right end of bus A's caption row, at most 34 px and at
            // most half the row: a width of 75 leaves 41 for the caption.
            const int t = juce::jmin (cw / 2, 34, cw);
            L.busCaption[0].setWidth (cw - t);
            L.chainToggle = { bx + cw - t, yb, t, c };
        }

        const auto& list = lanes[b + 1];
        L.busIsEmpty[b] = list.empty();
        if (L.busIsEmpty[b])
            L.busEmptyHint[b] = { bx, yb + c, cw, juce::jmax (0, p) };
        else
            for (int k = 0; k < (int) list.size(); ++k)
                L.cards.push_back ({ slotType (list[(size_t) k]), list[(size_t) k], b + 1,
                                     { bx, yb + c + p * k, cw, juce::jmax (0, p - 2) } });
    }
    return L;
}

juce::Rectangle<int> FxRackPage::laneZone (const FlowLayout& L, int lane) const
{
    // The growth closes the gaps between zones. The buses lie 4 px apart and each grows by 2, so
    // they meet without overlapping; the full 4 px gap below the series zone closes in the same
    // way.
    if (lane == 0)
        return grownClamped (L.seriesZone, 3, 2);
    if (lane == 1 || lane == 2)
        return grownClamped (L.busZone[lane - 1], 2, 2);
    return {};
}

int FxRackPage::laneZoneAt (juce::Point<int> p) const
{
    // Points outside the strip are turned away before any layout is computed; -1 means no lane.
    if (p.x < 508 || p.x > 677 || p.y < 86 || p.y >= getHeight())
        return -1;
    const auto L = computeFlowLayout();
    for (int z = 0; z < 3; ++z)
        if (laneZone (L, z).contains (p))
            return z;
    return -1;
}

void FxRackPage::paintFlowCaption (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text,
                                   juce::Colour colour)
{
    g.setFont (namedFont (namedFontCaption));
    g.setColour (colour.withAlpha (0.5f));
    g.drawText (upperCased (text), area, juce::Justification::centredLeft, false);
}

void FxRackPage::paintFlowHint (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text)
{
    g.setFont (namedFont (namedFontCaption));
    g.setColour (routingColours::secondaryText().withAlpha ((juce::uint8) 61));
    g.drawText (upperCased (text), area, juce::Justification::centredLeft, false);
}

void FxRackPage::paintFlowStrip (juce::Graphics& g)
{
    g.setFont (namedFont (namedFontSwitch));
    g.setColour (routingColours::secondaryText().withAlpha (0.5f));
    g.drawText ("SIGNAL", juce::Rectangle<int> (514, 86, 158, 16), juce::Justification::centredLeft, false);

    const auto L = computeFlowLayout();
    const int s = selectedSlot();
    const float corner = themeMetrics.controlCorner;

    paintFlowCaption (g, L.seriesCaption, "Series - in line", routingColours::secondaryText());
    paintFlowCaption (g, L.busCaption[0], "FX bus A", routingColours::cyan());
    paintFlowCaption (g, L.busCaption[1], "FX bus B", defaultAccent);

    // Without the parameter no toggle is drawn, though the layout still keeps its place.
    if (auto* chain = parameter ("fx-chain-ab"))
    {
        const bool on = chain->getValue() > 0.5f;
        const bool hovered = hover.kind == ZoneKind::ChainToggle;
        const auto R = L.chainToggle.toFloat();
        const auto inner = juce::Rectangle<float> (R.getX() + 0.5f, R.getY() + 0.5f, juce::jmax (0.0f, R.getWidth() - 1.0f),
                                                   juce::jmax (0.0f, R.getHeight() - 1.0f));
        g.setColour (defaultAccent.withAlpha (on ? (hovered ? 0.34f : 0.22f) : (hovered ? 0.12f : 0.0f)));
        g.fillRoundedRectangle (inner, corner);
        g.setColour (defaultAccent.withAlpha (on ? 0.7f : hovered ? 0.4f : 0.18f));
        g.drawRoundedRectangle (inner, corner, 1.0f);
        g.setFont (namedFont (namedFontChip));
        g.setColour (on ? routingColours::text().withAlpha (0.95f) : routingColours::secondaryText().withAlpha (hovered ? 0.7f : 0.4f));
        // The embedded faces have no arrow glyph, so the arrow of "->B" is drawn.
        const auto font = g.getCurrentFont();
        const float textWidth = font.getStringWidthFloat ("B"), arrowWidth = 7.0f, gapWidth = 2.0f;
        const float left = R.getCentreX() - (arrowWidth + gapWidth + textWidth) / 2.0f, cy = R.getCentreY();
        juce::Path arrow;
        // The shaft stops 1.5 px before the tip, inside the 3 px head, so its blunt end doesn't
        // show past the point.
        arrow.addLineSegment ({ left, cy, left + arrowWidth - 1.5f, cy }, 1.0f);
        arrow.addTriangle (left + arrowWidth, cy, left + arrowWidth - 3.0f, cy - 2.5f, left + arrowWidth - 3.0f, cy + 2.5f);
        // On a toggle too narrow for arrow, gap and letter the arrow is dropped, while the letter
        // is still drawn.
        if (R.getWidth() >= arrowWidth + gapWidth + textWidth)
            g.fillPath (arrow);
        g.drawText ("B", juce::Rectangle<float> (left + arrowWidth + gapWidth, R.getY(), textWidth + 2.0f, R.getHeight()),
                    juce::Justification::centredLeft, true);
    }

    if (L.seriesIsEmpty)
        paintFlowHint (g, L.seriesEmptyHint, "nothing in line");
    for (int b = 0; b < 2; ++b)
        if (L.busIsEmpty[b])
            paintFlowHint (g, L.busEmptyHint[b], "empty");

    const auto st = L.stems;
    const int label = juce::jmin (st.getWidth(), 40);
    g.setFont (namedFont (namedFontCaption));
    g.setColour (routingColours::secondaryText().withAlpha (0.4f));
    g.drawText ("STEMS", juce::Rectangle<int> (st.getX(), st.getY(), label, st.getHeight()), juce::Justification::centredLeft, false);
    const int cell = juce::jmax (26, (st.getWidth() - label) / 3);
    const juce::Colour stemInks[] = { routingColours::secondaryText(), routingColours::cyan(), defaultAccent };
    static const char* const stemNames[] = { "DRY", "A", "B" };
    for (int k = 0; k < 3; ++k)
    {
        // Output bus 0 is the main output, so the stems are buses 1 to 3 in the order of
        // stemNames. A bus that doesn't exist comes back as null and a disabled one has no
        // channels; both leave the label faint.
        const auto* bus = processor.getBus (false, k + 1);
        const bool active = bus != nullptr && bus->getNumberOfChannels() > 0;
        g.setColour (stemInks[k].withAlpha (active ? 0.85f : 0.22f));
        g.drawText (stemNames[k], juce::Rectangle<int> (st.getX() + label + k * cell, st.getY(), cell, st.getHeight()),
                    juce::Justification::centredLeft, false);
    }

    g.setFont (namedFont (namedFontChip));
    for (const auto& C : L.cards)
    {
        const bool live = slotIsLive (C.slot);
        const auto ink = laneColour (C.lane);
        const bool hovered = hover == Zone { ZoneKind::FlowCard, C.slot };
        const auto b = C.bounds.toFloat();
        g.setColour (ink.withAlpha (live ? (hovered ? 0.3f : 0.2f) : (hovered ? 0.14f : 0.06f)));
        g.fillRoundedRectangle ({ b.getX() + 0.5f, b.getY() + 0.5f, juce::jmax (0.0f, b.getWidth() - 1.0f),
                                  juce::jmax (0.0f, b.getHeight() - 1.0f) },
                                corner);
        // Selection shows in the outline alone and goes before the live state, so a selected slot
        // keeps a strong edge even when it isn't live.
        g.setColour (ink.withAlpha (C.slot == s ? 0.95f : live ? 0.6f : 0.24f));
        g.drawRoundedRectangle ({ b.getX() + 1.0f, b.getY() + 1.0f, juce::jmax (0.0f, b.getWidth() - 2.0f),
                                  juce::jmax (0.0f, b.getHeight() - 2.0f) },
                                corner, 1.0f);
        g.setColour (live ? routingColours::text().withAlpha (0.95f) : routingColours::secondaryText().withAlpha (0.4f));
        g.drawText (displayNameOf (C.type), C.bounds, juce::Justification::centred, true);
    }
}

void FxRackPage::paintLaneZones (juce::Graphics& g)
{
    const auto L = computeFlowLayout();
    const juce::Colour inks[] = { routingColours::secondaryText(), routingColours::cyan(), defaultAccent };
    const float corner = 0.0f; // the theme's lane zone corner
    for (int z = 0; z < 3; ++z)
    {
        const auto r = laneZone (L, z).toFloat();
        // A dropLane of -1 matches no zone, so all three keep their dashed outline.
        const bool target = z == dropLane;
        g.setColour (inks[z].withAlpha (target ? 0.16f : 0.05f));
        g.fillRoundedRectangle (r, corner);
        const auto outline = juce::Rectangle<float> (r.getX() + 0.5f, r.getY() + 0.5f, juce::jmax (0.0f, r.getWidth() - 1.0f),
                                                     juce::jmax (0.0f, r.getHeight() - 1.0f));
        if (target)
        {
            g.setColour (inks[z].withAlpha (0.95f));
            g.drawRoundedRectangle (outline, corner, 1.6f);
        }
        else
        {
            g.setColour (inks[z].withAlpha (0.4f));
            drawDashedRoundedRect (g, outline, corner, 3.0f, 3.0f);
        }
    }
}
} // namespace vantorel
