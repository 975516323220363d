/*
 * Pins down the patch file format from both sides: what reading accepts and fills in, and what
 * saving writes or refuses. The text rules for ratings and favourites are checked without a disk;
 * the other tests write documents by hand or through ps::save, then read metadata with
 * ps::readPatchInfo and the sound's state with ps::readPatchState. A sound's shelf and folder come
 * from where its file lies, while its name comes from inside the file when it is given there.
 * Saves that are refused or fail are judged by the log and by what is left on disk.
 */
#include "state/PatchFile.h"

#include "PatchLibraryTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace vantorel;
using namespace vantorel::test;
namespace ps = vantorel::patchstorage;

class PatchFile : public PatchLibraryTest
{
protected:
    juce::File user (const juce::String& relative) const
    {
        return expectedPatchFolder().getChildFile ("User").getChildFile (relative);
    }

    // A failed read is reported but does not end the test; the caller then gets an entry with
    // default values.
    PatchEntry read (const juce::File& file)
    {
        PatchEntry entry;
        EXPECT_TRUE (ps::readPatchInfo (file, entry)) << file.getFullPathName();
        return entry;
    }
};

// The leading whole number counts, limited to 0 to 5: "3.7" gives 3, "-2" rises to 0, "9" falls to
// 5, and text without a leading number gives 0. The last case has more digits than a 64-bit
// integer can hold and must still end at 5 instead of wrapping round to some other value.
TEST (PatchFileRules, Ratings)
{
    const std::pair<const char*, int> cases[] = {
        {"", 0},
        {"0", 0},
        {"3", 3},
        {"5", 5},
        {"9", 5},
        {"-2", 0},
        {"abc", 0},
        {" 4", 4},
        {"+2", 2},
        {"3.7", 3},
        {"99999999999999999999999", 5},
    };

    for (const auto& [text, rating] : cases)
        EXPECT_EQ (ps::ratingFromText (text), rating) << text;
}

// The accepted texts start with 1, t or y in either letter case, after any leading spaces. "2"
// means no, so this is not a test for a number other than zero.
TEST (PatchFileRules, Favourites)
{
    for (const auto* yes : {"1", "t", "T", "y", "Y", "yes", "True", "  y"})
        EXPECT_TRUE (ps::favouriteFromText (yes)) << yes;

    for (const auto* no : {"", " ", "0", "no", "false", "F", "N", "2"})
        EXPECT_FALSE (ps::favouriteFromText (no)) << no;
}

TEST_F (PatchFile, ReadsMetadataAndPlaceFromTheFile)
{
    const auto file =
        writeFile (user ("Drums/Kicks/k.vantorelpatch"),
                   patchDocument ("version=\"1\" name=\"Big Kick\" path=\"Elsewhere/Ignored\" "
                                  "category=\"Perc\" author=\"Me\" description=\"Thump\" notes=\"n\" "
                                  "rating=\"9\" favourite=\"yes\" tags=\" Warm | warm, Dark,,\""));
    auto entry = read (file);
    EXPECT_EQ (entry.name, "Big Kick");
    EXPECT_EQ (entry.shelf, "User"); // from where the file lies, not from "path"
    EXPECT_EQ (entry.folder, "Drums/Kicks");
    EXPECT_EQ (entry.category, "Perc");
    EXPECT_EQ (entry.author, "Me");
    EXPECT_EQ (entry.description, "Thump");
    EXPECT_EQ (entry.notes, "n");
    EXPECT_EQ (entry.rating, 5);
    EXPECT_TRUE (entry.favourite);
    // Bars and commas both separate tags. The text splits into "Warm", "warm", "Dark" and two
    // empty parts; the empty parts go, and of two tags that differ in letter case the first
    // spelling stays.
    EXPECT_EQ (entry.tags, juce::StringArray ({"Warm", "Dark"}));
}

TEST_F (PatchFile, MissingAttributesFallBackToTheirDefaults)
{
    const auto bare = read (writeFile (user ("Drums/Kicks/File Name.vantorelpatch"), patchDocument ("")));
    // Without a name attribute the file name minus its extension is used. An attribute that is
    // present but empty is a different case, checked further down.
    EXPECT_EQ (bare.name, "File Name");
    // The category falls back to the innermost folder, so Drums/Kicks gives "Kicks".
    EXPECT_EQ (bare.category, "Kicks");
    EXPECT_EQ (bare.rating, 0);
    EXPECT_FALSE (bare.favourite);
    EXPECT_TRUE (bare.tags.isEmpty());
    EXPECT_TRUE (bare.author.isEmpty());

    const auto inShelf = read (writeFile (user ("x.vantorelpatch"), patchDocument ("name=\"\"")));
    EXPECT_EQ (inShelf.name, ""); // an empty name stays empty
    // A file directly in the shelf has no folder to take a category from, and the shelf's name is
    // not used in its place.
    EXPECT_EQ (inShelf.category, "");
    EXPECT_EQ (inShelf.folder, "");

    // The root's letter case does not matter; factoryTags are not touched.
    PatchEntry entry;
    entry.factoryTags = {"Kept"};
    ASSERT_TRUE (
        ps::readPatchInfo (writeFile (user ("lower.vantorelpatch"),
                                      patchDocument ("name=\"lower\"", minimalState, "vantorelpatch")),
                           entry));
    EXPECT_EQ (entry.name, "lower");
    EXPECT_EQ (entry.factoryTags, juce::StringArray ({"Kept"}));
}

