/*
 * Lays out, paints and handles the mouse for a row of modulation source chips. Rows and chips are
 * parallel lists, so one index names a source in both, and hovered, pressed and armed chips are
 * such indices with -1 for none. Mouse events change these indices and pass ids on to the routing
 * context, the processor or the callbacks. The armed source itself lives in the processor, and a
 * timer copies it back, so arming done elsewhere shows up here as well. The same tick drives the
 * registered source handles.
 */
#include "ui/editor/ModulationSourceStrip.h"

#include "processor/VantorelProcessor.h"
#include "ui/editor/SourceHandle.h"
#include "ui/routing/DrawerText.h"
#include "ui/routing/RoutingContext.h"
#include "ui/toolkit/EasedLevels.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/FrameTimer.h"
#include "ui/toolkit/TextPictures.h"
#include "ui/toolkit/Theme.h"
#include "ui/toolkit/ThemeColours.h"

#include <algorithm>

namespace vantorel
{
namespace
{
const char* const defaultTitle = "Modulation sources";
const char* const defaultDescription = "Drag a source to a modulation destination";
} // namespace

namespace sourcechips
{
// At 15 frames or more this gives 66 ms; at 10 frames it gives 100 ms.
int timerIntervalMs()
{
    return 1000 / juce::jmin (FrameTimer::framesPerSecond(), 15);
}

// An empty id clears the hovered source. Without a routing context for this processor nothing is
// published.
void publishHoveredSource (VantorelProcessor& processor, const juce::String& sourceId)
{
    if (auto* context = RoutingContext::find (&processor))
        context->setHoveredSourceId (sourceId);
}

// An unknown id returns before the exchange, so the source armed so far stays armed.
bool armSource (VantorelProcessor& processor, const juce::String& sourceId)
{
    const int index = modSourceIndex (sourceId);
    if (index < 0)
        return false;
    processor.armedModSource.exchange (index);
    return true;
}

bool movedFarEnoughToDrag (const juce::MouseEvent& event)
{
    // The distance is rounded first: 3.4 px is still a click, 3.6 px is a drag.
    return juce::roundToInt (event.getDistanceFromDragStart()) > 3;
}
} // namespace sourcechips

std::vector<ModSourceInfo> stripSourceRows()
{
    std::vector<ModSourceInfo> rows;
    for (const auto& row : modSourceInfo)
        if (row.shown != 0)
            rows.push_back (row);
    return rows;
}

juce::Colour sourceChipColour (int sourceIndex)
{
    return juce::isPositiveAndBelow (sourceIndex, numModSources) ? sourceColourAt (sourceIndex) : palette.modAccent;
}

void drawSourceChip (juce::Graphics& g, const ModSourceInfo& row, juce::Point<float> centre, bool selected,
                     float level)
{
    const float x0 = centre.x - 11.0f, y0 = centre.y - 9.0f;
    const auto colour = sourceChipColour (modSourceIndex (row.id));
    const auto corner = themeMetrics.controlCorner;

    // Strength of the look. It stays 1 for a selected chip, whose level is ignored; otherwise it
    // is the clamped level.
    float m = 1.0f;
    if (selected)
    {
        g.setColour (withAlphaFraction (colour, 0.2f));
        g.fillRoundedRectangle (x0, y0, 22.0f, 18.0f, corner);
        g.setColour (withAlphaFraction (colour, 0.8f));
        g.drawRoundedRectangle (x0 + 0.5f, y0 + 0.5f, 21.0f, 17.0f, corner, 1.0f);
    }
    else
    {
        m = juce::jlimit (0.0f, 1.0f, level);
        // Below this the tint would be too faint to see, so both fills are skipped.
        if (m > 0.004f)
        {
            g.setColour (withAlphaFraction (colour, 0.11f * m));
            g.fillRoundedRectangle (x0, y0, 22.0f, 18.0f, corner);
            g.setColour (withAlphaFraction (colour, 0.4f * m));
            g.drawRoundedRectangle (x0 + 0.5f, y0 + 0.5f, 21.0f, 17.0f, corner, 1.0f);
        }
    }

    // The bar under the tag grows from 10 to 14 px with the strength and stays centred.
    const float barWidth = 10.0f + 4.0f * m;
    const float barLeft = centre.x - barWidth / 2.0f, barTop = y0 + 14.0f;
    if (selected)
    {
        // A wider, softer bar drawn first, so it shows as a glow around the one below.
        g.setColour (withAlpha255 (colour, 89));
        g.fillRoundedRectangle (barLeft - 2.0f, barTop - 1.5f, juce::jmax (barWidth + 4.0f, 0.0f), 5.0f, 2.5f);
    }
    g.setColour (withAlphaFraction (colour, 0.75f + 0.25f * m));
    g.fillRoundedRectangle (barLeft, barTop, barWidth, 2.0f, 1.0f);

    g.setFont (fontFor (10.5f, true, 0.0f, 1));
    drawTextPicture (g, juce::String (row.tag).toUpperCase(),
                     juce::Rectangle<float> (x0, y0 + 1.0f, 22.0f, 12.0f), juce::Justification::centred,
                     false,
                     selected ? palette.text : palette.textMuted.interpolatedWith (palette.text, 0.92f * m));
}

DrawerTabs::ModulationSourceStrip::ModulationSourceStrip (VantorelProcessor& p, std::vector<ModSourceInfo> sourceRows,
                                                          std::function<void (int)> selectPage, BeginDrag beginDrag)
    : processor (p), rows (std::move (sourceRows)), onSelectPage (std::move (selectPage)),
      onBeginDrag (std::move (beginDrag))
{
    setTitle (defaultTitle);
    setDescription (defaultDescription);
    layoutChips();
    // Run before the first tick, so a source that is already armed is marked from the start.
    syncArmedSource();
    startTimer (sourcechips::timerIntervalMs());
}

DrawerTabs::ModulationSourceStrip::~ModulationSourceStrip()
{
    stopTimer();
}

void DrawerTabs::ModulationSourceStrip::setPageGroups (std::vector<TabGroup> groups)
{
    pageGroups = std::move (groups);
    layoutChips();
    repaint();
}

void DrawerTabs::ModulationSourceStrip::resized()
{
    layoutChips();
}

void DrawerTabs::ModulationSourceStrip::layoutChips()
{
    // Starts with every chip hidden, which also keeps the list as long as rows. Without page
    // groups or width they stay hidden and can be neither hit nor painted.
    chips.assign (rows.size(), ChipState{});
    const auto width = (float)getWidth();
    if (pageGroups.empty() || width < 1.0f)
        return;

    // Sorts a copy by the middle of each tab, so the chips follow the tabs from left to right and,
    // within a tab, the order of the rows.
    auto groups = pageGroups;
    std::stable_sort (groups.begin(), groups.end(), [] (const TabGroup& a, const TabGroup& b)
                      { return a.x + a.width / 2.0f < b.x + b.width / 2.0f; });

    // A fixed 40 steps across, whatever the number of chips.
    const float spacing = juce::jmax (width - 40.0f, 0.0f) / 40.0f;
    // The hit range is at least 18 px wide even when the chips stand closer. At width 840 the
    // spacing is 20 and the ranges just touch; at 440 it is 10, so the first chip covers 11..29
    // and the second 21..39.
    const float half = juce::jmax (spacing, 18.0f) / 2.0f;
    int k = 0;
    for (const auto& group : groups)
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].kind == group.tab)
            {
                auto& chip = chips[i];
                // k counts on across the groups, so the chips form one evenly spaced row with no
                // gap between tabs.
                chip.centreX = 20.0f + (float)k++ * spacing;
                chip.centreY = (float)getHeight() / 2.0f;
                chip.left = chip.centreX - half;
                chip.right = juce::jmax (chip.centreX + half, chip.centreX - half);
                chip.visible = true;
            }
}

