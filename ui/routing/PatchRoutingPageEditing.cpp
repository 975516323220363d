/*
 * Handles the pointer and the toolbar: finds what lies under the mouse, edits the working graph
 * and records undo steps. Adding or removing a route calls pushUndoSnapshot() before the change,
 * then updates the graph, the older parameters and the geometry, and ends with publishGraph().
 * mouseDown() starts at most one drag, kept in amountRoute or wireSource until mouseUp() completes
 * it; -1 in both means none is running.
 */
#include "ui/routing/PatchRoutingPage.h"

#include "ui/toolkit/ParameterGestures.h"

#include <cmath>

namespace vantorel
{
namespace
{
// Projects p onto the segment; t is the position along it, from 0 at a to 1 at b. From (0, 0) to
// (10, 0), the point (5, 3) has t 0.5 and distance 3, while (13, 4) has t 1.3 and falls back to
// the nearer end, 5 away. A segment of zero length goes straight to the ends, so nothing is
// divided by zero.
float distanceToSegment (juce::Point<float> p, juce::Point<float> a, juce::Point<float> b)
{
    const auto ab = b - a;
    const float lengthSquared = ab.x * ab.x + ab.y * ab.y;
    if (lengthSquared > 0.0f)
    {
        const float t = ((p - a).x * ab.x + (p - a).y * ab.y) / lengthSquared;
        if (t >= 0.0f && t <= 1.0f)
            return p.getDistanceFrom (a + ab * t);
    }
    return std::min (p.getDistanceFrom (a), p.getDistanceFrom (b));
}

void trimHistory (std::deque<PatchRoutingPage::RouteList>& queue)
{
    while ((int) queue.size() > PatchRoutingPage::historyLimit)
        queue.pop_front();
}
} // namespace

const char* PatchRoutingPage::buttonCaption (int button)
{
    static const char* const captions[numButtons] = { "CLEAR", "CASCADE", "SPLIT", "SERIES", "PARALLEL", "UNDO", "REDO" };
    return button >= 0 && button < numButtons ? captions[button] : "";
}

// Route sets for buttons 0 to 4, so their order must match buttonCaption(). The empty first entry
// leaves the graph cleared.
const std::array<std::vector<std::pair<int, int>>, 5>& PatchRoutingPage::routeTemplates()
{
    static const std::array<std::vector<std::pair<int, int>>, 5> templates {
        std::vector<std::pair<int, int>> {},
        std::vector<std::pair<int, int>> { { moduleOsc1, moduleFilter1 },      { moduleOsc2, moduleFilter2 },
                                           { moduleOsc3, moduleFilter3 },      { moduleNoise3, moduleFilter3 },
                                           { moduleFilter1, moduleFilter3 },   { moduleFilter2, moduleFilter3 },
                                           { moduleFilter3, moduleFxSerial },  { moduleFxSerial, moduleMasterFilter },
                                           { moduleFxBusA, moduleFilter1 },    { moduleMasterFilter, moduleOut } },
        std::vector<std::pair<int, int>> { { moduleOsc1, moduleFilter1 },      { moduleOsc2, moduleFilter2 },
                                           { moduleOsc3, moduleFilter3 },      { moduleNoise2, moduleFilter2 },
                                           { moduleFilter1, moduleFilter2 },   { moduleFilter2, moduleFxBusA },
                                           { moduleFilter3, moduleFxBusB },    { moduleFxBusA, moduleMasterFilter },
                                           { moduleFxBusB, moduleMasterFilter }, { moduleMasterFilter, moduleOut } },
        std::vector<std::pair<int, int>> { { moduleOsc1, moduleFilter1 },     { moduleOsc2, moduleFilter1 },
                                           { moduleOsc3, moduleFilter1 },     { moduleNoise1, moduleFilter1 },
                                           { moduleFilter1, moduleFilter2 },  { moduleFilter2, moduleFilter3 },
                                           { moduleFilter3, moduleFxSerial }, { moduleFxSerial, moduleMasterFilter },
                                           { moduleMasterFilter, moduleOut } },
        std::vector<std::pair<int, int>> { { moduleOsc1, moduleFilter1 },      { moduleOsc2, moduleFilter2 },
                                           { moduleOsc3, moduleFilter3 },      { moduleNoise1, moduleFilter1 },
                                           { moduleFilter1, moduleFxSerial },  { moduleFilter2, moduleFxSerial },
                                           { moduleFilter3, moduleFxSerial },  { moduleFxSerial, moduleMasterFilter },
                                           { moduleMasterFilter, moduleOut } },
    };
    return templates;
}

//==============================================================================
int PatchRoutingPage::buttonAt (juce::Point<float> point) const
{
    for (int i = 0; i < numButtons; ++i)
        if (buttons[(size_t) i].contains (point))
            return i;
    return -1;
}

// Boxes take hits slightly outside their edges. Where the margins of neighbours overlap, the lower
// module number wins.
int PatchRoutingPage::moduleAt (juce::Point<float> point) const
{
    for (int m = 0; m < numGraphModules; ++m)
        if (modules[(size_t) m].bounds.expanded (4.0f, 3.0f).contains (point))
            return m;
    return -1;
}

// Picks the nearest route closer than 5.5 pixels. The strict comparison gives a tie to the earlier
// route, and the result indexes both the geometry and the graph's route list.
int PatchRoutingPage::routeAt (juce::Point<float> point) const
{
    int best = -1;
    float bestDistance = 5.5f;
    for (size_t i = 0; i < routes.size(); ++i)
    {
        const auto& points = routes[i].points;
        for (size_t s = 1; s < points.size(); ++s)
        {
            const float d = distanceToSegment (point, points[s - 1], points[s]);
            if (d < bestDistance)
            {
                bestDistance = d;
                best = (int) i;
            }
        }
    }
    return best;
}

juce::Rectangle<float> PatchRoutingPage::badgeBounds (const RouteGeometry& route) const
{
    const float sx = scaleX(), sy = scaleY();
    return { route.label.x - 13.0f * sx, route.label.y - 5.5f * sy, 26.0f * sx, 11.0f * sy };
}

int PatchRoutingPage::amountHandleAt (juce::Point<float> point) const
{
    for (size_t i = 0; i < routes.size(); ++i)
        if (routes[i].feedback && badgeBounds (routes[i]).contains (point))
            return (int) i;
    return -1;
}

//==============================================================================
void PatchRoutingPage::pushUndoSnapshot()
{
    // Stores the present routes, so it has to run before the graph changes. A fresh edit drops the
    // redo steps, which no longer follow from it.
    undo.push_back (graph.getRoutes());
    trimHistory (undo);
    redo.clear();
}

// Snapshots hold routes and their amounts, not module switches. The older parameters are synced
// from the graph, so it must be refilled first.
void PatchRoutingPage::restoreSnapshot (const RouteList& snapshot)
{
    graph.clear();
    for (const auto& route : snapshot)
        graph.add (route.from, route.to, route.amount);
    hoverRoute = -1;
    rebuildRoutes();
    syncLegacyParameters();
    publishGraph();
    repaint();
}

void PatchRoutingPage::pressButton (int b)
{
    if (b == 5 || b == 6)
    {
        auto& from = b == 5 ? undo : redo;
        auto& to = b == 5 ? redo : undo;
        if (from.empty())
            return;
        // The current routes go to the opposite history, so an undo can be redone and the reverse.
        // pushUndoSnapshot() would not do here, as it clears redo.
        to.push_back (graph.getRoutes());
        trimHistory (to);
        // Copied, because pop_back() destroys the stored list.
        const auto snapshot = from.back();
        from.pop_back();
        restoreSnapshot (snapshot);
        return;
    }
    if (b < 0 || b > 4)
        return;
    pushUndoSnapshot();
    graph.clear();
    for (const auto& [from, to] : routeTemplates()[(size_t) b])
        graph.add (from, to, defaultGraphAmount);
    rebuildRoutes();
    syncLegacyParameters();
    publishGraph();
    hoverRoute = -1;
    repaint();
}

//==============================================================================
void PatchRoutingPage::mouseMove (const juce::MouseEvent& e)
{
    const int b = buttonAt (e.position);
    // Buttons win over modules and modules over routes, so a route crossing a box is not picked
    // there.
    const int m = b < 0 ? moduleAt (e.position) : -1;
    const int r = b < 0 && m < 0 ? routeAt (e.position) : -1;
    if (b == hoverButton && m == hoverModule && r == hoverRoute)
        return;
    hoverButton = b;
    hoverModule = m;
    hoverRoute = r;
    setMouseCursor (m >= 0   ? juce::MouseCursor::DraggingHandCursor
                    : b >= 0 ? juce::MouseCursor::PointingHandCursor
                    : r >= 0 ? juce::MouseCursor::CrosshairCursor
                             : juce::MouseCursor::NormalCursor);
    repaint();
}

void PatchRoutingPage::mouseExit (const juce::MouseEvent&)
{
    if (hoverButton < 0 && hoverModule < 0 && hoverRoute < 0)
        return;
    hoverButton = hoverModule = hoverRoute = -1;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint();
}

void PatchRoutingPage::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
    {
        const int m = moduleAt (e.position);
        const int r = routeAt (e.position);
        if (m >= 0)
        {
            if (auto* parameter = state.getParameter (Graph::moduleEnableParam (m)))
            {
                setParameterAsGesture (*parameter, parameter->getValue() > 0.5f ? 0.0f : 1.0f);
                // Shows the new state at once instead of on the next refreshFromModel().
                refreshModules();
            }
        }
        else if (r >= 0)
        {
            pushUndoSnapshot();
            // Copied, because its end points are still needed after remove() has changed the list.
            const auto route = graph.getRoutes()[(size_t) r];
            graph.remove (r);
            syncLegacyParameter (route.from, route.to, false);
            hoverRoute = -1;
            rebuildRoutes();
            publishGraph();
        }
        repaint();
        return;
    }

