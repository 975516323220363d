/*
 * Drives the page with made-up mouse events and checks what reaches the processor: notes, levels,
 * lane points, parameters and sound. A gesture runs through press, drag and release at points
 * computed from ticks and pitches. Calling onFrame() in between does the work of a display frame,
 * such as handing over a drag or noticing a held press. Reading the result from the processor
 * instead of the page also proves that the edit was handed over.
 */
#include "PatternTestSupport.h"

namespace
{
using namespace vantorel;
using namespace vantorel::test;

using PatternPointer = PatternPageTest;

TEST_F (PatternPointer, AClickOnEmptyGridCreatesASnappedNoteInTheProcessor)
{
    // Snapping goes down to the start of the cell: 1900 lies between 1260 and 2520, so the note
    // starts at 1260. Rounding to the nearest line would give 2520.
    click (gridPoint (1900.0, 48));
    auto notes = processor->getSequence().notes;
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_EQ (notes[0].start, 1260);
    EXPECT_EQ (notes[0].length, 1260);
    EXPECT_EQ (notes[0].pitch, 48);
    EXPECT_FLOAT_EQ (notes[0].level, 0.8f);

    // With shift the snapping is inverted: the note starts where the pointer was.
    click (gridPoint (10000.0, 50), juce::ModifierKeys::shiftModifier);
    notes = processor->getSequence().notes;
    ASSERT_EQ (notes.size(), 2u);
    EXPECT_NEAR (notes[1].start, 10000, 3);
    EXPECT_EQ (notes[1].pitch, 50);
}

TEST_F (PatternPointer, DraggingFromEmptyGridDrawsALengthThatEndsOnAGridLine)
{
    press (gridPoint (0.0, 48));
    drag (gridPoint (2000.0, 48));
    page->onFrame(); // the frame hands the drag over
    EXPECT_EQ (processor->getSequence().notes.size(), 1u);
    // The frame above has already handed the note over, so the rest of the drag must lengthen that
    // note and not add a second. The end goes up to the next line: 3000 / 1260 is 2.4, so three
    // cells, 3780 ticks. That length is kept for new notes.
    drag (gridPoint (3000.0, 48));
    release (gridPoint (3000.0, 48));

    const auto notes = processor->getSequence().notes;
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_EQ (notes[0].start, 0);
    EXPECT_EQ (notes[0].length, 3780) << "the first grid line at or after the pointer";
    EXPECT_EQ (page->newNoteLength, 3780);
}

TEST_F (PatternPointer, MovingNotesClampsTimeAndEachPitchOnItsOwn)
{
    page->topPitch = 84;
    page->resized();
    setPattern ({ { 2520, 1260, 80, 0.8f }, { 2520, 1260, 83, 0.8f } });
    // The selection holds one flag per note, in the order of the notes, so both notes move
    // although the press lands on the first.
    page->selection = { 1, 1 };
    const auto from = gridPoint (2520.0 + 300.0, 80);
    press (from);
    // The move asks for 10000 ticks to the left and three rows up. Start 2520 stops at 0, pitch 80
    // becomes 83, and 83 would become 86 but stops at 84, so the interval between the notes
    // shrinks from 3 to 1.
    drag (from.translated (-page->pixelsPerTick() * 10000.0f, -(float) page->rowHeight() * 3.0f));
    release (from.translated (-page->pixelsPerTick() * 10000.0f, -(float) page->rowHeight() * 3.0f));

    const auto notes = processor->getSequence().notes;
    ASSERT_EQ (notes.size(), 2u);
    EXPECT_EQ (notes[0].start, 0);
    EXPECT_EQ (notes[1].start, 0);
    EXPECT_EQ (notes[0].pitch, 83);
    EXPECT_EQ (notes[1].pitch, 84) << "each pitch clamped to 84 on its own";
}

TEST_F (PatternPointer, AltDragMovesCopiesAndLeavesTheOriginals)
{
    setPattern ({ { 0, 2520, 60, 0.8f } });
    const auto from = gridPoint (600.0, 60);
    press (from, juce::ModifierKeys::altModifier);
    // The distance is one beat, 5040 ticks, which is a multiple of the 1260 grid, so snapping
    // leaves the copy exactly there.
    const auto to = from.translated (page->pixelsPerTick() * 5040.0f, 0.0f);
    drag (to, juce::ModifierKeys::altModifier);
    release (to, juce::ModifierKeys::altModifier);
    EXPECT_EQ (storedStarts(), (std::vector<int> { 0, 5040 }));
}

TEST_F (PatternPointer, RightClicksDeleteTheSelectionOrOneNoteOrClear)
{
    setPattern ({ { 0, 1260, 48, 0.8f }, { 2520, 1260, 48, 0.8f }, { 5040, 1260, 48, 0.8f } });
    const auto right = juce::ModifierKeys::rightButtonModifier;
    page->selection = { 1, 1, 0 };

    // On an unselected note: that note only.
    page->mouseDown (mouseAt (gridPoint (5040.0 + 200.0, 48), right));
    page->mouseUp (mouseAt (gridPoint (5040.0 + 200.0, 48)));
    EXPECT_EQ (storedStarts(), (std::vector<int> { 0, 2520 }));

    // On a selected note: the whole selection.
    page->mouseDown (mouseAt (gridPoint (200.0, 48), right));
    page->mouseUp (mouseAt (gridPoint (200.0, 48)));
    EXPECT_TRUE (storedStarts().empty());
}

TEST_F (PatternPointer, TheLengthMarkerSetsTheParameterWithinItsLimits)
{
    setBars (2.0);
    const float marker = page->tickX (page->patternLengthTicks());
    const float y = (float) page->timeRulerArea.getCentreY();
    press ({ marker, y });
    // The pointer is 2 px past the third bar line, yet the length must come out at three bars, so
    // the marker snaps.
    drag ({ page->tickX (3.0 * 20160.0) + 2.0f, y });
    EXPECT_NEAR (page->patternLengthTicks(), 3.0 * 20160.0, 1.0);
    // At the left end of the ruler the length would be zero. It stops at 630 ticks, half of a 1/16
    // step.
    drag ({ (float) page->timeRulerArea.getX(), y });
    release ({ (float) page->timeRulerArea.getX(), y });
    EXPECT_NEAR (page->patternLengthTicks(), 630.0, 1.0);
}

TEST_F (PatternPointer, LevelLineFromRightToLeftStartsAtTheLeftEnd)
{
    setPattern ({ { 0, 1260, 48, 0.5f }, { 10080, 1260, 48, 0.5f } });
    page->editTool = 1;
    const auto strip = page->levelStripArea;
    const juce::Point<float> rightEnd { page->tickX (10080.0) + 2.0f, page->levelY (1.0f) };
    const juce::Point<float> leftEnd { page->tickX (0.0) + 2.0f, page->levelY (0.0f) };
    ASSERT_TRUE (strip.toFloat().contains (rightEnd));
    // The line is drawn against time, from level 1 at the later note to level 0 at the earlier
    // one. Each note must take the value at its own tick; if the ends were taken in drag order,
    // the two levels would be swapped.
    press (rightEnd);
    drag (leftEnd);
    release (leftEnd);

    const auto notes = processor->getSequence().notes;
    EXPECT_NEAR (notes[0].level, 0.0f, 0.02f);
    EXPECT_NEAR (notes[1].level, 1.0f, 0.02f);
}

TEST_F (PatternPointer, LaneClicksAddPointsAndRightDragErases)
{
    page->setView (1);
    const auto lane = page->laneArea.toFloat();
    ASSERT_FALSE (lane.isEmpty());

    for (double tick : { 0.0, 10080.0, 20160.0, 40320.0 })
        click ({ page->tickX (tick), lane.getCentreY() });

    auto points = processor->getSequence().lanes[0];
    ASSERT_EQ (points.size(), 4u);
    EXPECT_EQ (points[1].tick, 10080);
    EXPECT_NEAR (points[1].value, 0.5f, 0.02f);

    // A right drag across the middle two removes them.
    const auto right = juce::ModifierKeys::rightButtonModifier;
    page->mouseDown (mouseAt ({ page->tickX (5000.0), lane.getY() + 10.0f }, right));
    // One event jumps from 5000 to 30000, so the erasing has to cover the whole stretch between
    // two pointer positions. The points at 10080 and 20160 lie inside it, those at 0 and 40320
    // outside. The pointer stays near the top while the points sit at mid-height, so time decides.
    page->mouseDrag (mouseAt ({ page->tickX (30000.0), lane.getY() + 10.0f }, right));
    page->mouseUp (mouseAt ({ page->tickX (30000.0), lane.getY() + 10.0f }));
    points = processor->getSequence().lanes[0];
    ASSERT_EQ (points.size(), 2u);
    EXPECT_EQ (points[0].tick, 0);
    EXPECT_EQ (points[1].tick, 40320);
}

TEST_F (PatternPointer, SineToolWritesFourPointsPerCellAndAClosingPoint)
{
    page->setView (1);
    page->editTool = 6;
    page->zoomIndex = 0;
    page->resized();
    const auto y = (float) page->laneArea.getY() + 6.0f; // value 1
    press ({ page->tickX (0.0), y });
    // The drag ends in the fourth cell of 1260 ticks, and a cell is filled as a whole: 4 x 4
    // points plus the closing one at 5040 make 17. Points are a quarter cell apart, so the second
    // is at 315, the peak of the sine.
    drag ({ page->tickX (5000.0), y });
    release ({ page->tickX (5000.0), y });

    const auto points = processor->getSequence().lanes[0];
    ASSERT_EQ (points.size(), 17u);
    EXPECT_EQ (points[16].tick, 5040);
    EXPECT_EQ (points[1].tick, 315);
    EXPECT_NEAR (points[1].value, 1.0f, 0.001f);
}

TEST_F (PatternPointer, AnAuditionedNoteSoundsInTheNextBlock)
{
    processor->setNonRealtime (true);
    // The processor is prepared before the click, so that the audition reaches an engine that is
    // ready to play. No MIDI is sent, which leaves the click as the cause of the sound.
    processor->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    processor->processBlock (buffer, midi);
    EXPECT_LT (buffer.getMagnitude (0, 512), 1.0e-6f) << "silent before the audition";

    click (gridPoint (0.0, 60));
    EXPECT_EQ (page->lastAuditionPitch, 60);

    float peak = 0.0f;
    // The peak is gathered over eight blocks, about 85 ms at 48 kHz, so a slow attack does not
    // fail the test.
    for (int block = 0; block < 8; ++block)
    {
        buffer.clear();
        processor->processBlock (buffer, midi);
        peak = juce::jmax (peak, buffer.getMagnitude (0, 512));
    }
    EXPECT_GT (peak, 1.0e-3f);
}

TEST_F (PatternPointer, ToolbarClicksPerformTheirActions)
{
    setBars (2.0);
    // The item is looked up again for every click, because an action may change the toolbar. A
    // missing item is reported with ADD_FAILURE(), since the ASSERT macros cannot be used in a
    // function that returns a value.
    auto itemOf = [this] (int kind, int value)
    {
        for (const auto& item : page->items)
            if (item.kind == kind && item.value == value)
                return item.bounds.getCentre().toFloat();
        ADD_FAILURE() << "no item " << kind << "/" << value;
        return juce::Point<float>();
    };

    click (itemOf (2, 1));
    EXPECT_NEAR (page->patternLengthTicks(), 3 * 20160.0, 1.0);
    // Eight bars is the upper limit: the same click that made 3 out of 2 must change nothing here.
    setBars (8.0);
    click (itemOf (2, 1));
    EXPECT_NEAR (page->patternLengthTicks(), 8 * 20160.0, 1.0);

    click (itemOf (20, -1));
    EXPECT_FALSE (page->snapEnabled);
    click (itemOf (7, 3));
    EXPECT_EQ (page->editTool, 3);

    // The middle field of a stepper is no item for clicks.
    EXPECT_EQ (page->itemAt (itemOf (2, 0).roundToInt()), -1);
}

TEST_F (PatternPointer, WheelScrollsPitchesBeatsAndZoomsAboutThePointer)
{
    const auto p = gridPoint (0.0, 50);
    const int top = page->topPitch;
    // The second field is the vertical movement. Half a unit scrolls two pitches, halves the
    // visible bars with the command modifier, and moves one beat, 5040 ticks, with shift.
    juce::MouseWheelDetails up { 0.0f, 0.5f, false, false, false };
    page->mouseWheelMove (mouseAt (p), up);
    EXPECT_EQ (page->topPitch, juce::jmin (84, top + 2));

    // Ctrl+wheel up with 8 bars shows 4 and keeps the tick under the pointer.
    const auto q = gridPoint (40000.0, 50);
    // The tick under the pointer is taken before zooming, because tickAtX() depends on the zoom
    // and the scroll position.
    const double before = page->tickAtX (q.x);
    page->mouseWheelMove (mouseAt (q, juce::ModifierKeys::commandModifier), up);
    EXPECT_EQ (page->zoomIndex, 2);
    EXPECT_NEAR (page->tickAtX (q.x), before, 1.0);

    page->scrollTick = 20160.0;
    page->mouseWheelMove (mouseAt (q, juce::ModifierKeys::shiftModifier), up);
    EXPECT_NEAR (page->scrollTick, 20160.0 - 5040.0, 0.001);

    page->mouseWheelMove (mouseAt ({ 10.0f, 100.0f }), up);
    EXPECT_NEAR (page->scrollTick, 20160.0 - 5040.0, 0.001) << "the view tabs take no wheel";
}

TEST_F (PatternPointer, ViewTabsSelectViewsAndTheBypassBoxTogglesTheLane)
{
    // Tabs start at y = 4 and are 26 high, so this is the middle of the third tab, view 2.
    click ({ 20.0f, 4.0f + 26.0f * 2.0f + 13.0f });
    EXPECT_EQ (page->view, 2);

    // laneBypassArea() counts lanes from 1, like the source names, so 3 belongs to "lane3". The
    // box lies within a tab, and a click on it must not fall through to the tab.
    const auto box = page->laneBypassArea (3).getCentre();
    click (box);
    EXPECT_TRUE (processor->getModulationMatrix().isSourceBypassed ("lane3"));
    EXPECT_EQ (page->view, 2) << "the bypass box does not change the view";
    click (box);
    EXPECT_FALSE (processor->getModulationMatrix().isSourceBypassed ("lane3"));
}
} // namespace

