/*
 * Turns the modulation matrix into an editable table. rebuildRows copies the cells that carry an
 * amount, plus those kept by hand, into rows. layoutItems then places the visible slice as
 * numbered items and notes in slotRoutes which route each slot shows. A click or value edit comes
 * back as an item id, which routeForItem turns into a route and rowOf into a current row before
 * the processor is told to change. The rows are read again after such a write, and also when
 * refreshFromModel sees a new matrix revision. Rebuild comes before layout, because the layout
 * reads the rows and source list.
 */
#include "ui/routing/ModRoutingPage.h"

#include "engine/modulation/ModIds.h"
#include "processor/VantorelProcessor.h"
#include "ui/routing/DrawerText.h"
#include "ui/routing/RoutingColours.h"
#include "ui/routing/RoutingContext.h"
#include "ui/toolkit/ParameterGestures.h"

#include <algorithm>
#include <cmath>

namespace vantorel
{
namespace
{
// Smaller amounts count as no route, both when rows are listed and when routes are counted.
constexpr float routeEpsilon = 0.000001f;
constexpr juce::uint32 minColour = 0xff7fb2d9, maxColour = 0xffb9a7e0, curveColour = 0xffe0c07f;

juce::Rectangle<float> nonNegative (float x, float y, float w, float h)
{
    return { x, y, std::max (0.0f, w), std::max (0.0f, h) };
}

// left and top move the corner, while dw and dh are the total shrink: offsets of 1 with shrinks of
// 2 leave a one pixel border on all sides. A cell smaller than its shrink ends up with zero size,
// not a negative one.
juce::Rectangle<float> insetCell (juce::Rectangle<float> cell, float left, float top, float dw, float dh)
{
    return nonNegative (cell.getX() + left, cell.getY() + top, cell.getWidth() - dw, cell.getHeight() - dh);
}

// The highest scroll puts the last entry on the last visible line: 30 entries with 20 visible
// allow 0 to 10, and 5 entries allow only 0.
int clampScroll (int scroll, int entries, int visible)
{
    return juce::jlimit (0, std::max (0, entries - std::max (1, visible)), scroll);
}

// A row item's id is a base plus its slot: 400 remove, 500 amount, 520 minimum, 540 maximum, 560
// curve, 600 via, 620 polarity, 640 bypass, 660 source. Bases must stay multiples of
// maxVisibleRows, since routeForItem gets the slot from the remainder.
bool isRouteRowId (int id) { return id >= 400 && id < 680; }
} // namespace

//==============================================================================
ModRoutingPage::ModRoutingPage (VantorelProcessor& p) : RoutingPage (p)
{
    // Both markers are taken before the rows are read, so a revision that moves during the rebuild
    // still differs from the marker at the next refreshFromModel.
    lastRouteCounter = processor.getMatrixRevision();
    lastArmedSource = processor.armedModSource.load();
    rebuildRows();
}

ModRoutingPage::~ModRoutingPage()
{
    // The preview names a row of this page; it must not outlive it.
    setHoveredRoute (-1);
}

// Numbers in the names count from 1 within each group: source 4 gives "lfo1-unipolar", source 22
// "macro8-bipolar" and source 32 "track4-unipolar". An empty result means the source has no
// switchable polarity. The suffix decides what a value of 1 stands for, so callers must not treat
// the groups alike.
juce::String ModRoutingPage::polarityParameterFor (int source)
{
    if (source >= 4 && source <= 9)
        return "lfo" + juce::String (source - 3) + "-unipolar";
    if (source >= 15 && source <= 22)
        return "macro" + juce::String (source - 14) + "-bipolar";
    if (source >= 29 && source <= 32)
        return "track" + juce::String (source - 28) + "-unipolar";
    return {};
}

// Counts straight from the matrix, so neither the filter nor kept routes change the result. An
// index out of range, such as the filter value -1, gives zero.
int ModRoutingPage::routeCountFor (int source) const
{
    if (source < 0 || source >= numModSources)
        return 0;
    const auto& matrix = processor.getModulationMatrix();
    int n = 0;
    for (int d = 0; d < numModDestinations; ++d)
        if (std::abs (matrix.cell (source, d).amount.load (std::memory_order_relaxed)) > routeEpsilon)
            ++n;
    return n;
}

//==============================================================================
bool ModRoutingPage::isKept (int source, juce::StringRef destination) const
{
    return std::any_of (keptRoutes.begin(), keptRoutes.end(), [&] (const KeptRoute& k) {
        return k.source == source && k.destination == destination;
    });
}

// The check keeps each route in the list once, however often it is edited.
void ModRoutingPage::keepRoute (int source, const juce::String& destination)
{
    if (! isKept (source, destination))
        keptRoutes.push_back ({ source, destination });
}

void ModRoutingPage::dropKeptRoute (int source, const juce::String& destination)
{
    keptRoutes.erase (std::remove_if (keptRoutes.begin(), keptRoutes.end(),
                                      [&] (const KeptRoute& k) {
                                          return k.source == source && k.destination == destination;
                                      }),
                      keptRoutes.end());
}

void ModRoutingPage::addRowsForSource (int s)
{
    const auto& matrix = processor.getModulationMatrix();
    const auto* const destinations = modDestinationIds();
    // Polarity belongs to the source, not the cell, so it is looked up once and copied into each
    // of its rows.
    const bool bipolar = matrix.isSourceBipolar (s);
    const bool switchable = polarityParameterFor (s).isNotEmpty();
    for (int d = 0; d < numModDestinations; ++d)
    {
        const auto& cell = matrix.cell (s, d);
        const float amount = cell.amount.load (std::memory_order_relaxed);
        // Most of the cells are empty: their names are not made into strings.
        if (std::abs (amount) < routeEpsilon && ! isKept (s, destinations[d]))
            continue;

        RouteRow row;
        row.source = s;
        row.destination = destinations[d];
        row.amount = amount;
        row.minimum = cell.min.load (std::memory_order_relaxed);
        row.maximum = cell.max.load (std::memory_order_relaxed);
        row.curve = cell.curve.load (std::memory_order_relaxed);
        row.via = cell.via.load (std::memory_order_relaxed);
        row.bipolar = bipolar;
        row.polaritySwitchable = switchable;
        row.bypassed = cell.bypass.load (std::memory_order_relaxed) != 0;
        rows.push_back (std::move (row));
    }
}

// Empties and refills rows, ordered by source and then by destination index. Row indices and
// references taken before this call no longer hold; look the route up again with rowOf.
void ModRoutingPage::rebuildRows()
{
    rows.clear();
    if (filter < 0)
        for (int s = 0; s < numModSources; ++s)
            addRowsForSource (s);
    else
        addRowsForSource (filter);
    // The table may have become shorter than the old scroll position allows.
    rowScroll = clampScroll (rowScroll, (int) rows.size(), rowsVisible);

    sourceList.clear();
    // The filtered source stays listed even with no routes, so its chip can still show as
    // selected.
    for (int s = 0; s < numModSources; ++s)
        if (s == filter || routeCountFor (s) > 0)
            sourceList.push_back (s);
    sourceScroll = clampScroll (sourceScroll, (int) sourceList.size(), sourceRowsVisible);
}

// Finds where a route stands now. The result is -1 when the key is empty or the route has left the
// table, for example after the filter changed, and callers then drop the edit.
int ModRoutingPage::rowOf (const RouteKey& key) const
{
    if (! key.valid())
        return -1;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].source == key.source && rows[i].destination == key.destination)
            return (int) i;
    return -1;
}

