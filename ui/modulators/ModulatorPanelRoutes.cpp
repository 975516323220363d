/*
 * Draws and edits modulation routes on the curve of an envelope. One int names a handle
 * throughout: i from 1 up is the curve of the segment ending at point i, -2 is the sustain level,
 * -(100 + i) is the level of point i, and -1 is no handle. From that number the helpers find the
 * destination, source, unmodulated base value and screen position. A press stores handle and
 * source, each drag writes amount and range to the modulation matrix, and the release forgets
 * both. Painting and hit testing share these helpers, so a handle is clickable where it is drawn.
 */
#include "ui/modulators/ModulatorPanel.h"

#include "engine/core/CurveEvaluation.h"
#include "engine/core/EnvelopeTimes.h"
#include "engine/core/ParameterIdTables.h"
#include "engine/modulation/ModIds.h"
#include "processor/VantorelProcessor.h"
#include "ui/modulators/CurvePainting.h"
#include "ui/modulators/EnvelopeCurveModel.h"
#include "ui/routing/DrawerText.h"
#include "ui/routing/RouteQueries.h"
#include "ui/toolkit/FrameTimer.h"
#include "ui/toolkit/Theme.h"
#include "ui/toolkit/ThemeColours.h"

#include <algorithm>
#include <cmath>

// Route handles of the envelope canvas: every stage or node destination that has a route shows a
// handle where the route would move the curve; dragging it sets the amount (up and down) and the
// range (sideways), a right click or a release near zero removes the route.

