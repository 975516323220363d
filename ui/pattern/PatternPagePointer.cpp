/*
 * Turns mouse input into edits of notes, levels, lanes, pattern length and scroll position. A
 * press goes to the toolbar items first, then to the view tabs, then to pressRegion, which records
 * the start in gesture and picks a drag mode or leaves it pending. Moving more than 3 px settles a
 * pending mode through decidePending, a long press may do so through onHold, and applyDrag then
 * does the work. Moves, resizes and level lines are recomputed from the snapshot on each step, so
 * rounding does not add up. release handles plain clicks, sorts the notes where needed and commits
 * the pattern. selection must stay the same length as pattern.notes, which is why it is resized at
 * so many entry points.
 */
#include "ui/pattern/PatternPage.h"

#include "processor/VantorelProcessor.h"

#include <cmath>

namespace vantorel
{
namespace
{
// A press has to stay still for longer than this, in milliseconds, before onHold acts on it.
constexpr double holdMs = 380.0;
// Smallest note length in ticks when a drag ignores the grid, about 1/32 of the 5040-tick beat
// that previewNote uses. Snapped drags use one grid step instead.
constexpr int shortestUnsnapped = 157;

double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

juce::String twoDecimals (double v)
{
    return juce::String (v, 2);
}
} // namespace

//==============================================================================
int PatternPage::noteAt (juce::Point<float> p) const
{
    // Runs from the last note to the first, so where notes overlap the later one in the vector is
    // hit.
    for (int i = (int) pattern.notes.size(); --i >= 0;)
    {
        // The hit area reaches 1 px above and below the note: a note at y 100 with height 8 is hit
        // from 99 up to, but not including, 109.
        const auto r = noteBounds (pattern.notes[(size_t) i]);
        if (p.x >= r.getX() && p.x < r.getX() + juce::jmax (r.getWidth(), 0.0f) && p.y >= r.getY() - 1.0f
            && p.y < r.getY() - 1.0f + juce::jmax (r.getHeight() + 2.0f, 0.0f))
            return i;
    }
    return -1;
}

bool PatternPage::isOnNoteEnd (int note, float x) const
{
    if (note < 0 || note >= (int) pattern.notes.size())
        return false;
    const auto r = noteBounds (pattern.notes[(size_t) note]);
    // The last 5 px resize. A note of 9 px or less has no resize zone, so it can still be moved.
    // There is no upper limit on x, because the callers pass a note that noteAt has already found
    // under the pointer.
    return r.getWidth() > 9.0f && x >= r.getRight() - 5.0f;
}

// Snaps the distance, not the position, so a note lying off the grid keeps its offset when moved.
// With a step of 1260, a distance of 2000 becomes 2520.
double PatternPage::snapDistance (double distance, bool unsnapped) const
{
    const double step = gridStepTicks();
    return unsnapped ? std::round (distance) : std::round (distance / step) * step;
}

// Stores the state that drags are measured from. It has to run after notes are added or the
// selection changes at the start of a gesture, or the drag would work from the older state.
void PatternPage::snapshotPattern()
{
    gesture.snapshot = pattern;
    selection.resize (pattern.notes.size(), 0);
    gesture.selectionSnapshot = selection;
}

void PatternPage::setReadout (const juce::String& text, juce::Point<float> where)
{
    readoutText = text;
    readoutPosition = where;
}

void PatternPage::previewNote (const PatternNote& note)
{
    // The floor of 20 keeps a zero tempo out of the division below.
    const double tempo = juce::jmax (processor.getPublishedTempo(), 20.0);
    // 5040 ticks make one beat, so 2520 ticks at tempo 120 last 250 ms. The limits keep short
    // notes audible and long ones from ringing on.
    const int duration = juce::jlimit (80, 1200, (int) std::round (note.length / 5040.0 * 60000.0 / tempo));
    // Quiet notes are raised to level 0.15 for the preview, which is velocity 19; the note itself
    // is unchanged.
    const int velocity = juce::jlimit (1, 127, (int) std::round (juce::jmax (note.level, 0.15f) * 127.0f));
    processor.queueEditorNote (juce::jlimit (0, 127, note.pitch), (float) velocity / 127.0f,
                               juce::jlimit (1, 16383, duration));
    // moveNotes compares against this to play a note again only when its pitch changes.
    lastAuditionPitch = note.pitch;
}

//==============================================================================
void PatternPage::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.position;
    lastMousePosition = p;