ModRoutingPage::RouteKey ModRoutingPage::routeForItem (int id) const
{
    if (! isRouteRowId (id))
        return {};
    // The pressed item keeps its route until the next press, even if a rebuild or scroll has put
    // another route in the same slot.
    if (id == heldItemId && heldRoute.valid())
        return heldRoute;
    // The remainder is the slot: id 547 gives 7, the maximum cell of the eighth visible row.
    const int slot = id % maxVisibleRows;
    if (slot < (int) slotRoutes.size())
        return slotRoutes[(size_t) slot];
    // Reached only when the last layout filled no such slot; the current rows and scroll position
    // then decide.
    const int row = rowScroll + slot;
    if (row < (int) rows.size())
        return { rows[(size_t) row].source, rows[(size_t) row].destination };
    return {};
}

//==============================================================================
void ModRoutingPage::computeColumnEdges (float a, float w)
{
    columnEdges.clear();
    if (w < 120.0f)
        return;
    const float b = a + w;
    const float c = sourceColumnShown ? 96.0f : 0.0f;
    // P is what the fixed columns leave over. The destination takes 26 percent of it but at least
    // 150, and amount, minimum, maximum and curve share the rest. At width 1000 with the source
    // column, P is 764, the destination about 199 and the other four about 141 each.
    const float P = std::max (w - 58.0f - c - 64.0f - 18.0f, 0.0f);
    const float D = std::max (0.26f * P, 150.0f);
    const float Q = std::max ((P - D) * 0.25f, 54.0f);
    columnEdges = { a, a + 26.0f, a + 44.0f, a + 58.0f };
    if (sourceColumnShown)
        columnEdges.push_back (a + 58.0f + 96.0f);
    // Only three of the four equal columns are stepped here; the curve column ends at the fixed
    // edge b - 82 and absorbs the remainder. At width 600 the floors apply, so it gets 52 while
    // its neighbours get 54.
    for (float step : { D, Q, Q, Q })
        columnEdges.push_back (columnEdges.back() + step);
    columnEdges.insert (columnEdges.end(), { b - 82.0f, b - 18.0f, b });
}

