/*
 * Checks making, renaming and deleting folders in the patch library, addressed by paths relative
 * to the patch folder with the shelf as their first part. The operations share their limits: paths
 * with steps up are refused, the factory shelf stays as it is, and a shelf itself can be neither
 * renamed nor deleted. Refusals return false, log one line and leave the disk unchanged.
 * Successful calls log nothing, so the tests restart the log after preparing the tree and count
 * lines afterwards.
 */
#include "state/PatchFolderOperations.h"

#include "PatchLibraryTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace vantorel;
using namespace vantorel::test;
namespace ps = vantorel::patchstorage;

class PatchFolderOperations : public PatchLibraryTest
{
protected:
    // Looks at the disk directly, without going through the path rules of the functions under
    // test.
    juce::File at (const juce::String& relative) const
    {
        return expectedPatchFolder().getChildFile (relative);
    }

    // A tree to work on: User/Drums with a sound and a subfolder, and the factory shelf.
    void makeTree()
    {
        writeFile (at ("User/Drums/Kick.vantorelpatch"), patchDocument ("name=\"Kick\""));
        writeFile (at ("User/Drums/Snares/Snare.vantorelpatch"), patchDocument ("name=\"Snare\""));
        writeFile (at ("Factory/Bass/Deep Sub.vantorelpatch"), patchDocument ("name=\"Deep Sub\""));
        // Comes last, so that the line counts in the tests start from the finished tree.
        log.start();
    }
};

TEST_F (PatchFolderOperations, CreateMakesTheWholePath)
{
    EXPECT_TRUE (ps::createFolder ("User/Drums/Kicks/Hard"));
    EXPECT_TRUE (at ("User/Drums/Kicks/Hard").isDirectory());
    EXPECT_TRUE (ps::createFolder ("User/Drums"));   // already there
    // Question mark and colon drop out, which leaves User/Drums. That folder exists, so the call
    // succeeds without making another.
    EXPECT_TRUE (ps::createFolder ("User/Dr?ums:")); // made legal
    EXPECT_TRUE (at ("User/Drums").isDirectory());

    writeFile (at ("User/Solid"), "a file");
    log.start();
    EXPECT_FALSE (ps::createFolder ("User/Solid/Inner"));
    EXPECT_EQ (log.lineCount(), 0); // a failed creation is reported by the result only
}

TEST_F (PatchFolderOperations, CreateRefusesUnsafePathsAndTheFactoryShelf)
{
    // Illegal characters are repaired, but these paths are refused outright: a step up, an empty
    // part between two slashes, an empty path, and the factory shelf or anything in it.
    const std::pair<const char*, const char*> cases[] = {
        {"User/../Escape", "Refusing to make a folder at the unsafe path User/../Escape"},
        {"User//Drums", "Refusing to make a folder at the unsafe path User//Drums"},
        {"", "Refusing to make a folder at the unsafe path "},
        {"Factory/Mine", "Refusing to make a folder in the factory shelf: Factory/Mine"},
        {"Factory", "Refusing to make a folder in the factory shelf: Factory"},
    };

    for (const auto& [path, message] : cases)
    {
        log.start();
        EXPECT_FALSE (ps::createFolder (path)) << path;
        EXPECT_TRUE (log.contains (message)) << path;
        // The message check accepts a match within a longer text, so the count is what rules out a
        // second complaint.
        EXPECT_EQ (log.lineCount(), 1) << path;
    }

    EXPECT_FALSE (expectedLibraryFolder().getChildFile ("Escape").exists());
    // Not even the shelf's own folder may appear, so the refusal has to come before any part of
    // the path is created.
    EXPECT_FALSE (at ("Factory").exists());
}

TEST_F (PatchFolderOperations, RenameMovesTheFolderWithItsContents)
{
    makeTree();
    EXPECT_TRUE (ps::renameFolder ("User/Drums", "User/Beats"));
    EXPECT_FALSE (at ("User/Drums").exists());
    EXPECT_TRUE (at ("User/Beats/Kick.vantorelpatch").existsAsFile());
    EXPECT_TRUE (at ("User/Beats/Snares/Snare.vantorelpatch").existsAsFile());

    // The target exists here, yet this must not count as an occupied place, because it is the
    // source itself.
    EXPECT_TRUE (ps::renameFolder ("User/Beats", "User/Beats")); // the same folder: nothing to do
    EXPECT_EQ (log.lineCount(), 0);
}

// Where file names keep their case, a rename of letter case alone must reach the disk.
TEST_F (PatchFolderOperations, RenameThatOnlyChangesLetterCaseIsDone)
{
    makeTree();
    // On a file system that ignores case, "User/DRUMS" already seems to exist, since it finds the
    // folder being renamed. A check for an occupied target has to allow for that.
    EXPECT_TRUE (ps::renameFolder ("User/Drums", "User/DRUMS"));

    // The listing gives the spelling stored on disk, which a plain check for existence would not
    // reveal.
    const auto folders = at ("User").findChildFiles (juce::File::findDirectories, false);
    ASSERT_EQ (folders.size(), 1);
    EXPECT_EQ (folders[0].getFileName(), "DRUMS");
    EXPECT_TRUE (at ("User/DRUMS/Kick.vantorelpatch").existsAsFile());
}

