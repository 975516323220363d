/*
 * Runs the browser's dialogs from opening to commit and compares its state in memory with the
 * files on disk. The sounds and folders come from the shared fixture, where the Factory shelf is
 * read-only and the User shelf can change. Many tests set the selected folder directly, which
 * skips what a click would do, so they call applyFilter or rebuildTree themselves where the list
 * or the tree has to match. The last tests cover the save sheet, which shows the same dialog over
 * the whole editor while the browser is otherwise hidden.
 */
#include "BrowserTestSupport.h"

namespace
{
using namespace vantorel;
using namespace vantorel::test;

using PatchBrowserDialogs = BrowserTest;

// Lists one level only. A path that is not in the tree gives an empty list, just like a folder
// without children.
juce::StringArray childNames (const std::vector<PatchFolder>& tree, const juce::String& path)
{
    juce::StringArray names;

    if (const auto* node = patchstorage::findFolder (tree, path))
        for (const auto& child : node->children)
            names.add (child.name);

    return names;
}

TEST_F (PatchBrowserDialogs, SaveAsProposesANameFromTheLoadedSound)
{
    // Closes the dialog without committing, so asking for the proposal stores no sound.
    const auto proposal = [this]
    {
        browser->openDialog (PatchBrowser::dialogSaveAs);
        const auto text = browser->dialogField.getText();
        browser->closeDialog();
        return text;
    };

    // With no sound loaded the name is a fixed one. Selecting a sound also loads it: the user
    // sound Lead gets Copy added, while the factory sound Piano keeps its name.
    EXPECT_EQ (proposal(), "New Sound");
    selectSound ("Lead");
    EXPECT_EQ (proposal(), "Lead Copy");
    selectSound ("Piano");
    EXPECT_EQ (proposal(), "Piano");
}

TEST_F (PatchBrowserDialogs, DeleteSkipsFactorySoundsAndMovesTheCurrentRow)
{
    selectSound ("Acid");
    selectSound ("airy", PatchBrowser::modifierCtrl);
    selectSound ("Big Pad", PatchBrowser::modifierCtrl);
    browser->openDialog (PatchBrowser::dialogDeleteSounds);
    // Three sounds are picked, but the title counts only the two user sounds that can go.
    EXPECT_EQ (browser->dialogTitle(), "DELETE 2 SOUNDS");
    EXPECT_TRUE (browser->dialogIsDestructive());
    // Selecting may have counted already, so the counter starts again here. Deleting two sounds
    // must then report a single change.
    changedCalls = 0;
    browser->commitDialog();

    // Six of the eight sounds are left, and the factory sound Acid is among them although it was
    // picked.
    EXPECT_EQ (listedNames().joinIntoString (","), "Acid,Deep,Lead,Piano,Soft Pad,Sub Bass");
    EXPECT_FALSE (userFolder ("Pads/airy.vantorelpatch").existsAsFile());
    EXPECT_FALSE (userFolder ("Pads/Big Pad.vantorelpatch").existsAsFile());
    EXPECT_EQ (browser->picked.size(), 1u);
    EXPECT_EQ (changedCalls, 1);

    // Only factory sounds picked: nothing to delete, the action is not offered.
    selectSound ("Piano");
    EXPECT_FALSE (browser->canRunAction (PatchBrowser::actionDelete));

    // Deleting the last row moves the current row to the new last row.
    browser->selectedFolder = "User";
    // The folder was set directly, so the list has to be filtered by hand. It now holds Lead in
    // row 0 and Soft Pad in row 1.
    browser->applyFilter();
    selectSound ("Soft Pad");
    runDialog (PatchBrowser::dialogDeleteSounds);
    EXPECT_EQ (listedNames().joinIntoString (","), "Lead");
    // Row 1 is gone, so the current row falls back to 0. Deleting that one as well leaves no row,
    // which is written as -1.
    EXPECT_EQ (browser->currentRow, 0);
    runDialog (PatchBrowser::dialogDeleteSounds);
    EXPECT_TRUE (browser->rows.empty());
    EXPECT_EQ (browser->currentRow, -1);
    EXPECT_TRUE (browser->picked.empty());
}

TEST_F (PatchBrowserDialogs, RenameSoundRefusesAClashAndFollowsTheLoadedSound)
{
    selectSound ("Big Pad");
    // The name airy is taken in the same folder, so the rename is refused with a log line and the
    // old file stays.
    runDialog (PatchBrowser::dialogRenameSound, "airy");
    EXPECT_TRUE (log.contains ("There is already a sound called airy on that shelf"));
    EXPECT_TRUE (userFolder ("Pads/Big Pad.vantorelpatch").existsAsFile());

    // The spaces around the name are trimmed before the file is renamed.
    runDialog (PatchBrowser::dialogRenameSound, "  Huge Pad ");
    EXPECT_TRUE (userFolder ("Pads/Huge Pad.vantorelpatch").existsAsFile());
    EXPECT_FALSE (userFolder ("Pads/Big Pad.vantorelpatch").existsAsFile());
    // The renamed sound is also the loaded one, so the loaded name and the name reported to the
    // editor have to follow.
    EXPECT_EQ (browser->loadedName, "Huge Pad");
    EXPECT_EQ (soundNames.strings.getLast(), "Huge Pad");
    // The row is looked up again because a rename can move it: in order of name, Big Pad stands in
    // row 2, but Huge Pad belongs after Deep in row 3.
    EXPECT_EQ (browser->currentRow, rowOf ("Huge Pad"));

    // A name with separators stays one file inside the sound's folder.
    runDialog (PatchBrowser::dialogRenameSound, "../../Escaped");
    EXPECT_EQ (expectedPatchFolder().getParentDirectory().getChildFile ("Escaped.vantorelpatch").existsAsFile(), false);
    // Still two files, airy and the renamed sound, so nothing was lost, copied or moved elsewhere.
    EXPECT_EQ (userFolder ("Pads").findChildFiles (juce::File::findFiles, false, "*.vantorelpatch").size(), 2);

    selectSound ("Piano");
    EXPECT_FALSE (browser->canRunAction (PatchBrowser::actionRename));
}

TEST_F (PatchBrowserDialogs, NewFolderMakesUniqueNamesOnTheUserShelf)
{
    browser->selectedFolder = "User";
    browser->applyFilter();
    runDialog (PatchBrowser::dialogNewFolder, "Drums");
    // The new folder becomes the selected one.
    EXPECT_EQ (browser->selectedFolder, "User/Drums");
    EXPECT_TRUE (userFolder ("Drums").isDirectory());

    // New folders go inside the selected folder, so the selection returns to the shelf each time.
    // Otherwise drums would land inside Drums and there would be no clash.
    browser->selectedFolder = "User";
    runDialog (PatchBrowser::dialogNewFolder, "drums"); // a case-only twin gets a number
    EXPECT_EQ (browser->selectedFolder, "User/drums 2");
    browser->selectedFolder = "User";
    // An empty name is accepted here and replaced by a default one.
    runDialog (PatchBrowser::dialogNewFolder, "");
    EXPECT_EQ (browser->selectedFolder, "User/New Folder");

    // With nothing selected, or a factory folder selected, the folder is made on the user shelf.
    browser->selectedFolder = {};
    runDialog (PatchBrowser::dialogNewFolder, "Loose");
    EXPECT_EQ (browser->selectedFolder, "User/Loose");
    browser->selectedFolder = "Factory/Keys";
    // The folder lands at the top of the user shelf, and the factory path is not copied there: the
    // result is User/Rhodes, not User/Keys/Rhodes.
    runDialog (PatchBrowser::dialogNewFolder, "Rhodes");
    EXPECT_EQ (browser->selectedFolder, "User/Rhodes");
    EXPECT_FALSE (expectedPatchFolder().getChildFile ("Factory/Keys/Rhodes").exists());
}

TEST_F (PatchBrowserDialogs, NewFolderRefusesNamesThatAreNotOneFolder)
{
    browser->selectedFolder = "User/Pad";
    browser->rebuildTree();
    const auto before = childNames (browser->library.folders, "User/Pad");
    // Counts at every depth, so a folder made further down would show as well.
    const auto onDisk = userFolder ("Pad").findChildFiles (juce::File::findDirectories, true).size();

    // Separators and dot names are refused outright, whereas renaming a sound turns such a name
    // into a single file name. The backslash counts as a separator too.
    for (const auto* name : { "/", "\\", ".", "..", "a/b", "..\\x", "../../outside" })
    {
        runDialog (PatchBrowser::dialogNewFolder, name);
        EXPECT_EQ (childNames (browser->library.folders, "User/Pad"), before) << name;
        EXPECT_EQ (browser->selectedFolder, "User/Pad") << name;
    }

    EXPECT_EQ (userFolder ("Pad").findChildFiles (juce::File::findDirectories, true).size(), onDisk);
    // From User/Pad, "../../outside" would lead exactly here, two levels up in the patch folder.
    EXPECT_FALSE (expectedPatchFolder().getChildFile ("outside").exists());
    EXPECT_FALSE (expectedLibraryFolder().getChildFile ("outside").exists());
}

TEST_F (PatchBrowserDialogs, AFailedNewFolderLeavesNoPhantomInTheTree)
{
    // A file where the folder would go makes creating it fail.
    writeFile (userFolder ("Blocked"), "not a folder");
    browser->selectedFolder = "User";
    browser->rebuildTree();
    // Counted after the rebuild, so that only the failed attempt can change the number.
    const auto rowsBefore = browser->treeRows.size();

    runDialog (PatchBrowser::dialogNewFolder, "Blocked");
    // The folder tree and the rows drawn from it are separate, so both are checked for an entry
    // without a folder on disk.
    EXPECT_FALSE (childNames (browser->library.folders, "User").contains ("Blocked"));
    EXPECT_EQ (browser->treeRows.size(), rowsBefore);
    EXPECT_EQ (browser->selectedFolder, "User");
}

TEST_F (PatchBrowserDialogs, ShelvesAndFactoryFoldersCannotBeRenamedOrDeleted)
{
    for (const auto* path : { "User", "Factory", "Factory/Bass" })
    {
        browser->selectedFolder = path;
        browser->rebuildTree();
        // The folder must really be in the tree, or the refusals below could simply mean that
        // nothing was selected.
        ASSERT_GE (browser->selectedFolderRow(), 0) << path;
        EXPECT_FALSE (browser->canRunFolderAction (PatchBrowser::folderRename)) << path;
        EXPECT_FALSE (browser->canRunFolderAction (PatchBrowser::folderDelete)) << path;
        EXPECT_TRUE (browser->canRunFolderAction (PatchBrowser::folderNew)) << path;
        EXPECT_TRUE (browser->canRunFolderAction (PatchBrowser::folderOpen)) << path;

        // Even when asked directly nothing moves.
        runDialog (PatchBrowser::dialogRenameFolder, "Renamed");
        runDialog (PatchBrowser::dialogDeleteFolder);
        EXPECT_EQ (browser->selectedFolder, path);
    }

    EXPECT_TRUE (expectedPatchFolder().getChildFile ("Factory/Bass/Sub Bass.vantorelpatch").existsAsFile());
    EXPECT_TRUE (userFolder ("Pads/airy.vantorelpatch").existsAsFile());
    // Paths begin with the shelf, so a shelf that had been renamed would be found under this name
    // alone.
    EXPECT_EQ (patchstorage::findFolder (browser->library.folders, "Renamed"), nullptr);
}

TEST_F (PatchBrowserDialogs, RenameFolderMovesItsSoundsAndKeepsItsBranchOpen)
{
    runDialog (PatchBrowser::dialogNewFolder, "");
    browser->selectedFolder = "User/Pads";
    // Made while User/Pads is selected, so it becomes User/Pads/Inner.
    runDialog (PatchBrowser::dialogNewFolder, "Inner");
    // Open folders are remembered by full path. Renaming a folder therefore has to rewrite its own
    // entry and those of the folders below it, or the branch would close.
    browser->expandedFolders.add ("User/Pads");
    browser->expandedFolders.add ("User/Pads/Inner");
    browser->selectedFolder = "User/Pads";
    browser->rebuildTree();

    runDialog (PatchBrowser::dialogRenameFolder, "Strings");
    EXPECT_EQ (browser->selectedFolder, "User/Strings");
    EXPECT_TRUE (userFolder ("Strings/Big Pad.vantorelpatch").existsAsFile());
    EXPECT_FALSE (userFolder ("Pads").exists());
    EXPECT_TRUE (browser->expandedFolders.contains ("User/Strings"));
    EXPECT_TRUE (browser->expandedFolders.contains ("User/Strings/Inner"));
    EXPECT_FALSE (browser->expandedFolders.contains ("User/Pads"));
    // The sounds in memory must carry the new path too, since the folder filter would otherwise
    // lose them.
    EXPECT_EQ (browser->library.sounds[(size_t) soundIndexOf ("Big Pad")].folderPath(), "User/Strings");
    EXPECT_EQ (listedNames().joinIntoString (","), "airy,Big Pad");

    // Unusable names leave it alone.
    for (const auto* name : { "", "..", "a/b", "\\" })
    {
        // An empty name is refused here, while a new folder would get a default name instead.
        runDialog (PatchBrowser::dialogRenameFolder, name);
        EXPECT_EQ (browser->selectedFolder, "User/Strings") << name;
    }

    EXPECT_TRUE (userFolder ("Strings").isDirectory());
}

TEST_F (PatchBrowserDialogs, DeleteFolderSelectsItsParent)
{
    browser->selectedFolder = "User/Pads";
    browser->rebuildTree();
    browser->openDialog (PatchBrowser::dialogDeleteFolder);
    EXPECT_EQ (browser->dialogTitle(), "DELETE FOLDER");
    browser->commitDialog();

    EXPECT_EQ (browser->selectedFolder, "User");
    EXPECT_FALSE (userFolder ("Pads").exists());
    // The list now covers the parent and the folders below it: Lead lies directly on the shelf and
    // Soft Pad in Pad.
    EXPECT_EQ (listedNames().joinIntoString (","), "Lead,Soft Pad");
    // This looks through the whole library, so the sound is really gone and not just filtered out.
    EXPECT_EQ (soundIndexOf ("Big Pad"), -1);
}

TEST_F (PatchBrowserDialogs, AddTagSplitsTrimsAndWritesOnlySoundsThatGainedOne)
{
    selectSound ("Lead");
    selectSound ("Big Pad", PatchBrowser::modifierCtrl);
    // The text gives two tags, warm and dark, as the second warm is a repeat. They go after the
    // tags a sound already has.
    runDialog (PatchBrowser::dialogAddTag, "warm, dark|warm");

    EXPECT_EQ (browser->library.sounds[(size_t) soundIndexOf ("Lead")].tags.joinIntoString ("|"), "Bright|warm|dark");
    // New tags also join the library's own tag list.
    EXPECT_TRUE (browser->library.tags.contains ("warm"));
    EXPECT_TRUE (browser->library.tags.contains ("dark"));

    const auto file = userFolder ("Lead.vantorelpatch");
    // The old date serves as a marker, because writing the file again would replace it with the
    // present time. Months count from 0 in juce::Time, so this is 1 January.
    file.setLastModificationTime (juce::Time (2000, 0, 1, 0, 0));
    // Neither text changes a sound: the first holds only separators, and both picked sounds
    // already have dark.
    runDialog (PatchBrowser::dialogAddTag, " , | ");
    runDialog (PatchBrowser::dialogAddTag, "dark");
    EXPECT_EQ (file.getLastModificationTime(), juce::Time (2000, 0, 1, 0, 0));
}

TEST_F (PatchBrowserDialogs, TheSaveAsSheetCoversTheParentAndGoesAwayAgain)
{
    EditorCanvas editor (*browser);
    // The browser starts hidden, so the sheet has to show it, spread it over the parent and hide
    // everything but the dialog.
    browser->showSaveAs();
    EXPECT_TRUE (browser->sheetMode);
    EXPECT_TRUE (browser->isVisible());
    EXPECT_EQ (browser->getBounds(), juce::Rectangle<int> (0, 0, 1016, 736));
    EXPECT_FALSE (browser->searchBox.isVisible());
    EXPECT_FALSE (browser->notesEditor.isVisible());
    EXPECT_TRUE (browser->dialogField.isVisible());

    // Escape cancels: nothing is stored and the browser is hidden again where it was.
    const auto before = browser->library.sounds.size();
    // A result of true means the key was used up here and does not travel on to the parent.
    EXPECT_TRUE (browser->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (browser->sheetMode);
    EXPECT_FALSE (browser->isVisible());
    EXPECT_EQ (browser->getBounds(), juce::Rectangle<int> (2, 34, 1012, 640));
    EXPECT_TRUE (browser->searchBox.isVisible());
    EXPECT_TRUE (browser->notesEditor.isVisible());
    EXPECT_EQ (browser->library.sounds.size(), before);

    // Confirmed from the sheet, the sound follows the loaded sound's folder, not the selection.
    selectSound ("Soft Pad");
    // Set without selecting another sound, so that the loaded sound's folder, User/Pad, and the
    // selected one differ.
    browser->selectedFolder = "User/Pads";
    browser->showSaveAs();
    browser->dialogField.setText ("From Sheet", juce::dontSendNotification);
    browser->commitDialog();
    EXPECT_TRUE (userFolder ("Pad/From Sheet.vantorelpatch").existsAsFile());
    EXPECT_FALSE (browser->isVisible());
}
TEST_F (PatchBrowserDialogs, PressesOutsideTheCardCancelOnlyASheet)
{
    // Over the visible browser a press beside the card's buttons does nothing.
    browser->setVisible (true);
    browser->openDialog (PatchBrowser::dialogNewFolder);
    // The close button lies under the open dialog and must not react while the dialog is up.
    clickAt (*browser, browser->closeButton.getCentre());
    // Twenty pixels in from the card's corner is on the card but on none of its buttons.
    clickAt (*browser, browser->dialogBox.getTopLeft() + juce::Point<int> (20, 20));
    EXPECT_EQ (browser->dialogKind, PatchBrowser::dialogNewFolder);
    EXPECT_TRUE (browser->isVisible());
    clickAt (*browser, browser->cancelButton.getCentre());
    EXPECT_EQ (browser->dialogKind, PatchBrowser::dialogNone);
    // The sheet below has to start from a hidden browser, because cancelling it returns to that
    // state.
    browser->setVisible (false);

    // As a sheet, a press anywhere outside the card cancels it.
    EditorCanvas editor (*browser);
    browser->showSaveAs();
    clickAt (*browser, browser->dialogBox.getTopLeft() + juce::Point<int> (20, 20));
    EXPECT_TRUE (browser->sheetMode);
    // The sheet fills the whole canvas, so a point near its corner is outside the card but still
    // reaches the browser.
    clickAt (*browser, { 3, 3 });
    EXPECT_FALSE (browser->sheetMode);
    EXPECT_EQ (browser->dialogKind, PatchBrowser::dialogNone);
    EXPECT_FALSE (browser->isVisible());
}
} // namespace
