/*
 * Sets the browser's filter and sort fields directly, calls applyFilter() and compares the listed
 * names joined by commas, so each check covers both which sounds are shown and their order. The
 * expected strings are tied to the fixture's eight sounds, so a sound added there changes many of
 * them. Only the search test leaves applyFilter() to the browser and waits for the field's own
 * change report.
 */
#include "BrowserTestSupport.h"

namespace
{
using namespace vantorel;
using namespace vantorel::test;

using PatchBrowserFilter = BrowserTest;

TEST_F (PatchBrowserFilter, StartsWithEveryShelfOpenAndEverySoundListedByName)
{
    // Names are ordered without regard to letter case: airy stands between Acid and Big Pad, where
    // a plain character comparison would put it last.
    EXPECT_EQ (listedNames().joinIntoString (","), "Acid,airy,Big Pad,Deep,Lead,Piano,Soft Pad,Sub Bass");

    juce::StringArray paths;

    // Each tree row becomes path:depth, with a plus if it has children, so one string compare
    // checks all three values.
    for (const auto& row : browser->treeRows)
        paths.add (row.path + ":" + juce::String (row.depth) + (row.hasChildren ? "+" : ""));

    // contains() matches whole entries, so User/Pad:1 is not satisfied by User/Pads:1.
    for (const auto* row : { "Factory:0+", "Factory/Bass:1+", "Factory/Keys:1", "User:0+", "User/Pad:1", "User/Pads:1" })
        EXPECT_TRUE (paths.contains (row)) << row;

    // Bass is closed, so its subfolder Sub has no row.
    EXPECT_FALSE (paths.joinIntoString (",").contains ("Factory/Bass/Sub"));
    EXPECT_LT (paths.indexOf ("Factory:0+"), paths.indexOf ("User:0+"));
    EXPECT_FALSE (browser->hasActiveFilter());
}

TEST_F (PatchBrowserFilter, FolderTagFavouriteAndSearchFiltersNarrowTheList)
{
    struct Case
    {
        juce::String folder;
        juce::StringArray tags;
        bool favourites;
        juce::String search;
        juce::String expected;
    };

    browser->library.sounds[(size_t) soundIndexOf ("Piano")].favourite = true;

    const Case cases[] = {
        { "User", {}, false, {}, "airy,Big Pad,Lead,Soft Pad" },
        { "User/Pad", {}, false, {}, "Soft Pad" }, // not the neighbouring folder Pads
        { "Factory/Bass", {}, false, {}, "Acid,Deep,Sub Bass" }, // subfolders included
        { {}, { "Wide" }, false, {}, "airy,Big Pad,Soft Pad" },
        { {}, { "Wide", "Soft" }, false, {}, "Soft Pad" }, // both tags
        { {}, { "wide" }, false, {}, "" },                 // tags compare with letter case
        { {}, {}, true, {}, "Piano" },
        { {}, {}, false, "   ", "Acid,airy,Big Pad,Deep,Lead,Piano,Soft Pad,Sub Bass" },
        { {}, {}, false, " PAD ", "Big Pad,Soft Pad" },
        { {}, {}, false, "evolv", "airy" },  // a tag word
        { {}, {}, false, "bob", "Big Pad" }, // the author
        { {}, {}, false, "air", "airy" },    // name and category
        { {}, {}, false, "secret", "" },     // descriptions are not searched
        { "User", { "Wide" }, false, "big", "Big Pad" },
    };

    for (const auto& c : cases)
    {
        // Every case sets all four inputs, so nothing carries over from the case before it.
        browser->selectedFolder = c.folder;
        browser->tagFilters = c.tags;
        browser->favouritesOnly = c.favourites;
        browser->searchBox.setText (c.search, juce::dontSendNotification);
        browser->applyFilter();
        EXPECT_EQ (listedNames().joinIntoString (","), c.expected) << c.folder << " " << c.search;
        // The blank search hides nothing but still counts as an active filter.
        EXPECT_TRUE (browser->hasActiveFilter());
    }
}

TEST_F (PatchBrowserFilter, TypingInTheSearchBoxFiltersAtOnce)
{
    // Nothing here calls applyFilter(); the list has to change through the field's notification.
    browser->searchBox.setText ("piano", juce::sendNotification);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50); // the field reports changes asynchronously
    EXPECT_EQ (listedNames().joinIntoString (","), "Piano");
}

TEST_F (PatchBrowserFilter, SortsByEveryColumnWithNameTiesInTheSameDirection)
{
    struct Case
    {
        int column;
        bool ascending;
        const char* expected;
    };

    // The direction also turns the name order among equal values, so the two cases for column 3
    // are exact mirrors: Acid comes last when descending and first when ascending.
    const Case cases[] = {
        { 0, false, "Sub Bass,Soft Pad,Piano,Lead,Deep,Big Pad,airy,Acid" },
        { 2, true, "Soft Pad,Big Pad,airy,Acid,Deep,Piano,Sub Bass,Lead" }, // Ann, Bob, Cat, Factory..., Me
        // Highest rating first; equal ratings stand in reverse name order.
        { 3, false, "airy,Lead,Big Pad,Soft Pad,Sub Bass,Piano,Deep,Acid" },
        { 3, true, "Acid,Deep,Piano,Sub Bass,Soft Pad,Big Pad,Lead,airy" },
    };

    for (const auto& c : cases)
    {
        browser->sortColumn = c.column;
        browser->sortAscending = c.ascending;
        browser->applyFilter();
        EXPECT_EQ (listedNames().joinIntoString (","), c.expected) << c.column;
    }
}

TEST_F (PatchBrowserFilter, TheCurrentSoundFollowsAResortAndIsDroppedWhenFilteredOut)
{
    selectSound ("Lead");
    // This is the index in library.sounds, which sorting leaves alone; currentRow is a position in
    // rows and must be found again after each sort.
    const auto lead = soundIndexOf ("Lead");

    browser->sortColumn = 3;
    browser->sortAscending = false;
    browser->applyFilter();
    ASSERT_EQ (browser->currentRow, rowOf ("Lead"));
    EXPECT_EQ (browser->rows[(size_t) browser->currentRow], lead);

    // Lead is a user sound, so this folder filter hides it, and the current row, the picked set
    // and the notes must all let go of it.
    browser->selectedFolder = "Factory";
    browser->applyFilter();
    EXPECT_EQ (browser->currentRow, -1);
    EXPECT_TRUE (browser->picked.empty());
    EXPECT_EQ (browser->notesSound, -1);
}

TEST_F (PatchBrowserFilter, ScrollingKeepsARowInViewAndWithinTheList)
{
    browser->setSize (1012, 200); // a list of a few rows
    const auto visible = browser->visibleRowCount();
    // With all eight rows in view there would be nothing to scroll.
    ASSERT_LT (visible, 8);

    browser->ensureRowVisible (7);
    // Row 7 ends up as the bottom row, not the top one, so no empty space shows below the list.
    EXPECT_EQ (browser->listScroll, 8 - visible);
    browser->ensureRowVisible (0);
    EXPECT_EQ (browser->listScroll, 0);

    browser->setSize (1012, 150); // a list area below 40 pixels still shows one row
    EXPECT_EQ (browser->visibleRowCount(), 1);
}
} // namespace