namespace vantorel
{
namespace
{
// Distance in pixels from a handle's centre that still counts as a hit, whatever the size of the
// drawn pill.
constexpr float handleHitRadius = 10.0f;
// Level handles stand this many pixels to the right of their node, which leaves the node's own
// point free.
constexpr float handleOffsetX = 18.0f;
// Part of a segment's width at which its curve handle rides. routeHandlePosition and
// routeHandleValueAt must use the same spot, because the second undoes the first.
constexpr float curveSpot = 0.72f;

// A slot from 0 to 15 gives a point its own destinations, numbered from slot + 1: slot 0 is node1
// and slot 15 is node16. With any other slot a point gets no level handle.
bool slotOf (const CurvePoint& p)
{
    return p.slot >= 0 && p.slot < 16;
}

// A source name that has no index gets the theme's accent colour, so the caller always has
// something to draw with.
juce::Colour routeColour (const juce::String& source)
{
    const int index = modSourceIndex (source);
    return adjustForTheme (index >= 0 ? sourceColourAt (index) : palette.modAccent);
}

void extendHistory (juce::Path& path, int j, float x, float y)
{
    if (j == 0)
        path.startNewSubPath (x, y);
    else
        path.lineTo (x, y);
}

// Width of the route's range: min 0.2 and max 0.8 give 0.6, and a max below min counts as 0.
float rangeOf (const RouteShape& shape)
{
    return juce::jlimit (0.0f, 1.0f, shape.max - shape.min);
}
} // namespace

// Collects the destination names that can carry a handle and stops at the first one with a route.
// Apart from the sustain, the names are built here and not through routeHandleDestination, so a
// new kind of handle must be added to this list too. Otherwise routeHandleAt and the painter would
// pass over it whenever it is the only one routed.
bool ModulatorPanel::hasRouteHandles() const
{
    auto* envelope = shownEnvelope();
    if (envelope == nullptr)
        return false;
    const int row = shownPage()->entry.envelopeRow;
    if (row < 0 || row >= numEnvelopeRows)
        return false;
    const juce::String prefix = envelopeRows[row].prefix;
    juce::StringArray destinations {prefix + "-curve-attack", prefix + "-curve-decay", prefix + "-curve-release"};
    // An envelope without a sustain node has no -2 handle, so its destination is left out.
    if (sustainNodeIndex() >= 0)
        destinations.add (routeHandleDestination (-2));
    for (const auto& p : envelope->points())
        if (slotOf (p))
        {
            destinations.add ("node" + juce::String (p.slot + 1) + "-level");
            destinations.add ("node" + juce::String (p.slot + 1) + "-curve");
        }
    for (const auto& destination : destinations)
        if (!routesForParameter (&processor, destination).empty())
            return true;
    return false;
}

// Answers from the frame cache only while the cache is valid, belongs to the shown page and
// carries the matrix's current revision. A page change or a route edit therefore falls through to
// the full search.
bool ModulatorPanel::routeHandlesNow() const
{
    if (frameCache.valid && frameCache.page == shownPage()
        && frameCache.matrixRevision == processor.getModulationMatrix().getMatrixRevision())
        return frameCache.routeHandles;
    return hasRouteHandles();
}

// Finds the one source a handle stands for, though its destination may have several routes. The
// result is empty when there is no destination or no route, and callers take that as "no handle
// here".
juce::String ModulatorPanel::routeHandleSource (int handle) const
{
    // During a drag the grabbed source stays fixed, even if the route list changes order or the
    // amount passes through zero. The test for -1 is needed because amountDragHandle is -1 while
    // nothing is dragged.
    if (handle != -1 && handle == amountDragHandle)
        return amountDragSource;
    const auto destination = routeHandleDestination (handle);
    if (destination.isEmpty())
        return {};
    const auto routes = routesForParameter (&processor, destination);
    if (routes.empty())
        return {};
    // The last route wins if its source is the active one, otherwise the first route is shown.
    return routes.back().isActiveSource ? routes.back().source : routes.front().source;
}

// The destination's own value from 0 to 1, before modulation. Positions add the route amount to it
// and routeHandleValueAt subtracts it again, so both must get the same base.
float ModulatorPanel::routeHandleBaseValue (int handle) const
{
    auto* envelope = shownEnvelope();
    if (envelope == nullptr)
        return 0.0f;
    const auto points = envelope->points();
    const int row = shownPage()->entry.envelopeRow;
    if (handle == -2)
    {
        const auto* sustain = state.getParameter (envelopeRows[row].sustain);
        return juce::jlimit (0.0f, 1.0f, sustain != nullptr ? sustain->getValue() : 1.0f);
    }
    if (handle <= -100)
    {
        // Undoes the coding of level handles: -103 is point 3. An index past the end of the list
        // gives 0.
        const int i = -handle - 100;
        return i < (int) points.size() ? juce::jlimit (0.0f, 1.0f, points[(size_t) i].y) : 0.0f;
    }
    if (handle >= 1 && handle < (int) points.size())
    {
        // A point without an anchor role keeps its curve in the point itself, from -1 to 1, mapped
        // here to 0 to 1: a curve of -0.5 becomes 0.25. For anchors the value is read from the
        // parameter, with 0.5, the middle, if it does not exist.
        if (envelope->anchorRole (handle) < 0)
            return juce::jlimit (0.0f, 1.0f, points[(size_t) handle].curve * 0.5f + 0.5f);
        const auto* parameter = state.getParameter (routeHandleDestination (handle));
        return juce::jlimit (0.0f, 1.0f, parameter != nullptr ? parameter->getValue() : 0.5f);
    }
    return 0.0f;
}

// Puts a handle where its route would take the curve at the full amount. A handle without source
// or destination gets the point (0, 0), which is also a real place on the panel, so callers test
// for a route first.
juce::Point<float> ModulatorPanel::routeHandlePosition (int handle) const
{
    const auto source = routeHandleSource (handle);
    const auto destination = routeHandleDestination (handle);
    if (source.isEmpty() || destination.isEmpty())
        return {};
    const auto points = currentPoints();
    const auto inner = canvasInnerArea().toFloat();
    // The amount is used as it is here, not scaled by the range, whereas the painted bands do
    // scale it. With a narrow range the handle can therefore lie outside its band.
    const float a = processor.getModulationMatrix().getRouteAmount (source, destination);
    const auto screenY = [&inner] (float v) { return canvasValueY (inner, v); };
    if (handle < 0)
    {
        const int node = handle == -2 ? sustainNodeIndex() : -handle - 100;
        if (node < 0 || node >= (int) points.size())
            return {};
        return {inner.getX() + inner.getWidth() * points[(size_t) node].x + handleOffsetX,
                screenY (juce::jlimit (0.0f, 1.0f, routeHandleBaseValue (handle) + a))};
    }
    // Curve handles lie on the segment between the point before and the point of the same number,
    // so the handle must be at least 1 and inside the list.
    const auto& from = points[(size_t) handle - 1];
    const auto& to = points[(size_t) handle];
    // Base plus amount is a parameter value from 0 to 1. It is turned into a curve, the curve is
    // read at curveSpot, and the result scales the rise from one point to the next.
    const float t = juce::jlimit (0.0f, 1.0f, routeHandleBaseValue (handle) + a);
    const float u = shapeCurve (curveSpot, envelopeCurveFromValue (t));
    return {inner.getX() + inner.getWidth() * (from.x + curveSpot * (to.x - from.x)), screenY (from.y + u * (to.y - from.y))};
}

// Returns the first handle within reach, not the nearest: sustain first, then the node levels,
// then the segment curves. Where handles overlap, this order decides which one is grabbed.
int ModulatorPanel::routeHandleAt (juce::Point<int> pos) const
{
    if (!canvasBounds().contains (pos) || !hasRouteHandles())
        return -1;
    const auto p = pos.toFloat();
    const auto hit = [&] (int handle) {
        // The route tests come before the distance, since a handle without a route reports (0, 0)
        // and would otherwise be hit near that corner.
        return routeHandleSource (handle).isNotEmpty() && routeHandleDestination (handle).isNotEmpty()
               && routeHandlePosition (handle).getDistanceFrom (p) <= handleHitRadius;
    };
    if (hit (-2))
        return -2;
    const auto points = currentPoints();
    const int n = (int) points.size();
    for (int i = 1; i < n; ++i)
        if (slotOf (points[(size_t) i]) && hit (-(100 + i)))
            return -(100 + i);
    for (int i = 1; i < n; ++i)
        if (hit (i))
            return i;
    return -1;
}

// The reverse of routeHandlePosition: the amount that would bring the handle to the pointer's
// height. Sideways movement plays no part. A handle of no known kind returns the amount the drag
// started with.
float ModulatorPanel::routeHandleValueAt (int handle, juce::Point<int> pos) const
{
    const auto inner = canvasInnerArea().toFloat();
    // The value is 0.5 at the centre line, and 84 percent of the height covers the whole span.
    // With a height of 200 that is 168 pixels, so 42 pixels above the centre give 0.75. The lower
    // bound of 1 prevents a division by zero.
    const float v = juce::jlimit (0.0f, 1.0f, (inner.getCentreY() - pos.y) / std::max (0.84f * inner.getHeight(), 1.0f) + 0.5f);
    const auto points = currentPoints();
    float result = amountDragStart;
    if (handle == -2 || handle <= -100)
        result = v - routeHandleBaseValue (handle);
    else if (handle >= 1 && handle < (int) points.size())
    {
        const float y0 = points[(size_t) handle - 1].y;
        const float y1 = points[(size_t) handle].y;
        // The height tells the curve only if the segment rises or falls. On a flat one every curve
        // looks alike, so the amount follows the pixels moved since the anchor: 50 pixels up add
        // 0.3.
        if (std::abs (y1 - y0) >= 0.0001f)
        {
            // Here f is how much of the segment's rise lies at the pointer's height, kept off 0
            // and 1 so that both logarithms stay finite. At f = 0.72 the segment is straight and g
            // is 0. Below that, f = 0.72 squared, about 0.518, gives g = 1. Above it the same is
            // done from the far end: 1 - f = 0.28 squared, so f is about 0.922, gives g = -1.
            const float f = juce::jlimit (0.0001f, 0.9999f, (v - y0) / (y1 - y0));
            const float g = f <= curveSpot ? std::log (f) / std::log (curveSpot) - 1.0f
                                           : 1.0f - std::log (1.0f - f) / std::log (1.0f - curveSpot);
            // A g of 3 is the strongest bend: g = 1 gives a curve of one third, and anything
            // beyond 3 either way is held at the limit.
            const float c = juce::jlimit (-1.0f, 1.0f, g / 3.0f);
            result = curveToValue (c) - routeHandleBaseValue (handle);
        }
        else
            result = amountDragStart + 0.006f * (float) (amountDragOrigin.y - pos.y);
    }
    return juce::jlimit (-1.0f, 1.0f, result);
}

// Sets the amount to zero and opens the range to 0..1 again. The shape is read first and written
// back whole, so its other fields keep their values.
void ModulatorPanel::clearRoute (const juce::String& source, const juce::String& destination)
{
    if (source.isEmpty() || destination.isEmpty())
        return;
    auto& matrix = processor.getModulationMatrix();
    matrix.setRouteAmount (source, destination, 0.0f);
    auto shape = matrix.getRouteShape (source, destination);
    shape.min = 0.0f;
    shape.max = 1.0f;
    matrix.setRouteShape (source, destination, shape);
}

// Sets the reference point that later drag events are measured from. It runs at the press and
// again whenever shift changes during the drag. amountDragHandle and amountDragSource must already
// be set.
void ModulatorPanel::anchorAmountDrag (juce::Point<int> pos, bool fine)
{
    auto& matrix = processor.getModulationMatrix();
    const auto destination = routeHandleDestination (amountDragHandle);
    amountDragFine = fine;
    amountDragOrigin = pos;
    amountDragStart = matrix.getRouteAmount (amountDragSource, destination);
    const bool known = modSourceIndex (amountDragSource) >= 0 && modDestinationIndex (destination) >= 0;
    // The matrix is asked for a shape only if both names have an index. Otherwise the drag starts
    // from the full range.
    rangeDragStart = known ? rangeOf (matrix.getRouteShape (amountDragSource, destination)) : 1.0f;
    // This comes last because routeHandleValueAt reads amountDragStart and amountDragOrigin, and
    // on a flat segment its result depends on both.
    amountDragValue = routeHandleValueAt (amountDragHandle, pos);
}

// Returns true when the press landed on a handle and was used up, and false when it hit none and
// changed nothing.
bool ModulatorPanel::routeHandleMouseDown (const juce::MouseEvent& e)
{
    const int h = routeHandleAt (e.getPosition());
    if (h == -1)
        return false;
    const auto source = routeHandleSource (h);
    const auto destination = routeHandleDestination (h);
    if (e.mods.isPopupMenu())
    {
        clearRoute (source, destination);
        hoveredRouteHandle = -1;
    }
    else
    {
        // Handle and source are stored before anchoring, which reads both to look up the route's
        // amount and range.
        amountDragHandle = h;
        amountDragSource = source;
        anchorAmountDrag (e.getPosition(), e.mods.isShiftDown());
        // Grabbing a handle also arms its source. A source without an index leaves the armed one
        // as it was.
        if (const int index = modSourceIndex (source); index >= 0)
            processor.armedModSource.exchange (index);
    }
    repaint (canvasBounds());
    return true;
}

// Writes both axes on every event, working from the anchored start values and not from the last
// event, so rounding does not add up over a long drag.
void ModulatorPanel::routeHandleDrag (const juce::MouseEvent& e)
{
    const auto destination = routeHandleDestination (amountDragHandle);
    if (destination.isEmpty() || amountDragSource.isEmpty())
        return;
    const auto pos = e.getPosition();
    // Pressing or letting go of shift changes the scale. Without a new anchor the whole distance
    // moved so far would be scaled again and the handle would jump.
    if (e.mods.isShiftDown() != amountDragFine)
        anchorAmountDrag (pos, e.mods.isShiftDown());
    const float k = amountDragFine ? 0.25f : 1.0f;

    auto& matrix = processor.getModulationMatrix();
    // Each pixel is worth 0.006 of range: from 0.5, 50 pixels to the right give 0.8, or 0.575 with
    // shift. The range never drops below 0.02, so it cannot close entirely.
    const float w = juce::jlimit (0.02f, 1.0f, rangeDragStart + 0.006f * k * (float) (pos.x - amountDragOrigin.x));
    const int source = modSourceIndex (amountDragSource);
    // A bipolar source keeps its range centred, so a width of 0.6 becomes 0.2 to 0.8. For other
    // sources the same width runs from 0 to 0.6.
    const float minimum = source >= 0 && matrix.isSourceBipolar (source) ? (1.0f - w) * 0.5f : 0.0f;
    auto shape = matrix.getRouteShape (amountDragSource, destination);
    shape.min = minimum;
    shape.max = minimum + w;
    matrix.setRouteShape (amountDragSource, destination, shape);
    // Only the change since the anchor counts, so a handle grabbed off its centre does not jump.
    // From a start of 0.25, a pointer value rising from 0.3 to 0.5 gives 0.45, or 0.3 with shift.
    const float a = juce::jlimit (-1.0f, 1.0f, amountDragStart + k * (routeHandleValueAt (amountDragHandle, pos) - amountDragValue));
    matrix.setRouteAmount (amountDragSource, destination, a);
    repaint (canvasBounds());
}

void ModulatorPanel::routeHandleRelease (const juce::MouseEvent& e)
{
    const auto destination = routeHandleDestination (amountDragHandle);
    // An amount within 0.02 of zero counts as no route. This has to happen before the handle and
    // source are forgotten, as they name the route to clear.
    if (destination.isNotEmpty() && amountDragSource.isNotEmpty()
        && std::abs (processor.getModulationMatrix().getRouteAmount (amountDragSource, destination)) < 0.02f)
        clearRoute (amountDragSource, destination);
    // The drag is ended before the hover test, so routeHandleSource looks up the routes again and
    // no longer answers with the dragged source.
    amountDragHandle = -1;
    amountDragSource = {};
    hoveredRouteHandle = routeHandleAt (e.getPosition());
    repaint (canvasBounds());
}

//==============================================================================
void ModulatorPanel::paintRouteOverlays (juce::Graphics& g, juce::Rectangle<float> A, const CurvePoints& points)
{
    // The painting order decides what covers what: bands, live strokes and handles come first.
    // While a source is dragged, a veil goes over them and the drop places are drawn on top.
    const int n = (int) points.size();
    if (shownEnvelope() == nullptr || n < 2 || (dragSourceId.isEmpty() && !routeHandlesNow()))
        return;
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (A.getSmallestIntegerContainer());
    auto& matrix = processor.getModulationMatrix();
    const double now = juce::Time::getMillisecondCounterHiRes();
    const float pulse = pulsePhase (now);
    const float clock = dashClock (now);
    const auto at = [&A] (float x, float v) { return juce::Point<float> (A.getX() + A.getWidth() * x, canvasValueY (A, v)); };
    // Adds a segment to the path as 24 straight steps, optionally from its end back to its start.
    // With start false it joins on to what the path already holds, which lets bandPath close an
    // area from two calls.
    const auto segmentPath = [&] (int i, float curve, bool backwards, juce::Path& path, bool start) {
        const auto& a = points[(size_t) i - 1];
        const auto& b = points[(size_t) i];
        for (int j = 0; j <= 24; ++j)
        {
            const float s = (float) (backwards ? 24 - j : j) / 24.0f;
            const auto q = at (a.x + (b.x - a.x) * s, a.y + (b.y - a.y) * shapeCurve (s, curve));
            if (start && j == 0)
                path.startNewSubPath (q);
            else
                path.lineTo (q);
        }
    };
    // The span all routes together can reach around the base. A bipolar source widens it both
    // ways, others only towards the sign of their amount. From a base of 0.5, a bipolar route of
    // 0.2 at full range gives 0.3 to 0.7, and another source with amount -0.3 and range 0.5 lowers
    // the bottom to 0.15.
    const auto band = [&] (const std::vector<ParameterRoute>& routes, float base, float& lo, float& hi) {
        lo = hi = base;
        for (const auto& route : routes)
        {
            const float r = juce::jlimit (0.0f, 1.0f, route.maximum - route.minimum) * route.amount;
            const int source = modSourceIndex (route.source);
            if (source >= 0 && matrix.isSourceBipolar (source))
            {
                lo -= std::abs (r);
                hi += std::abs (r);
            }
            else if (r > 0.0f)
                hi += r;
            else
                lo += r;
        }
        lo = juce::jlimit (0.0f, 1.0f, lo);
        hi = juce::jlimit (0.0f, 1.0f, hi);
    };
    // The handle's mark, with a dark rim one pixel wide. Its width shows the range, from 8 pixels
    // at 0 to 24 at 1, and the hovered or dragged one is taller and has a short line at each side.
    const auto pill = [&] (juce::Point<float> centre, juce::Colour colour, bool large, float range) {
        const float h = large ? 6.0f : 4.0f;
        const float w = 4.0f + 8.0f * range;
        g.setColour (canvasInk::body());
        g.fillRoundedRectangle (centre.x - w - 1.0f, centre.y - h * 0.5f - 1.0f, 2.0f * w + 2.0f, h + 2.0f, 3.0f);
        g.setColour (colour.withAlpha ((juce::uint8) (large ? 255 : 204)));
        g.fillRoundedRectangle (centre.x - w, centre.y - h * 0.5f, 2.0f * w, h, 2.0f);
        if (!large)
            return;
        g.setColour (colour.withAlpha ((juce::uint8) 140));
        g.drawLine (centre.x - w - 4.0f, centre.y, centre.x - w - 1.5f, centre.y, 1.0f);
        g.drawLine (centre.x + w + 1.5f, centre.y, centre.x + w + 4.0f, centre.y, 1.0f);
    };
    // Runs forward along the upper curve and back along the lower one, so that the closed path is
    // the area between them.
    const auto bandPath = [&] (int i, float lo, float hi) {
        juce::Path area;
        segmentPath (i, envelopeCurveFromValue (hi), false, area, true);
        segmentPath (i, envelopeCurveFromValue (lo), true, area, false);
        area.closeSubPath();
        return area;
    };
    const auto outline = juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);