// Cell numbers stay the same whether or not the source column is shown: 0 bypass, 1 polarity, 2
// grip, 3 source, 4 destination, 5 amount, 6 minimum, 7 maximum, 8 curve, 9 via, 10 remove. With
// the column hidden, cell 3 is empty and later cells use the edge one place to the left.
juce::Rectangle<float> ModRoutingPage::cellBounds (int cell, float y, float height) const
{
    if (columnEdges.size() < 2 || cell < 0 || cell > 10)
        return {};
    int left = cell;
    if (! sourceColumnShown)
    {
        if (cell == 3)
            return {};
        if (cell > 3)
            left = cell - 1;
    }
    if (left + 1 >= (int) columnEdges.size())
        return {};
    const float x0 = columnEdges[(size_t) left], x1 = columnEdges[(size_t) left + 1];
    return nonNegative (x0, y, x1 - x0, height);
}

juce::Rectangle<float> ModRoutingPage::rowBand (int slot) const
{
    return slot >= 0 && slot < (int) routeRowBands.size() ? routeRowBands[(size_t) slot] : juce::Rectangle<float>();
}

void ModRoutingPage::layoutItems (juce::Rectangle<float> area)
{
    using namespace routingColours;
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    // The sizes below are each capped by the space still left, so a very small area shrinks the
    // parts to zero instead of giving negative rectangles.
    const float L = std::min (w, 150.0f);
    const float g = std::min (w - L, 1.0f);
    leftPanel = nonNegative (x, y, L, h);
    rightPanel = nonNegative (x + L + g, y, w - L - g, h);

    // Left: the source list.
    const float cx = x + 8.0f, cw = std::max (L - 16.0f, 0.0f), ch = std::max (h - 12.0f, 0.0f);
    const float t = std::min (ch, 14.0f);
    const float cy = y + 6.0f + t;
    float sb = std::min (cw, 6.0f);
    sourceBar = nonNegative (cx + cw - sb + 1.0f, cy, sb - 1.0f, ch - t);
    const float m = (cw - sb) - std::min (cw - sb, 3.0f);
    const float l = std::min (ch - t, 16.0f);
    allSourcesChip = nonNegative (cx, cy, m - std::min (m, 22.0f), l);
    totalCountBox = nonNegative (cx + m - std::min (m, 22.0f), cy, std::min (m, 22.0f), l);
    addChipItem (allSourcesChip, "ALL SOURCES", 299, filter == -1, cyan().getARGB());

    const float r = ch - t - l;
    const float a = std::min (r, 4.0f);
    // Rows sit 17 apart and are 16 high. For a height of 400, r - a is 354, which gives 20 full
    // rows.
    sourceRowsVisible = std::max (1, (int) ((r - a) / 17.0f));

    // The list scrolls to the selected source only when the filter has changed. Doing it on each
    // layout would undo the user's own scrolling, since a scroll also ends in a layout.
    if (filter != lastRevealedFilter)
    {
        lastRevealedFilter = filter;
        if (filter != -1)
        {
            const auto found = std::find (sourceList.begin(), sourceList.end(), filter);
            if (found != sourceList.end())
            {
                const int i = (int) (found - sourceList.begin());
                if (i < sourceScroll)
                    sourceScroll = i;
                else if (i >= sourceScroll + sourceRowsVisible)
                    sourceScroll = i - sourceRowsVisible + 1;
            }
        }
    }
    sourceScroll = clampScroll (sourceScroll, (int) sourceList.size(), sourceRowsVisible);

    sourceRowBands.clear();
    for (int i = 0; i < sourceRowsVisible && sourceScroll + i < (int) sourceList.size(); ++i)
    {
        const auto band = nonNegative (cx, cy + l + a + 17.0f * (float) i, m, 16.0f);
        sourceRowBands.push_back (band);
        const int s = sourceList[(size_t) (sourceScroll + i)];
        addChipItem (nonNegative (cx, band.getY(), m - 26.0f, 16.0f), juce::String (modSourceIds[s]).toUpperCase(),
                     300 + s, s == filter, 0);
    }

    // Right: the table.
    const float vx = rightPanel.getX() + 8.0f, vw = std::max (rightPanel.getWidth() - 16.0f, 0.0f);
    const float rh = std::max (h - 12.0f, 0.0f);
    const float A = std::min (rh, 14.0f);
    const float c = std::min (rh - A, 12.0f);
    captionBand = nonNegative (vx, y + 6.0f + A, vw, c);
    const float E = rh - A - c;
    sb = std::min (vw, 6.0f);
    rowBar = nonNegative (vx + vw - sb + 1.0f, captionBand.getY() + c, sb - 1.0f, E);
    const float F = (vw - sb) - std::min (vw - sb, 3.0f);
    tableX = vx;
    tableWidth = std::max (0.0f, F);
    const float G = std::min (E, 18.0f);
    globalBand = nonNegative (vx, captionBand.getY() + c, F, G);
    rowsTop = globalBand.getY() + G + std::min (E - G, 4.0f);
    rowsHeight = std::max (0.0f, E - G - std::min (E - G, 4.0f));
    // The upper limit keeps slots within 0 to 19; slot 20 would run into the next block of ids.
    // For a height of 400, rowsHeight is 340 and 18 rows fit.
    rowsVisible = juce::jlimit (1, maxVisibleRows, (int) (rowsHeight / rowHeight));
    rowScroll = clampScroll (rowScroll, (int) rows.size(), rowsVisible);

    // With one source selected its name would repeat on each row, so the column goes. This must be
    // set before the edges are computed, as they depend on it.
    sourceColumnShown = filter == -1;
    computeColumnEdges (tableX, F);

    const juce::uint32 globalColours[] = { accent().getARGB(), minColour, maxColour, curveColour };
    const char* const globalIds[] = { "mod-global-amount", "mod-global-min", "mod-global-max", "mod-global-curve" };
    for (int k = 0; k < 4; ++k)
    {
        // Cells 5 to 8 line the global controls up with the amount, minimum, maximum and curve
        // columns below.
        const auto cell = cellBounds (5 + k, globalBand.getY() + 1.0f, G - 2.0f);
        const int index = addValueItem (insetCell (cell, 1.0f, 1.0f, 2.0f, 2.0f), &bindingFor (globalIds[k]),
                                        globalColours[k], 250 + k, bipolarPercent);
        setValueInside (index);
        setBare (index);
        setCentredText (index);
    }

    routeRowBands.clear();
    slotRoutes.clear();
    for (int N = 0; N < rowsVisible && rowScroll + N < (int) rows.size(); ++N)
    {
        const auto& row = rows[(size_t) (rowScroll + N)];
        const auto band = nonNegative (vx, rowsTop + rowHeight * (float) N, F, rowHeight);
        routeRowBands.push_back (band);
        // Recorded together with the band, so slot N here is the slot that ids such as 500 + N
        // refer to.
        slotRoutes.push_back ({ row.source, row.destination });
        const float cy0 = band.getY() + 1.0f;
        auto cell = [&] (int k) { return cellBounds (k, cy0, 16.0f); };

        addChipItem (insetCell (cell (10), 2.0f, 1.0f, 4.0f, 2.0f), juce::String::charToString (0x00d7), 400 + N,
                     false, 0);
        addButtonItem (cell (0), 640 + N);
        if (sourceColumnShown && ! cell (3).isEmpty())
            addButtonItem (cell (3), 660 + N);
        addButtonItem (cell (1), 620 + N);
        const bool hasVia = row.via >= 0 && row.via < numModSources;
        addChipItem (insetCell (cell (9), 3.0f, 1.0f, 6.0f, 2.0f),
                     hasVia ? juce::String (modSourceIds[row.via]).toUpperCase() : juce::String ("VIA"), 600 + N,
                     hasVia, cyan().getARGB());

        // Placed from right to left: k = 0 is the curve in cell 8, then the maximum in cell 7 and
        // the minimum in cell 6. The three arrays must keep the same order.
        const float shapeValues[] = { row.curve, row.maximum, row.minimum };
        const juce::uint32 shapeColours[] = { curveColour, maxColour, minColour };
        const int shapeIds[] = { 560, 540, 520 };
        for (int k = 0; k < 3; ++k)
        {
            const int index = addModelValueItem (insetCell (cell (8 - k), 1.0f, 1.0f, 2.0f, 2.0f), shapeValues[k],
                                                 shapeColours[k], shapeIds[k] + N, percent);
            setValueInside (index);
            setBare (index);
        }

        // Only the display style depends on the destination; the stored amount keeps its -1 to 1
        // range.
        const int style = row.destination == "pitch"          ? semitones
                          : row.destination.endsWith ("-pitch") ? wideSemitones
                                                                : bipolarPercent;
        const auto amountColour = row.amount < 0.0f ? cyan() : accent();
        // Items work from 0 to 1, so an amount of -0.5 is shown at 0.25 and zero sits in the
        // middle. setItemValue applies the inverse.
        const int index = addModelValueItem (insetCell (cell (5), 1.0f, 1.0f, 2.0f, 2.0f), row.amount * 0.5f + 0.5f,
                                             amountColour.getARGB(), 500 + N, style);
        setValueInside (index);
        setBare (index);
        setCentredText (index);
    }

    captionCells.clear();
    // Cell 10, the remove chip, gets no caption.
    for (int k = 0; k < 10; ++k)
        captionCells.push_back (cellBounds (k, captionBand.getY(), captionBand.getHeight()));
}

