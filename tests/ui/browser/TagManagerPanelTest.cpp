/*
 * Drives the tag manager panel with mouse and key events and checks both its own state and the
 * browser library it edits. Selection, scrolling and the confirmation sheet belong to the panel,
 * while renames, deletions and additions end up in the library and its files. Clicks are aimed at
 * areas the panel reports itself, so most tests do not depend on exact pixels. A test that changes
 * library.tags directly calls rebuildList before it uses the panel's list again.
 */
#include "ui/browser/TagManagerPanel.h"

#include "BrowserTestSupport.h"

namespace
{
using namespace vantorel;
using namespace vantorel::test;

// Opens the tag manager on top of the base fixture's browser before each test. The base SetUp has
// to run first, since it provides the browser, and a missing panel fails the assertion, which
// keeps the test body from running on a null pointer.
class TagManagerPanelTest : public BrowserTest
{
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        browser->openTagManager();
        panel = browser->getTagManager();
        ASSERT_NE (panel, nullptr);
    }

    // Finds the row through shownTags, so a tag hidden from the list cannot be clicked. An x of 10
    // pixels into the cell hits the check box and 60 lies beyond it; the hit test first makes sure
    // that the point still means a tag row. A failed assertion leaves only this helper, not the
    // test that called it.
    void clickRow (const juce::String& tag, juce::ModifierKeys mods = {}, bool inCheckBox = false)
    {
        const auto row = panel->shownTags.indexOf (tag);
        ASSERT_GE (row, 0) << tag;
        const auto cell = panel->cellArea (row);
        const juce::Point<int> at (inCheckBox ? cell.getX() + 10 : cell.getX() + 60, cell.getCentreY());
        ASSERT_EQ (panel->hitTest (at).kind, TagManagerPanel::tagRow);
        clickAt (*panel, at, mods);
    }

    // Hands the key straight to the panel, so no keyboard focus is needed. The result tells
    // whether the panel used the key.
    bool press (int key, juce::ModifierKeys mods = {})
    {
        return panel->keyPressed (juce::KeyPress (key, mods, 0));
    }

    // Borrowed from the browser. Closing the panel only hides it, so the pointer can still be
    // asked for its visibility afterwards and serves again after a reopening.
    TagManagerPanel* panel = nullptr;
};

TEST_F (TagManagerPanelTest, CoversTheBrowserAndListsTheVocabularyInTwoColumns)
{
    EXPECT_TRUE (panel->isVisible());
    EXPECT_EQ (panel->getBounds(), browser->getLocalBounds());
    EXPECT_EQ (panel->shownTags, browser->library.tags);
    // Rows fill the columns from left to right: 0 and 1 share a line, and 2 starts the next one,
    // 22 pixels lower.
    EXPECT_EQ (panel->cellArea (1).getY(), panel->cellArea (0).getY());
    EXPECT_EQ (panel->cellArea (2).getY(), panel->cellArea (0).getY() + 22);
    EXPECT_EQ (panel->countSoundsWearing ("Wide"), 3);
}

