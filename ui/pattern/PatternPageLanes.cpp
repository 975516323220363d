/*
 * Handles mouse and menu editing of the current lane, a list of points in tick order whose shape
 * and tension describe the segment up to the next point. A press hit-tests the pointer, takes a
 * snapshot of the pattern and chooses a drag mode; drags then work from that snapshot, so repeated
 * moves do not pile up. Clicks add or remove single points. Menu edits, paste and reset end in
 * commitPattern, whereas drags that change points set pushPending.
 */
#include "ui/pattern/PatternPage.h"

#include "engine/core/MusicalKernels.h"

#include <cmath>

namespace vantorel
{
namespace
{
// Values stored in a point's shape. The lane menu depends on this order: its ids 1, 2 and 3 become
// shapes 0, 1 and 2.
constexpr int shapeCurve = 0, shapeHold = 1, shapeLine = 2;
} // namespace

// Returns the nearest point within 7 pixels, or -1. Distance is measured on screen, so the reach
// is the same at any zoom. The <= lets the later of two equally near points win, so the last of
// several stacked on one spot is picked.
int PatternPage::lanePointAt (juce::Point<float> p) const
{
    const auto& points = pattern.lanes[(size_t) juce::jlimit (0, 3, currentLane())];
    int best = -1;
    float bestDistance = 7.0f;

    for (int i = 0; i < (int) points.size(); ++i)
    {
        const auto& pt = points[(size_t) i];
        const float d = p.getDistanceFrom ({ tickX (pt.tick), laneValueY (pt.value) });
        if (d <= bestDistance)
        {
            best = i;
            bestDistance = d;
        }
    }

    return best;
}

// A segment owns its start tick but not its end, so a tick on a shared point belongs to the
// segment on its right. Ticks before the first point, or at or after the last, give -1, as does a
// lane with fewer than two points.
int PatternPage::laneSegmentAt (double tick) const
{
    const auto& points = pattern.lanes[(size_t) juce::jlimit (0, 3, currentLane())];

    for (int i = 0; i + 1 < (int) points.size(); ++i)
        if (points[(size_t) i].tick <= tick && tick < points[(size_t) i + 1].tick)
            return i;

    return -1;
}

// The length handle reaches 5 pixels either side of the lane's end but stops 14 pixels below the
// lane's top, which leaves the rest of that column free for point editing.
bool PatternPage::isNearLaneEnd (juce::Point<float> p) const
{
    return std::abs (p.x - tickX (laneLengthTicks (currentLane()))) <= 5.0f && p.y < (float) laneArea.getY() + 14.0f;
}

void PatternPage::pressLaneArea (const juce::MouseEvent& e)
{
    if (isShowing())
        grabKeyboardFocus();

    // Both hits are stored for the later drag, click and menu steps, which use them as indices.
    // gesture.pressTick must already be set when this runs.
    gesture.lanePoint = lanePointAt (e.position);
    gesture.laneSegment = laneSegmentAt (gesture.pressTick);
    // Must come before the applyDrag calls below, since lane strokes are rebuilt from this
    // snapshot.
    snapshotPattern();

    // Tested before the button and the tool, so the length handle wins over points and strokes
    // beneath it.
    if (isNearLaneEnd (e.position))
    {
        gesture.dragMode = DragMode::laneLength;
        applyDrag (e.position, e.mods);
        return;
    }

    if (gesture.rightButton)
        return;

    switch (editTool)
    {
        case 0:
            // With tool 0, a press away from any point leaves the drag mode as it was; adding a
            // point is the job of clickLaneArea.
            if (gesture.lanePoint >= 0)
                gesture.dragMode = DragMode::movePoint;
            return;
        case 1: gesture.dragMode = DragMode::laneLine; break;
        case 2: gesture.dragMode = DragMode::laneFreehand; break;
        default: gesture.dragMode = DragMode::laneShape; break;
    }

    // Runs one drag step at the press position, so a stroke need not wait for the first mouse
    // move.
    applyDrag (e.position, e.mods);
}

void PatternPage::clickLaneArea (const juce::MouseEvent& e)
{
    auto& points = currentLanePoints();

    // A right click deletes the point found at press time and does nothing elsewhere. The range
    // check covers a stored index that no longer fits the list.
    if (gesture.rightButton)
    {
        if (gesture.lanePoint >= 0 && gesture.lanePoint < (int) points.size())
            points.erase (points.begin() + gesture.lanePoint);
        return;
    }

    if (gesture.lanePoint >= 0)
        return;

    // Shift flips the snap setting: with snap on it gives free placement, and with snap off it
    // turns snapping on.
    const bool unsnapped = gesture.shift == snapEnabled;
    const double t = unsnapped ? std::round (gesture.pressTick) : snapNearest (gesture.pressTick);
    const int tick = (int) juce::jlimit (0.0, (double) maxPatternTicks(), t);
    LanePoint point { tick, laneValueAtY (e.position.y), shapeCurve, 0.0f };

    // The new point takes over the shape and tension of the segment it splits, so the part to its
    // right keeps the same kind of curve. The lookup precedes the insertion, which would shift the
    // indices. Outside any segment the curve shape with zero tension stays.
    const int segment = laneSegmentAt (tick);
    if (segment >= 0)
    {
        point.shape = points[(size_t) segment].shape;
        point.tension = points[(size_t) segment].tension;
    }

    // upper_bound keeps the points in tick order, which laneSegmentAt relies on, and puts the new
    // point after existing ones on the same tick.
    auto at = std::upper_bound (points.begin(), points.end(), tick,
                                [] (int value, const LanePoint& pt) { return value < pt.tick; });
    points.insert (at, point);
}

// Builds the point that ends a stroke. Value, shape and tension are read from the snapshot at end,
// so the lane beyond the stroke can go on as before. Past the last snapshot point the shape is a
// curve without tension.
LanePoint PatternPage::closingPoint (int end) const
{
    const auto& snap = gesture.snapshot.lanes[(size_t) juce::jlimit (0, 3, currentLane())];
    LanePoint point { end, evaluateLane (snap.data(), (int) snap.size(), end), shapeCurve, 0.0f };

    for (size_t i = 0; i + 1 < snap.size(); ++i)
        if (snap[i].tick <= end && end < snap[i + 1].tick)
        {
            point.shape = snap[i].shape;
            point.tension = snap[i].tension;
        }

    return point;
}

// Replaces the snapshot's points from start to end, both included, with stroke. Working from the
// snapshot rather than the live points means a stroke that shrinks again gives back the points it
// had covered. The stroke must be in tick order and lie within the range, or the lane's order
// breaks.
void PatternPage::rebuildLaneStroke (const std::vector<LanePoint>& stroke, int start, int end)
{
    const auto& snap = gesture.snapshot.lanes[(size_t) juce::jlimit (0, 3, currentLane())];
    std::vector<LanePoint> rebuilt;

    for (const auto& pt : snap)
        if (pt.tick < start)
            rebuilt.push_back (pt);

    rebuilt.insert (rebuilt.end(), stroke.begin(), stroke.end());

    for (const auto& pt : snap)
        if (pt.tick > end)
            rebuilt.push_back (pt);

    currentLanePoints() = std::move (rebuilt);
}

void PatternPage::applyLaneDrag (juce::Point<float> p, bool unsnapped)
{
    auto& points = currentLanePoints();
    const auto& snap = gesture.snapshot.lanes[(size_t) juce::jlimit (0, 3, currentLane())];
    const int step = gridStepTicks();
    auto snapTick = [&] (double t) { return unsnapped ? std::round (t) : snapNearest (t); };

    switch (gesture.dragMode)
    {
        case DragMode::movePoint:
        {
            const int j = gesture.lanePoint;
            if (j < 0 || j >= (int) points.size() || j >= (int) snap.size())
                return;
            // The neighbours bound the move, so points keep their order and gesture.lanePoint
            // stays the right index. With neighbours at 2520 and 7560, a pointer at tick 9000
            // leaves the point at 7560. The limit is applied after snapping, so it also holds for
            // neighbours off the grid.
            const double lo = j > 0 ? snap[(size_t) j - 1].tick : 0.0;
            const double hi = j + 1 < (int) snap.size() ? snap[(size_t) j + 1].tick : (double) maxPatternTicks();
            points[(size_t) j].tick = (int) juce::jlimit (lo, hi, snapTick (tickAtX (p.x)));
            points[(size_t) j].value = laneValueAtY (p.y);
            setReadout (juce::String (points[(size_t) j].value, 2), p);
            pushPending = true;
            break;
        }

        case DragMode::bendSegment:
        {
            const int d = gesture.laneSegment;
            if (d < 0 || d + 1 >= (int) points.size() || d + 1 >= (int) snap.size())
                return;
            // The sign follows the segment's direction, and 90 pixels of travel since the press
            // make one unit of tension. Starting from 0, 45 pixels down gives +0.5 on a rising
            // segment and -0.5 on a falling one. A segment that was not a curve starts from 0.
            const bool rising = snap[(size_t) d + 1].value > snap[(size_t) d].value;
            const float base = snap[(size_t) d].shape == shapeCurve ? snap[(size_t) d].tension : 0.0f;
            const float tension = juce::jlimit (-0.95f, 0.95f,
                                                base + (p.y - gesture.pressPosition.y) * (rising ? 1.0f : -1.0f) / 90.0f);
            points[(size_t) d].shape = shapeCurve;
            points[(size_t) d].tension = tension;
            setReadout (juce::String (tension, 2), p);
            pushPending = true;
            break;
        }

        case DragMode::laneLine:
        {
            const double pointer = tickAtX (p.x);
            // The drag may go either way, so heights are paired with the left and right ends
            // rather than with press and pointer.
            const bool pressLeft = gesture.pressTick <= pointer;
            const int start = (int) juce::jmax (0.0, snapTick (juce::jmin (pointer, gesture.pressTick)));
            const int end = juce::jmax (start, (int) snapTick (juce::jmax (pointer, gesture.pressTick)));
            const float leftY = pressLeft ? gesture.pressPosition.y : p.y;
            const float rightY = pressLeft ? p.y : gesture.pressPosition.y;
            // Just the height is overridden; shape and tension still come from the snapshot for
            // the segment that follows the line.
            auto closing = closingPoint (end);
            closing.value = laneValueAtY (rightY);
            rebuildLaneStroke ({ { start, laneValueAtY (leftY), shapeLine, 0.0f }, closing }, start, end);
            setReadout (juce::String (laneValueAtY (p.y), 2), p);
            pushPending = true;
            break;
        }

        case DragMode::laneFreehand:
        {
            // Keeps one value per grid cell, whatever unsnapped says, and going back over a cell
            // overwrites it. Cells the pointer skipped get no point; the hold shape carries the
            // previous value across them.
            const int key = (int) juce::jmax (0.0, snapDown (tickAtX (p.x)));
            gesture.stroke[key] = laneValueAtY (p.y);
            std::vector<LanePoint> stroke;
            for (const auto& [tick, value] : gesture.stroke)
                stroke.push_back ({ tick, value, shapeHold, 0.0f });
            // The stroke covers its last cell to the end: with a step of 1260 and cells 0 and 2520
            // touched, it runs from 0 to 3780. The first and last keys serve as the range, so the
            // container has to iterate in tick order.
            const int end = gesture.stroke.rbegin()->first + step;
            stroke.push_back (closingPoint (end));
            rebuildLaneStroke (stroke, gesture.stroke.begin()->first, end);
            setReadout (juce::String (laneValueAtY (p.y), 2), p);
            pushPending = true;
            break;
        }

        case DragMode::laneShape:
        {
            const double pointer = tickAtX (p.x);
            // The press cell and the pointer cell are both covered in full. With a step of 2520, a
            // press at 3000 and a pointer at 6000 give 2520 to 7560, two cells.
            const int start = (int) juce::jmax (0.0, snapDown (juce::jmin (pointer, gesture.pressTick)));
            const int end = (int) snapDown (juce::jmax (pointer, gesture.pressTick)) + step;
            const float v = laneValueAtY (p.y);
            std::vector<LanePoint> stroke;

            for (int z = start; z < end; z += step)
            {
                const int e = juce::jmin (z + step, end), mid = z + (e - z) / 2;
                switch (editTool)
                {
                    case 3:
                        // Falling ramp. Its foot sits one tick before the next cell, so the jump
                        // back up takes a single tick and the two points do not share one.
                        stroke.push_back ({ z, v, shapeLine, 0.0f });
                        stroke.push_back ({ e - 1, 0.0f, shapeHold, 0.0f });
                        break;
                    case 4:
                        stroke.push_back ({ z, 0.0f, shapeLine, 0.0f });
                        stroke.push_back ({ e - 1, v, shapeHold, 0.0f });
                        break;
                    case 5:
                        // Triangle. The way down has no end point of its own: it runs to the next
                        // cell's 0, or in the last cell to the closing point.
                        stroke.push_back ({ z, 0.0f, shapeLine, 0.0f });
                        stroke.push_back ({ mid, v, shapeLine, 0.0f });
                        break;
                    case 6:
                        // One wave cycle around v / 2, from four points a quarter cell apart with
                        // alternating tension. In a 2520-tick cell they fall at offsets 0, 630,
                        // 1260 and 1890.
                        stroke.push_back ({ z, v / 2.0f, shapeCurve, -0.45f });
                        stroke.push_back ({ z + (e - z) / 4, v, shapeCurve, 0.45f });
                        stroke.push_back ({ mid, v / 2.0f, shapeCurve, -0.45f });
                        stroke.push_back ({ z + 3 * (e - z) / 4, 0.0f, shapeCurve, 0.45f });
                        break;
                    default: stroke.push_back ({ z, v, shapeHold, 0.0f }); break;
                }
            }

            stroke.push_back (closingPoint (end));
            rebuildLaneStroke (stroke, start, end);
            setReadout (juce::String (editToolNames[(size_t) juce::jlimit (0, 6, editTool)]).toUpperCase() + " "
                            + juce::String (v, 2),
                        p);
            pushPending = true;
            break;
        }

        case DragMode::eraseRange:
        {
            // Updates the marked band and leaves the lane's points alone. Taking the smaller x and
            // the absolute width makes it work in both directions.
            const float x = juce::jmin (p.x, gesture.pressPosition.x);
            bandRect = { x, (float) laneArea.getY(), std::abs (p.x - gesture.pressPosition.x), (float) laneArea.getHeight() };
            break;
        }

        case DragMode::laneLength:
        {
            // The end stays between 630 ticks, an eighth of a quarter note, and the longest
            // pattern. Length lives in a lane parameter, not in the points, so pushPending is not
            // set.
            const double t = juce::jlimit (630.0, (double) maxPatternTicks(), snapTick (tickAtX (p.x)));
            setParameterValue (laneParameterIds[(size_t) juce::jlimit (0, 3, currentLane())][3],
                               lengthValueFromTicks (t, signatureIndex()));
            setReadout (juce::String (t / ticksPerBar (signatureIndex()), 2) + " BARS", p);
            break;
        }

        // Naming the other modes instead of using a default lets a compiler's switch warnings
        // point out a newly added mode.
        case DragMode::none:
        case DragMode::pending:
        case DragMode::drawLength:
        case DragMode::moveNotes:
        case DragMode::resizeNotes:
        case DragMode::levelDrag:
        case DragMode::rubberBand:
        case DragMode::levelPaint:
        case DragMode::levelLine:
        case DragMode::levelShape:
        case DragMode::overviewScroll:
        case DragMode::pitchScroll:
        case DragMode::patternLength:
            break;
    }
}

//==============================================================================
void PatternPage::copyLane()
{
    auto& clipboard = patternClipboard();
    clipboard.lanePoints = currentLanePoints();
    // Tells a copied empty lane from a clipboard that holds no lane. The lane's parameters, its
    // length among them, are not copied.
    clipboard.laneFilled = true;
}

void PatternPage::pasteLane()
{
    const auto& clipboard = patternClipboard();
    if (! clipboard.laneFilled)
        return;

    currentLanePoints() = clipboard.lanePoints;
    commitPattern();
    repaint();
}

void PatternPage::resetLane()
{
    currentLanePoints().clear();

    // Goes further than the menu's Clear, which empties the points alone: the lane's parameters
    // return to their defaults too. Ids without a parameter in the state are skipped.
    for (const auto* id : laneParameterIds[(size_t) juce::jlimit (0, 3, currentLane())])
        if (auto* p = state.getParameter (id))
            setParameterValue (id, p->getDefaultValue());

    commitPattern();
    resized();
    repaint();
}

void PatternPage::showLaneMenu()
{
    // Held in a local because the menu call returns at once, and gesture may describe another
    // press by the time a choice arrives.
    const int segment = gesture.laneSegment;
    const bool hasSegment = segment >= 0;
    juce::PopupMenu menu;
    menu.addItem (1, "Curve", hasSegment);
    menu.addItem (2, "Hold", hasSegment);
    menu.addItem (3, "Line", hasSegment);
    menu.addItem (4, "Straighten", hasSegment);
    menu.addSeparator();
    menu.addItem (6, "Copy lane", ! currentLanePoints().empty());
    menu.addItem (7, "Paste lane", patternClipboard().laneFilled);
    menu.addItem (5, "Clear");

    // The page can be deleted while the menu is open; the pointer then turns null and the choice
    // is dropped. Result 0 means the menu was dismissed.
    juce::Component::SafePointer<PatternPage> safe (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition(),
                        [safe, segment] (int result)
                        {
                            if (safe != nullptr && result != 0)
                                safe->performLaneMenuResult (result, segment);
                        });
}

void PatternPage::performLaneMenuResult (int result, int segment)
{
    auto& points = currentLanePoints();
    // Checked here because the points may have changed while the menu was open.
    const bool valid = segment >= 0 && segment < (int) points.size();

    switch (result)
    {
        case 1:
        case 2:
        case 3:
            if (valid)
                points[(size_t) segment].shape = result - 1;
            break;
        case 4:
            if (valid)
                points[(size_t) segment].tension = 0.0f;
            break;
        case 5: points.clear(); break;
        // Copying leaves the pattern as it is and pasteLane commits on its own, so both skip the
        // commit below.
        case 6: copyLane(); return;
        case 7: pasteLane(); return;
        default: return;
    }

    commitPattern();
    repaint();
}
} // namespace vantorel
