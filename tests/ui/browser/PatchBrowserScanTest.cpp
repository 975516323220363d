#include "BrowserTestSupport.h"

namespace
{
using namespace vantorel;
using namespace vantorel::test;

using PatchBrowserScan = BrowserTest;

// What a browser shows of its library: the listed sounds, the folder tree and the vocabulary.
struct Shown
{
    juce::StringArray sounds, tree, tags;
    bool operator== (const Shown& other) const
    {
        return sounds == other.sounds && tree == other.tree && tags == other.tags;
    }
};

Shown shownBy (const PatchBrowser& browser)
{
    Shown shown;
    for (const auto index : browser.rows)
    {
        const auto& sound = browser.library.sounds[(size_t) index];
        shown.sounds.add (sound.shelf + "/" + sound.folder + "/" + sound.name + " " + sound.tags.joinIntoString ("|"));
    }
    for (const auto& row : browser.treeRows)
        shown.tree.add (row.path + " " + juce::String (row.depth));
    shown.tags = browser.library.tags;
    return shown;
}

bool dispatchUntilRead (const PatchBrowser& browser)
{
    for (int i = 0; i < 500 && browser.isScanPending(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    return ! browser.isScanPending();
}

TEST_F (PatchBrowserScan, ALibraryReadInTheBackgroundArrivesAsTheOneReadAtOnce)
{
    const auto atOnce = shownBy (*browser);
    ASSERT_EQ (atOnce.sounds.size(), 8);

    makeBrowser (PatchBrowser::Scan::inBackground);
    changedCalls = 0;
    ASSERT_TRUE (dispatchUntilRead (*browser));

    EXPECT_EQ (shownBy (*browser), atOnce);
    // The editor learns that saving in place may have changed.
    EXPECT_EQ (changedCalls, 1);
    browser->finishScan(); // nothing left to take in
    EXPECT_EQ (changedCalls, 1);
}

TEST_F (PatchBrowserScan, EntryPointsCalledBeforeTheReadArrivesWaitForIt)
{
    // As the editor restores a loaded sound right after making the browser.
    const auto restore = [this]
    {
        browser->setLoadedSound ("User", "Pads", "Big Pad");
        browser->setEdited (true);
    };
    restore();
    browser->stepSound (+1);
    const auto expected = browser->loadedName;
    ASSERT_NE (expected, "Big Pad");

    makeBrowser (PatchBrowser::Scan::inBackground);
    restore();
    browser->stepSound (+1); // no message dispatched yet
    EXPECT_FALSE (browser->isScanPending());
    EXPECT_EQ (browser->loadedName, expected);

    makeBrowser (PatchBrowser::Scan::inBackground);
    browser->showBrowser();
    EXPECT_EQ (shownBy (*browser).sounds.size(), 8);

    // A rescan while a read runs reads again and ends with the disk as it is now.
    makeBrowser (PatchBrowser::Scan::inBackground);
    writeUserSound ("Pads", "Late Pad", "Wide");
    browser->rescan();
    EXPECT_FALSE (browser->isScanPending());
    EXPECT_GE (soundIndexOf ("Late Pad"), 0);

    // A browser gone before its read arrives waits for the read; the arrival finds no browser.
    makeBrowser (PatchBrowser::Scan::inBackground);
    browser.reset();
    for (int i = 0; i < 5; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}
} // namespace