int DrawerTabs::ModulationSourceStrip::chipAt (float x) const noexcept
{
    // Only x matters, so the full height of the strip is live. Where ranges overlap the lower row
    // index wins: at width 440, x = 25 hits the first chip if its row comes first.
    for (size_t i = 0; i < chips.size(); ++i)
        if (chips[i].visible && chips[i].left <= x && x <= chips[i].right)
            return (int)i;
    return -1;
}

void DrawerTabs::ModulationSourceStrip::setHoveredChip (int chip)
{
    // The cursor is set before the early return because the end of a drag must restore it even
    // when the chip under the pointer is the same.
    if (dragging)
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    else
        setMouseCursor (chip < 0 ? juce::MouseCursor::NormalCursor : juce::MouseCursor::UpDownLeftRightResizeCursor);

    if (chip == hoveredChip)
        return;

    hoveredChip = chip;
    const juce::String id = chip >= 0 ? rows[(size_t)chip].id : "";
    // A row whose id isn't in the source table publishes an empty id rather than an unknown one.
    sourcechips::publishHoveredSource (processor, modSourceIndex (id) >= 0 ? id : juce::String());

    if (chip >= 0)
    {
        const juce::String name (rows[(size_t)chip].longName);
        setTitle (name + " modulation source");
        setDescription ("Drag " + name + " to a modulation destination");
    }
    else
    {
        setTitle (defaultTitle);
        setDescription (defaultDescription);
    }
    repaint();
}

