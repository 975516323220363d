/*
 * Mouse input on the modulator panel is sorted here into tab, scrollbar, zoom bar, route handle
 * and canvas gestures. A press picks one gesture and records it in members such as draggedNode,
 * draggedHandle, pendingInsert or groupMoveActive; drags act on that state and the release clears
 * it. Canvas gestures take a copy of the points, change it and hand it back to the model. Points
 * are converted between curve and screen coordinates by pointToScreen and screenToPoint, which
 * must remain inverses of each other. Nodes are known by index, so an insert, erase or sort can
 * make stored indices point elsewhere.
 */
#include "ui/modulators/ModulatorPanel.h"

#include "engine/core/CurveEvaluation.h"
#include "engine/core/ParameterIdTables.h"
#include "engine/modulation/ModIds.h"
#include "processor/VantorelProcessor.h"
#include "ui/modulators/EnvelopeCurveModel.h"
#include "ui/routing/RouteMenus.h"

#include <algorithm>
#include <cmath>

// Canvas editing: every accepted change, each drag event included, goes back to the page's
// model at once through commitPoints; there is no undo of its own.

namespace vantorel
{
namespace
{
constexpr float nodeHitRadius = 9.0f;
constexpr float segmentHitDistance = 8.0f;
constexpr int maxPoints = 64;

// The cast drops the fraction, so an offset of (2, 2), about 2.83 pixels, counts as 2. Thresholds
// such as "> 2" and "< 3" are therefore exact opposites.
int distance (juce::Point<int> a, juce::Point<int> b)
{
    return (int) a.getDistanceFrom (b);
}

float nearest (float v)
{
    return std::round (v); // halves away from zero
}

bool holds (const std::vector<int>& list, int value)
{
    return std::find (list.begin(), list.end(), value) != list.end();
}
} // namespace

//==============================================================================
CurvePoints ModulatorPanel::currentPoints() const
{
    const auto* page = shownPage();
    if (page == nullptr || page->model == nullptr)
        return {};
    return page->model->points();
}

void ModulatorPanel::commitPoints (CurvePoints points)
{
    if (auto* page = shownPage(); page != nullptr && page->model != nullptr)
    {
        // The model is updated before the repaint and the readout, so both are requested against
        // the new points.
        page->model->setPoints (points);
        repaint (canvasBounds().getIntersection (getLocalBounds()));
        updateNodeReadout();
    }
}

// A group selection takes precedence over the single selected node. The single node must also be
// movable in x, which keeps fixed end nodes out; group members are filtered by canDelete alone.
std::vector<int> ModulatorPanel::deletableSelection() const
{
    const auto* page = shownPage();
    if (page == nullptr || page->model == nullptr)
        return {};
    const auto& model = *page->model;
    const int n = (int) model.points().size();
    std::vector<int> result;
    if (selectedNodes.empty())
    {
        if (selectedNode >= 0 && selectedNode < n && model.canMoveX (selectedNode) && model.canDelete (selectedNode))
            result.push_back (selectedNode);
        return result;
    }
    for (const int i : selectedNodes)
        if (model.canDelete (i))
            result.push_back (i);
    return result;
}

bool ModulatorPanel::snapEnabled() const
{
    const auto* page = shownPage();
    // Pages that name no snap parameter always snap, as do pages whose parameter pointer is null.
    if (page == nullptr || page->snapParamId.isEmpty())
        return true;
    return page->snapParameter == nullptr || page->snapParameter->getValue() > 0.5f;
}

// For cyclic curves the phase offset shifts the drawing, wrapping at the left edge: with an offset
// of 0.25, x = 0.1 becomes -0.15 and is drawn at 0.85. Other curves pass through unchanged.
float ModulatorPanel::viewX (float x) const
{
    const auto* page = shownPage();
    if (page != nullptr && page->model != nullptr && page->model->isCyclic())
    {
        float v = x - page->model->phaseOffset();
        if (v < 0.0f)
            v += 1.0f;
        return v;
    }
    return x;
}

// Inverse of viewX: with an offset of 0.25, the view position 0.85 becomes 1.10 and wraps to 0.10.
float ModulatorPanel::curveX (float f) const
{
    const auto* page = shownPage();
    if (page != nullptr && page->model != nullptr && page->model->isCyclic())
    {
        float x = f + page->model->phaseOffset();
        if (x > 1.0f)
            x -= 1.0f;
        return x;
    }
    return f;
}

// Values use the middle 84% of the height, leaving 8% free above and below. In an area 100 pixels
// high, y = 1 lands 8 pixels from the top, y = 0.5 at 50 and y = 0 at 92. segmentAt and
// screenToPoint repeat this scale, so the three must change together.
juce::Point<float> ModulatorPanel::pointToScreen (const CurvePoint& point) const
{
    const auto inner = canvasInnerArea().toFloat();
    return {inner.getX() + viewX (point.x) * inner.getWidth(),
            inner.getY() + inner.getHeight() * 0.5f - (2.0f * point.y - 1.0f) * 0.42f * inner.getHeight()};
}

int ModulatorPanel::nodeAt (juce::Point<int> position) const
{
    const auto* page = shownPage();
    const auto* model = page != nullptr ? page->model.get() : nullptr;
    const auto points = currentPoints();
    int best = -1;
    float bestDistance = nodeHitRadius;
    for (int i = 0; i < (int) points.size(); ++i)
    {
        // Nodes with a fixed x cannot be picked up; canvasLeftPress tests for them separately.
        if (model != nullptr && !model->canMoveX (i))
            continue;
        const float d = pointToScreen (points[(size_t) i]).getDistanceFrom (position.toFloat());
        // The "<=" lets the later of two equally near nodes win, so the last of a stack at one
        // position is the one grabbed.
        if (d <= bestDistance)
        {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// Returns the index of the point that ends the segment, which is also the point that stores its
// curve. The result is therefore at least 1, or -1 for no hit.
int ModulatorPanel::segmentAt (juce::Point<int> position) const
{
    const auto points = currentPoints();
    const auto inner = canvasInnerArea();
    if (points.size() < 2 || inner.isEmpty() || !inner.contains (position))
        return -1;
    // shownPage() can be used directly here, because currentPoints() returns nothing without a
    // page and that case has already left.
    const auto* model = shownPage()->model.get();
    const auto area = inner.toFloat();
    const float cx = curveX (juce::jlimit (0.0f, 1.0f, (position.x - area.getX()) / area.getWidth()));
    for (int i = 1; i < (int) points.size(); ++i)
    {
        if (model != nullptr && !model->hasCurveHandle (i))
            continue;
        const auto& a = points[(size_t) i - 1];
        const auto& b = points[(size_t) i];
        if (!(a.x <= cx && cx <= b.x))
            continue;
        // Evaluates the drawn curve at the pointer's x; the lower bound on the width avoids
        // dividing by zero when both points share an x. The distance is then measured vertically
        // only, so on steep segments the pointer must be close in x as well.
        const float v = a.y + shapeCurve ((cx - a.x) / std::max (b.x - a.x, 0.0001f), b.curve) * (b.y - a.y);
        const float y = area.getY() + area.getHeight() * 0.5f - (2.0f * v - 1.0f) * 0.42f * area.getHeight();
        if (std::abs (y - (float) position.y) <= segmentHitDistance)
            return i;
    }
    return -1;
}

// The result is a new point with no curve and no slot; callers use it as an insert position or a
// move target.
CurvePoint ModulatorPanel::screenToPoint (juce::Point<int> position, bool snap) const
{
    const auto* page = shownPage();
    const auto* model = page != nullptr ? page->model.get() : nullptr;
    const auto area = canvasInnerArea().toFloat();
    const float f = juce::jlimit (0.0f, 1.0f, (position.x - area.getX()) / std::max (1.0f, area.getWidth()));
    float x = curveX (f);
    if (snap)
    {
        const float c = (float) (model != nullptr ? model->gridColumns() : 8);
        // Snapping happens in curve coordinates, after the phase shift is undone. With 8 columns,
        // x = 0.3 becomes 2.4, rounds to 2 and gives 0.25.
        x = nearest (c * x) / c;
    }
    // Inverts the scale of pointToScreen: in an area 100 pixels high, a pointer 8 pixels from the
    // top gives 42 / 84 + 0.5 = 1. Positions in the margins are clamped to 0 or 1.
    float y = juce::jlimit (0.0f, 1.0f, (area.getY() + area.getHeight() * 0.5f - position.y) / std::max (0.84f * area.getHeight(), 1.0f) + 0.5f);
    if (snap)
    {
        const float r = (float) (model != nullptr ? model->gridRows() : 8);
        y = juce::jlimit (0.0f, 1.0f, nearest (r * y) / r);
    }
    return CurvePoint{x, y, 0.0f, -1};
}

int ModulatorPanel::sustainNodeIndex() const
{
    const auto* page = shownPage();
    auto* envelope = page != nullptr ? dynamic_cast<EnvelopeCurveModel*> (page->model.get()) : nullptr;
    if (envelope == nullptr)
        return -1;
    // The fourth envelope mode has no sustain.
    const int row = page->entry.envelopeRow;
    if (row >= 0 && row < numEnvelopeRows)
        if (const auto* mode = state.getParameter (juce::String (envelopeRows[row].prefix) + "-mode"))
            if (std::min (3, (int) (4.0f * juce::jlimit (0.0f, 1.0f, mode->getValue()))) == 3)
                return -1;
    const int n = (int) envelope->points().size();
    // The sustain point is the anchor with role 4, the same one that ends the decay segment.
    for (int i = 0; i < n; ++i)
        if (envelope->anchorRole (i) == 4)
            return i;
    return -1;
}

juce::Rectangle<int> ModulatorPanel::lassoArea() const
{
    return juce::Rectangle<int> (lassoStart, lassoEnd);
}

//==============================================================================
void ModulatorPanel::mouseDown (const juce::MouseEvent& e)
{
    const auto pos = e.getPosition();
    // Order decides who owns a press: scrollbar, zoom bar, tabs, route handles, then the canvas.
    // Route handles lie on the canvas, so they must be asked before node and segment presses.
    if (const auto track = tabScrollbarTrack(); !track.isEmpty() && track.contains (pos))
    {
        tabScrollbarDragging = true;
        const auto thumb = tabScrollbarThumb();
        if (thumb.contains (pos))
            tabScrollGrab = pos.y - thumb.getY();
        else
        {
            // A press on the track beside the thumb centres the thumb on the pointer. With a thumb
            // 40 pixels high and a press 100 pixels down the track, its top is asked to go to 80
            // and the grab offset is 20, so the next drag starts from the same place.
            tabScrollGrab = thumb.getHeight() / 2;
            dragTabScrollbarTo (pos.y - track.getY() - thumb.getHeight() / 2);
        }
        repaint (tabColumnBounds());
        return;
    }

    if (zoomBarMouseDown (e) || tabMouseDown (e))
        return;

    const auto* page = shownPage();
    if (page == nullptr || page->model == nullptr || !canvasBounds().contains (pos))
        return;
    if (routeHandleMouseDown (e))
        return;
    if (e.mods.isPopupMenu())
        canvasRightPress (e);
    else
        canvasLeftPress (e);
}

// Returns true once the press landed on a tab, even if nothing happened, so that it does not fall
// through to the canvas.
bool ModulatorPanel::tabMouseDown (const juce::MouseEvent& e)
{
    const auto pos = e.getPosition();
    const int d = tabAt (pos);
    if (d < 0)
        return false;

    const auto& id = pages[(size_t) d]->entry.sourceId;
    if (e.mods.isPopupMenu())
    {
        if (id.isNotEmpty())
        {
            auto extra = copyToMenu (d);
            showModSourceRouteMenu (*this, &processor, id, std::move (extra));
        }
        return true;
    }

    if (tabBypassBounds (d).contains (pos))
    {
        auto& matrix = processor.getModulationMatrix();
        // Toggles the bypass; a source with no index counts as not bypassed, so the matrix is not
        // queried for it.
        matrix.setSourceBypassed (id, !(modSourceIndex (id) >= 0 && matrix.isSourceBypassed (id)));
        repaint (tabColumnBounds());
        return true;
    }

    pressedTab = d;
    tabDragStarted = false;
    // Only a press on the grip arms tab dragging; a press elsewhere on the tab just shows its
    // page.
    tabPressArmed = tabGripBounds (d).contains (pos);
    tabPressPos = pos;
    showPage (d, true);
    repaint (tabColumnBounds());
    return true;
}

void ModulatorPanel::canvasLeftPress (const juce::MouseEvent& e)
{
    const auto pos = e.getPosition();
    const auto& model = *shownPage()->model;

    const int hit = nodeAt (pos);
    // Pressing a member of a group of two or more moves the whole group. The starting points are
    // kept, since each drag event works out its result from them.
    if (selectedNodes.size() >= 2 && hit >= 0 && holds (selectedNodes, hit))
    {
        groupMoveActive = true;
        mouseDownPos = pos;
        dragStartPoints = currentPoints();
        return;
    }

    draggedNode = hit;
    // Recorded on the first click only. The second press of a double-click must leave both values
    // alone, because mouseDoubleClick uses them to tell what the first click did.
    if (e.getNumberOfClicks() == 1)
    {
        insertedNode = -1;
        pressedNode = draggedNode;
    }

    if (draggedNode >= 0)
    {
        if (draggedNode != selectedNode)
        {
            selectedNode = draggedNode;
            refreshToolState();
        }
        return;
    }

    // A press next to a fixed node (an envelope's start or end) is not a press on empty canvas.
    const auto points = currentPoints();
    for (int i = 0; i < (int) points.size(); ++i)
    {
        if (!model.canMoveX (i) && pointToScreen (points[(size_t) i]).getDistanceFrom (pos.toFloat()) <= nodeHitRadius)
        {
            // Cancels the pending insert, so a click beside a fixed node adds no node.
            pendingInsert = false;
            draggedHandle = -1;
            pressedNode = -1;
            insertedNode = -1;
            return;
        }
    }

    if (selectedNode >= 0)
    {
        selectedNode = -1;
        refreshToolState();
    }
    clickPos = pos;
    // The press may still become an insert, a lasso or a curve drag; movement decides. A press on
    // a segment keeps pendingInsert set too, so a plain click on the curve line still adds a node.
    pendingInsert = true;
    draggedHandle = segmentAt (pos);
    if (draggedHandle >= 1)
    {
        // The curve drag is measured from these starting values rather than from the previous
        // event.
        handleDragCurve = points[(size_t) draggedHandle].curve;
        handleDragY = pos.y;
    }
}

void ModulatorPanel::canvasRightPress (const juce::MouseEvent& e)
{
    const auto pos = e.getPosition();
    const auto& model = *shownPage()->model;
    auto points = currentPoints();
    // A node under the pointer takes the click even when it cannot be deleted, so the curve of the
    // segment beneath it is not reset by accident.
    if (const int node = nodeAt (pos); node >= 0)
    {
        if (model.canDelete (node))
        {
            points.erase (points.begin() + node);
            commitPoints (std::move (points));
        }
        return;
    }
    if (const int segment = segmentAt (pos); segment >= 1 && std::abs (points[(size_t) segment].curve) > 0.0001f)
    {
        points[(size_t) segment].curve = 0.0f;
        commitPoints (std::move (points));
    }
}

void ModulatorPanel::mouseDrag (const juce::MouseEvent& e)
{
    if (tabScrollbarDragging)
    {
        dragTabScrollbarTo (e.getPosition().y - tabScrollGrab - tabScrollbarTrack().getY());
        return;
    }
    if (zoomBarDragging)
    {
        dragZoomBarTo (e.getPosition().x - zoomBarGrab - zoomBarTrack().getX());
        return;
    }
    if (pressedTab < 0 && amountDragHandle != -1)
    {
        routeHandleDrag (e);
        return;
    }
    if (pressedTab >= 0)
    {
        // Four whole pixels of movement are needed, which keeps a slightly shaky click from
        // starting a drag.
        if (tabPressArmed && !tabDragStarted && distance (e.getPosition(), tabPressPos) > 3)
        {
            tabDragStarted = true;
            beginTabDrag (pressedTab);
        }
        return;
    }
    const auto inner = canvasInnerArea();
    // canvasDrag divides by the inner width and height, so an empty area must be kept out.
    if (inner.getWidth() > 0 && inner.getHeight() > 0)
        canvasDrag (e);
}

void ModulatorPanel::canvasDrag (const juce::MouseEvent& e)
{
    const auto* page = shownPage();
    if (page == nullptr || page->model == nullptr)
        return;
    auto& model = *page->model;
    const auto pos = e.getPosition();
    const auto inner = canvasInnerArea().toFloat();
    const float W = inner.getWidth();
    const float H = inner.getHeight();

    if (groupMoveActive)
    {
        const float dx = (pos.x - mouseDownPos.x) / W;
        // Screen y grows downwards, hence the minus sign. In an area 100 pixels high, moving up 21
        // pixels adds 21 / 84 = 0.25.
        const float dy = -(pos.y - mouseDownPos.y) / (0.84f * H);
        // Each event starts again from the points at the press, so clamping loses nothing: a node
        // at 0.9 pushed by 0.3 stops at 1, and returns to 0.95 when the offset shrinks to 0.05. It
        // also keeps the selected indices valid, as they refer to the order before sorting.
        auto points = dragStartPoints;
        for (const int s : selectedNodes)
        {
            if (s < 0 || s >= (int) points.size())
                continue;
            auto& p = points[(size_t) s];
            const auto& start = dragStartPoints[(size_t) s];
            p.x = juce::jlimit (0.0f, 1.0f, start.x + dx);
            if (model.canMoveY (s))
                p.y = juce::jlimit (0.0f, 1.0f, start.y + dy);
        }
        // Group members can pass other nodes, so order by x has to be restored; the stable sort
        // keeps nodes with equal x in their previous order.
        std::stable_sort (points.begin(), points.end(), [] (const CurvePoint& a, const CurvePoint& b) { return a.x < b.x; });
        commitPoints (std::move (points));
        return;
    }

    // Only a press on empty canvas that has moved at least 3 whole pixels becomes a lasso.
    // Clearing pendingInsert stops the release from adding a node.
    if (!lassoActive && draggedNode < 0 && draggedHandle < 1 && pendingInsert && !e.mods.isRightButtonDown()
        && distance (pos, clickPos) > 2)
    {
        pendingInsert = false;
        lassoStart = clickPos;
        lassoActive = true;
        selectedNodes.clear();
    }
    if (lassoActive)
    {
        lassoEnd = pos;
        const auto box = lassoArea();
        const auto points = currentPoints();
        // Rebuilt on each event, so nodes leave the selection when the box shrinks. The right and
        // bottom edges are exclusive, and a box without width or height selects nothing.
        selectedNodes.clear();
        for (int i = 0; i < (int) points.size(); ++i)
        {
            if (!model.canMoveX (i))
                continue;
            const auto p = pointToScreen (points[(size_t) i]);
            const juce::Point<int> q ((int) p.x, (int) p.y);
            if (q.x >= box.getX() && q.x < box.getRight() && q.y >= box.getY() && q.y < box.getBottom())
                selectedNodes.push_back (i);
        }
        refreshToolState();
        repaint (canvasBounds());
        return;
    }

    auto points = currentPoints();
    const int n = (int) points.size();
    if (draggedNode < 0 && draggedHandle >= 1 && draggedHandle < n)
    {
        if (distance (pos, clickPos) < 3)
            return;
        pendingInsert = false;
        const auto end = pointToScreen (points[(size_t) draggedHandle]);
        const auto start = pointToScreen (points[(size_t) draggedHandle - 1]);
        // On a rising segment the sign flips, so moving the pointer up bends rising and falling
        // segments in the same screen direction.
        const float s = end.y >= start.y ? 1.0f : -1.0f;
        const float m = model.maxCurve (draggedHandle);
        // In an area 100 pixels high, moving 10 pixels up on a falling segment adds 3 * 10 / 50 =
        // 0.6 to the starting curve, limited to the model's maximum either way.
        points[(size_t) draggedHandle].curve
            = juce::jlimit (-m, m, handleDragCurve + 3.0f * s * (float) (handleDragY - pos.y) / (0.5f * H));
        commitPoints (std::move (points));
        return;
    }

    if (draggedNode >= 0 && draggedNode < n)
    {
        // Alt inverts the snap setting: it frees the node when snap is on and snaps it when snap
        // is off.
        const bool snap = snapEnabled() != e.mods.isAltDown();
        if (model.canZoom())
        {
            float overshoot = 0.0f;
            if (pos.x < inner.getX())
                overshoot = pos.x - inner.getX();
            else if (pos.x > inner.getRight())
                overshoot = pos.x - inner.getRight();
            if (overshoot != 0.0f)
            {
                // Dragging past the side of the canvas scrolls the view, faster the further out
                // the pointer is. With a width of 200, an overshoot of 50 pixels scrolls by 0.25 *
                // 0.025 = 0.00625 per event. The points are read again afterwards, so the move
                // works on the model's state after the scroll.
                model.scrollBy (juce::jlimit (-1.0f, 1.0f, overshoot / std::max (W, 1.0f)) * 0.025f);
                points = currentPoints();
            }
        }
        const auto target = screenToPoint (pos, snap);
        model.moveNode (points, draggedNode, target, snap, model.gridColumns(), model.gridRows());
        commitPoints (std::move (points));
    }
}

void ModulatorPanel::mouseUp (const juce::MouseEvent& e)
{
    // Each branch ends one gesture and returns; canvasRelease is reached only when no handle, bar
    // or tab gesture was running.
    if (amountDragHandle != -1)
    {
        routeHandleRelease (e);
        return;
    }
    if (zoomBarDragging)
    {
        zoomBarDragging = false;
        overCanvas = canvasBounds().contains (e.getPosition());
        overZoomBar = zoomBarTrack().contains (e.getPosition());
        repaint (canvasBounds());
        return;
    }
    if (tabScrollbarDragging)
    {
        tabScrollbarDragging = false;
        overTabColumn = tabColumnBounds().contains (e.getPosition());
        overTabScrollbar = tabScrollbarTrack().contains (e.getPosition());
        repaint (tabColumnBounds());
        return;
    }
    if (pressedTab >= 0)
    {
        pressedTab = -1;
        tabDragStarted = tabPressArmed = false;
        repaint (tabColumnBounds());
        return;
    }
    canvasRelease (e);
}

void ModulatorPanel::canvasRelease (const juce::MouseEvent& e)
{
    if (groupMoveActive)
    {
        groupMoveActive = false;
        dragStartPoints.clear();
        // The sort during the move may have given the nodes new indices, so the old selection no
        // longer identifies them.
        selectedNodes.clear();
        repaint (canvasBounds());
        return;
    }

    if (lassoActive)
    {
        lassoActive = false;
        refreshToolState();
        repaint (canvasBounds());
        return;
    }

    const auto* page = shownPage();
    const auto pos = e.getPosition();
    // A click inserts only if the pointer stayed within 3 pixels of the press and was released on
    // the canvas, off the zoom bar.
    if (pendingInsert && draggedNode < 0 && page != nullptr && page->model != nullptr && canvasBounds().contains (pos)
        && !zoomBarTrack().contains (pos) && distance (pos, clickPos) < 3)
    {
        auto& model = *page->model;
        const bool snap = snapEnabled() != e.mods.isAltDown();
        auto points = currentPoints();
        bool crowded = (int) points.size() >= maxPoints;
        // Fixed nodes count here too, unlike in nodeAt, so no node is added within 9 pixels of an
        // existing one.
        for (const auto& p : points)
            crowded = crowded || pointToScreen (p).getDistanceFrom (clickPos.toFloat()) <= nodeHitRadius;
        const auto p = screenToPoint (clickPos, snap);
        if (!crowded && model.canInsertAt (points, p.x) && countPointsAtX (points, p.x, -1) < pointsAllowedAtX (p.x))
        {
            // Inserts before the first point whose x is not smaller, which keeps the list sorted.
            // With points at 0, 0.5 and 1, a new node at 0.5 gets index 1, ahead of the old one.
            const auto at = std::find_if (points.begin(), points.end(), [&p] (const CurvePoint& q) { return q.x >= p.x; });
            const int index = (int) (at - points.begin());
            points.insert (at, p);
            // Remembered so that a double-click can take the node out again.
            insertedNode = selectedNode = index;
            commitPoints (std::move (points));
        }
    }
    pendingInsert = false;
    draggedNode = draggedHandle = -1;
}

void ModulatorPanel::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (const int tab = tabAt (e.getPosition()); tab >= 0)
    {
        if (onTabDoubleClick)
            onTabDoubleClick (modSourceIndex (pages[(size_t) tab]->entry.sourceId));
        return;
    }
    const auto* page = shownPage();
    if (page == nullptr || page->model == nullptr || !canvasBounds().contains (e.getPosition()))
        return;

    auto points = currentPoints();
    // The first click of a double-click on empty canvas has already added a node; removing it here
    // undoes that insert.
    if (insertedNode >= 0 && insertedNode < (int) points.size())
    {
        points.erase (points.begin() + insertedNode);
        insertedNode = -1;
        commitPoints (points);
        points = currentPoints();
    }
    draggedNode = draggedHandle = -1;
    pendingInsert = false;
    // Deletes the node hit by the first click, if the model allows it.
    if (pressedNode >= 0 && pressedNode < (int) points.size() && page->model->canDelete (pressedNode))
    {
        points.erase (points.begin() + pressedNode);
        if (selectedNode == pressedNode)
            selectedNode = -1;
        commitPoints (std::move (points));
    }
    pressedNode = -1;
}

void ModulatorPanel::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const float sign = wheel.isReversed ? -1.0f : 1.0f;
    if (tabColumnBounds().contains (e.getPosition()))
    {
        // A deltaY of 0.5 scrolls by -26 pixels, or by 26 when the wheel is reversed.
        scrollTabsBy ((int) std::round (-wheel.deltaY * sign * 52.0f));
        return;
    }
    // Over an envelope canvas the wheel zooms around the time under the pointer.
    auto* page = shownPage();
    const auto inner = canvasInnerArea();
    const float t = wheel.deltaY * sign;
    if (page == nullptr || page->model == nullptr || !page->model->canZoom() || !inner.contains (e.getPosition())
        || std::abs (t) < 0.0001f)
        return;
    const float anchor = (float) (e.getPosition().x - inner.getX()) / (float) std::max (1, inner.getWidth());
    // The two factors are reciprocal, so one step in and one step out cancel: 0.75 * (1 / 0.75) =
    // 1.
    page->model->zoomAt (t > 0.0f ? 0.75f : 1.0f / 0.75f, anchor);
    refreshToolState();
    repaint (canvasBounds());
}

//==============================================================================
void ModulatorPanel::mouseMove (const juce::MouseEvent& e)
{
    const auto pos = e.getPosition();
    const bool nowOverColumn = tabColumnBounds().contains (pos);
    const bool nowOverScrollbar = tabScrollbarTrack().contains (pos);
    const int tab = tabAt (pos);
    if (nowOverColumn != overTabColumn || nowOverScrollbar != overTabScrollbar || tab != hoveredTab)
    {
        overTabColumn = nowOverColumn;
        overTabScrollbar = nowOverScrollbar;
        hoveredTab = tab;
        repaint (tabColumnBounds());
    }

    const bool nowOverCanvas = canvasBounds().contains (pos);
    const bool nowOverBar = zoomBarTrack().contains (pos);
    const int part = zoomBarButtonAt (pos);
    if (nowOverCanvas != overCanvas || nowOverBar != overZoomBar || part != hoverZoomPart)
    {
        overCanvas = nowOverCanvas;
        overZoomBar = nowOverBar;
        hoverZoomPart = part;
        repaint (canvasBounds());
    }
    const auto* page = shownPage();
    // During an amount drag the dragged handle stays the hovered one, wherever the pointer is.
    const int routeHandle = amountDragHandle != -1 ? amountDragHandle : routeHandleAt (pos);
    if (routeHandle != hoveredRouteHandle)
    {
        hoveredRouteHandle = routeHandle;
        repaint (canvasBounds());
    }
    int node = -1, handle = -1;
    // A hovered route handle suppresses node and segment hover, matching the order in which
    // mouseDown offers the press.
    if (page != nullptr && page->model != nullptr && hoveredRouteHandle == -1)
    {
        node = nodeAt (pos);
        if (node < 0)
            handle = segmentAt (pos);
    }
    if (node != hoveredNodeHit || handle != hoveredHandle)
    {
        hoveredNodeHit = node;
        hoveredHandle = handle;
        repaint (canvasBounds());
    }
    // Must come last, because the cursor choice reads the hover members updated above.
    updateCursor (pos);
}

void ModulatorPanel::updateCursor (juce::Point<int> pos)
{
    const int tab = tabAt (pos);
    const auto* page = shownPage();
    auto shape = juce::MouseCursor::NormalCursor;
    // The first match wins, so a tab grip shows the drag cursor before the general tab case can
    // give the pointing hand.
    if (tabDragStarted || (tab >= 0 && tabGripBounds (tab).contains (pos)))
        shape = juce::MouseCursor::DraggingHandCursor;
    else if (hoveredRouteHandle != -1)
        shape = juce::MouseCursor::UpDownLeftRightResizeCursor;
    else if (tab >= 0 || zoomBarButtonAt (pos) >= 0 || zoomBarTrack().contains (pos))
        shape = juce::MouseCursor::PointingHandCursor;
    else if (hoveredNodeHit >= 0)
        shape = juce::MouseCursor::UpDownLeftRightResizeCursor;
    else if (page != nullptr && page->model != nullptr && canvasBounds().contains (pos))
        shape = juce::MouseCursor::CrosshairCursor;
    setMouseCursor (shape);
}

void ModulatorPanel::mouseExit (const juce::MouseEvent&)
{
    const bool hadTab = hoveredTab >= 0;
    // With these cleared, the next mouseMove over an area sees a change and repaints its
    // highlight.
    overTabColumn = overTabScrollbar = false;
    overCanvas = overZoomBar = false;
    hoverZoomPart = -1;
    hoveredRouteHandle = -1;
    repaint (tabColumnBounds());
    repaint (canvasBounds());
    if (hadTab)
    {
        hoveredTab = -1;
        hoveredNodeHit = hoveredHandle = -1;
        repaint();
    }
}
} // namespace vantorel