TEST_F (PatchFile, UnreadableFilesLeaveTheEntryUntouched)
{
    // These are plain text, XML cut off in the middle, sound XML under a foreign root, and an
    // empty file.
    const juce::String cases[] = {
        "not xml",
        "<VANTORELPATCH name=\"cut\"><STATE>",
        patchDocument ("name=\"wrong\"", minimalState, "OTHERPATCH"),
        "",
    };

    for (const auto& text : cases)
    {
        PatchEntry entry;
        // Two of the documents carry a name of their own. This mark shows that nothing from a
        // rejected file reaches the entry, so callers can keep using it after a failed read.
        entry.name = "unchanged";
        EXPECT_FALSE (ps::readPatchInfo (writeFile (user ("bad.vantorelpatch"), text), entry)) << text;
        EXPECT_EQ (entry.name, "unchanged");
    }

    PatchEntry entry;
    EXPECT_FALSE (ps::readPatchInfo (user ("missing.vantorelpatch"), entry));
}

TEST_F (PatchFile, ReadsTheStateDocumentAsXmlText)
{
    writeFile (user ("Pad.vantorelpatch"), patchDocument ("name=\"Pad\""));
    const auto state = ps::readPatchState (userSound ("Pad"));
    // In the patch file the state is nested inside STATE. It is handed out as a document of its
    // own, with its own XML declaration and CR LF line ends.
    EXPECT_TRUE (state.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_TRUE (hasOnlyCrLfLineEnds (state.toStdString()));

    const auto xml = juce::parseXML (state);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PARAMS");
    EXPECT_EQ (xml->getChildByName ("PARAM")->getStringAttribute ("value"), "0.25");

    // No state, an empty state, or no file: empty text.
    writeFile (user ("NoState.vantorelpatch"), "<VANTORELPATCH name=\"NoState\"/>");
    writeFile (user ("Empty.vantorelpatch"), patchDocument ("name=\"Empty\"", ""));
    EXPECT_TRUE (ps::readPatchState (userSound ("NoState")).isEmpty());
    EXPECT_TRUE (ps::readPatchState (userSound ("Empty")).isEmpty());
    EXPECT_TRUE (ps::readPatchState (userSound ("Missing")).isEmpty());
}

TEST_F (PatchFile, SaveWritesTheFormatWithCrLfLineEnds)
{
    auto entry = userSound ("Glass Bell", "Keys/Bells");
    entry.category = "Bells";
    entry.author = "A. Writer";
    entry.description = "Bright & <clear>";
    // A raw line feed in this attribute would be changed along with the file's line ends and come
    // back different. The comparison of notes at the end therefore shows that it is stored
    // escaped, like the ampersand and angle brackets in the description.
    entry.notes = "line one\nline two";
    entry.tags = {"Bright", "Metallic"};
    entry.rating = 4;
    entry.favourite = true;

    ASSERT_TRUE (ps::save (entry, minimalState));

    const auto file = user ("Keys/Bells/Glass Bell.vantorelpatch");
    ASSERT_TRUE (file.existsAsFile());
    const auto bytes = bytesOf (file);
    // Searching backwards from position 0 can match at the very start alone, so this is a "starts
    // with" check. It also fails if a byte order mark comes before the declaration.
    EXPECT_EQ (bytes.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n", 0), 0u);
    EXPECT_TRUE (hasOnlyCrLfLineEnds (bytes));
    EXPECT_EQ (leftoverTemporaryFiles (expectedPatchFolder()), 0);

    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "VANTORELPATCH");

    // The order of the attributes is part of what is checked. A new attribute needs a place in
    // this list and a change to both counts of ten below.
    const char* order[] = {"version",     "name",  "path",   "category",  "author",
                           "description", "notes", "rating", "favourite", "tags"};
    ASSERT_EQ (xml->getNumAttributes(), 10);

    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (xml->getAttributeName (i), order[i]);

    EXPECT_EQ (xml->getStringAttribute ("version"), "1");
    EXPECT_EQ (xml->getStringAttribute ("path"), "User/Keys/Bells");
    EXPECT_EQ (xml->getStringAttribute ("rating"), "4");
    EXPECT_EQ (xml->getStringAttribute ("favourite"), "1");
    // Saving joins tags with bars, although reading accepts commas as well.
    EXPECT_EQ (xml->getStringAttribute ("tags"), "Bright|Metallic");

    ASSERT_EQ (xml->getNumChildElements(), 1);
    const auto* state = xml->getChildByName ("STATE");
    ASSERT_NE (state, nullptr);
    ASSERT_EQ (state->getNumChildElements(), 1);
    EXPECT_EQ (state->getFirstChildElement()->getTagName(), "PARAMS");
    EXPECT_EQ (state->getFirstChildElement()->getStringAttribute ("stateVersion"), "5");

    const auto back = read (file);
    EXPECT_EQ (back.name, entry.name);
    EXPECT_EQ (back.folder, "Keys/Bells");
    EXPECT_EQ (back.description, entry.description);
    EXPECT_EQ (back.notes, entry.notes);
    EXPECT_EQ (back.tags, entry.tags);
    EXPECT_EQ (back.rating, 4);
    EXPECT_TRUE (back.favourite);
}

TEST_F (PatchFile, SaveReplacesTheSoundsFileAndTakesAnyXmlRoot)
{
    auto entry = userSound ("Pad");
    ASSERT_TRUE (ps::save (entry, minimalState));
    entry.notes = "second";
    // The state has to be XML, but its root element is free. Name and folder are unchanged, so
    // this save replaces the first file rather than adding a second.
    ASSERT_TRUE (ps::save (entry, "<ANYTHING a=\"1\"/>"));

    EXPECT_EQ (read (user ("Pad.vantorelpatch")).notes, "second");
    EXPECT_EQ (juce::parseXML (ps::readPatchState (entry))->getTagName(), "ANYTHING");
    EXPECT_EQ (user ("").getNumberOfChildFiles (juce::File::findFiles), 1);
}

TEST_F (PatchFile, NamesThatFileNamesCannotHoldAreSavedUnderTheirLegalName)
{
    const auto entry = userSound ("Lead/Sync: Why?");
    ASSERT_TRUE (ps::save (entry, minimalState));

    // Slash, colon and question mark are dropped, not replaced, and the slash does not create a
    // folder "Lead". The full name survives inside the file.
    const auto file = user ("LeadSync Why.vantorelpatch");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (read (file).name, "Lead/Sync: Why?");
    EXPECT_EQ (ps::fileFor (entry), file);
}

// One refused save: the entry and state to pass in, and the log message expected. The description
// just labels a failing case.
struct SaveRefusal
{
    const char* description;
    PatchEntry entry;
    juce::String state;
    juce::String message; // "<file>" stands for the file's full path
};

TEST_F (PatchFile, SaveRefusalsWriteNothingAndLogTheirReason)
{
    auto factory = userSound ("Deep Sub", "Bass");
    factory.shelf = "Factory";
    auto noShelf = userSound ("Loose");
    // An empty shelf leaves the whole folder path empty, which is why the expected message for
    // this entry ends right after "path".
    noShelf.shelf = "";

    const SaveRefusal cases[] = {
        {"factory shelf", factory, minimalState, "Refusing to write over the factory sound Deep Sub"},
        {"not xml", userSound ("Broken", "New"), "<PARAMS", "Refusing to write <file>: the patch is not XML"},
        {"empty state", userSound ("Blank", "New"), "", "Refusing to write <file>: the patch is not XML"},
        {"step up", userSound ("Escape", ".."), minimalState,
         "Refusing to write Escape to the unsafe folder path User/.."},
        {"steps in the folder", userSound ("Escape", "a/../../.."), minimalState,
         "Refusing to write Escape to the unsafe folder path User/a/../../.."},
        {"no shelf", noShelf, minimalState, "Refusing to write Loose to the unsafe folder path "},
    };

    for (const auto& c : cases)
    {
        log.start();
        const auto file = ps::fileFor (c.entry);
        EXPECT_FALSE (ps::save (c.entry, c.state)) << c.description;
        EXPECT_TRUE (log.contains (c.message.replace ("<file>", file.getFullPathName())))
            << c.description << "\n"
            << log.text();
        // A single line shows that a refused save stops at its first reason and adds no general
        // write error.
        EXPECT_EQ (log.lineCount(), 1) << c.description;
    }

    // Nothing was written anywhere in the library (not even the folder of the non-XML sound),
    // and nothing beside it.
    EXPECT_EQ (expectedPatchFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    // The one item allowed here is the patch folder itself.
    EXPECT_EQ (expectedLibraryFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST_F (PatchFile, AFailedWriteKeepsWhatWasThere)
{
    // A folder stands where the file would go.
    const auto blocked = user ("Blocked.vantorelpatch");
    blocked.createDirectory();

    // A file cannot be renamed over a folder, so the write fails at its last step, and the
    // temporary file must be cleaned up.
    EXPECT_FALSE (ps::save (userSound ("Blocked"), minimalState));
    EXPECT_TRUE (log.contains ("Could not write " + blocked.getFullPathName()));
    EXPECT_TRUE (blocked.isDirectory());
    EXPECT_EQ (leftoverTemporaryFiles (user ("")), 0);

    // A file stands where the sound's folder would be made.
    writeFile (user ("Solid"), "a file");
    log.start();
    // "Solid" is a file, so no folder can be made beneath it. The save ends before writing
    // anything, with a message that tells this failure from a failed write.
    EXPECT_FALSE (ps::save (userSound ("Pad", "Solid/Inner"), minimalState));
    EXPECT_TRUE (log.contains ("Could not make the folder for " +
                               user ("Solid/Inner/Pad.vantorelpatch").getFullPathName()));
    EXPECT_EQ (bytesOf (user ("Solid")), "a file");
}
} // namespace