void ModRoutingPage::relayout()
{
    // Called directly because JUCE runs resized() by itself only when the size changes, and here
    // only the content has.
    resized();
    repaint();
}

//==============================================================================
bool ModRoutingPage::setItemValue (int id, float value)
{
    if (id < 500)
        return false;
    const auto key = routeForItem (id);
    const int r = rowOf (key);
    if (r < 0)
        return false;

    setHoveredRoute (r);
    const auto& row = rows[(size_t) r];
    const auto source = juce::String (modSourceIds[key.source]);
    if (id < 520)
    {
        // Kept before the rebuild below; otherwise dragging the amount through the middle, where
        // it is zero, would take the row away under the pointer.
        keepRoute (key.source, key.destination);
        processor.setRouteAmount (source, key.destination, juce::jlimit (-1.0f, 1.0f, 2.0f * value - 1.0f));
    }
    else
    {
        // The shape is written as a whole, so the three parts not being edited are carried over
        // from the row.
        RouteShape shape { row.minimum, row.maximum, row.curve, row.via };
        if (id < 540)
            shape.min = value;
        else if (id < 560)
            shape.max = value;
        else
            shape.curve = value;
        processor.setRouteShape (source, key.destination, shape);
    }
    rebuildRows();
    // No relayout here: the item takes the new value in place, so the item being dragged is not
    // replaced.
    storeItemValue (id, value);
    return true;
}

