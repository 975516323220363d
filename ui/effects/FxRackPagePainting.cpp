/*
 * Paints the page from the current slot settings and the page's hover, pulse, flash and drag
 * state, without changing any of them. paint draws the cards, then the editor header, the signal
 * strip and the tail header, with the divider lines last. paintSlotCard draws either a dashed
 * placeholder for an empty slot or the full card header for a filled one. paintOverChildren runs
 * once the child controls are drawn, so the shade and drop marks of a drag cover them too.
 */
#include "ui/effects/CardPainting.h"
#include "ui/effects/FxRackPage.h"
#include "ui/effects/FxTypeLists.h"
#include "ui/routing/DrawerText.h"
#include "ui/routing/RoutingColours.h"
#include "ui/toolkit/Accents.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/PaintingHelpers.h"
#include "ui/toolkit/StyleKeys.h"
#include "ui/toolkit/ThemeColours.h"

namespace vantorel
{
namespace
{
// The look of a module that is switched off, whatever the component's own state.
juce::Colour dimmedAsOff (juce::Colour c)
{
    const auto desaturated = c.withSaturation (themeExtras.dimSaturation);
    return desaturated.withBrightness (juce::jmin (1.0f, desaturated.getBrightness() * themeExtras.dimBrightness));
}

juce::String catalogueName (int type, bool preferLong)
{
    // Type 0 is an empty slot, and a value past the table must not index fxTypes; both give an
    // empty string.
    if (type <= 0 || type >= numFxTypes)
        return {};
    const auto& info = fxTypes[type];
    return upperCased (preferLong && info.longName != nullptr ? info.longName : info.name);
}

void fillTriangle (juce::Graphics& g, juce::Point<float> a, juce::Point<float> b, juce::Point<float> c)
{
    juce::Path p;
    p.addTriangle (a, b, c);
    g.fillPath (p);
}
} // namespace

void drawDashedRoundedRect (juce::Graphics& g, juce::Rectangle<float> area, float corner, float dash, float gap)
{
    juce::Path outline, dashed;
    outline.addRoundedRectangle (area, corner);
    const float pattern[] = { dash, gap };
    // createDashedStroke turns the outline into the shapes of the dashes, so the result is filled,
    // not stroked. The pattern is one drawn length and one gap, hence the count of 2.
    juce::PathStrokeType (1.0f).createDashedStroke (dashed, outline, pattern, 2);
    g.fillPath (dashed);
}

void FxRackPage::paint (juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight();
    g.fillAll (panelFillColour());

    for (int i = 0; i < numFxSlots; ++i)
        paintSlotCard (g, i);

    paintEditorHeader (g);
    paintFlowStrip (g);
    paintTailHeader (g);

    // Dividers come last so that no card fill covers them. The line at y = 85 closes the 86 px
    // card row, and the lines between the lower areas start right below it.
    g.setColour (dividerColour());
    g.fillRect (0, 85, W, 1);
    for (int i = 1; i < numFxSlots; ++i)
        g.fillRect (cardBounds (i).getX() - 1, 0, 1, 86);
    g.fillRect (areaBounds (1).getX() - 1, 86, 1, juce::jmax (0, H - 86));
    g.fillRect (areaBounds (2).getX() - 1, 86, 1, juce::jmax (0, H - 86));
}

void FxRackPage::paintEditorHeader (juce::Graphics& g)
{
    const int s = selectedSlot();
    const auto font = namedFont (namedFontSwitch);
    g.setFont (font);
    g.setColour (routingColours::secondaryText().withAlpha (0.5f));
    const auto slotText = s < 0 ? juce::String ("RACK EMPTY") : "SLOT " + juce::String (s + 1);
    g.drawText (slotText, juce::Rectangle<int> (8, 86, 494, 16), juce::Justification::centredLeft, false);
    if (s < 0)
        return;

    // The name starts 10 px after the slot text, at 8 + w + 10, and its width shrinks by w so that
    // it ends at x = 502 like the slot text's box. With w = 40 it covers 58 to 502.
    const int w = (int) font.getStringWidthFloat (slotText);
    g.setColour (routingColours::text());
    g.drawText (catalogueName (slotType (s), true), juce::Rectangle<int> (w + 18, 86, juce::jmax (0, 484 - w), 16),
                juce::Justification::centredLeft, true);
}

void FxRackPage::paintTailHeader (juce::Graphics& g)
{
    static const char* const captions[] = { "BUS", "PLACE", "EQ", "DYN" };
    std::vector<GroupCell> cells;
    const auto cellBounds = tailTabCells();
    for (int i = 0; i < 4; ++i)
        cells.push_back ({ captions[i], cellBounds[(size_t) i] });

    const auto accent = inheritedPanelAccent (this);
    // The tab is passed as a cell index, so the captions must stay in the order of the TailTab
    // enum; -1 means that no cell is hovered.
    paintCellGroup (g, cells, (int) tailTab, hover.kind == ZoneKind::TailTab ? hover.index : -1, accent,
                    namedFont (namedFontChip), false);

    const auto tail = areaBounds (2);
    const bool on = switchOnOrMissing (tailSwitchId());
    const auto colour = on ? accent : dimmedAsOff (routingColours::secondaryText()).withAlpha (0.5f);
    paintPowerLamp (g, juce::Rectangle<float> ((float) (tail.getRight() - 22), 89.0f, 18.0f, 18.0f),
                    flashColour (tailTarget, colour), on, hover.kind == ZoneKind::TailLamp,
                    pulseTarget == tailTarget ? pulseAmount : 0.0f);
}

void FxRackPage::paintSlotCard (juce::Graphics& g, int i)
{
    const auto card = cardBounds (i);
    const int x = card.getX(), w = card.getWidth(), r = card.getRight();

    // The whole placeholder brightens on the CardHeader zone, and the return skips everything that
    // needs a type: badge, name, arrows, cross and lamp.
    if (slotType (i) == 0)
    {
        const bool hovered = hover == Zone { ZoneKind::CardHeader, i };
        const auto well = juce::Rectangle<float> ((float) x + 1.0f, 0.0f, (float) juce::jmax (0, w - 2), 86.0f);
        g.setColour (wellFillColour().withAlpha (0.55f));
        g.fillRect (well);
        g.setColour (routingColours::edge().withAlpha (hovered ? 0.85f : 0.4f));
        drawDashedRoundedRect (g, well, 0.0f, 4.0f, 3.0f);
        g.setFont (namedFont (namedFontSwitch));
        g.setColour (hovered ? routingColours::text().withAlpha (0.95f) : routingColours::secondaryText().withAlpha (0.6f));
        g.drawText ("+ ADD FX", juce::Rectangle<int> (x, 0, w, 68), juce::Justification::centred, false);
        return;
    }

    const bool live = slotIsLive (i);
    const int lane = slotLane (i);
    const bool perNote = runsPerNote (i);
    const auto laneInk = laneColour (lane);
    const auto isHovered = [this, i] (ZoneKind kind) { return hover == Zone { kind, i }; };

    if (i == selectedSlot())
    {
        g.setColour (laneInk.withAlpha (0.9f));
        g.drawRect (card, 1);
    }

    // The dragged card's header is drawn at 40 % through a layer. The same flag must close the
    // layer at the end, or later drawing would land in it.
    const bool layered = dragging && dragSlot == i;
    if (layered)
        g.beginTransparencyLayer (0.4f);

    g.setColour (routingColours::secondaryText().withAlpha (isHovered (ZoneKind::Grip) ? 0.85f : 0.42f));
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 2; ++column)
            g.fillRect ((float) (x + 4 + 4 * column), (float) (2 + 3 * row), 1.6f, 1.6f);

