/*
 * Checks how a patch library is read from disk and how the factory bank gets there. The tests lay
 * out real files below the temporary home, call ps::load, and compare the folder tree, the sounds
 * and the tag list it returns with literal lists, so order counts as much as content. Sounds come
 * either from the small in-memory bank, which the loader installs first, or from files written by
 * hand. Messages are read through the fixture's log, which has to be restarted before a call whose
 * messages must be told apart from earlier ones.
 */
#include "state/PatchLibraryLoader.h"

#include "PatchLibraryTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace vantorel;
using namespace vantorel::test;
namespace ps = vantorel::patchstorage;

// Whole lists are compared, so the order here is part of the expectation. Tests copy this list and
// append the tags they expect from sounds and files.
const juce::StringArray defaultTags{"Analog", "Digital",  "Dark",     "Bright", "Wide",    "Mono",
                                    "Soft",   "Hard",     "Evolving", "Short",  "Detuned", "Clean",
                                    "Dirty",  "Metallic", "Wooden",   "Noisy"};

// The category is the last component of the path, so "Factory/Percussion/Kick" gives "Kick". The
// arguments are pasted into XML attributes without escaping, so they must not hold quotes,
// ampersands or angle brackets.
juce::String bankPatch (const juce::String& name, const juce::String& path, const juce::String& tags)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<VANTORELPATCH version=\"1\" name=\"" + name +
           "\" path=\"" + path + "\" category=\"" + path.fromLastOccurrenceOf ("/", false, false) +
           "\" author=\"Bench\" description=\"\" notes=\"\" rating=\"0\" favourite=\"0\" tags=\"" + tags +
           "\">\n  <STATE>\n    <PARAMS stateVersion=\"5\"/>\n  </STATE>\n</VANTORELPATCH>\n";
}

// The kick is added before the pad on purpose of order checks: a loaded library lists Pad before
// Percussion. "Big" and "Shimmer" are the two tags that are not among the default ones.
FactoryResourceList bank()
{
    FactoryResourceList list;
    list.add ("Deep Sub.vantorelpatch", bankPatch ("Deep Sub", "Factory/Bass", "Dark|Analog|Big"));
    list.add ("Kick 1.vantorelpatch", bankPatch ("Kick 1", "Factory/Percussion/Kick", "Short|Hard"));
    list.add ("Glass.vantorelpatch", bankPatch ("Glass", "Factory/Pad", "Bright|Shimmer"));
    return list;
}

// Lists one level; children need a call of their own.
juce::StringArray namesOf (const std::vector<PatchFolder>& nodes)
{
    juce::StringArray names;

    for (const auto& n : nodes)
        names.add (n.name);

    return names;
}

// Puts place and name into one string, such as "Factory/Bass:Deep Sub", so one comparison covers
// filing and order.
juce::StringArray soundsOf (const PatchLibrary& library)
{
    juce::StringArray sounds;

    for (const auto& s : library.sounds)
        sounds.add (s.folderPath() + ":" + s.name);

    return sounds;
}

class LibraryLoad : public PatchLibraryTest
{
protected:
    juce::File at (const juce::String& relative) const
    {
        return expectedPatchFolder().getChildFile (relative);
    }
};

TEST (DefaultLibrary, FoldersAndTags)
{
    const auto library = ps::defaultLibrary();
    EXPECT_EQ (namesOf (library.folders), juce::StringArray ({"Factory", "User"}));
    EXPECT_EQ (
        namesOf (library.folders[0].children),
        juce::StringArray ({"Bass", "Lead", "Pad", "Keys", "Pluck", "Percussion", "Texture", "Sequence"}));
    // Index 0 is Bass here, as the list above has just shown.
    EXPECT_EQ (namesOf (library.folders[0].children[0].children),
               juce::StringArray ({"Sub", "Reese", "Acid"}));
    EXPECT_TRUE (library.folders[1].children.empty());
    EXPECT_TRUE (library.sounds.empty());
    EXPECT_EQ (library.tags, defaultTags);
}

