/*
 * Exercises the rename and remove operations of a patch entry against files in the fixture's patch
 * folder. The usual path is to store a sound through ps::save, act on the entry, then look at the
 * file's place, the name stored inside it and the log. An entry is a plain record apart from the
 * disk: a rename moves the file but leaves the entry in hand as it was, so finding the sound again
 * takes an entry with the new name. Refusals return false, log their reason and leave the files
 * alone.
 */
#include "state/PatchEntry.h"

#include "PatchLibraryTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace vantorel;
using namespace vantorel::test;
namespace ps = vantorel::patchstorage;

class PatchEntryOnDisk : public PatchLibraryTest
{
protected:
    // Builds the path by hand rather than through ps::fileFor, so a sound stored in the wrong
    // place shows up as a missing file.
    juce::File user (const juce::String& relative) const
    {
        return expectedPatchFolder().getChildFile ("User").getChildFile (relative);
    }

    // The log is restarted after the save, so later line counts and message searches cover just
    // the operation under test.
    PatchEntry saved (const juce::String& name, const juce::String& folder = {})
    {
        auto entry = userSound (name, folder);
        entry.notes = "kept";
        EXPECT_TRUE (ps::save (entry, minimalState));
        log.start();
        return entry;
    }

    // The name in the file can differ from the file's own name, so renames have to be checked in
    // both places. The placeholder makes a failed read differ from the names the tests expect.
    static juce::String nameInside (const juce::File& file)
    {
        PatchEntry entry;
        return ps::readPatchInfo (file, entry) ? entry.name : juce::String ("<unreadable>");
    }

    // Builds a record without writing a file. The changed shelf alone is enough for a refusal.
    static PatchEntry factorySound (const juce::String& name)
    {
        auto entry = userSound (name, "Bass");
        entry.shelf = "Factory";
        return entry;
    }
};

// Two entries are the same sound when their place and name match, letter case included; other
// metadata such as notes does not count.
TEST (PatchEntryRecord, FolderPathAndSameSound)
{
    auto a = userSound ("Pad", "Keys/Soft");
    EXPECT_EQ (a.folderPath(), "User/Keys/Soft");
    EXPECT_EQ (userSound ("Pad").folderPath(), "User");

    auto b = a;
    b.notes = "other notes";
    EXPECT_TRUE (a.isSameSound (b));

    b.name = "pad";
    EXPECT_FALSE (a.isSameSound (b));

    // Starting again from a brings back the name "Pad", so the folder's letter case is the one
    // difference left.
    b = a;
    b.folder = "Keys/soft";
    EXPECT_FALSE (a.isSameSound (b));

    // Copies share nothing.
    b = a;
    b.tags.add ("Warm");
    EXPECT_TRUE (a.tags.isEmpty());
}

TEST_F (PatchEntryOnDisk, RenameMovesTheSoundAndItsName)
{
    const auto entry = saved ("Old Name", "Keys");
    // The colon cannot stay in a file name, so the file becomes "New Name.vantorelpatch" while the
    // name inside keeps it. The state is then found through an entry named "New: Name", which
    // leads to the same file.
    ASSERT_TRUE (entry.renameTo ("New: Name"));

    EXPECT_FALSE (user ("Keys/Old Name.vantorelpatch").exists());
    const auto renamed = user ("Keys/New Name.vantorelpatch");
    ASSERT_TRUE (renamed.existsAsFile());
    EXPECT_EQ (nameInside (renamed), "New: Name");
    EXPECT_EQ (juce::parseXML (ps::readPatchState (userSound ("New: Name", "Keys")))->getTagName(), "PARAMS");
    EXPECT_EQ (entry.name, "Old Name"); // the entry itself is not changed
    EXPECT_EQ (log.lineCount(), 0);
}

// A change of letter case alone is a rename like any other where file names keep their case;
// it must still be there after the next scan.
TEST_F (PatchEntryOnDisk, RenameThatOnlyChangesLetterCaseIsKept)
{
    const auto entry = saved ("Warm Pad");
    ASSERT_TRUE (entry.renameTo ("WARM pad"));

    // Listing the folder shows the spelling on disk. Asking whether one path exists would succeed
    // for either spelling on a file system that ignores case.
    const auto files = user ("").findChildFiles (juce::File::findFiles, false, "*.vantorelpatch");
    ASSERT_EQ (files.size(), 1);
    EXPECT_EQ (files[0].getFileName(), "WARM pad.vantorelpatch");
    EXPECT_EQ (nameInside (files[0]), "WARM pad");
}