    for (int i = 1; i < n; ++i)
    {
        const auto destination = routeHandleDestination (i);
        const auto source = routeHandleSource (i);
        if (destination.isEmpty() || source.isEmpty())
            continue;
        const auto colour = routeColour (source);
        const auto routes = routesForParameter (&processor, destination);
        const bool highlighted = anyRouteHighlighted (routes, &processor);
        const float base = routeHandleBaseValue (i);
        float lo, hi;
        band (routes, base, lo, hi);
        const auto area = bandPath (i, lo, hi);
        g.setColour (colour.withAlpha (highlighted ? 0.1f + 0.14f * pulse : 0.1f));
        g.fillPath (area);
        g.setColour (colour.withAlpha (highlighted ? 0.28f + 0.22f * pulse : 0.24f));
        g.strokePath (area, outline);

        // The segment as the modulation bends it now.
        const float live = juce::jlimit (0.0f, 1.0f, base + processor.getModulatedValue (destination));
        juce::Path liveSegment;
        segmentPath (i, envelopeCurveFromValue (live), false, liveSegment, true);
        paintLiveStroke (g, liveSegment, colour, clock);

        const auto& a = points[(size_t) i - 1];
        const auto& b = points[(size_t) i];

        // The trail of the followed route's source over its band.
        if ((i == hoveredRouteHandle || i == amountDragHandle || i == hoveredHandle) && source == trailSourceId
            && trailCount > 1)
        {
            // The trail is a flat strip, not a bent one, so the band's limits are taken once, at
            // the middle of the segment.
            const auto bandY = [&] (float curveValue) {
                return canvasValueY (A, a.y + (b.y - a.y) * shapeCurve (0.5f, envelopeCurveFromValue (curveValue)));
            };
            const float yLo = bandY (lo), yHi = bandY (hi);
            const int index = modSourceIndex (source);
            const bool bipolar = index >= 0 && matrix.isSourceBipolar (index);
            juce::Path history;
            for (int j = 0; j < trailCount; ++j)
            {
                // The trail is a ring of 128 samples, read from the oldest to the one just before
                // trailHead. Adding 256 keeps the index from going negative: with head 5 and 20
                // samples, j = 0 reads slot 113 and j = 19 reads slot 4.
                float v = trail[(size_t) ((trailHead + j - trailCount + 256) % 128)];
                if (bipolar)
                    v = (v + 1.0f) * 0.5f;
                // However many samples there are, they are spread over the whole width of the
                // segment, with the newest at its right end.
                const float x = A.getX() + A.getWidth() * (a.x + (float) j * (b.x - a.x) / (float) std::max (trailCount - 1, 1));
                extendHistory (history, j, x, yLo + (yHi - yLo) * juce::jlimit (0.0f, 1.0f, v));
            }
            g.setColour (colour.withAlpha ((juce::uint8) 140));
            g.strokePath (history, juce::PathStrokeType (1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            g.setColour (colour);
            g.fillEllipse (juce::Rectangle<float> (4.0f, 4.0f).withCentre (history.getCurrentPosition()));
        }

        const auto handle = routeHandlePosition (i);
        g.setColour (colour.withAlpha ((juce::uint8) 76));
        // A thin line ties the handle to the unmodulated curve at curveSpot, the same horizontal
        // place, so its length shows the amount.
        g.drawLine (juce::Line<float> (at (a.x + curveSpot * (b.x - a.x), a.y + (b.y - a.y) * shapeCurve (curveSpot, b.curve)), handle), 1.0f);
        pill (handle, colour, i == hoveredRouteHandle || i == amountDragHandle,
              rangeOf (matrix.getRouteShape (source, destination)));
    }

    // The level handles use the same codes as in routeHandleAt. The sustain is always listed and
    // drops out below if it has no node or no route.
    std::vector<int> slotHandles {-2};
    for (int i = 1; i < n; ++i)
        if (slotOf (points[(size_t) i]))
            slotHandles.push_back (-(100 + i));
    for (const int h : slotHandles)
    {
        const auto destination = routeHandleDestination (h);
        const auto source = routeHandleSource (h);
        const int node = h == -2 ? sustainNodeIndex() : -h - 100;
        if (destination.isEmpty() || source.isEmpty() || node < 0 || node >= n)
            continue;
        const auto colour = routeColour (source);
        const float x = at (points[(size_t) node].x, 0.0f).x;
        const float v = routeHandleBaseValue (h);
        const auto routes = routesForParameter (&processor, destination);
        const bool highlighted = anyRouteHighlighted (routes, &processor);
        float lo, hi;
        band (routes, v, lo, hi);
        const float top = canvasValueY (A, hi);
        // At least one pixel high, so a route whose range or amount is almost nothing can still be
        // seen.
        const float height = std::max (canvasValueY (A, lo) - top, 1.0f);
        g.setColour (colour.withAlpha (highlighted ? 0.12f + 0.14f * pulse : 0.12f));
        g.fillRoundedRectangle (x - 3.5f, top, 7.0f, height, 3.0f);
        g.setColour (colour.withAlpha (highlighted ? 0.3f + 0.22f * pulse : 0.26f));
        g.drawRoundedRectangle (x - 3.0f, top + 0.5f, 6.0f, std::max (height - 1.0f, 0.0f), 3.0f, 1.0f);
        const float liveY = canvasValueY (A, juce::jlimit (0.0f, 1.0f, v + processor.getModulatedValue (destination)));
        g.setColour (colour.withAlpha ((juce::uint8) 51));
        g.fillRect (juce::Rectangle<float> (14.0f, 5.0f).withCentre ({x, liveY}));
        g.setColour (colour);
        g.fillRect (juce::Rectangle<float> (14.0f, 2.0f).withCentre ({x, liveY}));
        const auto handle = routeHandlePosition (h);
        g.setColour (colour.withAlpha ((juce::uint8) 76));
        g.drawLine (x, handle.y, handle.x, handle.y, 1.0f);
        pill (handle, colour, h == hoveredRouteHandle || h == amountDragHandle,
              rangeOf (matrix.getRouteShape (source, destination)));
    }

    // What follows is painted only while a source is being dragged.
    if (dragSourceId.isEmpty())
        return;
    // A source over the canvas: veil the curve and light every place it can be dropped.
    const auto colour = routeColour (dragSourceId);
    g.setColour (applyTint (1, canvasInk::well().interpolatedWith (canvasInk::wellShade(), 0.24f)).withAlpha ((juce::uint8) 158));
    g.fillRect (A);
    auto* envelope = shownEnvelope();
    for (int k = 1; k < n; ++k)
    {
        const int role = envelope->anchorRole (k);
        // Lights the segments that end at an anchor of role 2, 4 or 5, or at a point without a
        // role that has a curve handle. The others take no drop on their curve and stay veiled.
        if (!(role == 2 || role == 4 || role == 5 || (role < 0 && envelope->hasCurveHandle (k))))
            continue;
        const bool target = k == dropTarget;
        juce::Path path;
        segmentPath (k, points[(size_t) k].curve, false, path, true);
        g.setColour (colour.withAlpha (target ? 0.3f + 0.4f * pulse : 0.18f));
        g.strokePath (path, juce::PathStrokeType (target ? 7.0f : 3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setColour (colour.withAlpha ((juce::uint8) (target ? 255 : 115)));
        g.strokePath (path, juce::PathStrokeType (target ? 2.0f : 1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        if (!target)
            continue;
        // The reach a new route would have: half the curve range either way.
        const float v = routeHandleBaseValue (k);
        // With a base of 0.2 the area runs from 0 to 0.7, since the ends are held inside the value
        // range.
        const auto area = bandPath (k, std::max (v - 0.5f, 0.0f), std::min (v + 0.5f, 1.0f));
        g.setColour (colour.withAlpha (0.1f + 0.08f * pulse));
        g.fillPath (area);
        g.setColour (colour.withAlpha ((juce::uint8) 115));
        g.strokePath (area, outline);
        g.setColour (colour.withAlpha ((juce::uint8) 217));
        g.drawEllipse (juce::Rectangle<float> (14.0f, 14.0f).withCentre (curveHandlePosition (points, k)), 1.6f);
    }
    const auto halo = [&] (juce::Point<float> centre, bool large) {
        g.setColour (colour.withAlpha (large ? 0.14f + 0.1f * pulse : 0.07f));
        g.fillEllipse (juce::Rectangle<float> (28.0f, 28.0f).withCentre (centre));
        g.setColour (colour.withAlpha (large ? 0.9f + 0.1f * pulse : 0.45f));
        g.drawEllipse (juce::Rectangle<float> (28.0f, 28.0f).withCentre (centre), large ? 2.0f : 1.2f);
    };
    // Each point without an anchor role gets a halo for its level. dropTarget uses the same codes
    // as the handles, so it can be compared directly.
    for (int i = 1; i < n; ++i)
        if (envelope->anchorRole (i) < 0)
            halo (pointToScreen (points[(size_t) i]), dropTarget == -(100 + i));
    if (const int sustain = sustainNodeIndex(); sustain >= 0 && routeHandleDestination (-2).isNotEmpty())
    {
        // The sustain is lit as a bar over the full height as well as a halo.
        const bool target = dropTarget == -2;
        const float x = pointToScreen (points[(size_t) sustain]).x;
        g.setColour (colour.withAlpha (target ? 0.3f + 0.4f * pulse : 0.14f));
        g.fillRect (juce::Rectangle<float> (target ? x - 3.5f : x - 1.5f, A.getY(), target ? 7.0f : 3.0f, A.getHeight()));
        g.setColour (colour.withAlpha ((juce::uint8) (target ? 255 : 102)));
        g.fillRect (juce::Rectangle<float> (x - 0.5f, A.getY(), 1.0f, A.getHeight()));
        halo (pointToScreen (points[(size_t) sustain]), target);
        if (target)
        {
            const float v = routeHandleBaseValue (-2);
            // Higher values lie further up the screen, so the upper limit gives the top edge.
            const float top = canvasValueY (A, std::min (v + 0.5f, 1.0f));
            const float bottom = canvasValueY (A, std::max (v - 0.5f, 0.0f));
            g.setColour (colour.withAlpha (0.12f + 0.08f * pulse));
            g.fillRect (juce::Rectangle<float> (x - 5.0f, top, 10.0f, std::max (bottom - top, 1.0f)));
        }
    }
}

// A wide faint glow with flowing dashes over it. Both follow liveFade, and at zero nothing is
// drawn.
void ModulatorPanel::paintLiveStroke (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float clock) const
{
    if (liveFade <= 0.0f)
        return;
    g.setColour (colour.withAlpha (glowAlpha (liveFade * 0.1f)));
    g.strokePath (path, juce::PathStrokeType (glowWidth (3.5f), juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    paintFlowingDashes (g, path, colour.interpolatedWith (palette.text, 0.35f).withAlpha ((juce::uint8) 153), 1.0f, clock,
                        liveFade);
}

// Draws the whole envelope with its modulated times, as one live stroke. Without modulation, or
// with fewer than two points, it draws nothing.
void ModulatorPanel::paintModulatedTiming (juce::Graphics& g, juce::Rectangle<float> area,
                                           const EnvelopeCurveModel& model) const
{
    if (!model.isModulated())
        return;
    const auto live = model.modulatedPoints();
    if (live.size() < 2)
        return;
    // One stroke can show only one colour, so it takes the first route found on attack, then
    // decay, then release. A release route colours the curve only if the other two have none.
    juce::String source;
    const auto& row = envelopeRows[shownPage()->entry.envelopeRow];
    for (const char* time : {row.attack, row.decay, row.release})
    {
        const auto routes = routesForParameter (&processor, destinationIdFor (time));
        if (!routes.empty())
        {
            source = routes.front().source;
            break;
        }
    }
    paintLiveStroke (g, buildCurvePath (live, area), routeColour (source),
                     dashClock (juce::Time::getMillisecondCounterHiRes()));
}
} // namespace vantorel
