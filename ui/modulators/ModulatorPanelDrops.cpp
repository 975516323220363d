/*
 * Pointer positions on an envelope canvas are reduced to one integer target, which is then turned
 * into a modulation destination name. In that code -1 means nothing, -2 the sustain level, -(100 +
 * i) the level of free node i, and 1 or more the curve of the segment ending at that point. Drag
 * moves keep the current target in dropTarget for highlighting; the drop reads it, resets the drag
 * state and sets the route. dropTargetAt and routeHandleDestination must agree on this code.
 */
#include "ui/modulators/ModulatorPanel.h"

#include "engine/core/ParameterIdTables.h"
#include "engine/modulation/ModIds.h"
#include "processor/VantorelProcessor.h"
#include "ui/modulators/EnvelopeCurveModel.h"

#include <algorithm>

// Modulation sources dropped on an envelope canvas: the stage or node under the pointer becomes
// the route's destination; a free node is given a node slot first when it has none.

namespace vantorel
{
namespace
{
constexpr float nodeDropRadius = 14.0f;
constexpr float sustainLineDistance = 6.0f;

// Slots run from 0 to 15; a freshly drawn point carries -1.
bool hasSlot (const CurvePoint& p)
{
    return p.slot >= 0 && p.slot < 16;
}

// Slots count from 0 but names count from 1: slot 0 with "-level" gives "node1-level".
juce::String slotDestination (int slot, const char* what)
{
    return "node" + juce::String (slot + 1) + what;
}
} // namespace

// An empty string means the handle has no destination at present, for example a free node without
// a slot.
juce::String ModulatorPanel::routeHandleDestination (int handle) const
{
    auto* envelope = shownEnvelope();
    if (envelope == nullptr || handle == -1)
        return {};
    const int row = shownPage()->entry.envelopeRow;
    if (row < 0 || row >= numEnvelopeRows)
        return {};
    const juce::String prefix = envelopeRows[row].prefix;
    // Row 8 is the one row whose sustain name is not built from its prefix.
    if (handle == -2)
        return sustainNodeIndex() >= 0 ? (row == 8 ? juce::String ("filter1-sustain") : prefix + "-sustain") : juce::String();

    const auto points = envelope->points();
    if (handle <= -100)
    {
        // Undoes the -(100 + i) packing: -103 gives node 3.
        const int i = -handle - 100;
        if (i < 0 || i >= (int) points.size() || envelope->anchorRole (i) >= 0 || !hasSlot (points[(size_t) i]))
            return {};
        return slotDestination (points[(size_t) i].slot, "-level");
    }
    if (handle < 1 || handle >= (int) points.size() || !envelope->hasCurveHandle (handle))
        return {};
    // Segments ending at an anchor use names fixed per envelope, while those ending at a free node
    // go by the node's slot.
    switch (envelope->anchorRole (handle))
    {
        case 2: return prefix + "-curve-attack";
        case 4: return prefix + "-curve-decay";
        case 5: return prefix + "-curve-release";
        case -1: return hasSlot (points[(size_t) handle]) ? slotDestination (points[(size_t) handle].slot, "-curve") : juce::String();
        default: return {};
    }
}

// The tests run from most to least specific: sustain node, free nodes, curve segments, then the
// vertical line through the sustain node. Trying the line earlier would hide any node or segment
// lying close to it.
int ModulatorPanel::dropTargetAt (juce::Point<int> pos) const
{
    auto* envelope = shownEnvelope();
    if (envelope == nullptr || !canvasInnerArea().contains (pos))
        return -1;
    const auto points = envelope->points();
    const int sustain = sustainNodeIndex();
    const auto p = pos.toFloat();
    if (sustain >= 0 && pointToScreen (points[(size_t) sustain]).getDistanceFrom (p) <= nodeDropRadius)
        return -2;
    // Starts at 1 because point 0 is never a target; the first node in range wins, not the
    // nearest.
    for (int i = 1; i < (int) points.size(); ++i)
        if (envelope->anchorRole (i) < 0 && pointToScreen (points[(size_t) i]).getDistanceFrom (p) <= nodeDropRadius)
            return -(100 + i);
    if (const int segment = segmentAt (pos); segment >= 1)
    {
        const int role = envelope->anchorRole (segment);
        if (role == 2 || role == 4 || role == 5 || (role < 0 && envelope->hasCurveHandle (segment)))
            return segment;
    }
    if (sustain >= 0 && std::abs (p.x - pointToScreen (points[(size_t) sustain]).x) <= sustainLineDistance)
        return -2;
    return -1;
}

bool ModulatorPanel::isInterestedInDragSource (const SourceDetails& details)
{
    const auto* page = shownPage();
    return page != nullptr && page->isEnvelope() && details.description.toString().isNotEmpty();
}

void ModulatorPanel::itemDragEnter (const SourceDetails& details)
{
    itemDragMove (details);
}

void ModulatorPanel::itemDragMove (const SourceDetails& details)
{
    const auto id = details.description.toString();
    const int target = dropTargetAt (details.localPosition);
    // Repaints only when the source or target changes, since drag moves arrive continuously.
    if (id != dragSourceId || target != dropTarget)
    {
        dragSourceId = id;
        dropTarget = target;
        repaint (canvasBounds());
    }
}

void ModulatorPanel::itemDragExit (const SourceDetails&)
{
    if (dropTarget != -1 || dragSourceId.isNotEmpty())
    {
        dropTarget = -1;
        dragSourceId = {};
        repaint (canvasBounds());
    }
}

void ModulatorPanel::itemDropped (const SourceDetails& details)
{
    // Copied first, because itemDragExit resets dropTarget to -1.
    const int target = dropTarget;
    itemDragExit (details);
    if (target == -1)
        return;

    const auto source = details.description.toString();
    // -103 gives node 3 and a segment target stays as it is; -2 also passes through but is
    // excluded below.
    const int node = target <= -100 ? -target - 100 : target;
    auto points = currentPoints();
    auto* envelope = shownEnvelope();
    if (envelope == nullptr)
        return;
    if (target != -2 && node >= 1)
    {
        if (node >= (int) points.size())
            return;
        auto& point = points[(size_t) node];
        if (envelope->anchorRole (node) < 0 && !hasSlot (point))
        {
            auto& shapes = processor.getCurveShapes();
            int slot = 0;
            while (slot < 16 && shapes.isNodeSlotUsed (slot))
                ++slot;
            // With all 16 slots taken the drop ends here and no route is made.
            if (slot >= 16)
            {
                repaint (canvasBounds());
                return;
            }
            // Cleared before the node takes the slot, so that it does not start with routes set
            // for an earlier user.
            shapes.clearNodeSlotRoutes (slot);
            point.slot = slot;
            commitPoints (points);
        }
    }

    // Looked up only after commitPoints, because the name is built from the slot stored in the
    // envelope's points.
    const auto destination = routeHandleDestination (target);
    if (destination.isNotEmpty() && source.isNotEmpty())
    {
        processor.getModulationMatrix().setRouteAmount (source, destination, 0.5f);
        if (const int index = modSourceIndex (source); index >= 0)
            processor.armedModSource.exchange (index);
    }
    repaint (canvasBounds());
}
} // namespace vantorel