    const int item = itemAt (p.roundToInt());
    if (item >= 0)
    {
        // The copy keeps kind and value valid even if the action rebuilds the item list.
        const auto chosen = items[(size_t) item];

        // This button does not act on the press. It starts a pending tab drag, and while
        // pendingSourceDragLane is not -1, mouseDrag and mouseUp hand over to dragTab and
        // releaseTab.
        if (chosen.kind == 27)
        {
            pendingSourceDragLane = currentLane() + 1;
            tabPressPosition = p;
            tabDragStarted = false;
            tabRouteButton = true;
            return;
        }

        performAction ({ chosen.kind, chosen.value });
        return;
    }

    if (pressViewTabs (e))
        return;

    pressRegion (e);
}

void PatternPage::pressRegion (const juce::MouseEvent& e)
{
    const int area = regionAt (e.position);

    if (area == regionToolbar || area == regionViewTabs || area == regionSidePanel || area == regionLaneTabs
        || area == regionPickerList || area == regionNone)
        return;

    // The last area pressed or hovered decides the clipboard target. The keyboard and level strip
    // count as notes, while the ruler and the scroll areas leave the target alone.
    if (area == regionKeyboard || area == regionNoteGrid || area == regionLevelStrip)
        clipboardTarget = regionNoteGrid;
    else if (area == regionLaneArea)
        clipboardTarget = regionLaneArea;

    const auto mods = e.mods;
    // A full reset, so that moved, held, note and lane values of the previous gesture cannot reach
    // this one.
    gesture = {};
    gesture.area = area;
    gesture.rightButton = mods.isPopupMenu();
    gesture.pressPosition = e.position;
    gesture.pressTime = nowMs();
    gesture.shift = mods.isShiftDown();
    gesture.alt = mods.isAltDown();
    // Tick and pitch are taken with the view as it is at the press; later steps use them as the
    // origin for distances.
    gesture.pressTick = tickAtX (e.position.x);
    gesture.pressPitch = pitchAtY (e.position.y);
    gesture.paintX = e.position.x;
    gesture.scrollAtPress = scrollTick;
    gesture.topPitchAtPress = topPitch;
    gesture.dragMode = DragMode::pending;

    switch (area)
    {
        case regionTimeRuler:
            // Only the 6 px on either side of the length marker start a drag; the rest of the
            // ruler does nothing.
            if (std::abs (e.position.x - tickX (patternLengthTicks())) <= 6.0f)
            {
                gesture.dragMode = DragMode::patternLength;
                // Applied at once, so the marker jumps to the pointer without waiting for the 3-px
                // threshold.
                applyDrag (e.position, mods);
            }
            else
            {
                gesture.dragMode = DragMode::none;
            }
            break;

        case regionKeyboard:
        {
            const int pitch = pitchAtY (e.position.y);
            // A key selects the notes of its pitch. Shift keeps the earlier selection and adds to
            // it.
            if (! mods.isShiftDown())
                clearSelection();
            selection.resize (pattern.notes.size(), 0);
            for (size_t i = 0; i < pattern.notes.size(); ++i)
                if (pattern.notes[i].pitch == pitch)
                    selection[i] = 1;
            // Plays half a beat at level 0.8, for keys inside the pattern's range and not for the
            // right button.
            if (! gesture.rightButton && pitch >= lowestPatternPitch && pitch <= highestPatternPitch)
                previewNote ({ 0, 2520, pitch, 0.8f });
            gesture.dragMode = DragMode::none;
            repaint();
            break;
        }

        case regionNoteGrid:
        {
            if (isShowing())
                grabKeyboardFocus();
            gesture.note = noteAt (e.position);
            selection.resize (pattern.notes.size(), 0);
            // A grab at the note's end is settled at the press, so resizing starts without the
            // threshold. If the note is already selected, the whole selection is resized with it.
            if (! gesture.rightButton && gesture.note >= 0 && isOnNoteEnd (gesture.note, e.position.x))
            {
                if (selection[(size_t) gesture.note] == 0)
                    selectOnly (gesture.note);
                gesture.dragMode = DragMode::resizeNotes;
            }
            snapshotPattern();
            break;
        }

        case regionLevelStrip:
            // The right button draws a line whatever the tool. Tools 0 and 2 paint, and the
            // remaining ones use shapeValue.
            if (gesture.rightButton || editTool == 1)
                gesture.dragMode = DragMode::levelLine;
            else if (editTool == 0 || editTool == 2)
                gesture.dragMode = DragMode::levelPaint;
            else
                gesture.dragMode = DragMode::levelShape;
            // The snapshot has to come before applyDrag, since the line and shape modes first
            // restore levels from it.
            snapshotPattern();
            applyDrag (e.position, mods);
            break;

        case regionLaneArea:
            pressLaneArea (e);
            break;

        case regionOverview:
        {
            gesture.dragMode = DragMode::overviewScroll;
            const auto o = overviewArea.toFloat();
            const double total = juce::jmax (1, maxPatternTicks());
            const float thumbX = o.getX() + o.getWidth() * (float) (scrollTick / total);
            const float thumbW = o.getWidth() * (float) (visibleTicks() / total);
            // A press outside the thumb centres the view on the pointer. With a 200-px overview of
            // 40000 ticks and a 50-px thumb, a press at 100 px scrolls to 15000.
            if (e.position.x < thumbX || e.position.x >= thumbX + thumbW)
            {
                scrollTick = total * (e.position.x - o.getX() - thumbW / 2.0f) / juce::jmax (1.0f, o.getWidth());
                clampView();
                repaint();
                // Read after clampView, so a drag that follows starts from the position really
                // shown.
                gesture.scrollAtPress = scrollTick;
            }
            break;
        }

        case regionPitchScroll:
            gesture.dragMode = DragMode::pitchScroll;
            break;

        default:
            break;
    }
}

