/*
 * Checks what a pattern page keeps and exchanges apart from pointer input: the stored view
 * setting, its layout, its views and edit mode, and the pattern it shares with the processor.
 * Tests change page members directly and then call onFrame(), where the page saves view settings,
 * adopts patterns set elsewhere and hands over pending edits. Results are read back from the page,
 * the processor or the settings file.
 */
#include "PatternTestSupport.h"

namespace
{
using namespace vantorel;
using namespace vantorel::test;

using PatternPageCore = PatternPageTest;

TEST_F (PatternPageCore, TheViewSettingIsReadOnceAndWrittenBackCorrected)
{
    ASSERT_NE (userSettings(), nullptr);
    EXPECT_EQ (page->gridDivision, 2);
    EXPECT_EQ (page->zoomIndex, 3);
    EXPECT_TRUE (page->snapEnabled);
    page->onFrame();
    EXPECT_FALSE (userSettings()->containsKey ("patternView")) << "nothing written until a value changes";
    // The first frame left the key absent because nothing differed. Turning snapping off makes the
    // next frame write all six fields, with 0 in the last.
    page->snapEnabled = false;
    page->onFrame();
    EXPECT_EQ (userSettings()->getValue ("patternView"), "2,0,3,1,3,0");

    struct Case
    {
        const char* stored;
        const char* written;
    };
    // Fields are limited one by one: 99 becomes 12, -3 becomes 0, 7 becomes 3, 2 stays and 9
    // becomes 5. The missing sixth field is written as 1.
    for (const auto& c : { Case { "99,-3,7,2,9", "12,0,3,2,5,1" }, Case { "1,2,3", nullptr } })
    {
        // The view state is static and outlives a page, so it is emptied before makePage() to have
        // the new page read the text stored below.
        PatternPage::viewState() = {};
        userSettings()->setValue ("patternView", c.stored);
        makePage();
        page->onFrame();
        if (c.written != nullptr)
            EXPECT_EQ (userSettings()->getValue ("patternView"), c.written);
        else
            EXPECT_EQ (page->gridDivision, 2) << "fewer than five fields keep the defaults";
    }
}

TEST_F (PatternPageCore, TheNotesViewAt1000By400PlacesTabsToolbarGridAndLevelStrip)
{
    EXPECT_EQ (page->viewTabsArea, juce::Rectangle<int> (0, 0, 56, 400));
    EXPECT_EQ (page->toolbarArea, juce::Rectangle<int> (58, 0, 942, 24));
    EXPECT_EQ (page->noteGridArea, juce::Rectangle<int> (90, 42, 902, 304));
    EXPECT_EQ (page->levelStripArea.getHeight(), 40);
    EXPECT_TRUE (page->timeAxisIsNoteGrid);

    // The normal toolbar starts at x = 58, beyond a page 40 wide, so its width has to stop at zero
    // instead of going negative.
    page->setSize (40, 30);
    EXPECT_EQ (page->viewTabsArea.getWidth(), 40);
    EXPECT_TRUE (page->noteGridArea.isEmpty());
    EXPECT_GE (page->toolbarArea.getWidth(), 0);
}

TEST_F (PatternPageCore, EditModeShowsTheLastLaneAndRefusesTheNotesView)
{
    bool reported = false;
    page->onEditingChanged = [&] (bool on) { reported = on; };
    // lastLane counts from 0 but lane views count from 1, so 2 opens view 3.
    page->lastLane = 2;
    page->setEditing (true);
    EXPECT_TRUE (reported);
    EXPECT_EQ (page->view, 3);
    page->setView (0);
    EXPECT_EQ (page->view, 3);
    page->setEditing (false);
    EXPECT_EQ (page->view, 3);

    page->openPatternPicker();
    EXPECT_TRUE (page->showViewById ("lane4"));
    EXPECT_FALSE (page->pickerOpen);
    EXPECT_EQ (page->view, 4);
    EXPECT_FALSE (page->showViewById ("lane5"));
    EXPECT_FALSE (page->showViewById ("mixer"));
    EXPECT_TRUE (page->showViewById ("arp"));
    EXPECT_EQ (page->view, 5);
}

TEST_F (PatternPageCore, OutsideChangesAreAdoptedOnTheNextFrameButNotDuringAGesture)
{
    setPattern ({ { 0, 1260, 48, 0.8f } });
    page->selectOnly (0);

    Pattern other;
    other.notes = { { 2520, 1260, 50, 0.8f } };
    processor->setSequence (other, true);

    // Setting the drag mode is enough to imitate a gesture under way. The frame must then leave
    // the notes alone, since replacing them would pull them from under the pointer.
    page->gesture.dragMode = PatternPage::DragMode::moveNotes;
    page->onFrame();
    EXPECT_EQ (page->pattern.notes[0].start, 0);
    page->gesture.dragMode = PatternPage::DragMode::none;
    page->onFrame();
    EXPECT_EQ (page->pattern.notes[0].start, 2520);
    EXPECT_FALSE (page->hasSelection());
}

TEST_F (PatternPageCore, EditsDuringADragReachTheProcessorOncePerFrame)
{
    setPattern ({ { 0, 1260, 48, 0.8f } });
    const auto revision = processor->getSequenceStore().getRevision();
    page->pattern.notes[0].level = 0.3f;
    // pushPending leaves the hand-over to the next frame, so both level changes cost one revision
    // and the processor receives the later value, 0.4.
    page->pushPending = true;
    page->pattern.notes[0].level = 0.4f;
    EXPECT_EQ (processor->getSequenceStore().getRevision(), revision);
    page->onFrame();
    EXPECT_EQ (processor->getSequenceStore().getRevision(), revision + 1);
    EXPECT_FLOAT_EQ (processor->getSequence().notes[0].level, 0.4f);

    // Closing in the middle of a drag still hands the last state over.
    page->pattern.notes[0].level = 0.6f;
    page->pushPending = true;
    page.reset();
    EXPECT_FLOAT_EQ (processor->getSequence().notes[0].level, 0.6f);
}

TEST_F (PatternPageCore, ActionsOnLaneSettingsAndTheArpControls)
{
    page->setView (2);
    page->pattern.lanes[0] = { { 0, 0.5f, 0, 0.0f } };
    page->pattern.lanes[1] = { { 0, 0.5f, 0, 0.0f } };
    page->setParameterValue ("lane2-level", 0.1f);
    page->setParameterValue ("lane1-level", 0.1f);

    page->performAction ({ 23, 0 });
    EXPECT_GT (page->parameterValue ("lane2-loop"), 0.5f);
    EXPECT_TRUE (page->isActionActive ({ 23, 0 }));
    page->performAction ({ 23, 1 });
    EXPECT_FALSE (page->isActionActive ({ 23, 0 }));

    // Action 24 resets the lane in view, lane 2 at index 1: its points go and its level returns to
    // the default. The whole pattern is handed over, so lane 1 arrives with its single point.
    page->performAction ({ 24, 0 });
    const auto stored = processor->getSequence();
    EXPECT_TRUE (stored.lanes[1].empty());
    EXPECT_EQ (stored.lanes[0].size(), 1u);
    EXPECT_FLOAT_EQ (page->parameterValue ("lane2-level"),
                     processor->getParameterState().getParameter ("lane2-level")->getDefaultValue());
    EXPECT_FLOAT_EQ (page->parameterValue ("lane1-level"), 0.1f);

    // The arpeggiator view: groove controls dim with the first template.
    page->setView (5);
    page->setChoiceParameter ("groove-template", 0, 4);
    page->onFrame();
    for (const auto& group : page->groups)
        if (group.title == "Time")
            for (const auto& item : group.items)
                if (item.control->parameter != nullptr
                    && item.control->parameter->getParameterID() == "groove-amount")
                {
                    EXPECT_FALSE (item.control->isEnabled());
                    EXPECT_NEAR (item.control->getAlpha(), 0.35f, 0.01f);
                }

    // In edit mode the "Pattern" group is not laid out.
    page->setEditing (true);
    EXPECT_TRUE (page->groups[0].titleArea.isEmpty());
    EXPECT_TRUE (page->sequenceControls[0]->isVisible());
}
} // namespace