void DrawerTabs::ModulationSourceStrip::hoverUnderPointer (const juce::MouseEvent& event)
{
    // Hover is frozen during a press, so the pressed chip keeps the focus until release.
    if (pressedChip < 0)
        setHoveredChip (chipAt (event.position.x));
}

void DrawerTabs::ModulationSourceStrip::mouseMove (const juce::MouseEvent& event)
{
    hoverUnderPointer (event);
}

void DrawerTabs::ModulationSourceStrip::mouseEnter (const juce::MouseEvent& event)
{
    hoverUnderPointer (event);
}

void DrawerTabs::ModulationSourceStrip::mouseExit (const juce::MouseEvent&)
{
    // Cleared here directly, because during a press setHoveredChip isn't called and the controls
    // would go on previewing.
    sourcechips::publishHoveredSource (processor, {});
    if (pressedChip < 0)
        setHoveredChip (-1);
}

void DrawerTabs::ModulationSourceStrip::mouseDown (const juce::MouseEvent& event)
{
    sourcechips::publishHoveredSource (processor, {});
    dragging = false;
    pressedChip = chipAt (event.position.x);
    if (pressedChip >= 0)
    {
        // The chip turns selected at once; the timer would only see it on its next look.
        armedChip = pressedChip;
        sourcechips::armSource (processor, rows[(size_t)pressedChip].id);
    }
    repaint();
}

void DrawerTabs::ModulationSourceStrip::mouseDrag (const juce::MouseEvent& event)
{
    // The dragging flag lets onBeginDrag run once per press, however many moves follow.
    if (pressedChip < 0 || dragging || !sourcechips::movedFarEnoughToDrag (event))
        return;

    dragging = true;
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    repaint();

    if (onBeginDrag)
    {
        // The drag image is the chip in its selected look, as high as the strip. The height is
        // kept at 1 or more so that the image is never empty.
        juce::Image image (juce::Image::ARGB, 22, juce::jmax (1, getHeight()), true);
        {
            // The inner scope ends the Graphics, and with it the drawing, before the image is
            // handed on.
            juce::Graphics g (image);
            drawSourceChip (g, rows[(size_t)pressedChip], { 11.0f, (float)getHeight() / 2.0f }, true, 1.0f);
        }
        onBeginDrag (rows[(size_t)pressedChip].id, *this, image);
    }
}