void PatternPage::mouseDrag (const juce::MouseEvent& e)
{
    lastMousePosition = e.position;

    // A tab drag has priority; gesture does not describe it.
    if (pendingSourceDragLane != -1)
    {
        dragTab (e);
        return;
    }

    if (gesture.dragMode == DragMode::none)
        return;

    // moved stays set once the pointer has gone more than 3 px, so coming back to the start does
    // not turn the drag into a click.
    if (! gesture.moved && e.position.getDistanceFrom (gesture.pressPosition) > 3.0f)
    {
        gesture.moved = true;
        if (gesture.dragMode == DragMode::pending)
            decidePending (e);
    }

    // Modes chosen at the press or by a hold react to the smallest movement; only pending waits.
    if (gesture.moved || gesture.dragMode != DragMode::pending)
        applyDrag (e.position, e.mods);
}

void PatternPage::decidePending (const juce::MouseEvent&)
{
    if (gesture.area == regionLaneArea)
    {
        // In the lane area the right button erases a range, a drag after a hold draws freehand,
        // and a plain drag bends the segment.
        gesture.dragMode = gesture.rightButton ? DragMode::eraseRange
                         : gesture.held        ? DragMode::laneFreehand
                                               : DragMode::bendSegment;
        return;
    }

    if (gesture.area != regionNoteGrid)
        return;

    if (gesture.rightButton)
    {
        gesture.dragMode = DragMode::rubberBand;
        return;
    }

    if (gesture.note < 0)
    {
        // Shift reverses the snap setting: with snapping on, Shift frees the position; with
        // snapping off, leaving Shift up does.
        const bool unsnapped = gesture.shift == snapEnabled;
        const double start = juce::jmax (0.0, unsnapped ? std::round (gesture.pressTick) : snapDown (gesture.pressTick));
        // A note drawn by dragging starts one grid step long and grows in drawLength, whereas a
        // click in release uses newNoteLength.
        PatternNote note { (int) start, gridStepTicks(),
                           juce::jlimit (lowestPatternPitch, highestPatternPitch, gesture.pressPitch), 0.8f };
        pattern.notes.push_back (note);
        selectOnly ((int) pattern.notes.size() - 1);
        gesture.note = (int) pattern.notes.size() - 1;
        // Taken after the new note is added, so the snapshot contains it and its selection.
        snapshotPattern();
        gesture.dragMode = DragMode::drawLength;
        previewNote (note);
        return;
    }

    selection.resize (pattern.notes.size(), 0);
    // Dragging an unselected note drops the earlier selection and moves that note alone.
    if (selection[(size_t) gesture.note] == 0)
        selectOnly (gesture.note);

    // Alt leaves the originals in place and moves copies. With five notes and 1 and 3 selected,
    // the copies become 5 and 6 and take over the selection, and gesture.note follows the copy of
    // the grabbed note.
    if (gesture.alt)
    {
        // The count is fixed before the loop, because the vector grows while copies are added.
        const size_t count = pattern.notes.size();
        for (size_t i = 0; i < count; ++i)
            if (selection[i] != 0)
            {
                pattern.notes.push_back (pattern.notes[i]);
                selection[i] = 0;
                selection.push_back (1);
                if ((int) i == gesture.note)
                    gesture.note = (int) pattern.notes.size() - 1;
            }
    }

    snapshotPattern();
    // Starting from the current pitch keeps the move silent until the note reaches another one.
    lastAuditionPitch = pattern.notes[(size_t) gesture.note].pitch;
    gesture.dragMode = DragMode::moveNotes;
}

