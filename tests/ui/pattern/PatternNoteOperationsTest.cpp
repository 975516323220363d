/*
 * Covers the editing operations on notes: copy, paste, duplicate, quantize, legato, and the keys
 * and menu entry that trigger some of them. A test sets a pattern, marks notes in the page's
 * selection, which holds one flag per note, and runs the operation. The outcome is read back from
 * the processor, so the edit must have been committed and not just shown. Times are ticks, with
 * 1260 to a sixteenth and 20160 to a 4/4 bar.
 */
#include "PatternTestSupport.h"

namespace
{
using namespace vantorel;
using namespace vantorel::test;

using PatternNoteOperations = PatternPageTest;

TEST_F (PatternNoteOperations, CopyAndPasteLandJustBehindTheCopiedBlock)
{
    setPattern ({ { 5040, 1260, 48, 0.8f }, { 7560, 1260, 50, 0.8f } });
    page->selection = { 1, 1 };
    page->copySelection();

    const auto& clipboard = patternClipboard();
    ASSERT_EQ (clipboard.notes.size(), 2u);
    // Clipboard starts are relative to the first copied note: 5040 becomes 0 and 7560 becomes
    // 2520. The span runs to the end of the last note, 7560 + 1260 - 5040 = 3780.
    EXPECT_EQ (clipboard.notes[0].start, 0);
    EXPECT_EQ (clipboard.notes[1].start, 2520);
    EXPECT_EQ (clipboard.span, 3780);

    // A position outside the grid makes the paste land behind the copied block: 5040 + 3780 =
    // 8820, and the second note at 8820 + 2520 = 11340. The pasted notes end up selected in place
    // of the originals.
    page->lastMousePosition = { -1.0f, -1.0f };
    page->pasteClipboard();
    EXPECT_EQ (storedStarts(), (std::vector<int> { 5040, 7560, 8820, 11340 }));
    EXPECT_EQ (page->selection, (std::vector<char> { 0, 0, 1, 1 }));

    // Over the grid, snapped down to the grid at the pointer.
    page->clearSelection();
    page->gridDivision = 1;
    // Division 1 is a grid of 2520 ticks, so 10000 snaps down to 7560 and the second note lands at
    // 7560 + 2520 = 10080.
    page->lastMousePosition = { page->tickX (10000.0), (float) page->noteGridArea.getCentreY() };
    page->pasteClipboard();
    const auto starts = storedStarts();
    EXPECT_EQ (std::count (starts.begin(), starts.end(), 7560), 2) << "one copied, one pasted at 7560";
    EXPECT_NE (std::find (starts.begin(), starts.end(), 10080), starts.end());
}

TEST_F (PatternNoteOperations, DuplicateMovesByWholeGridSteps)
{
    struct Case
    {
        int grid;
        int expected;
    };

    // The block's length of 1000 is rounded up to whole grid steps: 1260 for division 2, 5040 for
    // division 0.
    for (const auto& c : { Case { 2, 1260 }, Case { 0, 5040 } })
    {
        setPattern ({ { 0, 1000, 48, 0.8f } });
        page->gridDivision = c.grid;
        page->selectOnly (0);
        page->duplicateSelection();
        EXPECT_EQ (storedStarts(), (std::vector<int> { 0, c.expected }));
        EXPECT_EQ (page->selection, (std::vector<char> { 0, 1 }));
    }

    // Nothing selected: nothing happens.
    page->clearSelection();
    page->duplicateSelection();
    EXPECT_EQ (processor->getSequence().notes.size(), 2u);
}

TEST_F (PatternNoteOperations, QuantizeMovesEligibleNotesOnly)
{
    setPattern ({ { 700, 500, 48, 0.8f }, { 2000, 500, 50, 0.8f } });
    page->selectOnly (1);
    page->quantizeNotes();
    // Only the selected note moves: 2000 is nearer to 2520 than to 1260. With no selection, the
    // second call takes in all notes, and 700 goes to 1260 because it is past the midpoint of 630.
    EXPECT_EQ (storedStarts(), (std::vector<int> { 700, 2520 }));

    page->clearSelection();
    page->quantizeNotes();
    EXPECT_EQ (storedStarts(), (std::vector<int> { 1260, 2520 }));
    EXPECT_EQ (processor->getSequence().notes[0].length, 500) << "lengths stay";
}

TEST_F (PatternNoteOperations, LegatoReachesTheNextStartOrThePatternEnd)
{
    setBars (1.0);
    // The first two notes form a chord. Notes with the same start do not count as the next one, so
    // both reach 5040 instead of shrinking to nothing.
    setPattern ({ { 0, 100, 48, 0.8f }, { 0, 100, 52, 0.8f }, { 5040, 100, 55, 0.8f } });
    page->legatoNotes();
    const auto notes = processor->getSequence().notes;
    EXPECT_EQ (notes[0].length, 5040);
    EXPECT_EQ (notes[1].length, 5040);
    EXPECT_EQ (notes[2].length, 20160 - 5040);

    // A following note closer than one grid step still leaves the note a whole step long.
    setPattern ({ { 0, 100, 48, 0.8f }, { 300, 100, 50, 0.8f } });
    // The next start is just 300 ticks away, so the length is held at one grid step of 1260 even
    // though the notes then overlap. The unselected note keeps its 100.
    page->selectOnly (0);
    page->legatoNotes();
    EXPECT_EQ (processor->getSequence().notes[0].length, 1260);
    EXPECT_EQ (processor->getSequence().notes[1].length, 100);
}

TEST_F (PatternNoteOperations, KeysDeleteAndEscapeFollowTheirRules)
{
    setPattern ({ { 0, 1260, 48, 0.8f }, { 1260, 1260, 50, 0.8f } });
    EXPECT_FALSE (page->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey))) << "nothing selected";
    page->selectOnly (1);
    EXPECT_TRUE (page->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    EXPECT_EQ (storedStarts(), (std::vector<int> { 0 }));

    // The return value tells whether the page used the key. Select-all gives Escape something to
    // clear; the second Escape finds nothing and is passed on.
    EXPECT_TRUE (page->keyPressed (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_TRUE (page->hasSelection());
    EXPECT_TRUE (page->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (page->hasSelection());
    EXPECT_FALSE (page->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)))
        << "closed picker, no selection, collapsed page: the key goes on to the editor";
}

TEST_F (PatternNoteOperations, NoteMenuCopyTargetsNotesEvenAfterTheLaneArea)
{
    setPattern ({ { 0, 1260, 48, 0.8f } });
    page->setView (1);
    // Puts the clipboard target on the lanes first, so that menu result 6, copy, has to switch it
    // back to the notes.
    page->clipboardTarget = PatternPage::regionLaneArea;
    page->selectOnly (0);
    page->performNoteMenuResult (6);
    ASSERT_EQ (patternClipboard().notes.size(), 1u);
    EXPECT_EQ (page->clipboardTarget, PatternPage::regionNoteGrid);
}
} // namespace
