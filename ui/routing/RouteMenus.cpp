/*
 * Builds and shows the popup menus that list modulation routes, with rows that edit a route in
 * place. A row holds only the names of its source and destination, reads the current values from
 * the processor whenever it paints, and writes changes straight back. The two specific builders
 * collect rows and pass them to buildModRouteRows, which adds the plain commands and a handler
 * decoding the chosen id. The show functions open a built menu only if it is marked as shown. Ids
 * are handed out by row index, so menu and handler must use the same row list.
 */
#include "ui/routing/RouteMenus.h"

#include "engine/modulation/ModIds.h"
#include "processor/VantorelProcessor.h"
#include "ui/routing/DrawerText.h"
#include "ui/routing/RouteQueries.h"
#include "ui/routing/RoutingColours.h"
#include "ui/routing/RoutingContext.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/PaintingHelpers.h"
#include "ui/toolkit/ThemeColours.h"

#include <cmath>

namespace vantorel
{
namespace
{
// An amount this close to zero counts as no route. Removing a route means setting its amount to
// zero.
constexpr float removedThreshold = 0.000001f;

// Design-space geometry of a row.
constexpr float depthCentre = 151.0f;
// An amount of 1 moves the bar 39 units from the centre at 151, so the track runs from 112 to 190.
constexpr float depthHalf = 39.0f;
constexpr float rangeX = 230.0f;
constexpr float rangeWidth = 50.0f;

// Maps 0 to 1 onto 230 to 280, so 0.25 lies at 242.5. rangeValueAt is the inverse and clamps too,
// so a drag beyond the track stops at its end.
float rangePosition (float value) { return rangeX + rangeWidth * juce::jlimit (0.0f, 1.0f, value); }
float rangeValueAt (float u) { return juce::jlimit (0.0f, 1.0f, (u - rangeX) / rangeWidth); }

// The result serves only as a key for looking up the reveal hook; it is not dereferenced here.
const void* revealOwnerFor (const VantorelProcessor* processor) { return RoutingContext::find (processor); }
} // namespace

// Gives the first multiple of 1000 above the last invert id: a last id of 240 gives 1000, one of
// 1003 gives 2000. The extra items are numbered after it, so they stay clear of the invert ids
// however many rows there are. No rows count as one.
int routeMenuIds::extraBase (int rowCount) noexcept
{
    const int lastInvert = invert + std::max (0, rowCount - 1);
    return 1000 * (1 + lastInvert / 1000);
}

//==============================================================================
ModRouteRowItem::ModRouteRowItem (VantorelProcessor* p, const ModRouteMenuRow& row)
    : juce::PopupMenu::CustomComponent (false),
      processor (p),
      source (row.source),
      destination (row.destination),
      label (row.label),
      colour (sourceColourAt (modSourceIndex (row.source)))
{
}

// paint works in an area of 330 by 20 design units, and 396 by 24 is that area at 1.2. These
// numbers are fixed and do not follow a change of scale.
void ModRouteRowItem::getIdealSize (int& width, int& height)
{
    width = 396;
    height = 24;
}

void ModRouteRowItem::paint (juce::Graphics& g)
{
    using namespace routingColours;
    g.addTransform (juce::AffineTransform::scale (scale));

    // Without a processor the amount is zero, so the row paints as removed.
    const float amount = processor != nullptr ? processor->getRouteAmount (source, destination) : 0.0f;
    const bool bypassed = processor != nullptr && processor->isRouteBypassed (source, destination);
    const bool removed = std::abs (amount) <= removedThreshold;
    const bool dim = removed || bypassed;

    if (isItemHighlighted() && ! removed)
    {
        g.setColour (accent().withAlpha ((juce::uint8) 26));
        g.fillRect (0.0f, 0.0f, 330.0f, 20.0f);
    }

    g.setColour (colour.withAlpha (dim ? 0.35f : 1.0f));
    g.fillRoundedRectangle (8.0f, 5.0f, 3.0f, 10.0f, 1.0f);

    const auto labelColour = (dim ? dimText() : text()).withAlpha (removed ? 0.45f : 1.0f);
    g.setColour (labelColour);
    g.setFont (fontFor (11.0f, false, 0.0f, 1));
    g.drawFittedText (label, juce::Rectangle<float> (16.0f, 0.0f, 92.0f, 20.0f).toNearestInt(),
                      juce::Justification::centredLeft, 1, 0.8f);
    // A removed route keeps its row, struck through and without controls, and mouseDown ignores it
    // in the same way.
    if (removed)
    {
        g.drawLine (16.0f, 10.0f, 108.0f, 10.0f, 1.0f);
        return;
    }

    g.setColour (routeTrack());
    g.fillRect (112.0f, 8.0f, 78.0f, 4.0f);
    // The bar grows from the centre to either side: at -0.5 a is 131.5, and the bar covers 131.5
    // to 151. Hence the smaller value as left edge and the absolute width.
    const float a = depthCentre + depthHalf * juce::jlimit (-1.0f, 1.0f, amount);
    g.setColour (colour.withAlpha (bypassed ? 0.4f : 0.9f));
    g.fillRect (std::min (a, depthCentre), 7.0f, std::abs (a - depthCentre), 6.0f);
    g.setColour (dimText().withAlpha ((juce::uint8) 153));
    g.fillRect (150.5f, 5.0f, 1.0f, 10.0f);

    const int n = juce::roundToInt (amount * 100.0f);
    g.setColour (dimText());
    g.setFont (fontFor (10.0f, false, 0.0f, 1));
    g.drawText (n > 0 ? "+" + juce::String (n) : juce::String (n), juce::Rectangle<float> (190.0f, 0.0f, 30.0f, 20.0f),
                juce::Justification::centredRight, false);

    const auto shape = processor != nullptr ? processor->getRouteShape (source, destination) : RouteShape();
    // min may lie above max, as the handles can be dragged past each other, so the fill takes the
    // smaller position as its left edge.
    const float lo = rangePosition (shape.min), hi = rangePosition (shape.max);
    g.setColour (routeTrack());
    g.fillRect (rangeX, 8.0f, rangeWidth, 4.0f);
    g.setColour (colour.withAlpha ((juce::uint8) 89));
    g.fillRect (std::min (lo, hi), 8.0f, std::abs (hi - lo), 4.0f);
    g.setColour (colour.withAlpha (bypassed ? 0.4f : 1.0f));
    g.fillRect (lo - 2.5f, 6.0f, 5.0f, 8.0f);
    g.fillRect (hi - 2.5f, 6.0f, 5.0f, 8.0f);

    // The box spans 287 to 309; mouseDown accepts one unit more on either side.
    const juce::Rectangle<float> bypassBox (287.0f, 3.0f, 22.0f, 14.0f);
    g.setColour (bypassed ? accent().withAlpha ((juce::uint8) 217) : routeTrack());
    g.fillRoundedRectangle (bypassBox, 2.0f);
    g.setColour (bypassed ? contrastingInk (accent()) : dimText());
    g.setFont (fontFor (9.0f, false, 0.0f, 1));
    g.drawText ("BYP", bypassBox, juce::Justification::centred, false);

    g.setColour (removeHovered ? text() : dimText());
    g.drawLine (316.5f, 6.5f, 323.5f, 13.5f, 1.3f);
    g.drawLine (323.5f, 6.5f, 316.5f, 13.5f, 1.3f);
}

void ModRouteRowItem::mouseMove (const juce::MouseEvent& e)
{
    const auto p = e.position / scale;
    // The same zone as the remove branch in mouseDown, in design units, so the cross lights up
    // just where a press would act. It is repainted only when the state flips.
    const bool over = p.x >= 312.0f && p.x < 328.0f && p.y >= 0.0f && p.y < 20.0f;
    if (over != removeHovered)
    {
        removeHovered = over;
        repaint();
    }
}

void ModRouteRowItem::mouseExit (const juce::MouseEvent&)
{
    removeHovered = false;
    repaint();
}

// Splits the row by x into remove, bypass, depth and range. Remove and bypass act on the press and
// leave dragMode at 0, so moving the mouse afterwards changes nothing; depth and range begin a
// drag.
void ModRouteRowItem::mouseDown (const juce::MouseEvent& e)
{
    dragMode = 0;
    if (processor == nullptr)
        return;

    const float amount = processor->getRouteAmount (source, destination);
    if (std::abs (amount) <= removedThreshold)
        return;

    const auto p = e.position / scale;
    const bool inRow = p.y >= 0.0f && p.y < 20.0f;
    if (inRow && p.x >= 312.0f && p.x < 328.0f)
    {
        // The row stays in the open menu and turns to the struck-through look.
        processor->setRouteAmount (source, destination, 0.0f);
    }
    else if (inRow && p.x >= 286.0f && p.x < 310.0f)
    {
        processor->setRouteBypassed (source, destination, ! processor->isRouteBypassed (source, destination));
    }
    else if (p.x >= 108.0f && p.x < 222.0f)
    {
        // The zone also takes in the number beside the track. A press alone changes nothing; the
        // amount is kept as the base for mouseDrag.
        dragMode = 1;
        dragStartAmount = amount;
        return;
    }
    else if (p.x >= 226.0f && p.x <= 284.0f)
    {
        auto shape = processor->getRouteShape (source, destination);
        const float lo = rangePosition (shape.min), hi = rangePosition (shape.max);
        // The nearer handle is picked and jumps to the pointer: with handles at 230 and 280, a
        // press at 240 sets min to 0.2. A tie, such as both handles in one place, picks min.
        dragMode = std::abs (p.x - lo) <= std::abs (p.x - hi) ? 2 : 3;
        (dragMode == 2 ? shape.min : shape.max) = rangeValueAt (p.x);
        processor->setRouteShape (source, destination, shape);
    }
    repaint();
}

void ModRouteRowItem::mouseDrag (const juce::MouseEvent& e)
{
    if (processor == nullptr || dragMode == 0)
        return;

    if (dragMode == 1)
    {
        const float dx = (float) juce::roundToInt (e.position.x - e.mouseDownPosition.x);
        const float k = e.mods.isShiftDown() ? 4.0f : 1.0f;
        // The value is worked out from the start of the drag, not step by step, so rounding does
        // not add up. 39 design units make a change of 1, with shift 156; pressing shift in
        // mid-drag rescales the whole distance. Close to zero the amount is held at 0.01 with the
        // sign it started with, so from 0.3 a drag to -0.004 gives 0.01.
        float amount = juce::jlimit (-1.0f, 1.0f, dragStartAmount + dx / scale / (depthHalf * k));
        // A depth drag never removes the route.
        if (std::abs (amount) < 0.01f)
            amount = dragStartAmount < 0.0f ? -0.01f : 0.01f;
        processor->setRouteAmount (source, destination, amount);
    }
    else
    {
        // The shape is read afresh, so only the dragged end changes and the rest of it is written
        // back as it was. The choice of handle lasts for the whole drag, even past the other one.
        auto shape = processor->getRouteShape (source, destination);
        (dragMode == 2 ? shape.min : shape.max) = rangeValueAt (e.position.x / scale);
        processor->setRouteShape (source, destination, shape);
    }
    repaint();
}

void ModRouteRowItem::mouseUp (const juce::MouseEvent&) { dragMode = 0; }

// Resets the range to 0 to 1. The presses that make up the double click have already moved a
// handle, and this overwrites the result.
void ModRouteRowItem::mouseDoubleClick (const juce::MouseEvent& e)
{
    const float u = e.position.x / scale;
    if (processor == nullptr || u < 226.0f || u > 284.0f)
        return;

    auto shape = processor->getRouteShape (source, destination);
    shape.min = 0.0f;
    shape.max = 1.0f;
    processor->setRouteShape (source, destination, shape);
    repaint();
}

//==============================================================================
ModRouteMenuHeading::ModRouteMenuHeading (const juce::String& text)
    : juce::PopupMenu::CustomComponent (false), heading (text)
{
}

// The width equals that of a row and paint uses the same scale, so DEPTH stands over the track
// with its number and RANGE over the range track.
void ModRouteMenuHeading::getIdealSize (int& width, int& height)
{
    width = 396;
    height = 19;
}

void ModRouteMenuHeading::paint (juce::Graphics& g)
{
    g.addTransform (juce::AffineTransform::scale (ModRouteRowItem::scale));
    g.setFont (fontFor (9.0f, false, 0.0f, 1));
    g.setColour (routingColours::dimText().withAlpha ((juce::uint8) 204));
    g.drawText (heading, juce::Rectangle<float> (8.0f, 0.0f, 100.0f, 16.0f), juce::Justification::centredLeft, false);
    g.drawText ("DEPTH", juce::Rectangle<float> (112.0f, 0.0f, 108.0f, 16.0f), juce::Justification::centred, false);
    g.drawText ("RANGE", juce::Rectangle<float> (230.0f, 0.0f, 50.0f, 16.0f), juce::Justification::centred, false);
}

//==============================================================================
RouteMenu buildModRouteRows (VantorelProcessor* processor, const juce::String& heading,
                             std::vector<ModRouteMenuRow> rows, bool allowGoToSource, ModRouteMenuExtra extra)
{
    RouteMenu result;
    // Separators alone do not count as content.
    bool extraHasItems = false;
    for (juce::PopupMenu::MenuItemIterator it (extra.items); it.next();)
        extraHasItems = extraHasItems || ! it.getItem().isSeparator;

    // The result is returned without being marked as shown, so the show functions open nothing.
    if (rows.empty() && ! extraHasItems)
        return result;

    auto& menu = result.menu;
    const int count = (int) rows.size();
    if (count > 0)
    {
        // Heading and rows use id 0, which a popup menu also reports when dismissed. They are
        // built with automatic triggering off, so a click on a row edits it and leaves the menu
        // open.
        menu.addCustomItem (0, std::make_unique<ModRouteMenuHeading> (heading), nullptr, heading);
        for (const auto& row : rows)
            menu.addCustomItem (0, std::make_unique<ModRouteRowItem> (processor, row), nullptr, row.label);
        menu.addSeparator();
    }

    // A single row needs no submenu, and its own cross already does the work of "Remove all".
    if (count == 1)
    {
        menu.addItem (routeMenuIds::invert, "Invert");
    }
    else if (count >= 2)
    {
        juce::PopupMenu invert;
        for (int i = 0; i < count; ++i)
            invert.addItem (routeMenuIds::invert + i, rows[(size_t) i].label);
        menu.addSubMenu ("Invert", invert);
        menu.addItem (routeMenuIds::removeAll, "Remove all");
    }

    const void* revealOwner = revealOwnerFor (processor);
    // The entry appears only if a hook is set at this moment; the handler checks again when it is
    // chosen.
    if (allowGoToSource && count > 0 && routeRevealHook (revealOwner))
    {
        juce::PopupMenu goTo;
        for (int i = 0; i < count; ++i)
        {
            juce::PopupMenu::Item item (rows[(size_t) i].source.toUpperCase());
            item.itemID = routeMenuIds::goToSource + i;
            item.colour = sourceColourAt (modSourceIndex (rows[(size_t) i].source));
            goTo.addItem (std::move (item));
        }
        menu.addSubMenu ("Go to source", goTo);
    }

    const int extraBase = routeMenuIds::extraBase (count);
    if (extraHasItems)
    {
        if (count > 0)
            menu.addSeparator();
        juce::PopupMenu copies;
        // The extra items get new ids in order, starting at extraBase + 1, and their own ids are
        // dropped. Separators take a number too: for an item, a separator and another item, the
        // last one reports 3 to onResult. Items in nested submenus are not renumbered.
        int next = extraBase;
        for (juce::PopupMenu::MenuItemIterator it (extra.items); it.next();)
        {
            auto item = it.getItem();
            item.itemID = ++next;
            copies.addItem (std::move (item));
        }
        menu.addSubMenu (extra.title, copies);
    }

    result.shown = true;
    // The rows move into the handler here, so nothing after this point may use them. The processor
    // is held as a bare pointer and has to outlive the menu.
    result.handler = [processor, rows = std::move (rows), onResult = extra.onResult, extraBase,
                      revealOwner] (int r) {
        const int n = (int) rows.size();
        if (r > extraBase)
        {
            if (onResult)
                onResult (r - extraBase);
        }
        else if (processor != nullptr && r >= routeMenuIds::invert && r < routeMenuIds::invert + n)
        {
            const auto& row = rows[(size_t) (r - routeMenuIds::invert)];
            // The amount is read when the command is chosen, so edits made in the open menu count:
            // a route dragged from 0.3 to 0.5 becomes -0.5.
            processor->setRouteAmount (row.source, row.destination,
                                       -processor->getRouteAmount (row.source, row.destination));
        }
        else if (processor != nullptr && r == routeMenuIds::removeAll)
        {
            for (const auto& row : rows)
                processor->setRouteAmount (row.source, row.destination, 0.0f);
        }
        else if (r >= routeMenuIds::goToSource && r < routeMenuIds::goToSource + n)
        {
            // Looked up again now: the editor that filled the hook may have gone meanwhile.
            if (auto hook = routeRevealHook (revealOwner))
                hook (rows[(size_t) (r - routeMenuIds::goToSource)].source);
        }
    };
    return result;
}

RouteMenu buildParameterRouteMenu (VantorelProcessor* processor, const juce::String& destinationId)
{
    if (processor == nullptr || destinationId.isEmpty())
        return {};

    std::vector<ModRouteMenuRow> rows;
    // The destination is the same for each row, so the rows are labelled by source, and "Go to
    // source" is allowed.
    for (const auto& route : routesForParameter (processor, destinationId))
        rows.push_back ({ route.source, destinationId, route.source.toUpperCase() });
    return buildModRouteRows (processor, "SOURCE", std::move (rows), true, {});
}

RouteMenu buildModSourceRouteMenu (VantorelProcessor* processor, const juce::String& sourceId,
                                   ModRouteMenuExtra extra)
{
    if (processor == nullptr)
        return {};
    // Without a source there are no rows to list; the menu then consists of the extra items alone,
    // or is not shown if there are none.
    if (sourceId.isEmpty())
        return buildModRouteRows (processor, {}, {}, false, std::move (extra));

    std::vector<ModRouteMenuRow> rows;
    const int source = modSourceIndex (sourceId);
    // The range check comes before any access to the matrix, as the index is used directly to
    // address its cells.
    if (source >= 0 && source < numModSources)
    {
        const auto& matrix = processor->getModulationMatrix();
        // Goes through the whole row of the matrix and lists the destinations by index. Bypassed
        // routes are not filtered out, so they can be switched on again from the menu.
        for (int d = 0; d < numModDestinations; ++d)
            if (std::abs (matrix.cell (source, d).amount.load()) >= removedThreshold)
            {
                const juce::String destination (modDestinationIds()[d]);
                rows.push_back ({ sourceId, destination, prettyParameterId (destination) });
            }
    }

    // The same test as in buildModRouteRows; if the two differed, this could hand over a case that
    // function leaves unshown and skip the note below.
    bool extraHasItems = false;
    for (juce::PopupMenu::MenuItemIterator it (extra.items); it.next();)
        extraHasItems = extraHasItems || ! it.getItem().isSeparator;

    if (! rows.empty() || extraHasItems)
        return buildModRouteRows (processor, sourceId.toUpperCase() + " TO", std::move (rows), false,
                                  std::move (extra));

    // A disabled line tells the user that the source drives nothing. It cannot be chosen, so the
    // handler is empty, but shown is set so that the menu still opens.
    RouteMenu result;
    result.menu.addItem (1, sourceId.toUpperCase() + ": no destinations", false);
    result.handler = [] (int) {};
    result.shown = true;
    return result;
}

namespace
{
// The one place where shown is tested. The handler is moved on to the menu call, as the built menu
// itself ends with this function.
void show (juce::Component& target, RouteMenu built)
{
    if (built.shown)
        showMenuAtMouse (built.menu, &target, std::move (built.handler));
}
} // namespace

void showModRouteRows (juce::Component& target, VantorelProcessor* processor, const juce::String& heading,
                       std::vector<ModRouteMenuRow> rows, bool allowGoToSource, ModRouteMenuExtra extra)
{
    show (target, buildModRouteRows (processor, heading, std::move (rows), allowGoToSource, std::move (extra)));
}

void showParameterRouteMenu (juce::Component& target, VantorelProcessor* processor, const juce::String& destinationId)
{
    show (target, buildParameterRouteMenu (processor, destinationId));
}

// With a processor and a source name this opens a menu in each case, if only the note that there
// are no destinations.
void showModSourceRouteMenu (juce::Component& target, VantorelProcessor* processor, const juce::String& sourceId,
                             ModRouteMenuExtra extra)
{
    show (target, buildModSourceRouteMenu (processor, sourceId, std::move (extra)));
}
} // namespace vantorel