// These match the defaults of RouteRow. For the amount, 0.5 maps back to 2 * 0.5 - 1 = 0, which is
// no modulation.
float ModRoutingPage::itemDefaultValue (int id)
{
    if (id < 500)
        return 0.0f;
    if (id < 520)
        return 0.5f;
    if (id < 540)
        return 0.0f;
    if (id < 560)
        return 1.0f;
    return 0.5f;
}

void ModRoutingPage::setFilterByClick (int newFilter)
{
    filter = newFilter;
    // Routes kept at zero amount last only until the next click on a source chip or on ALL
    // SOURCES.
    keptRoutes.clear();
    rowScroll = 0;
    rebuildRows();
    relayout();
}

void ModRoutingPage::itemClicked (int id)
{
    if (id == 299)
    {
        setFilterByClick (-1);
        return;
    }
    if (id >= 300 && id < 300 + numModSources)
    {
        setFilterByClick (id - 300);
        return;
    }
    if (! isRouteRowId (id))
        return;

    const auto key = routeForItem (id);
    const int r = rowOf (key);
    if (r < 0)
        return;
    // A copy, so it stays valid even if a call below leads to rows being rebuilt.
    const auto row = rows[(size_t) r];
    const auto source = juce::String (modSourceIds[row.source]);

    if (id < 420)
    {
        processor.setRouteAmount (source, row.destination, 0.0f);
        // Without this, a route edited earlier would stay in the table with amount zero.
        dropKeptRoute (row.source, row.destination);
    }
    else if (id >= 600 && id < 620)
    {
        offerVia (id - 600);
        return;
    }
    else if (id >= 620 && id < 640)
    {
        if (row.source >= srcMacro1 && row.source < srcMacro1 + numSourceMacros)
            processor.toggleMacroPolarity (row.source - srcMacro1);
        else if (const auto parameterId = polarityParameterFor (row.source); parameterId.isNotEmpty())
        {
            // These parameters are "-unipolar" switches, so a source that is bipolar now gets 1
            // and a unipolar one gets 0.
            if (auto* parameter = state.getParameter (parameterId))
                setParameterAsGesture (*parameter, row.bipolar ? 1.0f : 0.0f);
        }
        else
            return;
    }
    else if (id >= 640 && id < 660)
    {
        processor.setRouteBypassed (source, row.destination, ! row.bypassed);
        // The bypassed route stays listed even if its amount is zero.
        keepRoute (row.source, row.destination);
    }
    else if (id >= 660 && id < 680)
    {
        if (onSourceClicked)
            onSourceClicked (source);
        return;
    }
    else
    {
        return;
    }
    rebuildRows();
    relayout();
}