TEST_F (TagManagerPanelTest, RowClicksFollowTheSelectionRules)
{
    clickRow ("Dark");
    EXPECT_EQ (panel->selectedTags, juce::StringArray ("Dark"));
    clickRow ("Dark"); // the only ticked tag: off again
    EXPECT_TRUE (panel->selectedTags.isEmpty());
    clickAt (*panel, panel->clearButton.getCentre()); // CLEAR forgets the anchor too
    EXPECT_EQ (panel->anchorRow, -1);

    clickRow ("Analog", juce::ModifierKeys::shiftModifier); // no anchor yet: a plain click
    EXPECT_EQ (panel->selectedTags, juce::StringArray ("Analog"));
    clickRow ("Bright", juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (panel->selectedTags.joinIntoString (","), "Analog,Digital,Dark,Bright");
    clickRow ("Soft", {}, true); // the check box toggles without touching the others
    // Four tags from the range Analog to Bright plus Soft make 5. The plain click on Mono that
    // follows replaces them all.
    EXPECT_EQ (panel->selectedTags.size(), 5);
    clickRow ("Mono");
    EXPECT_EQ (panel->selectedTags, juce::StringArray ("Mono"));

    // Hiding the factory tags drops them from the selection.
    clickRow ("Evolving", juce::ModifierKeys::ctrlModifier);
    browser->library.tags.add ("Mine");
    // The tag was added behind the panel's back; without a rebuild clickRow would not find its
    // row.
    panel->rebuildList();
    clickRow ("Mine", juce::ModifierKeys::ctrlModifier);
    clickAt (*panel, panel->hideFactoryArea.getCentre());
    EXPECT_TRUE (panel->hideFactory);
    EXPECT_EQ (panel->shownTags, juce::StringArray ("Mine"));
    EXPECT_EQ (panel->selectedTags, juce::StringArray ("Mine"));
}

TEST_F (TagManagerPanelTest, DeleteAsksFirstAndTakesTheTagOffEverySound)
{
    // With nothing to delete the key is reported as unused and no sheet opens.
    EXPECT_FALSE (press (juce::KeyPress::deleteKey)); // nothing ticked

    clickRow ("Wide");
    EXPECT_TRUE (press (juce::KeyPress::deleteKey));
    EXPECT_EQ (panel->pendingAction, TagManagerPanel::pendingDeleteSelected);
    EXPECT_EQ (panel->sheetTitle(), "DELETE 1 TAG");
    EXPECT_TRUE (press ('q')); // the sheet swallows every key
    EXPECT_TRUE (press (juce::KeyPress::returnKey));

    EXPECT_FALSE (browser->library.tags.contains ("Wide"));
    EXPECT_EQ (panel->countSoundsWearing ("Wide"), 0);
    EXPECT_TRUE (panel->selectedTags.isEmpty());

    // A row's own DELETE chip says how many sounds lose the tag; pressing and releasing elsewhere
    // does nothing.
    const auto row = panel->shownTags.indexOf ("Soft");
    const auto chip = panel->deleteChipArea (row).getCentre();
    // Pressing the chip is not enough; the release decides. This release point lies 2 pixels
    // inside the card, since a press outside the card would close the panel.
    panel->mouseDown (mouseAt (*panel, chip));
    panel->mouseUp (mouseAt (*panel, panel->cardArea.getTopLeft() + juce::Point<int> (2, 2)));
    EXPECT_EQ (panel->pendingAction, TagManagerPanel::pendingNone);
    clickAt (*panel, chip);
    EXPECT_EQ (panel->sheetMessage(), "Soft is taken off 1 sounds. This cannot be undone.");
    clickAt (*panel, panel->sheetCancelButton.getCentre());
    EXPECT_TRUE (browser->library.tags.contains ("Soft"));
}

TEST_F (TagManagerPanelTest, RenameStripsSeparatorsAndMovesTheTick)
{
    clickRow ("Wide");
    const auto row = panel->shownTags.indexOf ("Wide");
    clickAt (*panel, panel->renameChipArea (row).getCentre());
    EXPECT_EQ (panel->renamingRow, row);
    EXPECT_TRUE (panel->renameEditor.isVisible());

    // Stripping the separators and spaces leaves an empty name. Here that cancels the rename and
    // keeps Wide, whereas the browser's renameTag would take an empty name as a deletion.
    panel->renameEditor.setText (" |,; ", juce::dontSendNotification);
    panel->renameEditor.onReturnKey();
    EXPECT_TRUE (browser->library.tags.contains ("Wide"));
    EXPECT_FALSE (panel->renameEditor.isVisible());

    // The row number is still right because the cancelled rename left the list unchanged.
    clickAt (*panel, panel->renameChipArea (row).getCentre());
    // A rename removes separators instead of splitting at them, so this stays one tag, Spacey. The
    // tick is held by name and has to move along with it.
    panel->renameEditor.setText ("Sp|ac;e,y", juce::dontSendNotification);
    panel->renameEditor.onReturnKey();
    EXPECT_TRUE (browser->library.tags.contains ("Spacey"));
    EXPECT_EQ (panel->selectedTags, juce::StringArray ("Spacey"));
}

TEST_F (TagManagerPanelTest, AddSplitsAtEverySeparatorAndKeepsTheTagsInTheListFile)
{
    clickAt (*panel, panel->addButton.getCentre());
    EXPECT_TRUE (panel->addEditor.isVisible());
    panel->addEditor.setText ("a; b,c| Wide", juce::dontSendNotification);
    panel->addEditor.onReturnKey();

    EXPECT_FALSE (panel->addEditor.isVisible());
    for (const auto* tag : { "a", "b", "c" })
        EXPECT_TRUE (panel->shownTags.contains (tag)) << tag;
    // The second search starts just after the first Wide, so -1 means that adding a known tag did
    // not list it twice.
    EXPECT_EQ (browser->library.tags.indexOf ("Wide", false, browser->library.tags.indexOf ("Wide") + 1), -1);
    EXPECT_TRUE (juce::String (bytesOf (expectedLibraryFolder().getChildFile ("tags.txt"))).contains ("a\r\nb\r\nc"));
}

TEST_F (TagManagerPanelTest, MergeWithoutDuplicatesSaysSoAndChangesNothing)
{
    clickAt (*panel, panel->mergeButton.getCentre());
    EXPECT_EQ (panel->pendingAction, TagManagerPanel::pendingMergeDuplicates);
    EXPECT_EQ (panel->sheetMessage(), "No duplicates.");
    EXPECT_FALSE (panel->sheetActionDoesSomething());
    const auto before = browser->library.tags;
    // With nothing to merge the button only closes the sheet.
    clickAt (*panel, panel->sheetActionButton.getCentre());
    EXPECT_EQ (panel->pendingAction, TagManagerPanel::pendingNone);
    EXPECT_EQ (browser->library.tags, before);

    // Differs from Wide by case alone, so the two share a key and one counts as the duplicate.
    browser->library.tags.add ("wide");
    panel->rebuildList();
    clickAt (*panel, panel->mergeButton.getCentre());
    EXPECT_EQ (panel->sheetMessage(), "1 tag differs only by case or spacing. Each becomes one. This cannot be undone.");
}

TEST_F (TagManagerPanelTest, EscapeAndAClickOutsideTheCardClose)
{
    EXPECT_TRUE (press (juce::KeyPress::escapeKey));
    EXPECT_FALSE (panel->isVisible());

    browser->openTagManager();
    // The point lies outside the card, and the press closes the panel without waiting for a
    // release.
    panel->mouseDown (mouseAt (*panel, { 2, 2 }));
    EXPECT_FALSE (panel->isVisible());
}

TEST_F (TagManagerPanelTest, TheWheelScrollsByEightyPixelsWithinTheList)
{
    // In two columns 60 tags add 30 lines, or 660 pixels at 22 each. The list must scroll by more
    // than 80, or the first wheel step would be cut short and not show its full size.
    for (int i = 0; i < 60; ++i)
        browser->library.tags.add ("Extra" + juce::String (i));

    panel->rebuildList();
    const auto limit = panel->maxScroll();
    ASSERT_GT (limit, 80);

    juce::MouseWheelDetails down {};
    down.deltaY = -1.0f;
    panel->mouseWheelMove (mouseAt (*panel, panel->listArea.getCentre()), down);
    EXPECT_EQ (panel->scrollOffset, 80);

    // These 40 steps ask for 3200 more pixels, far past the end, so the offset has to stop at
    // maxScroll.
    for (int i = 0; i < 40; ++i)
        panel->mouseWheelMove (mouseAt (*panel, panel->listArea.getCentre()), down);

    EXPECT_EQ (panel->scrollOffset, limit);
}
} // namespace