    const int b = perNote ? 30 : 14;
    const auto badge = juce::Rectangle<float> ((float) x + 17.0f, 1.0f, (float) b, 14.0f);
    // The cast picks the alpha overload that runs from 0 to 255: 0x24 is 36, about 14 %, and 0x8c
    // is 140, about 55 %.
    g.setColour (laneInk.withAlpha ((juce::uint8) 0x24));
    g.fillRoundedRectangle (badge, themeMetrics.controlCorner);
    g.setColour (laneInk.withAlpha ((juce::uint8) 0x8c));
    g.drawRoundedRectangle (badge.reduced (0.5f), themeMetrics.controlCorner, 1.0f);
    g.setColour (laneInk);
    g.setFont (namedFont (namedFontChip));
    g.drawText (perNote ? "NOTE" : lane == 0 ? "S" : lane == 1 ? "A" : "B", badge, juce::Justification::centred, false);

    // The name starts 6 px after the badge, at x + 37 for a lane letter or x + 53 for NOTE. It
    // stops 57 px before the right edge to leave room for the arrows, cross and lamp, and the
    // clamps keep its width from going negative.
    const int x0 = x + 17 + b + 6;
    g.setFont (namedFont (namedFontSwitch));
    g.setColour (dimIfModuleOff (this, live ? routingColours::text() : routingColours::secondaryText().withAlpha (0.45f)));
    g.drawText (catalogueName (slotType (i), false),
                juce::Rectangle<int> (juce::jmin (x0, r - 57), 0, juce::jmax (0, r - 57 - x0), 16),
                juce::Justification::centredLeft, true);