TEST_F (PatchFolderOperations, RenameNeverReplacesWhatIsAtTheTarget)
{
    makeTree();
    // An empty folder is the telling case: a POSIX rename replaces an empty directory without an
    // error, so relying on the system call alone would lose it.
    at ("User/Empty").createDirectory();
    const auto file = writeFile (at ("User/Taken.vantorelpatch"), patchDocument ("name=\"Taken\""));

    for (const auto* target : {"User/Empty", "User/Taken.vantorelpatch"})
    {
        log.start();
        EXPECT_FALSE (ps::renameFolder ("User/Drums", target)) << target;
        EXPECT_TRUE (log.contains ("Could not rename " + at ("User/Drums").getFullPathName() + " to " +
                                   at (target).getFullPathName()))
            << target;
    }

    EXPECT_TRUE (at ("User/Empty").isDirectory());
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_TRUE (at ("User/Drums/Kick.vantorelpatch").existsAsFile());

    log.start();
    // A missing source fails with the same message as an occupied target, unlike deleting, where a
    // missing folder counts as done.
    EXPECT_FALSE (ps::renameFolder ("User/Missing", "User/Other"));
    EXPECT_TRUE (log.contains ("Could not rename " + at ("User/Missing").getFullPathName()));
}

TEST_F (PatchFolderOperations, RenameRefusals)
{
    makeTree();
    // Each row holds source, target and message. Some rows break two rules and so fix which is
    // reported: "Factory" to "Sounds" is also the rename of a shelf but gets the factory message,
    // and "User" to "Mine" names the source shelf, not the new one.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"Factory/Bass", "Factory/Low", "Refusing to rename the factory folder Factory/Bass"},
        {"Factory", "Sounds", "Refusing to rename the factory folder Factory"},
        {"User/Drums", "Factory/Drums", "Refusing to move User/Drums into the factory shelf: Factory/Drums"},
        {"User", "Mine", "Refusing to rename the shelf User"},
        {"User/Drums", "Drums", "Refusing to make the folder User/Drums the shelf Drums"},
        {"User/Drums", "User/../../Drums", "Refusing to rename a folder at the unsafe path User/../../Drums"},
        {"User/..", "User/Up", "Refusing to rename a folder at the unsafe path User/.."},
        {"", "User/Drums", "Refusing to rename a folder at the unsafe path "},
    };

    for (const auto& [from, to, message] : cases)
    {
        log.start();
        EXPECT_FALSE (ps::renameFolder (from, to)) << from << " -> " << to;
        EXPECT_TRUE (log.contains (message)) << from << " -> " << to << "\n" << log.text();
        EXPECT_EQ (log.lineCount(), 1);
    }

    EXPECT_TRUE (at ("Factory/Bass/Deep Sub.vantorelpatch").existsAsFile());
    EXPECT_TRUE (at ("User/Drums/Kick.vantorelpatch").existsAsFile());
    // The checks for "Drums" cover the places where a rename let through would have landed: beside
    // the shelves for the target "Drums", and one level higher for "User/../../Drums".
    EXPECT_FALSE (at ("Drums").exists());
    EXPECT_FALSE (expectedLibraryFolder().getChildFile ("Drums").exists());
}

TEST_F (PatchFolderOperations, DeleteRemovesEverythingInTheFolder)
{
    makeTree();
    EXPECT_TRUE (ps::deleteFolder ("User/Drums"));
    EXPECT_FALSE (at ("User/Drums").exists());
    // Deleting the last folder in a shelf leaves the shelf standing.
    EXPECT_TRUE (at ("User").isDirectory());

    EXPECT_TRUE (ps::deleteFolder ("User/Drums")); // nothing left to delete
    EXPECT_EQ (log.lineCount(), 0);
}

TEST_F (PatchFolderOperations, DeleteRefusals)
{
    makeTree();
    // The empty path and "/" both lead to the patch folder itself, which is why their message
    // names it. "User/Drums/../.." ends there too, although it starts inside a folder that may be
    // deleted.
    const std::pair<const char*, juce::String> cases[] = {
        {"", "Refusing to delete outside the patch folder: " + expectedPatchFolder().getFullPathName()},
        {"/", "Refusing to delete outside the patch folder: " + expectedPatchFolder().getFullPathName()},
        {"User", "Refusing to delete the shelf User"},
        {"Factory", "Refusing to delete the factory folder Factory"},
        {"Factory/Bass", "Refusing to delete the factory folder Factory/Bass"},
        {"User/..", "Refusing to delete a folder at the unsafe path User/.."},
        {"User/Drums/../..", "Refusing to delete a folder at the unsafe path User/Drums/../.."},
        {"..", "Refusing to delete a folder at the unsafe path .."},
    };

    for (const auto& [path, message] : cases)
    {
        log.start();
        EXPECT_FALSE (ps::deleteFolder (path)) << path;
        EXPECT_TRUE (log.contains (message)) << path << "\n" << log.text();
        EXPECT_EQ (log.lineCount(), 1) << path;
    }

    // Several of the refused paths lead to the patch folder or above it, so letting one through
    // would take these sounds along.
    EXPECT_TRUE (at ("Factory/Bass/Deep Sub.vantorelpatch").existsAsFile());
    EXPECT_TRUE (at ("User/Drums/Snares/Snare.vantorelpatch").existsAsFile());
}

TEST_F (PatchFolderOperations, DeleteRemovesLinksWithoutFollowingThem)
{
    const auto elsewhere = temporaryHome().getChildFile ("linked-target");
    const auto precious = writeFile (elsewhere.getChildFile ("Precious.vantorelpatch"), "kept");
    at ("User/Drums").createDirectory();
    // In JUCE the call is made on the link's target, and the argument is the place where the link
    // is created.
    ASSERT_TRUE (elsewhere.createSymbolicLink (at ("User/Drums/Link"), true));

    EXPECT_TRUE (ps::deleteFolder ("User/Drums"));
    // A folder cannot be removed while something is left in it, so its absence shows that the link
    // itself was deleted, while the file behind it must remain.
    EXPECT_FALSE (at ("User/Drums").exists());
    EXPECT_TRUE (precious.existsAsFile());
    elsewhere.deleteRecursively();
}
} // namespace