TEST_F (LibraryLoad, AFirstStartMakesTheFoldersInstallsTheBankAndReadsIt)
{
    const auto library = ps::load ({}, bank());

    // No bank sound lies in any of these folders except below Bass, so their presence shows that
    // empty folders are made too, not just those an installed file needs.
    for (const auto* folder : {"Factory/Bass/Sub", "Factory/Bass/Reese", "Factory/Bass/Acid", "Factory/Lead",
                               "Factory/Sequence", "User"})
        EXPECT_TRUE (at (folder).isDirectory()) << folder;

    EXPECT_EQ (bytesOf (at ("Factory/.installed")), "1.0.2");
    EXPECT_TRUE (log.contains ("Installed 3 factory sound(s)"));

    EXPECT_EQ (namesOf (library.folders), juce::StringArray ({"Factory", "User"}));
    // Read back from disk the folders come in name order, unlike the order in which the default
    // library lists them.
    EXPECT_EQ (
        namesOf (library.folders[0].children),
        juce::StringArray ({"Bass", "Keys", "Lead", "Pad", "Percussion", "Pluck", "Sequence", "Texture"}));
    EXPECT_EQ (namesOf (library.folders[0].children[0].children),
               juce::StringArray ({"Acid", "Reese", "Sub"}));
    EXPECT_EQ (soundsOf (library), juce::StringArray ({"Factory/Bass:Deep Sub", "Factory/Pad:Glass",
                                                       "Factory/Percussion/Kick:Kick 1"}));

    const auto& sub = library.sounds[0];
    // The path "Factory/Bass" is split at the shelf: the first component goes to shelf and the
    // rest to folder.
    EXPECT_EQ (sub.shelf, "Factory");
    EXPECT_EQ (sub.folder, "Bass");
    EXPECT_EQ (sub.factoryTags, juce::StringArray ({"Dark", "Analog", "Big"}));

    // The sounds' tags follow the default ones, in library order, each once.
    auto expectedTags = defaultTags;
    // Deep Sub adds "Big" and Glass adds "Shimmer"; the tags of Kick 1, "Short" and "Hard", are
    // default ones already.
    expectedTags.addArray ({"Big", "Shimmer"});
    EXPECT_EQ (library.tags, expectedTags);

    // A second load finds the marker current and installs nothing.
    log.start();
    const auto again = ps::load ({}, bank());
    EXPECT_FALSE (log.contains ("Installed"));
    EXPECT_EQ (again.sounds.size(), 3u);
}

TEST_F (LibraryLoad, AStaleMarkerReinstallsTheBank)
{
    ps::load ({}, bank());
    at ("Factory/Pad/Glass.vantorelpatch").deleteFile();
    // Any text other than the current marker would do for a mismatch; this one differs in its last
    // digit.
    writeFile (at ("Factory/.installed"), "1.0.1");
    log.start();

    const auto library = ps::load ({}, bank());
    // Two of the three files were still there, so a count of three shows that the whole bank is
    // written again, not just the missing file. The library still holds three sounds because the
    // files are replaced, not doubled.
    EXPECT_TRUE (log.contains ("Installed 3 factory sound(s)"));
    EXPECT_TRUE (at ("Factory/Pad/Glass.vantorelpatch").existsAsFile());
    EXPECT_EQ (library.sounds.size(), 3u);
}