juce::PopupMenu ModRoutingPage::buildViaMenu (int slot) const
{
    juce::PopupMenu menu;
    const int r = rowOf (routeForItem (600 + slot));
    if (r < 0)
        return menu;
    const auto& row = rows[(size_t) r];
    menu.addItem (1, "None", true, row.via < 0 || row.via >= numModSources);
    menu.addSeparator();
    // Menu id 1 is None and source i is i + 2, because JUCE returns 0 for a dismissed menu. The
    // row's own source is left out, so it cannot be picked as its own via.
    for (int i = 0; i < numModSources; ++i)
        if (i != row.source)
            menu.addItem (i + 2, juce::String (modSourceIds[i]).toUpperCase(), true, i == row.via);
    return menu;
}

void ModRoutingPage::offerVia (int slot)
{
    const auto key = routeForItem (600 + slot);
    if (rowOf (key) < 0)
        return;
    auto menu = buildViaMenu (slot);
    // The result arrives later, when the page may be gone and the slot may show another route.
    // Hence the safe pointer, and the route itself is captured, not the slot number.
    juce::Component::SafePointer<ModRoutingPage> page (this);
    showMenuAtMouse (menu, this, [page, key] (int result) {
        if (page != nullptr)
            page->applyViaResult (key.source, key.destination, result);
    });
}