namespace
{
using namespace vantorel;
using namespace vantorel::test;

// The sound a restored state makes while a key is held (the pattern follows the keys).
float renderedPeak (const juce::MemoryBlock& stateData)
{
    // A new processor knows nothing but the state it is given, so its sound shows what was really
    // saved.
    std::unique_ptr<VantorelProcessor> restored { static_cast<VantorelProcessor*> (createPluginFilter()) };
    restored->setStateInformation (stateData.getData(), (int) stateData.getSize());
    restored->setNonRealtime (true);
    restored->prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    float peak = 0.0f;

    for (int block = 0; block < 40; ++block)
    {
        // The buffer is emptied for every block so that the note-on is sent once, in the first. No
        // note-off follows, which keeps the key held for all 40 blocks, about 0.43 s.
        midi.clear();
        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 0);
        buffer.clear();
        restored->processBlock (buffer, midi);
        peak = juce::jmax (peak, buffer.getMagnitude (0, 512));
    }

    return peak;
}

TEST_F (PatternPointer, ADrawnNoteIsPlayedByTheSequencerOfTheSavedState)
{
    page->setChoiceParameter ("seq-trigger", 0, 2);
    page->setParameterValue ("seq-notes", 1.0f);
    setBars (1.0);

    juce::MemoryBlock empty;
    processor->getStateInformation (empty);

    click (gridPoint (0.0, 60));
    juce::MemoryBlock drawn;
    processor->getStateInformation (drawn);

    std::unique_ptr<VantorelProcessor> check { static_cast<VantorelProcessor*> (createPluginFilter()) };
    // The note is looked for in a restored processor first, so a failure to save it shows up
    // separately from a failure to play it.
    check->setStateInformation (drawn.getData(), (int) drawn.getSize());
    ASSERT_EQ (check->getSequence().notes.size(), 1u);
    EXPECT_EQ (check->getSequence().notes[0].pitch, 60);

    EXPECT_GT (renderedPeak (drawn), 1.0e-3f);
}
} // namespace