TEST_F (LibraryLoad, OnlyTheShelvesAreReadInNameOrder)
{
    writeFile (at ("Presets/Outside.vantorelpatch"), patchDocument ("name=\"Outside\""));
    writeFile (at ("User/Mine.vantorelpatch"), patchDocument ("name=\"Mine\""));
    writeFile (at ("Loose.vantorelpatch"), patchDocument ("name=\"Loose\""));
    // Needs a file system that tells letter case apart. Where it does not, this file would land in
    // the Factory shelf and show up among the sounds.
    writeFile (at ("factory/Lower.vantorelpatch"), patchDocument ("name=\"Lower\""));

    auto library = ps::load ({}, FactoryResourceList());
    EXPECT_EQ (namesOf (library.folders), juce::StringArray ({"Factory", "User"}));
    EXPECT_EQ (soundsOf (library), juce::StringArray ({"User:Mine"}));

    // The first argument names further shelves to read. "Presets" was on disk during the first
    // load as well, but is read only once it is named, and then takes its place by name between
    // the other two.
    library = ps::load ({"Presets"}, FactoryResourceList());
    EXPECT_EQ (namesOf (library.folders), juce::StringArray ({"Factory", "Presets", "User"}));
    EXPECT_EQ (soundsOf (library), juce::StringArray ({"Presets:Outside", "User:Mine"}));
}

TEST_F (LibraryLoad, SoundsAndFoldersSortNaturally)
{
    // Plain text order would put "Pad 10" before "Pad 2" and "pad 3" after all the capitals. The
    // expected order compares the digits as numbers and ignores letter case.
    for (const auto* name : {"Pad 10", "Pad 2", "pad 3", "Pad 1"})
        writeFile (at ("User/" + juce::String (name) + ".vantorelpatch"),
                   patchDocument ("name=\"" + juce::String (name) + "\""));

    for (const auto* folder : {"Set 10", "set 2", "Set 1", ".hidden"})
        at ("User/" + juce::String (folder)).createDirectory();

    const auto library = ps::load ({}, FactoryResourceList());
    EXPECT_EQ (soundsOf (library),
               juce::StringArray ({"User:Pad 1", "User:Pad 2", "User:pad 3", "User:Pad 10"}));
    EXPECT_EQ (namesOf (library.folders[1].children),
               juce::StringArray ({".hidden", "Set 1", "set 2", "Set 10"}));
}

TEST_F (LibraryLoad, UnreadableFilesAreLoggedAndLeftOut)
{
    writeFile (at ("User/Good.vantorelpatch"), patchDocument ("name=\"Good\""));
    // The root tag is never closed, so this is not XML at all, while the next file is well-formed
    // XML with the wrong root tag. Both must end in the same log message.
    const auto broken = writeFile (at ("User/Broken.vantorelpatch"), "<VANTORELPATCH name=\"Broken\"");
    const auto other = writeFile (at ("User/Deep/Other.vantorelpatch"), "<OTHER/>");
    writeFile (at ("User/.Good.vantorelpatch-1f2e.tmp"),
               patchDocument ("name=\"Leftover\"")); // not a patch file
    writeFile (at ("User/notes.txt"), "not a patch");

    const auto library = ps::load ({}, FactoryResourceList());
    EXPECT_EQ (soundsOf (library), juce::StringArray ({"User:Good"}));
    EXPECT_TRUE (log.contains ("Ignoring unreadable patch " + broken.getFullPathName()));
    EXPECT_TRUE (log.contains ("Ignoring unreadable patch " + other.getFullPathName()));
}

TEST_F (LibraryLoad, TheVocabularyKeepsBothLetterCasesAcrossSoundsAndTheTagFile)
{
    // Within one sound a tag that differs only in letter case is dropped and the first spelling
    // stays, so "dark" wins over "Dark".
    writeFile (at ("User/A.vantorelpatch"), patchDocument ("name=\"A\" tags=\"dark|Dark|Warm\""));
    // A comma separates tags just as the bar does.
    writeFile (at ("User/B.vantorelpatch"), patchDocument ("name=\"B\" tags=\"Warm,Big\""));
    writeFile (expectedLibraryFolder().getChildFile ("tags.txt"), "Big\r\nMine\r\nmine\r\nAnalog");

    const auto library = ps::load ({}, FactoryResourceList());
    EXPECT_EQ (library.sounds[0].tags, juce::StringArray ({"dark", "Warm"}));

    auto expected = defaultTags;
    // "dark" joins although "Dark" is a default tag, since spellings from different sources are
    // kept apart. From the tag file "Big" and "Analog" are known already, and "mine" falls to the
    // "Mine" before it.
    expected.addArray ({"dark", "Warm", "Big", "Mine"});
    EXPECT_EQ (library.tags, expected);
}

