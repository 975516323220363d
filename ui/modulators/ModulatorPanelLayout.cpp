/*
 * Works out where each part of the panel goes and puts the child components there. The bounds
 * methods form a chain: insets and tab width give the content area, its first whole grid column
 * gives the mode column and the canvas, and the canvas gives the tools block and the tool strip.
 * They store nothing and read the page on show, so layoutPage places hidden pages by the shown
 * page's geometry, and a change of page needs a new layout. The tab geometry rests on tabScroll
 * and one grid of rows and columns.
 */
#include "ui/modulators/ModulatorPanel.h"

#include "engine/modulation/ModIds.h"
#include "processor/VantorelProcessor.h"
#include "ui/modulators/CurveTools.h"
#include "ui/modulators/NodeReadout.h"
#include "ui/routing/ZoneEditor.h"
#include "ui/toolkit/Accents.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/GridStepper.h"
#include "ui/toolkit/ParameterControl.h"
#include "ui/toolkit/StyleKeys.h"
#include "ui/toolkit/SwitchStack.h"
#include "ui/toolkit/Theme.h"
#include "ui/toolkit/ThemeColours.h"

#include <algorithm>

// The panel snaps to the editor's design grid: columns of 56 px with a 2 px gutter after every
// sixth, counted from the parent's origin, so the layout depends on where the panel sits.