namespace
{
using namespace vantorel;
using namespace vantorel::test;

TEST_F (PatternPointer, AHeldPressOnANoteDragsItsLevel)
{
    setPattern ({ { 0, 2520, 48, 0.2f }, { 5040, 2520, 50, 0.2f } });
    page->selection = { 1, 1 };
    const auto from = gridPoint (600.0, 48);
    press (from);
    // Moving the press time back replaces waiting. The next frame sees a press that has lasted
    // long enough and turns it into a level drag; the readout shows 0.2 x 127 = 25.4 as 25.
    page->gesture.pressTime -= 400.0; // the hold time has passed
    page->onFrame();
    EXPECT_EQ (page->gesture.dragMode, PatternPage::DragMode::levelDrag);
    EXPECT_EQ (page->readoutText, "25");

    // Moved after the hold: 150 px up raises every selected note by one (clamped).
    drag (from.translated (0.0f, -150.0f));
    release (from.translated (0.0f, -150.0f));
    for (const auto& n : processor->getSequence().notes)
        EXPECT_FLOAT_EQ (n.level, 1.0f);

    // Held still on empty grid and released: nothing is created.
    press (gridPoint (15000.0, 48));
    page->gesture.pressTime -= 400.0;
    // The hold is noticed in the frame, so without this call the release would count as a plain
    // click and create a third note.
    page->onFrame();
    release (gridPoint (15000.0, 48));
    EXPECT_EQ (processor->getSequence().notes.size(), 2u);
}

TEST_F (PatternPointer, ALaneTabGripDragsTheLaneOutAsASource)
{
    juce::String dragged;
    int imageHeight = 0;
    page->onSourceDrag = [&] (const juce::String& id, juce::Component& source, const juce::Image& image)
    {
        dragged = id;
        imageHeight = image.getHeight();
        EXPECT_EQ (&source, page.get());
    };

    const auto grip = page->laneGripArea (2).getCentre();
    press (grip);
    EXPECT_EQ (page->view, 2);
    EXPECT_EQ (page->pendingSourceDragLane, 2);
    // A press on the grip selects the lane and marks it as pending; the drag starts once the
    // pointer has moved 4 px. At 2 px nothing is sent, at 6 px the callback runs, and the release
    // clears the mark to -1.
    drag (grip.translated (2.0f, 0.0f));
    EXPECT_TRUE (dragged.isEmpty()) << "less than 4 px";
    drag (grip.translated (6.0f, 0.0f));
    EXPECT_EQ (dragged, "lane2");
    EXPECT_EQ (imageHeight, 26);
    release (grip.translated (6.0f, 0.0f));
    EXPECT_EQ (page->pendingSourceDragLane, -1);
}
} // namespace