TEST_F (LibraryLoad, FactoryNotesAreAppliedToTheFactorySounds)
{
    // Installs the bank first, so that the notes written next meet sounds that are already on
    // disk.
    ps::load ({}, bank());
    writeFile (expectedLibraryFolder().getChildFile ("factory-notes.xml"),
               "<FactoryNotes><Sound key=\"Factory/Pad/Glass\" notes=\"lovely\" rating=\"4\" favourite=\"1\" "
               "tags=\"Bright|Mine\"/></FactoryNotes>");

    const auto library = ps::load ({}, bank());
    // Sounds are ordered by folder, so Pad follows Bass. The name is asserted first because the
    // checks below mean nothing for another sound.
    const auto& glass = library.sounds[1];
    ASSERT_EQ (glass.name, "Glass");
    EXPECT_EQ (glass.notes, "lovely");
    EXPECT_EQ (glass.rating, 4);
    EXPECT_TRUE (glass.favourite);
    EXPECT_EQ (glass.tags, juce::StringArray ({"Bright", "Mine"}));
    // The tags from the notes replace the sound's own, while the factory tags still show what the
    // patch file holds.
    EXPECT_EQ (glass.factoryTags, juce::StringArray ({"Bright", "Shimmer"}));
    EXPECT_TRUE (library.tags.contains ("Mine"));
}

TEST_F (LibraryLoad, WithoutADocumentsFolderOnlyTheDefaultTagsRemain)
{
    // Must come before the two changes below, because its constructor takes the values to restore.
    // It goes out of scope at the end of the test body, before TearDown runs.
    const SavedFolderEnvironment restore;
    setEnvironment ("XDG_DOCUMENTS_DIR", "");
    setEnvironment ("HOME", "");

    const auto library = ps::load ({}, bank());

    EXPECT_TRUE (library.folders.empty());
    EXPECT_TRUE (library.sounds.empty());
    EXPECT_EQ (library.tags, defaultTags);
    EXPECT_TRUE (log.contains ("Patch folder is unavailable: there is no documents folder"));
    // One line for the whole load: neither the bank install nor the scan adds a message of its
    // own.
    EXPECT_EQ (log.lineCount(), 1);
}

TEST_F (LibraryLoad, ScanFoldersReadsTheWholeDepthButNoLinks)
{
    at ("User/A/B/C/D").createDirectory();
    // Lies outside the documents folder, which the fixture does not clear, so the test deletes it
    // itself at the end.
    const auto elsewhere = temporaryHome().getChildFile ("scan-link");
    writeFile (elsewhere.getChildFile ("Linked.vantorelpatch"), patchDocument ("name=\"Linked\""));
    // The call is made on the target, and its argument is the link to create.
    ASSERT_TRUE (elsewhere.createSymbolicLink (at ("User/Link"), true));
    ASSERT_TRUE (at ("User").createSymbolicLink (at ("User/A/Loop"), true)); // a cycle

    PatchFolder root;
    // Fills the children of the given root from the folder, without a load or any installed bank.
    ps::scanFolders (at ("User"), root);
    ASSERT_EQ (namesOf (root.children), juce::StringArray ({"A"}));
    EXPECT_EQ (root.children[0].children[0].children[0].children[0].name, "D");

    const auto library = ps::load ({}, FactoryResourceList());
    EXPECT_TRUE (library.sounds.empty());
    elsewhere.deleteRecursively();
}
} // namespace