void PatternPage::applyDrag (juce::Point<float> p, juce::ModifierKeys mods)
{
    readoutText = {};
    // Uses the modifiers of this moment, not gesture.shift, so snapping can be switched in the
    // middle of a drag.
    const bool unsnapped = mods.isShiftDown() == snapEnabled;
    const int step = gridStepTicks();
    const int shortest = unsnapped ? shortestUnsnapped : step;
    auto& snap = gesture.snapshot;
    // Loops that read the snapshot stop here, so an index is valid in both lists even if their
    // sizes differ.
    const size_t common = juce::jmin (pattern.notes.size(), snap.notes.size());
    selection.resize (pattern.notes.size(), 0);

    // With no selection, level edits reach all the notes under the stroke; with one, only the
    // selected notes.
    auto eligible = [this] (size_t i) { return ! hasSelection() || selection[i] != 0; };

    switch (gesture.dragMode)
    {
        case DragMode::drawLength:
            if (gesture.note >= 0 && gesture.note < (int) pattern.notes.size())
            {
                const double t = tickAtX (p.x);
                // The end rounds up to the next grid line, so the step under the pointer is
                // included. With start 2520, step 1260 and the pointer at 3000, the end is 3780
                // and the length 1260.
                const double end = unsnapped ? std::round (t) : std::ceil (t / step) * step;
                auto& note = pattern.notes[(size_t) gesture.note];
                note.length = juce::jmax (shortest, (int) (end - note.start));
                // Remembered as the length of the next note added with a click.
                newNoteLength = note.length;
                pushPending = true;
            }
            break;

        case DragMode::moveNotes:
        {
            const double dt = snapDistance (tickAtX (p.x) - gesture.pressTick, unsnapped);
            const int dp = pitchAtY (p.y) - gesture.pressPitch;
            for (size_t j = 0; j < common; ++j)
                if (selection[j] != 0)
                {
                    auto& note = pattern.notes[j];
                    note = snap.notes[j];
                    // Each note stops at zero by itself, so a group pushed against the start can
                    // bunch up. Since positions come from the snapshot, dragging back restores the
                    // spacing.
                    note.start = juce::jmax (0, (int) (snap.notes[j].start + dt));
                    note.pitch = juce::jlimit (lowestPatternPitch, highestPatternPitch, snap.notes[j].pitch + dp);
                }
            if (gesture.note >= 0 && gesture.note < (int) common
                && pattern.notes[(size_t) gesture.note].pitch != lastAuditionPitch)
                previewNote (pattern.notes[(size_t) gesture.note]);
            pushPending = true;
            break;
        }

        case DragMode::resizeNotes:
        {
            const double dl = snapDistance (tickAtX (p.x) - gesture.pressTick, unsnapped);
            for (size_t j = 0; j < common; ++j)
                if (selection[j] != 0)
                    pattern.notes[j].length = juce::jmax (shortest, (int) (snap.notes[j].length + dl));
            if (gesture.note >= 0 && gesture.note < (int) common)
                newNoteLength = pattern.notes[(size_t) gesture.note].length;
            pushPending = true;
            break;
        }

        // 150 px cover the whole level range, so dragging up 30 px adds 0.2.
        case DragMode::levelDrag:
            for (size_t j = 0; j < common; ++j)
                if (selection[j] != 0)
                    pattern.notes[j].level =
                        juce::jlimit (0.0f, 1.0f, snap.notes[j].level + (gesture.pressPosition.y - p.y) / 150.0f);
            if (gesture.note >= 0 && gesture.note < (int) common)
                setReadout (juce::String (juce::roundToInt (pattern.notes[(size_t) gesture.note].level * 127.0f)), p);
            pushPending = true;
            break;

        case DragMode::rubberBand:
        {
            bandRect = juce::Rectangle<float> (gesture.pressPosition, p);
            // Restarts from the state at the press on each step, so a note the band has left again
            // is deselected. With Shift, the notes selected earlier stay.
            selection = gesture.shift ? gesture.selectionSnapshot : std::vector<char> (pattern.notes.size(), 0);
            selection.resize (pattern.notes.size(), 0);
            for (size_t i = 0; i < pattern.notes.size(); ++i)
            {
                const auto r = noteBounds (pattern.notes[i]);
                // A band or note without area selects nothing, and touching edges do not count as
                // overlap.
                if (bandRect.getWidth() > 0 && bandRect.getHeight() > 0 && r.getWidth() > 0 && r.getHeight() > 0
                    && r.getX() < bandRect.getRight() && bandRect.getX() < r.getRight()
                    && r.getY() < bandRect.getBottom() && bandRect.getY() < r.getBottom())
                    selection[i] = 1;
            }
            break;
        }

        case DragMode::levelPaint:
        {
            const float value = levelAtY (p.y);
            // Covers the span from the previous pointer position to this one, so a fast stroke
            // does not skip notes. From 100 to 140 it reaches notes between 98 and 142.
            const float lo = juce::jmin (p.x, gesture.paintX) - 2.0f, hi = juce::jmax (p.x, gesture.paintX) + 2.0f;
            for (size_t i = 0; i < pattern.notes.size(); ++i)
            {
                const float x = tickX (pattern.notes[i].start) + 2.0f;
                if (eligible (i) && x >= lo && x <= hi)
                    pattern.notes[i].level = value;
            }
            // Painting builds on its own earlier steps; it does not go back to the snapshot as the
            // line and shape modes do.
            gesture.paintX = p.x;
            setReadout (juce::String (juce::roundToInt (value * 127.0f)), p);
            pushPending = true;
            break;
        }

        case DragMode::levelLine:
        case DragMode::levelShape:
        {
            // The drag may run either way, so the ends are put in left-to-right order with their
            // levels.
            const bool pressLeft = gesture.pressPosition.x <= p.x;
            const float left = juce::jmin (gesture.pressPosition.x, p.x), right = juce::jmax (gesture.pressPosition.x, p.x);
            const float vLeft = levelAtY (pressLeft ? gesture.pressPosition.y : p.y);
            const float vRight = levelAtY (pressLeft ? p.y : gesture.pressPosition.y);
            const float value = levelAtY (p.y);
            const double origin = snapDown (tickAtX (left));

            // Puts the old levels back first, so notes the shortened line no longer covers regain
            // theirs.
            for (size_t i = 0; i < common; ++i)
                pattern.notes[i].level = snap.notes[i].level;

            for (size_t i = 0; i < pattern.notes.size(); ++i)
            {
                const float x = tickX (pattern.notes[i].start) + 2.0f;
                if (! eligible (i) || x < left - 2.0f || x > right + 2.0f)
                    continue;

                if (gesture.dragMode == DragMode::levelLine)
                {
                    // A vertical line would divide by zero, so it uses the left level. The 2-px
                    // margins can push f slightly outside 0 to 1, hence the clamp on the level.
                    // From 0.2 at x 100 to 0.8 at x 200, a note at 150 gets 0.5.
                    const float f = right == left ? 0.0f : (x - left) / (right - left);
                    pattern.notes[i].level = juce::jlimit (0.0f, 1.0f, vLeft + (vRight - vLeft) * f);
                }
                else
                {
                    // The shape repeats once per grid step, counted from the snapped left end of
                    // the drag.
                    const float phase = (float) (std::fmod (pattern.notes[i].start - origin, (double) step) / step);
                    // The shape never falls below 15 percent of the pointer's level: at 0.8 the
                    // notes range from 0.12 to 0.8.
                    pattern.notes[i].level = (0.85f * shapeValue (editTool, phase) + 0.15f) * value;
                }
            }

            setReadout (juce::String (juce::roundToInt ((gesture.dragMode == DragMode::levelLine ? vRight : value)
                                                        * 127.0f)),
                        p);
            pushPending = true;
            break;
        }

        case DragMode::overviewScroll:
        {
            const float width = overviewArea.getWidth() < 2 ? 1.0f : (float) overviewArea.getWidth();
            // Worked out from the scroll position at the press, so clamping at an edge does not
            // build up an offset.
            scrollTick = (p.x - gesture.pressPosition.x) / width * maxPatternTicks() + gesture.scrollAtPress;
            clampView();
            break;
        }

        case DragMode::pitchScroll:
        {
            const float height = pitchScrollArea.getHeight() < 2 ? 1.0f : (float) pitchScrollArea.getHeight();
            // A drag over the full height moves the view by 61 pitches, and dragging down lowers
            // topPitch.
            topPitch = gesture.topPitchAtPress - juce::roundToInt ((p.y - gesture.pressPosition.y) / height * 61.0f);
            clampView();
            break;
        }

        case DragMode::patternLength:
        {
            const double t = tickAtX (p.x);
            // The marker stays between 630 ticks and the longest pattern. The result goes into a
            // parameter, not into the pattern's notes.
            const double marker = juce::jlimit (630.0, (double) maxPatternTicks(), unsnapped ? std::round (t) : snapNearest (t));
            setParameterValue ("seq-length", lengthValueFromTicks (marker, signatureIndex()));
            setReadout (twoDecimals (marker / ticksPerBar (signatureIndex())) + " BARS", p);
            break;
        }

        case DragMode::movePoint:
        case DragMode::bendSegment:
        case DragMode::laneLine:
        case DragMode::laneFreehand:
        case DragMode::laneShape:
        case DragMode::eraseRange:
        case DragMode::laneLength:
            applyLaneDrag (p, unsnapped);
            break;

        case DragMode::none:
        case DragMode::pending:
            break;
    }

    repaint();
}