namespace vantorel
{
namespace
{
constexpr int column = 56;
constexpr int group = 338;
constexpr int strip = 22;
constexpr int tabHeight = 26;
constexpr int minimumCanvasHeight = 128;
constexpr int readoutWidth = 104;

int ceilDiv (int a, int b)
{
    return b <= 0 ? 0 : (a + b - 1) / b;
}

int preferredControlHeight (const ParameterControl& control)
{
    // The panel never sets its controls compact, so the short form does not arise here.
    return control.sizeClass == 1 ? 48 : control.sizeClass == 2 ? 32 : 64;
}
} // namespace

// Column c's left edge in the panel's own coordinates. With the panel at parent x 100, column 6
// lies at 336 + 2 + 2 - 100 = 240; a column to the left of the panel comes out negative.
int ModulatorPanel::columnLeft (int c) const
{
    return column * c + 2 * (c / 6) + 2 - getX();
}

int ModulatorPanel::columnAt (int x) const
{
    // Positions left of the grid count as column 0. A gutter pixel belongs to the column after it:
    // parent x 338 gives 336 / 56 = 6, although column 6 only starts at 340.
    const int X = std::max (2, x + getX());
    return ((X - 2) % group) / column + 6 * ((X - 2) / group);
}

juce::Rectangle<int> ModulatorPanel::tabColumnBounds() const
{
    const int a = std::max (0, leftInset);
    const int avail = std::max (0, std::max (0, getWidth() - a) - std::max (0, rightInset));
    const int w = std::min (avail, column);
    juce::Rectangle<int> bounds (tabsOnRight ? a + avail - w : a, 0, w, getHeight());

    // A right-hand tab column widens leftwards to meet the tools block, so no gap shows between
    // them. The test runs through canvasBounds to contentBounds, which works out the plain tab
    // width for itself; calling tabColumnBounds there would recurse without end.
    if (tabsOnRight && toolsReachPastCanvas())
    {
        const int left = std::min (bounds.getX(), toolsBlockBounds().getRight());
        const int right = std::max (bounds.getRight(), a + avail);
        bounds = {left, 0, right - left, getHeight()};
    }
    return bounds;
}

bool ModulatorPanel::toolsReachPastCanvas() const
{
    const auto* page = shownPage();
    if (page == nullptr || !page->isCurvePage())
        return false;
    const auto tools = toolsBlockBounds();
    const auto canvas = canvasBounds();
    return !tools.isEmpty() && canvas.getHeight() > 0 && tools.getRight() - canvas.getRight() > 0;
}

juce::Rectangle<int> ModulatorPanel::contentBounds() const
{
    const int a = std::max (0, leftInset);
    const int avail = std::max (0, std::max (0, getWidth() - a) - std::max (0, rightInset));
    const int w = std::min (avail, column);
    const int g = tabsOnRight ? 0 : a + w;
    const int end = tabsOnRight ? a + avail - w : a + avail;

    const int c = columnAt (g);
    // Content starts on the first column that begins at or after the tabs. With the panel at x 0
    // and tabs up to 56, position 56 falls in column 0, which starts at 2, so column 1 at 58 is
    // taken. A gutter position already yields a column further right.
    int x = columnLeft (c) < g ? columnLeft (c + 1) : columnLeft (c);
    x = std::max (x, a);
    return {x, 0, std::max (0, end - x), getHeight()};
}

int ModulatorPanel::firstContentColumn() const
{
    return columnAt (contentBounds().getX());
}

juce::Rectangle<int> ModulatorPanel::modeColumnBounds() const
{
    const auto content = contentBounds();
    const auto* page = shownPage();
    const int width = page == nullptr || page->entry.modeControls.empty() ? 0 : std::min (content.getWidth(), column);
    if (page != nullptr && page->isLfo())
        return {content.getX(), content.getY(), width, content.getHeight()};
    const int stripHeight = page != nullptr && (page->entry.hasToolStrip || page->entry.canvasWithoutCurve) ? strip : 0;
    const int top = content.getY() + std::min (content.getHeight(), stripHeight);
    return {content.getX(), top, width, std::max (0, canvasHeight())};
}

int ModulatorPanel::controlRowHeight() const
{
    const auto* page = shownPage();
    if (page == nullptr || page->controls.empty())
        return 64;
    int height = 0;
    for (const auto& control : page->controls)
        height = std::max (height, preferredControlHeight (*control));
    return height;
}

int ModulatorPanel::canvasHeight() const
{
    const auto* page = shownPage();
    const int stripHeight = page != nullptr && (page->entry.hasToolStrip || page->entry.canvasWithoutCurve) ? strip : 0;
    const int controlsHeight = page != nullptr && !page->controls.empty() ? controlRowHeight() : 0;
    // The canvas never gets lower than 128 px. A content height of 300 less a 64 px row and the 22
    // px strip leaves 214; at 180 only 94 would be left, so 128 is used and the row below runs
    // past the panel's bottom edge.
    return std::max (minimumCanvasHeight, contentBounds().getHeight() - controlsHeight - stripHeight);
}

juce::Rectangle<int> ModulatorPanel::canvasBounds() const
{
    const auto* page = shownPage();
    if (page == nullptr)
        return {};

    auto content = contentBounds();
    const int stripHeight = page->entry.hasToolStrip || page->entry.canvasWithoutCurve ? strip : 0;
    content.removeFromTop (std::min (content.getHeight(), stripHeight));

    const int m = modeColumnBounds().getWidth() > 0 ? 1 : 0;
    const int first = firstContentColumn() + m;
    const int n = page->entry.canvasColumns >= 1 ? page->entry.canvasColumns : canvasColumns;
    const int x = columnLeft (first);
    const int width = columnRight (first + std::max (1, n) - 1) - x;
    // A zone editor without a control row below takes the whole height under the strip, without
    // the 128 px minimum.
    const int height = page->entry.hasZoneEditor && page->controls.empty() ? content.getHeight() : canvasHeight();
    return {x, content.getY(), std::max (0, width), std::max (0, height)};
}

juce::Rectangle<int> ModulatorPanel::canvasInnerArea() const
{
    const auto r = canvasBounds();
    return {r.getX() + 4, r.getY() + 4, std::max (0, r.getWidth() - 8), std::max (0, r.getHeight() - 8)};
}

juce::Rectangle<int> ModulatorPanel::toolsBlockBounds() const
{
    const auto* page = shownPage();
    if (page == nullptr)
        return {};
    const bool hasBlock = page->gridStepper != nullptr || page->levelsControl != nullptr || page->tools != nullptr || !page->extraControls.empty()
                          || page->entry.canvasWithoutCurve;
    if (!hasBlock)
        return {};

    const auto canvas = canvasBounds();
    const int stripHeight = page->entry.hasToolStrip || page->entry.canvasWithoutCurve ? strip : 0;
    // The last pixel inside the canvas is looked up, since its right edge already belongs to what
    // follows. With the panel at x 0 and an edge at 338, pixel 337 is in column 5 and the block
    // starts at column 6; looking up 338 would give 7.
    const int next = columnAt (canvas.getRight() - 1) + 1;
    return {columnLeft (next), contentBounds().getY() + stripHeight, column * std::max (1, page->entry.modeColumns),
            std::max (0, canvasHeight())};
}

juce::Rectangle<int> ModulatorPanel::toolStripBounds() const
{
    const auto* page = shownPage();
    if (page == nullptr || !(page->entry.hasToolStrip || page->entry.canvasWithoutCurve))
        return {};
    const auto canvas = canvasBounds();
    int right = canvas.getRight();
    if (toolsReachPastCanvas())
        right = toolsBlockBounds().getRight();
    return {canvas.getX(), contentBounds().getY(), right - canvas.getX(), strip};
}

//==============================================================================
void ModulatorPanel::layoutPage (Page& page)
{
    const auto* shown = shownPage();
    const auto canvas = canvasBounds();
    const int rowHeight = controlRowHeight();
    if (page.zoneEditor != nullptr)
        page.zoneEditor->setBounds (canvasInnerArea());
    const int c = page.isEnvelope() ? firstContentColumn()
                                    : firstContentColumn() + (modeColumnBounds().getWidth() > 0 ? 1 : 0);

    const int n = (int) page.controls.size();
    if (page.toolSwitches != nullptr && n > 0)
    {
        // The SEC/BPM switch takes the first of n + 1 equal slots over the controls' columns.
        const int left = columnLeft (c);
        const int span = std::max (1, columnRight (c + n - 1) - left);
        // Both edges of a slot come from the same division, so rounding leaves no gap: three slots
        // over 112 px start at 0, 37 and 74, and the last is 38 wide.
        const auto slotX = [&] (int k) { return left + span * k / (n + 1); };
        for (int i = 0; i < n; ++i)
            page.controls[(size_t) i]->setBounds (slotX (i + 1), canvas.getBottom(), slotX (i + 2) - slotX (i + 1), rowHeight);
        const auto& first = *page.controls[0];
        const int centre = first.getY() + first.fieldBounds().getCentreY();
        const int height = 25 + 5;
        page.toolSwitches->setBounds (left, centre - height / 2, span / (n + 1), height);
    }
    else
    {
        for (int i = 0; i < n; ++i)
        {
            // With gapAfter 2, controls 0 to 2 stand side by side and control 3 skips one column;
            // a negative gapAfter leaves no gap.
            const int col = c + i + (page.entry.gapAfter >= 0 && i > page.entry.gapAfter ? 1 : 0);
            page.controls[(size_t) i]->setBounds (columnLeft (col), canvas.getBottom(), column, rowHeight);
        }
    }

    // The tools block: the levels stepper and the side controls, spread over its height.
    auto block = toolsBlockBounds();
    if (shown != nullptr && shown->entry.modeColumns > 1 && page.tools2 != nullptr)
        block.removeFromLeft (std::min (block.getWidth(), column));
    if (!block.isEmpty())
    {
        struct Item
        {
            juce::Component* component;
            int height;
        };
        std::vector<Item> items;
        if (page.levelsControl != nullptr)
            items.push_back ({page.levelsControl.get(), 54});
        for (auto& control : page.extraControls)
        {
            const auto kind = (int) control->kind;
            const int h = kind == 3 || kind == 9 ? 54 : kind >= 2 ? 42 : preferredControlHeight (*control);
            items.push_back ({control.get(), h});
        }

        if (page.gridStepper != nullptr)
            items.push_back ({page.gridStepper.get(), 64});

        // Where the tools stick out to the right of the canvas, they are stacked flush against it:
        // the stepper sits on the canvas's bottom edge and the rest runs down from the top, each
        // cut to the height that is left. Otherwise they are spread.
        const bool stacked = shown != nullptr && shown->isCurvePage() && toolsReachPastCanvas();
        if (stacked)
        {
            for (auto* flush : std::initializer_list<juce::Component*>{page.gridStepper.get(), page.levelsControl.get()})
                if (flush != nullptr)
                    setStyleFlag (*flush, styleKeys::flushSides, true);
            const int x = std::max (block.getX(), canvas.getRight());
            const int width = block.getRight() - x;
            int y = canvas.getY();
            for (auto& item : items)
            {
                if (item.component == page.gridStepper.get())
                {
                    const int h = std::min (canvas.getHeight(), 64);
                    item.component->setBounds (x, canvas.getBottom() - h, width, h);
                    continue;
                }
                const int h = std::min (canvas.getBottom() - y, item.height);
                item.component->setBounds (x, y, width, std::max (0, h));
                y += std::max (0, h);
            }
        }
        else if (!items.empty())
        {
            int total = 0;
            for (const auto& item : items)
                total += item.height;
            // Items too tall for the block shrink in proportion, rounded down: 54, 42 and 64 in
            // 128 px become 43, 33 and 51. Hence the second sum, as the total no longer holds.
            if (total > block.getHeight() && total > 0)
                for (auto& item : items)
                    item.height = block.getHeight() * item.height / total;
            int sum = 0;
            for (const auto& item : items)
                sum += item.height;
            const int count = (int) items.size();
            int before = 0;
            for (int i = 0; i < count; ++i)
            {
                // The free height is shared so that each item has the same space above and below.
                // Heights 54 and 64 in 214 px leave 96: the items start at 24 and 126, with 24 px
                // over at the bottom.
                const int y = block.getY() + (2 * i + 1) * std::max (0, block.getHeight() - sum) / (2 * count) + before;
                items[(size_t) i].component->setBounds (block.getX(), y, block.getWidth(), items[(size_t) i].height);
                before += items[(size_t) i].height;
            }
        }
    }

    // The tool strip: the node readout (shown page only), the second strip at its own width, the
    // first strip in the rest; the first strip's last tool starts where the canvas ends.
    auto toolStrip = toolStripBounds();
    if (!toolStrip.isEmpty() && page.tools != nullptr)
    {
        toolStrip = toolStrip.reduced (1);
        // Each removeFromLeft shortens the strip, so the order here is the order on screen, and
        // the first strip must come last to get the remainder.
        if (&page == shown && nodeReadout != nullptr)
            nodeReadout->setBounds (toolStrip.removeFromLeft (std::min (toolStrip.getWidth(), readoutWidth)));
        if (page.tools2 != nullptr)
            page.tools2->setBounds (toolStrip.removeFromLeft (std::min (toolStrip.getWidth(), page.tools2->preferredWidth())));
        page.tools->setBounds (toolStrip);
        const bool toCanvasEnd = shown != nullptr && shown->isCurvePage() && !toolsBlockBounds().isEmpty();
        // The position is counted from the strip's own left edge, so it is taken after the cuts
        // above. -1 is passed unless a curve page with a tools block is shown.
        page.tools->setLastToolX (toCanvasEnd ? canvas.getRight() - toolStrip.getX() : -1);
    }
    else if (&page == shown && nodeReadout != nullptr)
        nodeReadout->setBounds ({});

    if (&page == shown)
        updateNodeReadout();
}

void ModulatorPanel::placeModeColumn (Page& page)
{
    const auto* shown = shownPage();
    const auto area = shown != nullptr && !shown->entry.modeControls.empty() ? modeColumnBounds() : juce::Rectangle<int>();
    int y = area.getY();
    const auto place = [&] (juce::Component& component, int preferred) {
        component.setBounds (area.getX(), y, area.getWidth(), std::min (preferred, std::max (0, area.getBottom() - y)));
        // y moves on by the wanted height even when the component was cut, so whatever follows
        // below the column's end gets height 0 and cannot be seen. An empty area does the same for
        // the whole page.
        y += preferred;
    };
    for (auto& control : page.modeControls)
    {
        const auto kind = (int) control->kind;
        const bool captioned = control->getCaptionLabel().isVisible();
        place (*control, (kind == 2 || kind == 3 || kind == 9 ? 42 : 30) + (captioned ? 12 : 0));
    }
    if (page.modeSwitches != nullptr)
        place (*page.modeSwitches, 25 * 4 + 5);
}

void ModulatorPanel::resized()
{
    // The panel's surface covers it wholly unless an inset leaves a strip to what lies behind;
    // then the editor need not paint the backdrop under it.
    setOpaque (leftInset <= 0 && rightInset <= 0 && panelFillColour().isOpaque());
    for (auto& page : pages)
    {
        layoutPage (*page);
        placeModeColumn (*page);
    }
    updateLfoLayer();
}

void ModulatorPanel::updateLfoLayer()
{
    // The layer paints the well and the preview as the panel would, clipped to the phase line's
    // reach (one pixel past the curve area each side, inside the canvas's margin). Nodes and
    // their hover rings may reach past that, so while they show the panel paints them itself.
    const auto* page = shownPage();
    const auto bounds = canvasInnerArea().expanded (1).getIntersection (canvasBounds());
    // The limit of 0.004 is the one paintCurveNodes uses to stop drawing nodes. paint in turn
    // draws the preview itself only while the layer is hidden, so these tests have to change
    // together.
    const bool use = page != nullptr && page->isLfo() && canvasWellFill().isOpaque() && nodeFade <= 0.004f
                     && !bounds.isEmpty();
    if (use)
        lfoLayer.setBounds (bounds);
    lfoLayer.setVisible (use);
}

//==============================================================================
int ModulatorPanel::tabRows() const
{
    const int n = (int) pages.size();
    const auto column = tabColumnBounds();
    int c = tabColumns;
    if (c <= 0)
    {
        int fit = std::max (1, column.getHeight() / tabHeight);
        if (fit < 2)
            fit = 1;
        // Automatic columns, at most three: 14 tabs in 214 px fit 8 to a column, giving 2 columns
        // of 7 rows. 30 tabs would need 4 columns, so 3 of 10 rows are used and the tabs scroll.
        c = std::max (1, std::min (3, ceilDiv (n, fit)));
    }
    return std::max (1, ceilDiv (n, c));
}

int ModulatorPanel::tabColumnsInUse() const
{
    if (tabColumns > 0)
        return tabColumns;
    // Counted back from the rows, so no column stays empty: 4 tabs with room for one row ask for 3
    // columns, which makes 2 rows, and those fill only 2 columns.
    return std::max (1, ceilDiv ((int) pages.size(), tabRows()));
}

juce::Rectangle<int> ModulatorPanel::tabBounds (int a) const
{
    const int n = (int) pages.size();
    if (a < 0 || a >= n)
        return {};
    const auto C = tabColumnBounds();
    const int rows = tabRows();
    const int k = std::max (1, tabColumnsInUse());
    int slot = a;
    // A pinned last tab goes to the last cell of the grid. As the cells run down the columns, tab
    // index 12 of 13 tabs in 2 columns of 7 moves from cell 12 to cell 13, the bottom of the
    // second column.
    if (a == n - 1 && pages[(size_t) a]->entry.pinnedLast)
        slot = rows * k < 2 ? 0 : std::max (a, rows * k - 1);
    const auto colX = [&] (int g) { return (g * C.getWidth() + k / 2) / k + C.getX(); };
    const int g = slot / rows;
    const int r = slot % rows;
    const juce::Rectangle<int> tab (colX (g), C.getY() + tabHeight * r - tabScroll, colX (g + 1) - colX (g), tabHeight);
    return tab.intersects (C) ? tab : juce::Rectangle<int>();
}

int ModulatorPanel::tabAt (juce::Point<int> position) const
{
    for (int i = 0; i < (int) pages.size(); ++i)
        if (const auto tab = tabBounds (i); !tab.isEmpty() && tab.contains (position))
            return i;
    return -1;
}

juce::Rectangle<int> ModulatorPanel::tabGripBounds (int a) const
{
    if (a < 0 || a >= (int) pages.size() || modSourceIndex (pages[(size_t) a]->entry.sourceId) < 0)
        return {};
    const auto tab = tabBounds (a);
    return tab.withWidth (std::min (tab.getWidth(), 14));
}

juce::Rectangle<int> ModulatorPanel::tabBypassBounds (int a) const
{
    if (a < 0 || a >= (int) pages.size() || modSourceIndex (pages[(size_t) a]->entry.sourceId) < 0)
        return {};
    const auto tab = tabBounds (a);
    const int w = std::min (tab.getWidth(), 12);
    return tab.withTrimmedLeft (tab.getWidth() - w);
}

juce::Rectangle<int> ModulatorPanel::tabScrollbarTrack() const
{
    const auto C = tabColumnBounds();
    if (tabRows() * tabHeight - C.getHeight() <= 0)
        return {};
    const int w = std::min (C.getWidth(), 6);
    return {tabsOnRight ? C.getX() : C.getRight() - w, C.getY(), w, C.getHeight()};
}

juce::Rectangle<int> ModulatorPanel::tabScrollbarThumb() const
{
    const auto T = tabScrollbarTrack();
    if (T.isEmpty())
        return {};
    const int total = std::max (1, tabRows() * tabHeight);
    // Ten rows make 260 px. In a 214 px column the thumb is 214 * 214 / 260 = 176 high, and
    // scrolled by 23 of 46 px it sits 19 px down its 38 px of play.
    const int height = std::max (16, T.getHeight() * T.getHeight() / total);
    const int range = tabRows() * tabHeight - tabColumnBounds().getHeight();
    const int y = range > 0 ? T.getY() + (T.getHeight() - height) * tabScroll / range : T.getY();
    return {T.getX(), y, T.getWidth(), height};
}

void ModulatorPanel::scrollTabsBy (int delta)
{
    const int maxScroll = std::max (tabRows() * tabHeight - tabColumnBounds().getHeight(), 0);
    const int next = juce::jlimit (0, maxScroll, tabScroll + delta);
    if (next != tabScroll)
    {
        tabScroll = next;
        repaint (tabColumnBounds());
    }
}

void ModulatorPanel::dragTabScrollbarTo (int y)
{
    const auto T = tabScrollbarTrack();
    const int free = T.getHeight() - tabScrollbarThumb().getHeight();
    if (free < 1)
        return;
    const int maxScroll = std::max (tabRows() * tabHeight - tabColumnBounds().getHeight(), 0);
    // The inverse of the thumb's position: y is the wanted top of the thumb, measured from the
    // track's top. 19 of 38 px gives 23 of 46. The early return also covers tabs that all fit,
    // where track and thumb are empty.
    const int target = juce::roundToInt ((double) maxScroll * juce::jlimit (0, free, y) / free);
    scrollTabsBy (target - tabScroll);
}

void ModulatorPanel::ensureTabVisible (int a)
{
    const auto C = tabColumnBounds();
    if (C.getHeight() <= 0 || a < 0 || a >= (int) pages.size())
        return;
    const int top = (a % tabRows()) * tabHeight;
    // Scrolls by the least that brings the row fully in. In a 214 px column, row 9 ends at 260, so
    // an unscrolled list moves by 46.
    if (top < tabScroll)
        scrollTabsBy (top - tabScroll);
    else if (top + tabHeight > C.getHeight() + tabScroll)
        scrollTabsBy (top + tabHeight - C.getHeight() - tabScroll);
}

juce::Image ModulatorPanel::renderTabImage (int a) const
{
    const auto tab = tabBounds (a);
    // An index out of range ends here too, before pages is indexed; callers must expect a null
    // image.
    if (tab.isEmpty())
        return {};
    juce::Image image (juce::Image::ARGB, tab.getWidth(), tab.getHeight(), true);
    juce::Graphics g (image);
    const juce::Rectangle<int> body (0, 1, tab.getWidth(), tab.getHeight() - 2);
    g.setColour (panelAccentOf (*this));
    g.fillRect (body);
    g.setColour (palette.background);
    g.setFont (fontFor (11.75f, true, 0.0f, 0));
    g.drawText (pages[(size_t) a]->entry.title.toUpperCase(), body, juce::Justification::centred, false);
    return image;
}

const std::vector<int>& ModulatorPanel::routeCounts()
{
    auto& matrix = processor.getModulationMatrix();
    const auto key = matrix.getMatrixRevision();
    // The counts hold until the matrix revision or the number of pages changes. Swapping a page's
    // source without either needs tabRouteCountsValid cleared. The reference returned is to the
    // member, so a later call may change what it shows.
    if (tabRouteCountsValid && key == tabRouteCountsKey && tabRouteCounts.size() == pages.size())
        return tabRouteCounts;

    tabRouteCountsKey = key;
    tabRouteCountsValid = true;
    tabRouteCounts.assign (pages.size(), 0);
    for (size_t i = 0; i < pages.size(); ++i)
    {
        const int source = modSourceIndex (pages[i]->entry.sourceId);
        tabRouteCounts[i] = source >= 0 ? matrix.countRoutesFromSource (source) : 0;
    }
    return tabRouteCounts;
}
} // namespace vantorel
