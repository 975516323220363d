/*
 * Turns presses and drags on the view tabs and wheel moves over the page into view changes,
 * routing and scrolling. pressViewTabs arms a possible lane drag, dragTab starts it once the
 * pointer has moved far enough, and releaseTab clears the state they share. Wheel input over the
 * editing areas changes zoom, row height or scroll position, which clampView then limits.
 */
#include "ui/pattern/PatternPage.h"

#include "processor/VantorelProcessor.h"
#include "ui/routing/RouteMenus.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/Theme.h"

#include <cmath>

namespace vantorel
{
void PatternPage::openLaneRouteMenu (int laneNumber)
{
    showModSourceRouteMenu (*this, &processor, "lane" + juce::String (laneNumber), {});
}

bool PatternPage::pressViewTabs (const juce::MouseEvent& e)
{
    if (! viewTabsArea.contains (e.position.roundToInt()))
        return false;

    // Rows are 26 pixels high after a 4 pixel margin: 60 pixels down gives row 2. floor puts the
    // margin in row -1; a plain cast would turn it into row 0.
    const int row = (int) std::floor ((e.position.y - (float) viewTabsArea.getY() - 4.0f) / 26.0f);
    if (row < 0 || row > 5)
        return true;

    // Tested before the bypass area, so a right click there opens the menu and doesn't toggle.
    if (row >= 1 && row <= 4 && e.mods.isPopupMenu())
    {
        openLaneRouteMenu (row);
        return true;
    }

    if (row >= 1 && row <= 4 && laneBypassArea (row).contains (e.position))
    {
        const auto id = "lane" + juce::String (row);
        processor.getModulationMatrix().setSourceBypassed (id, ! processor.getModulationMatrix().isSourceBypassed (id));
        repaint();
        return true;
    }

    // Only arms the drag; the press goes on to switch the view as well.
    if (row >= 1 && row <= 4 && laneGripArea (row).contains (e.position))
    {
        pendingSourceDragLane = row;
        tabPressPosition = e.position;
        tabDragStarted = false;
        tabRouteButton = false;
    }

    if (pickerOpen)
        closeNameEntry();

    setView (row);
    return true;
}

void PatternPage::dragTab (const juce::MouseEvent& e)
{
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);

    // Starts once per press and not below 4 pixels, so a slightly shaky click stays a click.
    if (tabDragStarted || e.position.getDistanceFrom (tabPressPosition) < 4.0f || ! onSourceDrag)
        return;

    tabDragStarted = true;
    const int lane = pendingSourceDragLane;
    juce::Image image (juce::Image::ARGB, juce::jmax (1, viewTabsArea.getWidth()), 26, true);
    {
        // The block ends the Graphics before the image is handed on.
        juce::Graphics g (image);
        g.setColour (laneColour (lane - 1));
        g.fillRect (0, 1, image.getWidth(), 24);
        g.setColour (palette.text);
        g.setFont (fontFor (11.75f, true, 0.0f, 0));
        g.drawText ("PATT " + juce::String (lane), 0, 1, image.getWidth(), 24, juce::Justification::centred);
    }

    onSourceDrag ("lane" + juce::String (lane), *this, image);
}

void PatternPage::releaseTab (const juce::MouseEvent& e)
{
    if (tabRouteButton && ! tabDragStarted)
        openLaneRouteMenu (pendingSourceDragLane);

    pendingSourceDragLane = -1;
    tabDragStarted = false;
    tabRouteButton = false;
    updatePointer (e.position);
    repaint (viewTabsArea);
}

void PatternPage::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const bool horizontal = std::abs (wheel.deltaX) > std::abs (wheel.deltaY);
    const float c = horizontal ? wheel.deltaX : wheel.deltaY;
    if (c == 0.0f)
        return;

    // Only the direction counts, so fast and slow wheel events move by the same step.
    const int s = c > 0.0f ? 1 : -1;
    const int area = regionAt (e.position);

    switch (area)
    {
        case regionViewTabs:
        case regionToolbar:
        case regionSidePanel:
        case regionLaneTabs:
        case regionNone:
            return;

        case regionPickerList:
        {
            const int h = juce::jmax (pickerArea.getHeight() - 8, 0);
            // A height of 200 leaves 192, less 22 is 170, so 10 rows fit; of 30 rows, the first
            // visible one then stops at 20.
            const int visible = (h - juce::jmin (h, 22)) / 16;
            firstVisibleRow = juce::jlimit (0, juce::jmax (0, (int) visibleRows.size() - juce::jmax (1, visible)),
                                            firstVisibleRow - 2 * s);
            buildToolbarItems();
            repaint();
            return;
        }

        default: break;
    }

    const auto mods = e.mods;

    if (mods.isCommandDown())
    {
        // Taken before zoomIndex changes, to keep the tick under the pointer in place: tick 20000
        // with scrollTick 10000 and 40000 visible sits at 0.25; with 20000 visible, scrollTick
        // becomes 15000.
        const double t = tickAtX (e.position.x);
        const double f = (t - scrollTick) / juce::jmax (visibleTicks(), 1);
        zoomIndex = juce::jlimit (0, 3, zoomIndex - s);
        scrollTick = t - visibleTicks() * f;
    }
    else if (mods.isAltDown())
    {
        auto& index = editing ? expandedRowHeightIndex : rowHeightIndex;
        index = juce::jlimit (0, 5, index + s);
    }
    else if ((area == regionKeyboard || area == regionNoteGrid || area == regionPitchScroll) && ! mods.isShiftDown()
             && ! horizontal)
    {
        topPitch += 2 * s;
    }
    else
    {
        // One beat per event, 7560 ticks in 6/8; wheel up goes back in time.
        scrollTick -= s * beatTicks (signatureIndex());
    }

    clampView();
    repaint();
}

void PatternPage::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! pickerOpen)
        return;

    const int item = itemAt (e.position.roundToInt());
    if (item >= 0 && items[(size_t) item].kind == 29)
    {
        selectedPattern = items[(size_t) item].value;
        loadSelectedPattern();
    }
}
} // namespace vantorel