void DrawerTabs::ModulationSourceStrip::mouseUp (const juce::MouseEvent& event)
{
    // Both values are saved and cleared first: setHoveredChip picks the cursor from dragging, and
    // the click test below still needs the old values.
    const bool wasDragging = dragging;
    const int pressed = pressedChip;
    dragging = false;
    pressedChip = -1;
    setHoveredChip (chipAt (event.position.x));

    if (wasDragging || pressed < 0)
        return;

    // A click acts on the pressed chip wherever it was released.
    const juce::String id (rows[(size_t)pressed].id);
    // Macro sources don't switch the page, but they are still revealed.
    if (onSelectPage && !id.startsWith ("macro"))
        onSelectPage (rows[(size_t)pressed].kind);
    if (onRevealSource)
        onRevealSource (id);
    repaint();
}

void DrawerTabs::ModulationSourceStrip::mouseDoubleClick (const juce::MouseEvent& event)
{
    // Both clicks also pass through mouseDown and mouseUp, so the source is armed as usual besides
    // its assignments being shown.
    const int chip = chipAt (event.position.x);
    if (chip < 0 || !onShowAssignments)
        return;

    const int index = modSourceIndex (rows[(size_t)chip].id);
    if (index >= 0)
        onShowAssignments (index);
}

void DrawerTabs::ModulationSourceStrip::timerCallback()
{
    syncArmedSource();
    // A handle must not add or remove handles from its callback, since that would change the list
    // under this loop.
    for (auto* handle : handles)
        handle->timerCallback();
}

// The strip doesn't own the handle, so it has to be removed before it is destroyed. Duplicates
// aren't filtered: one added twice is ticked twice, and removeHandle drops both entries.
void DrawerTabs::ModulationSourceStrip::addHandle (SourceHandle* handle)
{
    handles.push_back (handle);
}

void DrawerTabs::ModulationSourceStrip::removeHandle (SourceHandle* handle)
{
    handles.erase (std::remove (handles.begin(), handles.end(), handle), handles.end());
}

void DrawerTabs::ModulationSourceStrip::syncArmedSource()
{
    const int armed = processor.armedModSource.load();
    if (armed == lastArmedSource)
        return;

    lastArmedSource = armed;
    // Stays -1 when nothing is armed or when the armed source has no row here.
    armedChip = -1;
    if (juce::isPositiveAndBelow (armed, numModSources))
    {
        // Goes through the id because the rows may leave sources out, so a source index isn't a
        // row index.
        const juce::String id (modSourceIds[armed]);
        for (size_t i = 0; i < rows.size(); ++i)
            if (id == rows[i].id)
            {
                armedChip = (int)i;
                break;
            }
    }
    repaint();
}

void DrawerTabs::ModulationSourceStrip::paint (juce::Graphics& g)
{
    // A pressed chip takes the focus from the hovered one.
    const int focus = pressedChip >= 0 ? pressedChip : hoveredChip;
    const auto draw = [&] (int i, double target, bool selected)
    {
        const auto& chip = chips[(size_t)i];
        if (!chip.visible)
            return;
        // Each chip eases under its own key, 100 + i, towards 1 in focus and 0 otherwise.
        const float level = ease::level (*this, target, 0.2f, 100 + i);
        drawSourceChip (g, rows[(size_t)i], { chip.centreX, chip.centreY }, selected, level);
    };

    // The armed chip always on top and selected; the chip in focus fades in above the rest.
    for (int i = 0; i < (int)chips.size(); ++i)
        if (i != focus && i != armedChip)
            draw (i, 0.0, false);
    // Skipped when the chip is armed, so it is drawn once, by the last step. The order shows where
    // chips overlap, as they do once the spacing falls under their 22 px width.
    if (focus >= 0 && focus != armedChip)
        draw (focus, 1.0, false);
    if (armedChip >= 0)
        draw (armedChip, focus == armedChip ? 1.0 : 0.0, true);
}
} // namespace vantorel