TEST_F (PatchEntryOnDisk, RenameToNamesOfTheSameFile)
{
    // The same name: nothing happens on disk.
    const auto entry = saved ("Pad");
    const auto file = user ("Pad.vantorelpatch");
    // A rewritten file gets a new identifier, so an equal one afterwards shows that the file was
    // not replaced.
    const auto identity = file.getFileIdentifier();
    ASSERT_TRUE (entry.renameTo ("Pad"));
    EXPECT_EQ (file.getFileIdentifier(), identity);

    // A name with the same legal file name: the file stays, its name changes.
    const auto question = saved ("Pad?");
    // "Pad?" loses its question mark in the file name, so this sound was saved over the first one
    // and the single file now holds the name "Pad?".
    ASSERT_EQ (ps::fileFor (question), file);
    ASSERT_TRUE (question.renameTo ("Pad"));
    // Old and new path are the same here. A rename that wrote the new file and then deleted the
    // old path would lose the sound.
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (nameInside (file), "Pad");
    EXPECT_EQ (user ("").getNumberOfChildFiles (juce::File::findFiles), 1);
}

TEST_F (PatchEntryOnDisk, RenameRefusals)
{
    const auto first = saved ("First");
    const auto second = saved ("Second");
    const auto before = bytesOf (user ("Second.vantorelpatch"));

    EXPECT_FALSE (first.renameTo ("Second"));
    EXPECT_TRUE (log.contains ("Not renaming onto " + user ("Second.vantorelpatch").getFullPathName() +
                               ": something is there"));
    EXPECT_EQ (bytesOf (user ("Second.vantorelpatch")), before);
    EXPECT_TRUE (user ("First.vantorelpatch").existsAsFile());

    log.start();
    EXPECT_FALSE (factorySound ("Deep Sub").renameTo ("Deeper"));
    EXPECT_TRUE (log.contains ("Refusing to rename the factory sound Deep Sub"));

    log.start();
    // The root element is right but there is no STATE, so the rename has no sound to carry over
    // and must stop before making the new file.
    writeFile (user ("Broken.vantorelpatch"), "<VANTORELPATCH name=\"Broken\"/>");
    EXPECT_FALSE (userSound ("Broken").renameTo ("Fixed"));
    EXPECT_TRUE (log.contains ("Could not rename Broken: its patch would not read"));
    EXPECT_FALSE (user ("Fixed.vantorelpatch").exists());

    log.start();
    EXPECT_FALSE (userSound ("Escape", "../..").renameTo ("Away"));
    EXPECT_TRUE (log.contains ("Refusing to rename Escape in the unsafe folder path User/../.."));
    // First, Second and Broken are the three files; the refused renames added and removed none.
    EXPECT_EQ (user ("").getNumberOfChildFiles (juce::File::findFiles), 3);
}

TEST_F (PatchEntryOnDisk, RemoveDeletesTheFileAndAcceptsAMissingOne)
{
    const auto entry = saved ("Gone", "Drums");
    ASSERT_TRUE (entry.remove());
    EXPECT_FALSE (user ("Drums/Gone.vantorelpatch").exists());
    // Removing the last sound in a folder leaves the empty folder in place.
    EXPECT_TRUE (user ("Drums").isDirectory());

    EXPECT_TRUE (entry.remove()); // already gone

    // A folder with the sound's file name is not a sound: left alone.
    user ("Drums/Folder.vantorelpatch").createDirectory();
    EXPECT_TRUE (userSound ("Folder", "Drums").remove());
    EXPECT_TRUE (user ("Drums/Folder.vantorelpatch").isDirectory());
    EXPECT_EQ (log.lineCount(), 0);
}

TEST_F (PatchEntryOnDisk, RemoveRefusalsDeleteNothing)
{
    const auto factoryFile =
        writeFile (expectedPatchFolder().getChildFile ("Factory/Bass/Deep Sub.vantorelpatch"),
                   patchDocument ("name=\"Deep Sub\""));
    EXPECT_FALSE (factorySound ("Deep Sub").remove());
    EXPECT_TRUE (log.contains ("Refusing to delete the factory sound Deep Sub"));
    EXPECT_TRUE (factoryFile.existsAsFile());

    // A sound whose folder path climbs out must not reach the file it names outside.
    const auto outside = writeFile (expectedLibraryFolder().getChildFile ("Victim.vantorelpatch"),
                                    patchDocument ("name=\"Victim\""));
    // This second Victim catches a removal that strips the steps up from the path and deletes the
    // sound in the shelf instead of refusing.
    const auto inside = writeFile (user ("Victim.vantorelpatch"), patchDocument ("name=\"Victim\""));

    // Seen from User, "..", "./.." and "x/../.." all end one level up, in the patch folder, while
    // "../.." ends above it. The last one starts with an ordinary name, so looking at the first
    // part of the path would not be enough.
    for (const auto* folder : {"..", "../..", "./..", "x/../.."})
    {
        log.start();
        EXPECT_FALSE (userSound ("Victim", folder).remove()) << folder;
        EXPECT_TRUE (log.contains ("Refusing to delete Victim in the unsafe folder path User/" +
                                   juce::String (folder)));
    }

    EXPECT_TRUE (outside.existsAsFile());
    EXPECT_TRUE (inside.existsAsFile());
}
} // namespace
