/*
 * Feeds mouse and key events to the browser and checks the state they leave behind. Click points
 * are computed from the browser's current layout areas, so the tests follow most layout changes,
 * but the row height of 20 pixels is written into the two point helpers. Those helpers count rows
 * from the top of the view, which equals the index in the list only while listScroll is 0. The
 * tests that pass rowOf() to them depend on that.
 */
#include "BrowserTestSupport.h"

namespace
{
using namespace vantorel;
using namespace vantorel::test;

using PatchBrowserInput = BrowserTest;
using Hit = PatchBrowser::Hit;

juce::Point<int> rowPoint (const PatchBrowser& browser, int visibleRow)
{
    // The 10 added at the end is half a row: visible row 3 gives a point 70 pixels below the top
    // of the list.
    return { browser.columnAreas[0].getCentreX(), browser.listArea.getY() + 20 * visibleRow + 10 };
}

// The middle of star i (0..4) of a visible row's rating cell.
juce::Point<int> starPoint (const PatchBrowser& browser, int visibleRow, int star)
{
    // The column area is the header cell above the list, so only its horizontal extent is used;
    // the height comes from listArea.
    const auto& rating = browser.columnAreas[3];
    // The stars share the cell width less 10 pixels. A cell 110 wide leaves 100, so each star has
    // 20, and star 2 is centred at 40 + 10 = 50 from the cell's left edge.
    const auto width = rating.getWidth() - 10;
    return { rating.getX() + width * star / 5 + width / 10, browser.listArea.getY() + 20 * visibleRow + 10 };
}

TEST_F (PatchBrowserInput, HitTestFindsEveryKindOfItem)
{
    // A Hit pairs a kind with an index, such as a row, column, chip or button number. Checks that
    // read only the kind leave the index open.
    EXPECT_EQ (browser->hitTest (browser->closeButton.getCentre()), (Hit { PatchBrowser::hitClose, 0 }));
    // A point 3 pixels outside the corner still counts, so the clickable area is larger than
    // closeButton itself.
    EXPECT_EQ (browser->hitTest (browser->closeButton.getTopLeft() - juce::Point<int> (3, 3)).kind, PatchBrowser::hitClose);
    EXPECT_EQ (browser->hitTest (browser->infoToggle.getCentre()), (Hit { PatchBrowser::hitToolbarItem, 5 }));
    EXPECT_EQ (browser->hitTest (browser->columnAreas[2].getCentre()), (Hit { PatchBrowser::hitColumnHeader, 2 }));
    EXPECT_EQ (browser->hitTest (rowPoint (*browser, 3)), (Hit { PatchBrowser::hitSoundRow, 3 }));
    EXPECT_EQ (browser->hitTest (browser->playIconArea (1).getCentre()), (Hit { PatchBrowser::hitPlayIcon, 1 }));
    // The index is the row, not the star; the star under the mouse is kept apart, in hoverStar.
    EXPECT_EQ (browser->hitTest (starPoint (*browser, 2, 0)), (Hit { PatchBrowser::hitRatingStars, 2 }));
    EXPECT_EQ (browser->hitTest (browser->tagChipArea (3).getCentre()), (Hit { PatchBrowser::hitTagChip, 3 }));
    EXPECT_EQ (browser->hitTest (browser->manageArea().getCentre()).kind, PatchBrowser::hitManageTags);
    EXPECT_EQ (browser->hitTest (rowPoint (*browser, 20)).kind, PatchBrowser::hitNone); // below the last sound

    // Unavailable footer and folder buttons are not hit; the clear cross only with a filter.
    EXPECT_EQ (browser->hitTest (browser->footerButtons[PatchBrowser::actionRename].getCentre()).kind, PatchBrowser::hitNone);
    EXPECT_EQ (browser->hitTest (browser->folderButtons[PatchBrowser::folderDelete].getCentre()).kind, PatchBrowser::hitNone);
    // No filter is set in this test, so the cross is not there to hit.
    EXPECT_EQ (browser->hitTest (browser->clearFiltersButton.getCentre()).kind, PatchBrowser::hitNone);
    EXPECT_EQ (browser->hitTest (browser->scrollbarArea.getCentre()).kind, PatchBrowser::hitNone); // all rows fit

    // With a dialog open only its two buttons count.
    browser->openDialog (PatchBrowser::dialogNewFolder);
    // The same point gave hitClose at the top of this test, so the dialog has to be considered
    // before the controls beneath it.
    EXPECT_EQ (browser->hitTest (browser->closeButton.getCentre()).kind, PatchBrowser::hitNone);
    EXPECT_EQ (browser->hitTest (browser->confirmButton.getCentre()), (Hit { PatchBrowser::hitDialogButton, 1 }));
    EXPECT_EQ (browser->hitTest (browser->cancelButton.getCentre()), (Hit { PatchBrowser::hitDialogButton, 0 }));
}

TEST_F (PatchBrowserInput, ClickingAStarSetsTheRatingAndTheSameStarClearsIt)
{
    // Star indices start at 0, so star 2 stands for a rating of 3, the one Lead already has, and
    // the click resets it to 0.
    const auto row = rowOf ("Lead"); // rated 3
    clickAt (*browser, starPoint (*browser, row, 2));
    EXPECT_EQ (browser->library.sounds[(size_t) soundIndexOf ("Lead")].rating, 0);

    const auto soft = rowOf ("Soft Pad"); // rated 2
    clickAt (*browser, starPoint (*browser, soft, 2));
    EXPECT_EQ (browser->library.sounds[(size_t) soundIndexOf ("Soft Pad")].rating, 3);
    // The click alone writes the rating to the sound's file; no save is called here.
    EXPECT_TRUE (juce::String (bytesOf (userFolder ("Pad/Soft Pad.vantorelpatch"))).contains ("rating=\"3\""));
}

TEST_F (PatchBrowserInput, ClicksOnTheTreeOpenSelectAndCloseFolders)
{
    const auto rowOfPath = [this] (const juce::String& path)
    {
        // Only folders with a row in the tree are found, so -1 also means that a parent folder is
        // closed.
        for (size_t i = 0; i < browser->treeRows.size(); ++i)
            if (browser->treeRows[i].path == path)
                return (int) i;

        return -1;
    };

    const auto clickFolder = [&] (const juce::String& path)
    {
        // The row is looked up at each click because opening or closing a folder shifts the rows
        // below it.
        const auto k = rowOfPath (path);
        // A failed ASSERT leaves only this lambda, so the checks after the call still run.
        ASSERT_GE (k, 0) << path;
        clickAt (*browser, browser->treeRowArea (k).getCentre());
    };

    clickFolder ("Factory/Bass");
    EXPECT_EQ (browser->selectedFolder, "Factory/Bass");
    EXPECT_GE (rowOfPath ("Factory/Bass/Sub"), 0); // opened
    EXPECT_EQ (listedNames().joinIntoString (","), "Acid,Deep,Sub Bass");

    clickFolder ("Factory/Bass");
    EXPECT_EQ (browser->selectedFolder, "Factory/Bass");
    EXPECT_EQ (rowOfPath ("Factory/Bass/Sub"), -1); // closed, still selected

    // The selected folder counts as a filter, which is what makes the clear cross clickable here.
    clickAt (*browser, browser->clearFiltersButton.getCentre());
    EXPECT_TRUE (browser->selectedFolder.isEmpty());
    EXPECT_EQ (browser->rows.size(), 8u);
}

TEST_F (PatchBrowserInput, ColumnHeadersSortAndTheRatingColumnStartsDescending)
{
    // The first click on a new column picks its starting direction, descending for ratings, and a
    // second click on the same column turns it round.
    clickAt (*browser, browser->columnAreas[3].getCentre());
    EXPECT_EQ (browser->sortColumn, 3);
    EXPECT_FALSE (browser->sortAscending);
    EXPECT_EQ (listedNames()[0], "airy");
    clickAt (*browser, browser->columnAreas[3].getCentre());
    EXPECT_TRUE (browser->sortAscending);
    clickAt (*browser, browser->columnAreas[1].getCentre());
    EXPECT_EQ (browser->sortColumn, 1);
    EXPECT_TRUE (browser->sortAscending);
}

TEST_F (PatchBrowserInput, TheKeyboardMovesThroughTheListAndOpensTheDeleteDialog)
{
    // The result tells whether the browser used the key; false leaves it to others.
    const auto press = [this] (int key, juce::ModifierKeys mods = {})
    { return browser->keyPressed (juce::KeyPress (key, mods, 0)); };

    EXPECT_TRUE (press (juce::KeyPress::downKey));
    EXPECT_EQ (browser->currentRow, 1); // from no current row, down goes to row 1
    // Moving the current row also loads the sound on it.
    EXPECT_EQ (browser->loadedName, listedNames()[1]);
    EXPECT_TRUE (press (juce::KeyPress::pageDownKey));
    // Paging stops at the last of the eight sounds and does not wrap.
    EXPECT_EQ (browser->currentRow, 7); // the last row
    EXPECT_TRUE (press (juce::KeyPress::upKey));
    // In name order row 6 is Soft Pad, which the Delete check below needs; row 7, Sub Bass, is a
    // factory sound.
    EXPECT_EQ (browser->currentRow, 6);
    EXPECT_FALSE (press (juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier));

    // Soft Pad is a user sound: Delete asks first.
    EXPECT_TRUE (press (juce::KeyPress::deleteKey));
    EXPECT_EQ (browser->dialogKind, PatchBrowser::dialogDeleteSounds);
    // The open dialog does not take this key and stays open, as the Escape step then shows.
    EXPECT_FALSE (press ('x'));
    EXPECT_TRUE (press (juce::KeyPress::escapeKey));
    EXPECT_EQ (browser->dialogKind, PatchBrowser::dialogNone);

    selectSound ("Piano"); // a factory sound: nothing to delete, the key is left alone
    EXPECT_FALSE (press (juce::KeyPress::backspaceKey));

    // Made visible first, so that the Return key hiding the browser can be seen.
    browser->setVisible (true);
    EXPECT_TRUE (press (juce::KeyPress::returnKey));
    EXPECT_FALSE (browser->isVisible());
}

TEST_F (PatchBrowserInput, TheWheelScrollsTheListOneRowAndNothingElseOutsideIt)
{
    // The low height leaves some of the eight rows out of view, without which the wheel could not
    // move the list.
    browser->setSize (1012, 200);
    const auto wheel = [this] (juce::Point<int> at, float delta)
    {
        juce::MouseWheelDetails details {};
        details.deltaY = delta;
        browser->mouseWheelMove (mouseAt (*browser, at), details);
    };

    // Only the sign of the delta counts: -3.0 goes down one row and 0.01 goes back up one.
    wheel (browser->listArea.getCentre(), -3.0f);
    EXPECT_EQ (browser->listScroll, 1);
    wheel (browser->listArea.getCentre(), 0.01f);
    EXPECT_EQ (browser->listScroll, 0);
    wheel (browser->listArea.getCentre(), 1.0f);
    EXPECT_EQ (browser->listScroll, 0);
    // These turns point down because at scroll 0 an upward turn would change nothing even if it
    // reached the list.
    wheel (browser->footerArea.getCentre(), -1.0f);
    wheel (browser->infoArea.getCentre(), -1.0f);
    EXPECT_EQ (browser->listScroll, 0);
}

TEST_F (PatchBrowserInput, DraggingTheScrollbarAndTheSplitter)
{
    browser->setSize (1012, 200);
    const auto v = browser->visibleRowCount();
    ASSERT_LT (v, 8);
    ASSERT_EQ (browser->hitTest (browser->scrollbarArea.getCentre()).kind, PatchBrowser::hitScrollbar);

    // A press below the thumb brings the thumb's middle to the mouse; at the bottom it is at the end.
    const auto bottom = juce::Point<int> (browser->scrollbarArea.getCentreX(), browser->scrollbarArea.getBottom() - 1);
    browser->mouseDown (mouseAt (*browser, bottom));
    EXPECT_EQ (browser->listScroll, 8 - v);
    browser->mouseUp (mouseAt (*browser, bottom));
    EXPECT_EQ (browser->dragMode, 0);

    browser->setSize (1012, 640);
    const auto grip = browser->splitterArea.getCentre();
    browser->mouseDown (mouseAt (*browser, grip));
    EXPECT_EQ (browser->dragMode, 1);
    // Dragging left widens the pane by the same distance: 220 + 100 = 320, and the splitter moves
    // from 780 to 680.
    browser->mouseDrag (mouseAt (*browser, grip - juce::Point<int> (100, 0)));
    EXPECT_EQ (browser->infoWidth, 320);
    EXPECT_EQ (browser->splitterArea.getX(), 680);
    browser->mouseUp (mouseAt (*browser, grip));
}

TEST_F (PatchBrowserInput, ThePlayIconAuditionsOnceAndToolbarButtonsKeepTheirLimits)
{
    // With preview on selection off, the icon still has to sound once, and it must not switch the
    // setting on.
    browser->previewOnSelect = false;
    clickAt (*browser, browser->playIconArea (rowOf ("Lead")).getCentre());
    EXPECT_EQ (auditions.size(), 1u);
    EXPECT_EQ (browser->loadedName, "Lead");
    EXPECT_FALSE (browser->previewOnSelect);

    // Now selecting the row and pressing the icon could each start an audition; the total of 2
    // shows that only one more was made.
    browser->previewOnSelect = true;
    clickAt (*browser, browser->playIconArea (rowOf ("Acid")).getCentre());
    EXPECT_EQ (auditions.size(), 2u);

    // Twenty presses run past both upper limits, so the values must stop there and not wrap.
    for (int i = 0; i < 20; ++i)
    {
        browser->toolbarAction (2);
        browser->toolbarAction (4);
    }

    EXPECT_EQ (browser->previewOctave, 8);
    EXPECT_FLOAT_EQ (browser->previewSeconds, 10.0f);

    for (int i = 0; i < 30; ++i)
    {
        browser->toolbarAction (1);
        browser->toolbarAction (3);
    }

    EXPECT_EQ (browser->previewOctave, 0);
    EXPECT_FLOAT_EQ (browser->previewSeconds, 0.5f);
}

TEST_F (PatchBrowserInput, ADoubleClickOnARowClosesTheBrowserUnlessShiftIsHeld)
{
    browser->setVisible (true);
    // The shift case comes first because the plain double click hides the browser.
    browser->mouseDoubleClick (mouseAt (*browser, rowPoint (*browser, 0), juce::ModifierKeys::shiftModifier, 2));
    EXPECT_TRUE (browser->isVisible());
    browser->mouseDoubleClick (mouseAt (*browser, rowPoint (*browser, 0), {}, 2));
    EXPECT_FALSE (browser->isVisible());
}

TEST_F (PatchBrowserInput, HoverFollowsTheMouseWithTheStarUnderIt)
{
    browser->mouseMove (mouseAt (*browser, starPoint (*browser, 1, 3)));
    // hover names the row and hoverStar the star in it; leaving the browser has to reset both.
    EXPECT_EQ (browser->hover, (Hit { PatchBrowser::hitRatingStars, 1 }));
    EXPECT_EQ (browser->hoverStar, 3);
    browser->mouseExit (mouseAt (*browser, { 0, 0 }));
    EXPECT_EQ (browser->hover.kind, PatchBrowser::hitNone);
    EXPECT_EQ (browser->hoverStar, -1);
}
} // namespace
