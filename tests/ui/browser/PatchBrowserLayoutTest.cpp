/*
 * Pins the geometry that resized() and openDialog() compute: exact rectangles at 1012 by 640, then
 * the limits of the parts whose size varies. The tests change a size or a field, lay the browser
 * out again with setSize() or resized() where needed, and read the stored areas or ask for a
 * chip's area by index. An empty rectangle stands for an item that is not shown.
 */
#include "BrowserTestSupport.h"

namespace
{
using namespace vantorel;
using namespace vantorel::test;

using PatchBrowserLayout = BrowserTest;
using Area = juce::Rectangle<int>;

TEST_F (PatchBrowserLayout, AtTheDesignSizeTheFixedAreasLieWhereTheEditorExpects)
{
    EXPECT_EQ (browser->closeButton, Area (986, 10, 14, 14));
    EXPECT_EQ (browser->rescanButton, Area (959, 9, 16, 16));
    EXPECT_EQ (browser->searchArea, Area (4, 34, 220, 24));
    EXPECT_EQ (browser->infoArea.getX(), 788);
    EXPECT_EQ (browser->infoArea.getWidth(), 220);
    // The splitter fills the gap up to the info pane: 780 + 8 = 788.
    EXPECT_EQ (browser->splitterArea, Area (780, 62, 8, 546));
    EXPECT_EQ (browser->listArea, Area (228, 82, 545, 526));
    // The list ends at 228 + 545 = 773, one pixel is left free, and the bar's 6 pixels reach to
    // the splitter at 780.
    EXPECT_EQ (browser->scrollbarArea, Area (774, 82, 6, 526));
    EXPECT_EQ (browser->footerArea, Area (4, 612, 1004, 24));
    // Only whole rows count: 526 / 20 gives 26, with 6 pixels over.
    EXPECT_EQ (browser->visibleRowCount(), 26);
    // The headers end at 62 + 20 = 82, where the list begins, and the rating column ends at 774,
    // where the scrollbar begins.
    EXPECT_EQ (browser->columnAreas[3], Area (664, 62, 110, 20));
    EXPECT_EQ (browser->searchBox.getBounds(), Area (24, 36, 178, 20));
    EXPECT_TRUE (browser->notesEditor.isVisible());

    // Text buttons sit in their rows without overlapping, footer buttons all the same width.
    EXPECT_LT (browser->favouritesButton.getRight(), browser->previewToggle.getX());
    EXPECT_LT (browser->lengthUpButton.getRight(), browser->infoToggle.getX());
    EXPECT_EQ (browser->infoToggle.getRight(), 1008);
    EXPECT_EQ (browser->footerButtons[5].getRight(), 1008);

    for (const auto& button : browser->footerButtons)
        EXPECT_EQ (button.getWidth(), browser->footerButtons[0].getWidth());
}

TEST_F (PatchBrowserLayout, TheInfoPaneWidthStaysWithinItsLimits)
{
    // Each pair is the width asked for and the width kept. At this browser size the pane stays
    // between 180 and 390.
    const std::pair<int, int> cases[] = { { 100, 180 }, { 179, 180 }, { 300, 300 }, { 900, 390 } };

    for (const auto& [asked, kept] : cases)
    {
        browser->infoWidth = asked;
        // resized() corrects infoWidth and writes the result back to the field, so a value out of
        // range does not outlast a layout.
        browser->resized();
        EXPECT_EQ (browser->infoWidth, kept) << asked;
        EXPECT_EQ (browser->infoArea.getRight(), 1008);
    }

    // The upper limit grows with the browser, from 390 at a width of 1012, until it reaches this
    // fixed one.
    browser->setSize (2400, 640); // wide browsers stop at 640
    browser->infoWidth = 2000;
    browser->resized();
    EXPECT_EQ (browser->infoWidth, 640);
}

TEST_F (PatchBrowserLayout, HidingTheInfoPaneGivesTheListAllOfTheRightPart)
{
    // Item 5 is the same toolbar index that hitTest() reports for infoToggle.
    browser->toolbarAction (5);
    EXPECT_FALSE (browser->infoShown);
    EXPECT_TRUE (browser->infoArea.isEmpty());
    EXPECT_TRUE (browser->splitterArea.isEmpty());
    // The 7 pixels are the scrollbar's 6 and the free pixel beside the list, as at the design
    // size.
    EXPECT_EQ (browser->listArea.getRight(), 1008 - 7);
    EXPECT_FALSE (browser->notesEditor.isVisible());
}

TEST_F (PatchBrowserLayout, TagStripGrowsWithTheVocabularyAndKeepsItsMinimum)
{
    const auto defaultHeight = browser->tagStrip.getHeight();
    EXPECT_GT (defaultHeight, 27);

    browser->library.tags.clear();
    // The strip's height is set during layout, so a change to the tags needs this call to show.
    browser->resized();
    EXPECT_EQ (browser->tagStrip.getHeight(), 27);
    EXPECT_TRUE (browser->tagChipArea (0).isEmpty());

    // A chip wider than the strip takes a row of its own at the row's left edge.
    browser->library.tags = { "A", juce::String::repeatedString ("W", 60), "B" };
    browser->resized();
    const auto first = browser->tagChipArea (0), wide = browser->tagChipArea (1), last = browser->tagChipArea (2);
    EXPECT_EQ (wide.getX(), browser->tagStrip.getX() + 4);
    // Chip rows are 21 pixels apart. A leaves no room for the wide chip, and the wide chip leaves
    // none for B, which makes three rows.
    EXPECT_EQ (wide.getY(), first.getY() + 21);
    EXPECT_EQ (last.getY(), wide.getY() + 21);
}

TEST_F (PatchBrowserLayout, InfoTagChipsThatDoNotFitAreNotShown)
{
    selectSound ("Lead");
    // A reference, so the tags are added to the sound itself; infoTagArea() must follow them
    // without another layout.
    auto& tags = browser->library.sounds[(size_t) soundIndexOf ("Lead")].tags;

    for (int i = 0; i < 40; ++i)
        tags.add ("Tag" + juce::String (i));

    EXPECT_FALSE (browser->infoTagArea (0).isEmpty());
    EXPECT_TRUE (browser->infoTagArea (40).isEmpty());
    EXPECT_TRUE (browser->infoTagArea (tags.size()).isEmpty()); // "+ TAG" does not fit either
    // Index tags.size() belongs to the add chip, so this one is past the end and must give an
    // empty area.
    EXPECT_TRUE (browser->infoTagArea (tags.size() + 1).isEmpty());
}

TEST_F (PatchBrowserLayout, ASmallBrowserGetsEmptyAreasNeverNegativeOnes)
{
    for (const auto size : { juce::Point<int> (200, 100), juce::Point<int> (0, 0), juce::Point<int> (30, 30) })
    {
        browser->setSize (size.x, size.y);

        // The list copies the areas after each setSize(), so every size is checked with its own
        // layout.
        for (const auto& area : { browser->listArea, browser->treeArea, browser->tagStrip, browser->infoArea,
                                  browser->footerArea, browser->notesField, browser->searchBox.getBounds(),
                                  browser->notesEditor.getBounds(), browser->scrollbarArea })
        {
            EXPECT_GE (area.getWidth(), 0);
            EXPECT_GE (area.getHeight(), 0);
        }
    }
}

TEST_F (PatchBrowserLayout, DialogCardAndButtonsFollowTheKind)
{
    browser->openDialog (PatchBrowser::dialogNewFolder);
    // The card is centred: its left edge is at 266 and its top at 252.
    EXPECT_EQ (browser->dialogBox, Area ((1012 - 480) / 2, (640 - 136) / 2, 480, 136));
    EXPECT_EQ (browser->dialogFieldArea, Area (browser->dialogBox.getX() + 16, browser->dialogBox.getY() + 44, 448, 28));
    EXPECT_EQ (browser->confirmButton.getRight(), browser->dialogBox.getX() + 464);
    // The buttons start 34 pixels above the card's bottom edge for both kinds: 136 - 34 = 102
    // here, and 102 - 34 = 68 for the card without a text field.
    EXPECT_EQ (browser->confirmButton.getY(), browser->dialogBox.getY() + 102);
    EXPECT_EQ (browser->cancelButton.getRight(), browser->confirmButton.getX() - 4);
    EXPECT_TRUE (browser->dialogField.isVisible());
    browser->closeDialog();

    browser->openDialog (PatchBrowser::dialogDeleteFolder);
    EXPECT_EQ (browser->dialogBox.getHeight(), 102);
    EXPECT_TRUE (browser->dialogFieldArea.isEmpty());
    EXPECT_EQ (browser->confirmButton.getY(), browser->dialogBox.getY() + 68);
    EXPECT_FALSE (browser->dialogField.isVisible());
}
} // namespace