    if (const int b = buttonAt (e.position); b >= 0)
    {
        pressButton (b);
        return;
    }
    // Tested before the modules, so a badge lying over a box can still be grabbed.
    if (const int h = amountHandleAt (e.position); h >= 0)
    {
        amountRoute = h;
        amountStart = graph.getRoutes()[(size_t) h].amount;
        dragStartX = e.getPosition().x;
        return;
    }
    if (const int m = moduleAt (e.position); m >= 0)
    {
        wireSource = m;
        wirePoint = e.position;
        repaint();
    }
}

void PatchRoutingPage::mouseDrag (const juce::MouseEvent& e)
{
    if (amountRoute >= 0)
    {
        // Measured from the press, so rounding does not build up between events. A drag across 14
        // % of the width covers the whole range: at 964 pixels that is about 135, so 27 pixels to
        // the right take 0.5 to 0.7. The lower bound of 1 keeps an empty layout from dividing by
        // zero.
        const float amount = juce::jlimit (0.0f, 1.0f, amountStart + (e.position.x - (float) dragStartX)
                                                                         / std::max (0.14f * content.getWidth(), 1.0f));
        if (amountRoute < (int) graph.getRoutes().size())
            graph.setAmount (amountRoute, amount);
        repaint();
    }
    else if (wireSource >= 0)
    {
        wirePoint = e.position;
        // Marks the module under the wire's end, as mouseMove() is not called while a button is
        // held.
        hoverModule = moduleAt (e.position);
        repaint();
    }
}

void PatchRoutingPage::mouseUp (const juce::MouseEvent& e)
{
    if (amountRoute >= 0)
    {
        amountRoute = -1;
        // The drag altered only the working copy; the final amount is published once, here.
        publishGraph();
    }
    else if (wireSource >= 0)
    {
        const int t = moduleAt (e.position);
        // Dropping on empty space, on the starting module or on a pair already joined adds nothing
        // and costs no undo step.
        if (t >= 0 && t != wireSource && graph.findRoute (wireSource, t) < 0)
        {
            pushUndoSnapshot();
            // A pair the full graph refuses keeps its older parameter as it was.
            if (graph.add (wireSource, t, defaultGraphAmount))
                syncLegacyParameter (wireSource, t, true);
            rebuildRoutes();
            publishGraph();
        }
        wireSource = -1;
        hoverModule = t;
        repaint();
    }
}
} // namespace vantorel
