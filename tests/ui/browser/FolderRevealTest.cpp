/*
 * Checks which folder the browser would show in the file manager and the command built to open it.
 * The tests compare the command and the path and do not start the command.
 */
#include "ui/browser/FolderReveal.h"

#include "BrowserTestSupport.h"

namespace
{
using namespace vantorel;
using namespace vantorel::test;

using FolderReveal = BrowserTest;

TEST_F (FolderReveal, TheFolderIsOneArgumentOfXdgOpenNeverAShellLine)
{
    // Quotes, spaces and shell signs must all arrive unchanged in the second argument.
    const auto folder = temporaryHome().getChildFile ("odd \"name\"; rm -rf $HOME `x` $(y)");
    const auto command = revealCommandFor (folder);
    ASSERT_EQ (command.size(), 2);
    EXPECT_EQ (command[0], "xdg-open");
    EXPECT_EQ (command[1], folder.getFullPathName());
}

TEST_F (FolderReveal, ShowsTheSelectedFolderOrElseThePatchFolder)
{
    EXPECT_EQ (browser->folderToReveal(), expectedPatchFolder());

    // The selected folder is a path below the patch folder, beginning with the shelf.
    browser->selectedFolder = "User/Pads";
    EXPECT_EQ (browser->folderToReveal(), expectedPatchFolder().getChildFile ("User/Pads"));

    // Deleted outside the program: the patch folder instead.
    expectedPatchFolder().getChildFile ("User/Pads").deleteRecursively();
    EXPECT_EQ (browser->folderToReveal(), expectedPatchFolder());

    // A path from elsewhere never leads out of the patch folder.
    browser->selectedFolder = "../..";
    // The folder two levels up does exist, so checking for existence alone would not be enough
    // here.
    EXPECT_EQ (browser->folderToReveal(), expectedPatchFolder());
}
} // namespace