void ModRoutingPage::applyViaResult (int source, const juce::String& destination, int result)
{
    if (result < 1)
        return;
    const int r = rowOf ({ source, destination });
    if (r < 0)
        return;
    const auto& row = rows[(size_t) r];
    // Undoes the menu numbering: 1 becomes -1 for no via, and 5 becomes source 3.
    processor.setRouteShape (modSourceIds[source], destination, { row.minimum, row.maximum, row.curve, result - 2 });
    rebuildRows();
    relayout();
}

//==============================================================================
void ModRoutingPage::setHoveredRoute (int row)
{
    if (row < 0 || row >= (int) rows.size())
        row = -1;
    if (row == hoveredRow)
        return;
    hoveredRow = row;
    if (auto* context = RoutingContext::find (&processor))
    {
        if (row < 0)
            context->setPreviewedRoute ({}, {});
        else
            context->setPreviewedRoute (modSourceIds[rows[(size_t) row].source], rows[(size_t) row].destination);
    }
    else
    {
        // With no context to carry the preview, the display revision is bumped instead.
        processor.bumpDisplayRevision();
    }
    repaint();
}

// Compares the armed source and the matrix revision with the values last seen, and rebuilds at
// most once when both have moved. True means rows and layout were renewed.
bool ModRoutingPage::refreshFromModel()
{
    bool due = false;
    const int armed = processor.armedModSource.load();
    if (armed != lastArmedSource)
    {
        lastArmedSource = armed;
        // The table follows the armed source only while it shows a single one; the ALL SOURCES
        // view stays as it is.
        if (filter != -1 && armed >= 0 && armed < numModSources)
        {
            filter = armed;
            due = true;
        }
    }
    const auto counter = processor.getMatrixRevision();
    if (counter != lastRouteCounter)
    {
        lastRouteCounter = counter;
        due = true;
    }
    if (! due)
        return false;
    rebuildRows();
    resized();
    return true;
}

//==============================================================================
int ModRoutingPage::gripRowAt (juce::Point<float> point) const
{
    for (size_t N = 0; N < routeRowBands.size(); ++N)
        if (cellBounds (2, routeRowBands[N].getY() + 1.0f, 16.0f).contains (point))
            return rowScroll + (int) N;
    return -1;
}

int ModRoutingPage::rowAt (juce::Point<float> point) const
{
    for (size_t N = 0; N < routeRowBands.size(); ++N)
        if (routeRowBands[N].contains (point))
            return rowScroll + (int) N;
    return -1;
}

bool ModRoutingPage::dragScrollBar (float y)
{
    const bool sources = scrollBarDrag == 1;
    const auto bar = sources ? sourceBar : rowBar;
    const int n = sources ? (int) sourceList.size() : (int) rows.size();
    const int v = sources ? sourceRowsVisible : rowsVisible;
    const float f = juce::jlimit (0.0f, 1.0f, (y - bar.getY()) / std::max (bar.getHeight(), 1.0f));
    // Centres the visible part on the pointer: with 40 rows, 18 visible and the pointer halfway
    // down, this gives 20 - 9 = 11. The clamp then holds the ends.
    const int scroll = clampScroll ((int) std::lround ((float) n * f) - v / 2, n, v);
    int& target = sources ? sourceScroll : rowScroll;
    if (scroll == target)
        return false;
    target = scroll;
    relayout();
    return true;
}