float PatternPage::shapeValue (int tool, float phase)
{
    // phase is one cycle from 0 to 1. At 0.25 the falling ramp gives 0.75, the rising ramp 0.25,
    // the triangle 0.5 and the sine 1.
    const float p = juce::jlimit (0.0f, 1.0f, phase);
    switch (tool)
    {
        case 3: return 1.0f - p;
        case 4: return p;
        case 5: return p < 0.5f ? 2.0f * p : 2.0f - 2.0f * p;
        case 6: return 0.5f + 0.5f * std::sin (juce::MathConstants<float>::twoPi * p);
        default: return 1.0f;
    }
}

void PatternPage::mouseUp (const juce::MouseEvent& e)
{
    if (pendingSourceDragLane != -1)
    {
        releaseTab (e);
        return;
    }

    // Nothing was started, or a menu took over the press, so there is nothing to commit.
    if (gesture.dragMode == DragMode::none)
        return;

    release (e);
}

void PatternPage::release (const juce::MouseEvent& e)
{
    // Copied because dragMode is cleared before the final layout check needs it.
    const auto mode = gesture.dragMode;

    // Still pending, not moved and not held means a plain click.
    if (mode == DragMode::pending && ! gesture.moved && ! gesture.held)
    {
        if (gesture.area == regionNoteGrid)
        {
            selection.resize (pattern.notes.size(), 0);
            const int note = gesture.note;
            if (gesture.rightButton)
            {
                // A right click on empty grid clears the selection, on a selected note deletes the
                // whole selection, and on an unselected note removes that note alone.
                if (note < 0)
                    clearSelection();
                else if (note < (int) pattern.notes.size() && selection[(size_t) note] != 0)
                    deleteSelection();
                else if (note < (int) pattern.notes.size())
                {
                    // Note and selection flag are erased together, or the flags behind them would
                    // shift onto other notes.
                    pattern.notes.erase (pattern.notes.begin() + note);
                    selection.erase (selection.begin() + note);
                }
            }
            else if (note < 0)
            {
                const bool unsnapped = gesture.shift == snapEnabled;
                const double start = juce::jmax (0.0, unsnapped ? std::round (gesture.pressTick)
                                                                : snapDown (gesture.pressTick));
                PatternNote created { (int) start, newNoteLength,
                                      juce::jlimit (lowestPatternPitch, highestPatternPitch, gesture.pressPitch), 0.8f };
                pattern.notes.push_back (created);
                selectOnly ((int) pattern.notes.size() - 1);
                sortNotes();
                // Previews the local copy, since sorting may have moved the note to another index.
                previewNote (created);
            }
            else if (note < (int) pattern.notes.size())
            {
                if (gesture.shift)
                    selection[(size_t) note] = selection[(size_t) note] != 0 ? 0 : 1;
                else
                    selectOnly (note);
                previewNote (pattern.notes[(size_t) note]);
            }
        }
        else if (gesture.area == regionLaneArea)
        {
            clickLaneArea (e);
        }
    }

    // Erasing waits for the release and includes points on both edges of the range. It has to run
    // before bandRect is cleared below.
    if (mode == DragMode::eraseRange && gesture.moved)
    {
        auto& points = currentLanePoints();
        const double from = tickAtX (bandRect.getX()), to = tickAtX (bandRect.getRight());
        points.erase (std::remove_if (points.begin(), points.end(),
                                      [from, to] (const LanePoint& pt) { return pt.tick >= from && pt.tick <= to; }),
                      points.end());
    }

    // Sorting waits until the drag is over, because gesture.note and the snapshot refer to notes
    // by index.
    if (mode == DragMode::drawLength || mode == DragMode::moveNotes || mode == DragMode::resizeNotes)
        sortNotes();

    gesture.dragMode = DragMode::none;
    bandRect = {};
    readoutText = {};
    gesture.stroke.clear();
    // Commits after erasing and sorting, so the pattern goes out in its final order.
    commitPattern();

    if (mode == DragMode::patternLength || mode == DragMode::laneLength)
        resized();

    repaint();
}