namespace
{
using namespace vantorel;
using namespace vantorel::test;

TEST_F (PatternPointer, LaneMenuResultsChangeTheSegmentOrTheWholeLane)
{
    page->setView (1);
    auto& lane = page->pattern.lanes[0];
    lane = { { 0, 0.2f, 1, 0.4f }, { 5040, 0.8f, 0, 0.3f } };
    page->commitPattern();

    // The first argument is the menu result, the second the segment it was opened on, with -1 for
    // commands that concern the whole lane. Here the tension goes from 0.4 to 0 while shape 1
    // stays.
    page->performLaneMenuResult (4, 0); // "Straighten" on a hold segment keeps it a hold
    EXPECT_EQ (processor->getSequence().lanes[0][0].shape, 1);
    EXPECT_FLOAT_EQ (processor->getSequence().lanes[0][0].tension, 0.0f);
    page->performLaneMenuResult (3, 0);
    EXPECT_EQ (processor->getSequence().lanes[0][0].shape, 2);
    page->performLaneMenuResult (1, 7); // a segment that is gone: skipped, still handed over
    EXPECT_EQ (processor->getSequence().lanes[0].size(), 2u);

    // Result 6 copies the lane in view and 7 pastes into the lane in view, so the view has to
    // change between them. Result 5 then empties lane 3 and must leave lane 1, the source,
    // untouched.
    page->performLaneMenuResult (6, -1);
    page->setView (3);
    page->performLaneMenuResult (7, -1);
    EXPECT_EQ (processor->getSequence().lanes[2].size(), 2u) << "any lane receives any lane's points";
    page->performLaneMenuResult (5, -1);
    EXPECT_TRUE (processor->getSequence().lanes[2].empty());
    EXPECT_EQ (processor->getSequence().lanes[0].size(), 2u);
}

TEST_F (PatternPointer, PickerWheelScrollsAndADoubleClickLoads)
{
    page->openPatternPicker();
    const auto list = page->pickerListArea().getCentre().toFloat();
    juce::MouseWheelDetails down { 0.0f, -0.5f, false, false, false };
    page->mouseWheelMove (mouseAt (list), down);
    // Half a wheel unit is two rows. This needs a list with at least two rows more than fit on the
    // page.
    EXPECT_EQ (page->firstVisibleRow, 2);

    // The last allowed first row leaves the list filled to its end; for a list shorter than the
    // page it is 0.
    const int maxFirst = (int) page->visibleRows.size() - page->pickerVisibleRows();
    for (int i = 0; i < 100; ++i)
        page->mouseWheelMove (mouseAt (list), down);
    EXPECT_EQ (page->firstVisibleRow, juce::jmax (0, maxFirst));

    // The first row on screen, double-clicked, is loaded.
    const PatternPage::ToolbarItem* row = nullptr;
    for (const auto& item : page->items)
        if (item.kind == 29)
        {
            row = &item;
            break;
        }
    ASSERT_NE (row, nullptr);
    // The entry and the position are copied before the double click, because loading may rebuild
    // the items and leave the pointer dangling.
    const int entry = row->value;
    const auto at = row->bounds.getCentre().toFloat();
    page->mouseDoubleClick (mouseAt (at, {}, 2));
    EXPECT_EQ (page->selectedPattern, entry);
    EXPECT_EQ (page->currentPatternName, page->patternList[(size_t) entry].name);
}
} // namespace