void ModRoutingPage::mouseDown (const juce::MouseEvent& e)
{
    // The old hold is cleared first, or pressing the same item id again would return the route of
    // the previous press.
    heldItemId = -1;
    heldRoute = {};
    const int id = itemIdAt (itemIndexAt (e.position));
    heldRoute = routeForItem (id);
    heldItemId = heldRoute.valid() ? id : -1;

    pressedRow = gripRowAt (e.position);
    sourceDragStarted = false;
    // A press on the grip does not reach the base class, so it cannot start an edit of an item.
    if (pressedRow >= 0)
    {
        gripPressPosition = e.position;
        return;
    }

    scrollBarDrag = 0;
    // The bars are at most 5 wide, so the area that takes a press is extended by 4 on each side.
    auto widened = [] (juce::Rectangle<float> bar) {
        return juce::Rectangle<float> (bar.getX() - 4.0f, bar.getY(), bar.getWidth() + 8.0f, bar.getHeight());
    };
    if (! sourceBar.isEmpty() && widened (sourceBar).contains (e.position))
        scrollBarDrag = 1;
    else if (! rowBar.isEmpty() && widened (rowBar).contains (e.position))
        scrollBarDrag = 2;
    if (scrollBarDrag != 0)
    {
        dragScrollBar (e.position.y);
        return;
    }
    RoutingPage::mouseDown (e);
}

void ModRoutingPage::mouseDrag (const juce::MouseEvent& e)
{
    if (scrollBarDrag != 0)
    {
        dragScrollBar (e.position.y);
        return;
    }
    if (pressedRow >= 0)
    {
        // The drag starts once per press, after more than 3 pixels of travel. The row index is
        // checked again because the table may have become shorter since the press.
        if (! sourceDragStarted && e.position.getDistanceFrom (gripPressPosition) > 3.0f
            && pressedRow < (int) rows.size())
        {
            sourceDragStarted = true;
            if (onSourceDrag)
            {
                const int source = rows[(size_t) pressedRow].source;
                onSourceDrag (modSourceIds[source], *this, sourceDragImage (source));
            }
        }
        return;
    }
    RoutingPage::mouseDrag (e);
}

void ModRoutingPage::mouseUp (const juce::MouseEvent& e)
{
    setHoveredRoute (rowAt (e.position));
    if (pressedRow >= 0)
    {
        pressedRow = -1;
        sourceDragStarted = false;
    }
    else if (scrollBarDrag != 0)
    {
        scrollBarDrag = 0;
    }
    else
    {
        // The base class gets the release only if it also got the press.
        RoutingPage::mouseUp (e);
    }
    repaint();
}

void ModRoutingPage::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (gripRowAt (e.position) >= 0 ? juce::MouseCursor::UpDownLeftRightResizeCursor
                                                : juce::MouseCursor::NormalCursor);
    setHoveredRoute (rowAt (e.position));
    RoutingPage::mouseMove (e);
}

void ModRoutingPage::mouseExit (const juce::MouseEvent& e)
{
    // While a grip is held the route stays highlighted, although the pointer leaves the page
    // during the drag.
    if (pressedRow < 0)
        setHoveredRoute (-1);
    RoutingPage::mouseExit (e);
}

void ModRoutingPage::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (wheel.deltaY == 0.0f)
        return;
    const bool sources = leftPanel.contains (e.position);
    int& scroll = sources ? sourceScroll : rowScroll;
    const int n = sources ? (int) sourceList.size() : (int) rows.size();
    const int v = sources ? sourceRowsVisible : rowsVisible;
    // Each wheel event moves one row whatever its size; over the left panel it scrolls the
    // sources, elsewhere the table.
    const int next = clampScroll (scroll + (wheel.deltaY > 0.0f ? -1 : 1), n, v);
    if (next == scroll)
        return;
    scroll = next;
    relayout();
}

void ModRoutingPage::visibilityChanged()
{
    // Hiding the page ends the preview, without waiting for the mouse to leave.
    if (! isVisible())
        setHoveredRoute (-1);
}
} // namespace vantorel