void PatternPage::onHold()
{
    if (gesture.dragMode != DragMode::pending || gesture.moved || gesture.held || nowMs() - gesture.pressTime <= holdMs)
        return;

    // Once held is set, a release without movement is no longer a click. On empty grid a hold does
    // nothing more: a later drag still draws a note, but letting go adds none.
    gesture.held = true;

    if (gesture.area == regionNoteGrid)
    {
        if (gesture.rightButton)
        {
            // Cleared before the menu opens, so the mouse-up that follows changes nothing.
            gesture.dragMode = DragMode::none;
            showNoteMenu();
        }
        else if (gesture.note >= 0 && gesture.note < (int) pattern.notes.size())
        {
            selection.resize (pattern.notes.size(), 0);
            if (selection[(size_t) gesture.note] == 0)
                selectOnly (gesture.note);
            // Taken after the selection is settled; levelDrag adds its change to the levels stored
            // here.
            snapshotPattern();
            gesture.dragMode = DragMode::levelDrag;
            setReadout (juce::String (juce::roundToInt (pattern.notes[(size_t) gesture.note].level * 127.0f)),
                        gesture.pressPosition);
            repaint();
        }
    }
    else if (gesture.area == regionLaneArea)
    {
        if (gesture.rightButton)
        {
            gesture.dragMode = DragMode::none;
            showLaneMenu();
        }
        else if (gesture.lanePoint < 0 && editTool == 0)
        {
            gesture.dragMode = DragMode::laneFreehand;
            // Draws the first point without waiting for movement. The empty modifiers mean that
            // snapping follows the setting alone.
            applyDrag (gesture.pressPosition, {});
        }
    }
}

