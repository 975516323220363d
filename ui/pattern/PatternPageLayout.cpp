/*
 * Divides the page into rectangles and converts between pixels and musical units. resized clears
 * the areas, lets the edit or normal layout fill those it needs, then rebuilds the toolbar, places
 * the controls and clamps the scroll position. Hit testing and the tick, pitch, lane value and
 * level conversions read these rectangles, so their results hold only after a layout. scrollTick
 * and topPitch set the visible origin, and timeAxisIsNoteGrid decides which area carries the time
 * axis.
 */
#include "ui/pattern/PatternPage.h"

#include "engine/core/MusicalKernels.h"
#include "ui/pattern/PatternLayoutTakes.h"

#include <cmath>

namespace vantorel
{
using namespace patternlayout;

namespace
{
constexpr int rowHeights[6] = { 6, 8, 10, 12, 14, 16 };
constexpr int barsByZoom[4] = { 1, 2, 4, 8 };

// Right and bottom edges are excluded, so areas that merely touch never both claim a point, and an
// empty rectangle contains none.
bool inside (juce::Rectangle<int> r, juce::Point<float> p)
{
    return p.x >= (float) r.getX() && p.x < (float) r.getRight() && p.y >= (float) r.getY()
           && p.y < (float) r.getBottom();
}
} // namespace

void PatternPage::resized()
{
    // Clearing comes first because the layouts below fill just the areas of the current mode and
    // view; an area left empty cannot be hit in regionAt.
    for (auto* r : { &viewTabsArea, &toolbarArea, &sidePanelArea, &timeRulerArea, &keyboardArea, &noteGridArea,
                     &pitchScrollArea, &levelLabelArea, &levelStripArea, &laneTabsArea, &laneScaleArea, &laneArea,
                     &laneSettingsArea, &laneFootArea, &overviewArea, &arpArea, &pickerArea })
        *r = {};

    timeAxisIsNoteGrid = false;
    lanePanelAnchorY = lanePanelAnchorX = -1;

    const int W = juce::jmax (0, getWidth()), H = juce::jmax (0, getHeight());
    auto page = juce::Rectangle<int> (0, 0, W, H);

    viewTabsArea = takeLeft (page, 56);
    takeLeft (page, 2);
    const int x0 = page.getX(), w0 = page.getWidth();

    toolbarArea = takeTop (page, 24);
    takeTop (page, 2);
    takeBottom (page, 2);
    const int y0 = page.getY(), h0 = page.getHeight();
    pickerArea = { x0, y0, w0, h0 };

    // With w0 at 742 and x0 at 58, the side takes 170 and the gap 6, leaving mw at 566 and mx at
    // 234. When w0 is below 170 the side takes it all and mw becomes 0.
    const int sideWidth = juce::jmin (w0, 170);
    const int gap = juce::jmin (w0 - sideWidth, 6);
    const int mw = w0 - sideWidth - gap;
    const int mx = x0 + sideWidth + gap;

    if (w0 > 0)
    {
        if (editing)
            layoutEditMode (x0, y0, w0, h0, sideWidth, mx, mw);
        else
            layoutNormalMode (x0, y0, w0, h0, sideWidth, mw);
    }

    buildToolbarItems();
    placeControls();
    // Has to follow the layout, because the pitch limit is derived from the new grid height.
    clampView();
}

void PatternPage::layoutEditMode (int x0, int y0, int, int h0, int sideWidth, int mx, int mw)
{
    sidePanelArea = { x0, y0, sideWidth, h0 };
    // Both anchors lie midway in a 6-pixel gap when there is room: one between notes and lanes,
    // the other beside the side panel. Outside edit mode they stay at -1.
    lanePanelAnchorY = y0 + juce::jmin (h0, 330) + 3;
    lanePanelAnchorX = x0 + sideWidth + 3;

    auto main = juce::Rectangle<int> (mx, y0, mw, h0);
    auto notes = takeTop (main, 330);
    takeTop (main, 6);
    auto lanes = main;

    // Notes block.
    timeRulerArea = takeTop (notes, 16);
    auto level = takeBottom (notes, 50);
    takeBottom (notes, 2);
    auto rows = notes;

    auto keyColumn = takeLeft (rows, 36);
    keyboardArea = keyColumn;
    pitchScrollArea = takeRight (rows, 8);
    noteGridArea = rows;
    // The strip gives up the same widths as the key column and the pitch scroller, so its x range
    // matches the note grid. The ruler is narrowed to the grid for the same reason.
    levelLabelArea = takeLeft (level, keyColumn.getWidth());
    takeRight (level, pitchScrollArea.getWidth());
    levelStripArea = level;
    timeRulerArea = { noteGridArea.getX(), timeRulerArea.getY(), noteGridArea.getWidth(), timeRulerArea.getHeight() };

    // Lane block.
    laneTabsArea = { mx + 36, lanes.getY(), mw - 36 > 8 ? mw - 44 : 0, juce::jmin (lanes.getHeight(), 20) };
    takeTop (lanes, laneTabsArea.getHeight());
    takeTop (lanes, 2);
    auto overview = takeBottom (lanes, 8);
    overviewArea = { noteGridArea.getX(), overview.getY(), noteGridArea.getWidth(), overview.getHeight() };
    takeBottom (lanes, 2);

    // View 5 swaps the lane block for the arp area. The notes above remain, so the time axis is
    // the note grid in either case.
    if (view == 5)
    {
        arpArea = { mx, lanes.getY(), mw, lanes.getHeight() };
    }
    else
    {
        auto foot = takeBottom (lanes, 10);
        laneScaleArea = { keyboardArea.getX(), lanes.getY(), keyboardArea.getWidth(), lanes.getHeight() };
        laneArea = { noteGridArea.getX(), lanes.getY(), noteGridArea.getWidth(), lanes.getHeight() };
        laneFootArea = { noteGridArea.getX(), foot.getY(), noteGridArea.getWidth(), foot.getHeight() };
    }

    timeAxisIsNoteGrid = true;
}

void PatternPage::layoutNormalMode (int x0, int y0, int w0, int h0, int sideWidth, int mw)
{
    // The note grid and the lane area both stay empty here, so the time axis has no width in this
    // view.
    if (view == 5)
    {
        arpArea = { x0, y0, w0, h0 };
        return;
    }

    auto content = juce::Rectangle<int> (x0, y0, w0, h0);
    auto overview = takeBottom (content, 8);
    takeBottom (content, 2);
    auto ruler = takeTop (content, 16);
    auto rows = content;

    if (view >= 1 && view <= 4)
    {
        laneSettingsArea = { x0 + w0 - sideWidth, y0, sideWidth, overview.getY() - 2 - y0 };
        const int scale = juce::jmin (mw, 32);
        laneScaleArea = { x0, rows.getY(), scale, rows.getHeight() };
        laneArea = { x0 + scale, rows.getY(), mw - scale, rows.getHeight() };
        timeRulerArea = { laneArea.getX(), ruler.getY(), laneArea.getWidth(), ruler.getHeight() };
        overviewArea = { x0 + juce::jmin (w0, 32), overview.getY(), mw - scale, overview.getHeight() };
        // timeAxisIsNoteGrid is still false on this path, so ticks map onto laneArea.
        return;
    }

    auto level = takeBottom (rows, 40);
    takeBottom (rows, 2);
    keyboardArea = takeLeft (rows, 32);
    pitchScrollArea = takeRight (rows, 8);
    noteGridArea = rows;
    levelLabelArea = takeLeft (level, keyboardArea.getWidth());
    takeRight (level, pitchScrollArea.getWidth());
    levelStripArea = level;
    timeRulerArea = { noteGridArea.getX(), ruler.getY(), noteGridArea.getWidth(), ruler.getHeight() };
    overviewArea = { noteGridArea.getX(), overview.getY(), noteGridArea.getWidth(), overview.getHeight() };
    timeAxisIsNoteGrid = true;
}

int PatternPage::regionAt (juce::Point<float> p) const
{
    if (inside (viewTabsArea, p))
        return regionViewTabs;
    if (inside (toolbarArea, p))
        return regionToolbar;
    // The tabs and toolbar stay reachable while the picker is open. Elsewhere the picker covers
    // the body, and the areas beneath it must not answer.
    if (pickerOpen)
        return inside (pickerArea, p) ? regionPickerList : regionNone;

    const std::pair<const juce::Rectangle<int>*, int> order[] = {
        { &sidePanelArea, regionSidePanel }, { &timeRulerArea, regionTimeRuler }, { &keyboardArea, regionKeyboard },
        { &noteGridArea, regionNoteGrid },   { &pitchScrollArea, regionPitchScroll },
        { &levelStripArea, regionLevelStrip }, { &laneTabsArea, regionLaneTabs }, { &laneArea, regionLaneArea },
        { &overviewArea, regionOverview },
    };

    // Areas missing from the table, such as the lane scale, the lane settings and the arp area,
    // give regionNone.
    for (const auto& [rect, region] : order)
        if (inside (*rect, p))
            return region;

    return regionNone;
}

void PatternPage::clampView()
{
    if (scrollTick < 0.0)
        scrollTick = 0.0;
    else
    {
        // The view may scroll until its right edge meets the end of the eighth bar: showing 2 bars
        // leaves 6 bars of travel, and showing 8 leaves none.
        double largest = maxPatternTicks() - visibleTicks();
        if (largest < 1.0)
            largest = 0.0;
        scrollTick = juce::jmin (scrollTick, largest);
    }

    // Keeps the top pitch at 84 or below, yet high enough that the last full row does not go under
    // pitch 24. Thirty rows give a lowest of 53, and 53 - 29 = 24. From 61 rows up the two limits
    // meet at 84 and pitch scrolling stops.
    const int rows = noteGridArea.getHeight() / juce::jmax (1, rowHeight());
    const int lowest = rows < 2 ? 24 : juce::jmin (84, rows + 23);
    topPitch = juce::jmin (84, juce::jmax (topPitch, lowest));
}

void PatternPage::scrollPitch (int semitones)
{
    // Overshoot is fine here, as clampView pulls the value back; scrollTicks works the same way.
    topPitch += semitones;
    clampView();
    repaint();
}

void PatternPage::scrollTicks (double ticks)
{
    scrollTick += ticks;
    clampView();
    repaint();
}

int PatternPage::rowHeight() const
{
    return rowHeights[juce::jlimit (0, 5, editing ? expandedRowHeightIndex : rowHeightIndex)];
}

int PatternPage::gridStepTicks() const
{
    return gridDivisions[(size_t) juce::jlimit (0, 12, gridDivision)].ticks;
}

int PatternPage::visibleTicks() const
{
    return ticksPerBar (signatureIndex()) * barsByZoom[juce::jlimit (0, 3, zoomIndex)];
}

int PatternPage::maxPatternTicks() const
{
    // Eight bars equal the widest zoom, so the longest pattern fits in one view.
    return ticksPerBar (signatureIndex()) * 8;
}

double PatternPage::patternLengthTicks() const
{
    return lengthTicksFromValue (parameterValue ("seq-length"), signatureIndex());
}

double PatternPage::laneLengthTicks (int lane) const
{
    return lengthTicksFromValue (parameterValue (laneParameterIds[(size_t) juce::jlimit (0, 3, lane)][3]),
                                 signatureIndex());
}

juce::Rectangle<int> PatternPage::timeAxisArea() const
{
    return timeAxisIsNoteGrid ? noteGridArea : laneArea;
}

float PatternPage::pixelsPerTick() const
{
    const int divisor = visibleTicks();
    return (float) timeAxisArea().getWidth() / (float) (divisor < 2 ? 1 : divisor);
}

double PatternPage::tickAtX (float x) const
{
    // Inverse of tickX. If 504 pixels show 20160 ticks, the scale is 0.025 pixels per tick, and
    // 126 pixels into the area is 5040 ticks past scrollTick. The floor on the scale prevents a
    // division by zero when the axis area is empty. The result can be negative or past the
    // pattern, so callers limit it.
    return (x - (float) timeAxisArea().getX()) / juce::jmax (1.0e-6f, pixelsPerTick()) + scrollTick;
}

float PatternPage::tickX (double tick) const
{
    return pixelsPerTick() * (float) (tick - scrollTick) + (float) timeAxisArea().getX();
}

double PatternPage::snapNearest (double tick) const
{
    const double step = gridStepTicks();
    return std::round (tick / step) * step;
}

double PatternPage::snapDown (double tick) const
{
    const double step = gridStepTicks();
    // The tiny offset keeps a tick that rounding error left just under a grid line from dropping a
    // whole cell.
    return std::floor (tick / step + 1e-9) * step;
}

int PatternPage::pitchAtY (float y) const
{
    // floor, unlike truncation, maps points above the grid to higher pitches. With topPitch 60 and
    // rows of 10 pixels, 25 pixels down is row 2, pitch 58. The result is not limited to the
    // visible rows.
    return topPitch - (int) std::floor ((y - (float) noteGridArea.getY()) / (float) rowHeight());
}

float PatternPage::pitchY (int pitch) const
{
    return (float) ((topPitch - pitch) * rowHeight() + noteGridArea.getY());
}

float PatternPage::laneValueAtY (float y) const
{
    // Six pixels of padding at top and bottom keep points at 0 and 1 clear of the edges. In an
    // area 112 high the span is 100, so 31 pixels down gives 1 - 25 / 100 = 0.75. laneValueY is
    // the inverse within that span.
    const float span = (float) juce::jmax (1, laneArea.getHeight() - 12);
    return juce::jlimit (0.0f, 1.0f, 1.0f - (y - (float) laneArea.getY() - 6.0f) / span);
}

float PatternPage::laneValueY (float value) const
{
    return (float) (laneArea.getHeight() - 12) * (1.0f - value) + (float) laneArea.getY() + 6.0f;
}

float PatternPage::levelAtY (float y) const
{
    // The 10 pixels are 4 below level 0 and 6 above level 1. In a strip 50 high the span is 40, so
    // 24 pixels above the bottom gives 20 / 40 = 0.5.
    const float span = (float) juce::jmax (1, levelStripArea.getHeight() - 10);
    return juce::jlimit (0.0f, 1.0f, ((float) levelStripArea.getBottom() - 4.0f - y) / span);
}

float PatternPage::levelY (float level) const
{
    return (float) levelStripArea.getBottom() - 4.0f - (float) (levelStripArea.getHeight() - 10) * level;
}

juce::Rectangle<float> PatternPage::noteBounds (const PatternNote& note) const
{
    // Trimming a pixel from the right, top and bottom leaves a gap between adjoining notes, and
    // the 3-pixel minimum keeps very short notes visible at wide zoom.
    return { tickX (note.start), pitchY (note.pitch) + 1.0f,
             juce::jmax ((float) note.length * pixelsPerTick() - 1.0f, 3.0f), (float) rowHeight() - 2.0f };
}
} // namespace vantorel
