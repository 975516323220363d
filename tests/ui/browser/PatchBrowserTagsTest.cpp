/*
 * Checks how tag edits spread from the browser to the sounds, the vocabulary, the active filters
 * and the files on disk. One tag can stand in several places at once: on sounds, in library.tags,
 * in tagFilters, and in a user sound's file, the factory notes or tags.txt. Tests often change the
 * library in memory first, then call a browser method and compare those places. The order of tags
 * counts, both on a sound and in the vocabulary.
 */
#include "BrowserTestSupport.h"

namespace
{
using namespace vantorel;
using namespace vantorel::test;

using PatchBrowserTags = BrowserTest;

// Joins the tags in their stored order, so a comparison also catches a tag that moved or appears
// twice.
juce::String tagsOf (const PatchBrowser& browser, int sound)
{
    return browser.library.sounds[(size_t) sound].tags.joinIntoString ("|");
}

// Reads the raw bytes, so line endings count: tags are parted by CR LF, with none after the last.
juce::String tagListOnDisk()
{
    return juce::String (bytesOf (expectedLibraryFolder().getChildFile ("tags.txt")));
}

TEST_F (PatchBrowserTags, RenamingATagRenamesItEverywhereInPlace)
{
    browser->tagFilters = { "Wide" };
    // The active filter has to follow the rename. Left at Wide it would match no sound, and the
    // three sounds now wearing Broad would drop out of the list.
    browser->renameTag ("Wide", "Broad");

    EXPECT_EQ (tagsOf (*browser, soundIndexOf ("Soft Pad")), "Broad|Soft");
    EXPECT_EQ (browser->library.tags.indexOf ("Broad"), 4); // where Wide stood
    EXPECT_FALSE (browser->library.tags.contains ("Wide"));
    EXPECT_EQ (browser->tagFilters, juce::StringArray ("Broad"));
    EXPECT_EQ (listedNames().joinIntoString (","), "airy,Big Pad,Soft Pad");
    EXPECT_TRUE (juce::String (bytesOf (userFolder ("Pad/Soft Pad.vantorelpatch"))).contains ("Broad"));

    // A change of letter case is a rename; an empty or unchanged name does nothing.
    browser->renameTag ("Dark", "dark");
    EXPECT_EQ (tagsOf (*browser, soundIndexOf ("Sub Bass")), "dark|Analog");
    const auto vocabulary = browser->library.tags;
    browser->renameTag ({}, "x");
    browser->renameTag ("Soft", "Soft");
    EXPECT_EQ (browser->library.tags, vocabulary);
}

TEST_F (PatchBrowserTags, RenamingOntoAnExistingTagMergesAndAnEmptyNameDeletes)
{
    browser->library.sounds[(size_t) soundIndexOf ("airy")].tags = { "Wide", "Soft", "Evolving" };
    browser->renameTag ("Wide", "Soft");

    EXPECT_EQ (tagsOf (*browser, soundIndexOf ("airy")), "Soft|Evolving"); // wore both: one Soft
    EXPECT_EQ (tagsOf (*browser, soundIndexOf ("Big Pad")), "Soft");
    EXPECT_EQ (browser->library.tags.indexOf ("Soft"), 5); // Wide left the vocabulary
    EXPECT_FALSE (browser->library.tags.contains ("Wide"));

    browser->renameTag ("Analog", {});
    EXPECT_EQ (tagsOf (*browser, soundIndexOf ("Sub Bass")), "Dark");
    EXPECT_FALSE (browser->library.tags.contains ("Analog"));

    // The factory file keeps its tags; the change lives in the factory notes.
    EXPECT_TRUE (juce::String (bytesOf (expectedPatchFolder().getChildFile ("Factory/Bass/Sub Bass.vantorelpatch")))
                     .contains ("Dark|Analog"));
    EXPECT_TRUE (browser->factoryTagList().contains ("Analog"));

    // A default tag deleted comes back with the next load, worn by nobody.
    browser->rescan();
    EXPECT_TRUE (browser->library.tags.contains ("Analog"));
    EXPECT_EQ (tagsOf (*browser, soundIndexOf ("Sub Bass")), "Dark");
}

TEST_F (PatchBrowserTags, TheTagListFileKeepsOnlyTagsNothingElseBringsBack)
{
    // Wide is left out of the file because sounds wear it already; the other two would be lost
    // without an entry.
    browser->addTagsToVocabulary ({ "Lonely", "Wide", "Lonely2" });
    EXPECT_EQ (tagListOnDisk(), "Lonely\r\nLonely2");

    // Once Lead wears Lonely the sound itself brings the tag back, so saving the list again leaves
    // only Lonely2.
    browser->library.sounds[(size_t) soundIndexOf ("Lead")].tags.add ("Lonely");
    browser->saveTagList();
    EXPECT_EQ (tagListOnDisk(), "Lonely2");
}

TEST_F (PatchBrowserTags, DuplicatesFoldIntoTheFirstOfTheirGroup)
{
    // The key ignores case, spaces, hyphens and underscores, but not dots. Four spellings share
    // the key lofi, so 3 of them are duplicates of the first, Lo-Fi, while Lo.Fi stays a tag of
    // its own.
    browser->library.tags.addArray ({ "Lo-Fi", "lofi", "lo_fi", "LO FI", "Lo.Fi" });
    browser->library.sounds[(size_t) soundIndexOf ("Lead")].tags = { "lofi", "Lo.Fi" };
    browser->library.sounds[(size_t) soundIndexOf ("airy")].tags = { "LO FI", "Lo-Fi" };

    EXPECT_EQ (PatchBrowser::tagKey ("LO FI"), "lofi");
    EXPECT_EQ (browser->countDuplicateTags(), 3);
    browser->mergeDuplicateTags();

    EXPECT_EQ (browser->countDuplicateTags(), 0);
    EXPECT_EQ (tagsOf (*browser, soundIndexOf ("Lead")), "Lo-Fi|Lo.Fi");
    EXPECT_EQ (tagsOf (*browser, soundIndexOf ("airy")), "Lo-Fi");
    EXPECT_TRUE (browser->library.tags.contains ("Lo-Fi"));
    EXPECT_TRUE (browser->library.tags.contains ("Lo.Fi"));
    EXPECT_FALSE (browser->library.tags.contains ("lofi"));

    const auto vocabulary = browser->library.tags;
    // A second merge finds nothing to fold and must leave the vocabulary and its order alone.
    browser->mergeDuplicateTags();
    EXPECT_EQ (browser->library.tags, vocabulary);
}

TEST_F (PatchBrowserTags, ResetGivesFactorySoundsTheirTagsAndDropsUnwornTags)
{
    browser->renameTag ("Analog", "Warm");
    browser->addTagsToVocabulary ({ "Unworn" });
    browser->library.sounds[(size_t) soundIndexOf ("Lead")].tags.add ("Mine");
    browser->library.tags.add ("Mine");
    // Mine outlives the reset because Lead wears it, yet the filter on it is cleared all the same.
    browser->tagFilters = { "Mine" };

    selectSound ("Sub Bass");
    EXPECT_TRUE (browser->canResetTags());
    browser->resetTagsToFactory();

    EXPECT_EQ (tagsOf (*browser, soundIndexOf ("Sub Bass")), "Dark|Analog");
    EXPECT_TRUE (browser->library.tags.contains ("Mine")); // a user sound still wears it
    EXPECT_FALSE (browser->library.tags.contains ("Unworn"));
    EXPECT_FALSE (browser->library.tags.contains ("Warm"));
    EXPECT_TRUE (browser->tagFilters.isEmpty());
    // The file ends up empty: Unworn is gone, and Mine needs no entry while Lead wears it.
    EXPECT_EQ (tagListOnDisk(), "");
    EXPECT_FALSE (browser->canResetTags());
}

TEST_F (PatchBrowserTags, TakingATagOffTheCurrentSoundKeepsTheVocabulary)
{
    selectSound ("Big Pad");
    // Works on the current sound, hence the selection first. The user file is rewritten without
    // the tag, while the vocabulary keeps it for other sounds.
    browser->removeTagFromSound ("Wide");
    EXPECT_EQ (tagsOf (*browser, soundIndexOf ("Big Pad")), "");
    EXPECT_TRUE (browser->library.tags.contains ("Wide"));
    EXPECT_FALSE (juce::String (bytesOf (userFolder ("Pads/Big Pad.vantorelpatch"))).contains ("Wide"));
}
} // namespace