    const auto arrowInk = [&] (ZoneKind kind) {
        return dimIfModuleOff (this, isHovered (kind) ? routingColours::text().withAlpha (0.95f)
                                                      : routingColours::secondaryText().withAlpha (0.4f));
    };
    const float fr = (float) r;
    g.setColour (arrowInk (ZoneKind::PreviousType));
    fillTriangle (g, { fr - 52.0f, 8.0f }, { fr - 46.0f, 4.5f }, { fr - 46.0f, 11.5f });
    g.setColour (arrowInk (ZoneKind::NextType));
    fillTriangle (g, { fr - 43.0f, 4.5f }, { fr - 43.0f, 11.5f }, { fr - 37.0f, 8.0f });

    g.setColour (isHovered (ZoneKind::Remove) ? palette.accentWarm.withAlpha (0.95f)
                                               : routingColours::secondaryText().withAlpha (0.4f));
    drawCross (g, { fr - 28.0f, 5.0f, 6.0f, 6.0f }, 1.2f);

    const auto lampColour = live ? (lane == 0 ? inheritedPanelAccent (this) : laneInk)
                                 : dimmedAsOff (routingColours::secondaryText()).withAlpha (0.5f);
    paintPowerLamp (g, { fr - 16.0f, 2.0f, 12.0f, 12.0f }, flashColour (i, lampColour), live,
                    isHovered (ZoneKind::Lamp), pulseTarget == i ? pulseAmount : 0.0f);

    if (layered)
        g.endTransparencyLayer();
}

void FxRackPage::paintOverChildren (juce::Graphics& g)
{
    if (! dragging)
        return;

    const int W = getWidth(), H = getHeight();
    // The two fills leave x 508 to 677 clear, because the signal strip there holds the lanes a
    // slot can be dropped on.
    const auto shade = palette.background.withAlpha ((juce::uint8) 140);
    g.setColour (shade);
    g.fillRect (2, 86, 506, juce::jmax (0, H - 86));
    g.fillRect (678, 86, juce::jmax (0, W - 678), juce::jmax (0, H - 86));

    paintLaneZones (g);

    if (dragSlot >= 0)
    {
        g.setColour (shade);
        g.fillRect (cardBounds (dragSlot));
    }

    if (dropColumn >= 0)
    {
        // A column is three units wide, and unitLeft adds 2 px after every six units: column 3 is
        // unit 9, so x = 56 * 9 + 2 * 1 + 2 = 508. The 3 px bar and the 10 px glow are both
        // centred on that edge.
        const float x = (float) unitLeft (3 * dropColumn);
        const auto ink = laneColour (dragSlot >= 0 ? slotLane (dragSlot) : 0);
        g.setColour (ink);
        g.fillRect (x - 1.5f, 0.0f, 3.0f, 86.0f);
        g.setColour (ink.withAlpha ((juce::uint8) 89));
        g.fillRect (x - 5.0f, 0.0f, 10.0f, 86.0f);
    }
}
} // namespace vantorel