//==============================================================================
void PatternPage::updatePointer (juce::Point<float> p)
{
    lastMousePosition = p;
    const int area = regionAt (p);

    if (area == regionKeyboard || area == regionNoteGrid || area == regionLevelStrip)
        clipboardTarget = regionNoteGrid;
    else if (area == regionLaneArea)
        clipboardTarget = regionLaneArea;

    auto shape = juce::MouseCursor::NormalCursor;

    switch (area)
    {
        case regionViewTabs:
        {
            // Tabs are 26 px high and start 4 px below the top. floor sends a point above the
            // first tab to row -1, where a plain cast would give 0.
            const int row = (int) std::floor ((p.y - (float) viewTabsArea.getY() - 4.0f) / 26.0f);
            if (row >= 1 && row <= 4 && laneGripArea (row).contains (p))
                shape = juce::MouseCursor::DraggingHandCursor;
            else if (row >= 0 && row <= 5)
                shape = juce::MouseCursor::PointingHandCursor;
            break;
        }
        case regionTimeRuler:
            if (std::abs (p.x - tickX (patternLengthTicks())) <= 6.0f)
                shape = juce::MouseCursor::LeftRightResizeCursor;
            break;
        case regionNoteGrid:
        {
            const int note = noteAt (p);
            // Uses the same tests as the press, so the cursor shows what a drag from here would
            // do.
            shape = note < 0                  ? juce::MouseCursor::CrosshairCursor
                     : isOnNoteEnd (note, p.x) ? juce::MouseCursor::LeftRightResizeCursor
                                               : juce::MouseCursor::DraggingHandCursor;
            break;
        }
        case regionLevelStrip: shape = juce::MouseCursor::CrosshairCursor; break;
        case regionLaneArea:
            // The lane end is tested before the points, so it wins where both are within reach.
            shape = isNearLaneEnd (p)        ? juce::MouseCursor::LeftRightResizeCursor
                     : lanePointAt (p) >= 0   ? juce::MouseCursor::DraggingHandCursor
                                              : juce::MouseCursor::CrosshairCursor;
            break;
        default: break;
    }

    setMouseCursor (shape);

    const int item = itemAt (p.roundToInt());
    // A full repaint happens only when the hovered item changes; moving over the view tabs
    // repaints just their area.
    if (item != hoveredItem)
    {
        hoveredItem = item;
        repaint();
    }
    else if (area == regionViewTabs)
    {
        repaint (viewTabsArea);
    }
}

void PatternPage::mouseMove (const juce::MouseEvent& e)
{
    updatePointer (e.position);
}

void PatternPage::mouseExit (const juce::MouseEvent&)
{
    // A position outside the component, so the old one is not taken for a pointer still hovering.
    lastMousePosition = { -1.0f, -1.0f };
    if (hoveredItem != -1)
    {
        hoveredItem = -1;
        repaint();
    }
}
} // namespace vantorel
