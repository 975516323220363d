/*
 * Runs the browser's modal dialogs and the library changes they confirm. openDialog sets
 * dialogKind and prepares the text field, commitDialog captures the input, closes the dialog and
 * then hands the input to the operation for that kind. Those operations keep the files on disk and
 * the library in step, then refresh the view through applyFilter, with rebuildTree before it when
 * folders changed. rows and picked hold indices into library.sounds, so code that erases sounds
 * must drop or rebuild them. canRunAction and canRunFolderAction decide which buttons answer a
 * click.
 */
#include "ui/browser/PatchBrowser.h"

#include "platform/DiagnosticLog.h"
#include "state/PatchStorage.h"

#include <algorithm>

namespace vantorel
{
namespace
{
const juce::String factoryShelf (patchstorage::factoryShelfName);
const juce::String userShelf (patchstorage::userShelfName);

// The check for a slash is needed because upToLastOccurrenceOf returns the whole string when
// nothing is found. "A/Bass/Deep" gives "A/Bass", while a bare shelf name gives an empty string,
// which stands for the top level.
juce::String parentPathOf (const juce::String& path)
{
    return path.containsChar ('/') ? path.upToLastOccurrenceOf ("/", false, false) : juce::String();
}

// Drops a folder and everything below it. The added slash keeps siblings with a common prefix:
// removing "A/Bass" takes "A/Bass/Deep" but leaves "A/Bass 2".
void removeBranch (juce::StringArray& paths, const juce::String& path)
{
    // Walks backwards because remove shifts the later entries down, which would make a forward
    // loop skip one.
    for (int i = paths.size(); --i >= 0;)
        if (paths[i] == path || paths[i].startsWith (path + "/"))
            paths.remove (i);
}
} // namespace

// openDialog uses this both to fill the field and to decide whether the field or the browser
// itself takes the keyboard focus. A new kind that reads text in commitDialog has to be listed
// here.
bool PatchBrowser::dialogHasField (int kind)
{
    return kind == dialogSaveAs || kind == dialogRenameSound || kind == dialogNewFolder
           || kind == dialogRenameFolder || kind == dialogAddTag;
}

bool PatchBrowser::dialogIsDestructive() const
{
    return dialogKind == dialogDeleteSounds || dialogKind == dialogDeleteFolder;
}

juce::String PatchBrowser::dialogTitle() const
{
    switch (dialogKind)
    {
        case dialogSaveAs: return "SAVE AS";
        case dialogRenameSound: return "RENAME SOUND";
        case dialogDeleteSounds:
        {
            // Factory sounds are left out of the count because deleteTargetSounds skips them too.
            // Three targets with one from the factory shelf give "DELETE 2 SOUNDS".
            const auto targets = targetSounds();
            const auto count = std::count_if (targets.begin(), targets.end(), [this] (int sound)
                                              { return library.sounds[(size_t) sound].shelf != factoryShelf; });
            return count <= 1 ? juce::String ("DELETE SOUND") : "DELETE " + juce::String ((int) count) + " SOUNDS";
        }
        case dialogNewFolder: return "NEW FOLDER";
        case dialogRenameFolder: return "RENAME FOLDER";
        case dialogDeleteFolder: return "DELETE FOLDER";
        case dialogAddTag: return "ADD TAG";
        default: return {};
    }
}

juce::String PatchBrowser::dialogConfirmCaption() const
{
    switch (dialogKind)
    {
        case dialogSaveAs: return "SAVE";
        case dialogRenameSound:
        case dialogRenameFolder: return "RENAME";
        case dialogDeleteSounds:
        case dialogDeleteFolder: return "DELETE";
        case dialogNewFolder: return "CREATE";
        case dialogAddTag: return "ADD";
        default: return {};
    }
}

void PatchBrowser::openDialog (int kind)
{
    // Set first, since from here on hitTest and keyPressed answer for the dialog alone.
    dialogKind = kind;

    if (dialogHasField (kind))
    {
        juce::String text;

        if (kind == dialogSaveAs)
        {
            // Suggests a name by where the loaded sound lives. A factory sound keeps its name, any
            // other gets " Copy" so that the suggestion differs from the name it already has, and
            // with nothing loaded a fixed name is used.
            const auto loaded = findLoadedSound();

            if (loaded < 0)
                text = "New Sound";
            else if (library.sounds[(size_t) loaded].shelf == factoryShelf)
                text = library.sounds[(size_t) loaded].name;
            else
                text = library.sounds[(size_t) loaded].name + " Copy";
        }
        else if (kind == dialogRenameSound)
        {
            if (const auto* sound = selectedSound())
                text = sound->name;
        }
        else if (kind == dialogNewFolder)
        {
            text = "New Folder";
        }
        else if (kind == dialogRenameFolder)
        {
            const auto row = selectedFolderRow();

            if (row >= 0)
                text = treeRows[(size_t) row].name;
        }

        // The text is set without a notification, and selected whole so that the first key typed
        // replaces the suggestion.
        dialogField.setText (text, juce::dontSendNotification);
        dialogField.selectAll();
    }

    dialogField.setVisible (dialogHasField (kind));
    layoutDialog();

    // These two are child components and would otherwise take clicks meant for the dialog.
    // closeDialog turns them back on.
    searchBox.setInterceptsMouseClicks (false, false);
    notesEditor.setInterceptsMouseClicks (false, false);

    if (isShowing())
    {
        // Without a field the browser itself takes the focus, so that Return and Escape still
        // arrive in keyPressed.
        if (dialogHasField (kind))
            dialogField.grabKeyboardFocus();
        else
            grabKeyboardFocus();
    }

    repaint();
    // hitTest now gives other answers for the same spot, so the hover state is stale even if the
    // pointer has not moved.
    refreshHover();
}

// Ends the dialog in one of two ways. A dialog over the open browser just gives the focus back. In
// sheet mode the browser was only the carrier of the dialog, so its children, opacity and bounds
// are restored and then the whole component is hidden.
void PatchBrowser::closeDialog()
{
    if (dialogKind == dialogNone)
        return;

    dialogKind = dialogNone;
    dialogField.setVisible (false);
    searchBox.setInterceptsMouseClicks (true, true);
    notesEditor.setInterceptsMouseClicks (true, true);

    // Remembered before the reset, because the branch below still depends on it.
    const auto wasSheet = sheetMode;
    sheetMode = false;

    if (! wasSheet)
    {
        if (isShowing())
            grabKeyboardFocus();

        repaint();
        refreshHover();
        return;
    }

    for (auto* child : hiddenForSheet)
        child->setVisible (true);

    hiddenForSheet.clear();
    setOpaque (true);

    // An empty rectangle means there are no usable bounds to go back to, so the current ones stay.
    if (boundsBeforeSheet.getWidth() > 0 && boundsBeforeSheet.getHeight() > 0)
        setBounds (boundsBeforeSheet);

    setVisible (false);
    refreshHover();
}

// Takes everything it needs into locals first, because closeDialog resets dialogKind and
// sheetMode. The dialog is gone before the operation runs, so an operation that fails does not
// bring it back.
void PatchBrowser::commitDialog()
{
    const auto text = dialogField.getText().trim();
    const auto kind = dialogKind;
    const auto wasSheet = sheetMode;
    const auto folderRow = selectedFolderRow();
    // Stays empty when no tree row matches the selection. newFolder then falls back to the first
    // shelf, while renaming and deleting do nothing.
    const auto folderPath = folderRow >= 0 ? treeRows[(size_t) folderRow].path : juce::String();

    closeDialog();

    switch (kind)
    {
        case dialogSaveAs:
            // Raised only around this one call, so that storeCurrentSound can tell a save from the
            // sheet from one made in the open browser.
            saveFromSheet = wasSheet;
            storeCurrentSound (text.isEmpty() ? juce::String ("New Sound") : text, true);
            saveFromSheet = false;
            break;

        case dialogRenameSound:
        {
            const auto* sound = selectedSound();

            // An empty name leaves the sound as it is, unlike Save As, which falls back to a
            // default name. The shelf is tested again here since this is the last point before the
            // rename.
            if (text.isNotEmpty() && sound != nullptr && sound->shelf != factoryShelf)
                renameCurrentSound (text);

            break;
        }

        case dialogDeleteSounds: deleteTargetSounds(); break;
        case dialogNewFolder: newFolder (folderPath, text); break;
        case dialogRenameFolder: renameSelectedFolder (folderPath, text); break;
        case dialogDeleteFolder: deleteSelectedFolder (folderPath); break;
        case dialogAddTag: addTagsToTargets (text); break;
        default: break;
    }
}

// hitTest asks this before it reports a footer button, and runAction does not ask again. Any other
// way to an action, such as the Delete key in keyPressed, has to call it first.
bool PatchBrowser::canRunAction (int action) const
{
    switch (action)
    {
        // The random pick calls nextInt with the row count, which must be above zero.
        case actionRandom: return ! rows.empty();
        case actionFavourite: return juce::isPositiveAndBelow (currentRow, (int) rows.size());
        case actionSave:
        {
            const auto loaded = findLoadedSound();
            // Saving in place needs unsaved edits and a loaded sound that is still in the library
            // and outside the factory shelf. In other cases only Save As is open.
            return edited && loaded >= 0 && library.sounds[(size_t) loaded].shelf != factoryShelf;
        }
        case actionSaveAs: return true;
        case actionRename:
        {
            const auto* sound = selectedSound();
            // A rename touches only the current row, so it is off as soon as two or more sounds
            // are picked.
            return sound != nullptr && sound->shelf != factoryShelf && picked.size() < 2;
        }
        case actionDelete:
        {
            const auto targets = targetSounds();
            // One deletable sound is enough. In a mixed selection the factory sounds are simply
            // left alone.
            return std::any_of (targets.begin(), targets.end(), [this] (int sound)
                                { return library.sounds[(size_t) sound].shelf != factoryShelf; });
        }
        default: return false;
    }
}

bool PatchBrowser::canRunFolderAction (int action) const
{
    // Neither needs a selection: a new folder falls back to the first shelf and opening falls back
    // to the patch folder itself.
    if (action == folderNew || action == folderOpen)
        return true;

    const auto row = selectedFolderRow();

    if (row < 0)
        return false;

    // Shelves keep their names, and the factory shelf's folders belong to the factory bank.
    const auto& treeRow = treeRows[(size_t) row];

    // Depth 0 is a shelf. The rename and delete methods repeat this rule on the path, where a
    // shelf is a path without a slash.
    if (treeRow.depth < 1 || patchstorage::isInFactoryShelf (treeRow.path))
        return false;

    return action == folderRename || action == folderDelete;
}

// Finds the row by its path, since row numbers change with each rebuild of the tree. Gives -1 for
// no selection, and also for a folder under a collapsed parent, because treeRows holds no rows for
// those.
int PatchBrowser::selectedFolderRow() const
{
    if (selectedFolder.isEmpty())
        return -1;

    for (int i = 0; i < (int) treeRows.size(); ++i)
        if (treeRows[(size_t) i].path == selectedFolder)
            return i;

    return -1;
}

// Renames on disk first and changes the library only if that worked, so a failure leaves both with
// the old name.
void PatchBrowser::renameCurrentSound (const juce::String& newName)
{
    if (! juce::isPositiveAndBelow (currentRow, (int) rows.size()))
        return;

    const auto index = rows[(size_t) currentRow];
    const auto original = library.sounds[(size_t) index];
    auto renamed = original;
    renamed.name = newName;

    if (newName == original.name)
        return;

    // Names must be unique within one folder only, so the same name elsewhere is fine. The
    // comparison is case-sensitive. The sound cannot clash with itself, because an unchanged name
    // has already returned.
    const auto clash = std::any_of (library.sounds.begin(), library.sounds.end(), [&renamed] (const PatchEntry& sound)
                                    { return sound.name == renamed.name && sound.folderPath() == renamed.folderPath(); });

    if (clash)
    {
        diag::log ("There is already a sound called " + newName + " on that shelf");
        return;
    }

    if (! original.renameTo (newName))
        return;

    // Asked before the entry is replaced, while the library still holds the sound under its old
    // name.
    const auto wasLoaded = findLoadedSound() == index;
    library.sounds[(size_t) index] = renamed;

    if (wasLoaded)
    {
        setLoadedSound (renamed.shelf, renamed.folder, renamed.name);

        if (onSoundName)
            onSoundName (renamed.name);
    }

    // The new name can change the sort position or stop matching the search text.
    applyFilter();
}

void PatchBrowser::deleteTargetSounds()
{
    commitPendingNotes(); // before erasing moves the sound indices
    auto targets = targetSounds();
    targets.erase (std::remove_if (targets.begin(), targets.end(), [this] (int sound)
                                   { return library.sounds[(size_t) sound].shelf == factoryShelf; }),
                   targets.end());

    if (targets.empty())
        return;

    // Highest index first, because each erase shifts only the entries after it. With 3, 7 and 9,
    // erasing 9 and then 7 leaves 3 pointing at the right sound; the other way round 7 and 9 would
    // be off.
    std::sort (targets.begin(), targets.end(), std::greater<int>());

    for (const auto index : targets)
        if (library.sounds[(size_t) index].remove())
            library.sounds.erase (library.sounds.begin() + index);

    // The row position is kept, not the sound, so that the selection can land near the deleted
    // one. The rest is cleared before applyFilter, which would otherwise read old sound indices
    // from rows and picked and select the wrong sounds.
    const auto previous = std::max (currentRow, 0);
    picked.clear();
    anchorRow = -1;
    currentRow = -1;
    applyFilter();

    if (! rows.empty())
    {
        // Takes the sound that moved up into the old position, or the last row when the end was
        // deleted: with row 9 before and 8 rows left, row 7 becomes current.
        currentRow = std::min (previous, (int) rows.size() - 1);
        picked = { rows[(size_t) currentRow] };
        anchorRow = currentRow;
        ensureRowVisible (currentRow);
        syncNotesEditor();
    }

    if (onChanged)
        onChanged();

    repaint();
}

// Adds the node to the library first, which settles the final path, and then creates the folder on
// disk. If the disk refuses, the node is taken out again.
void PatchBrowser::newFolder (const juce::String& selectedPath, const juce::String& text)
{
    juce::String parent = selectedPath;

    if (parent.isEmpty() && ! library.folders.empty())
        parent = library.folders.front().name;

    // Only the factory installer writes the factory shelf: a folder asked for there is made at
    // the same place on the user shelf, or on the user shelf itself when that place is missing.
    if (patchstorage::isInFactoryShelf (parent))
    {
        // The part after the shelf name keeps its leading slash, so a factory path ending in
        // "/Bass" becomes the user shelf plus "/Bass". For the factory shelf itself the rest is
        // empty and the result is the user shelf.
        const auto mirrored = userShelf + parent.substring (factoryShelf.length());
        parent = patchstorage::findFolder (library.folders, mirrored) != nullptr ? mirrored : userShelf;
    }

    if (parent.isNotEmpty() && patchstorage::findFolder (library.folders, parent) == nullptr)
        return;

    // The library refuses names that are not one folder name ("/", "\", ".", "..").
    const auto path = library.addFolder (parent, text);

    if (path.isEmpty())
        return;

    if (! patchstorage::createFolder (path))
    {
        // The tree shows only folders that exist: the node just appended goes again.
        auto* parentNode = patchstorage::findFolder (library.folders, parent);
        auto& siblings = parentNode != nullptr ? parentNode->children : library.folders;

        if (! siblings.empty())
            siblings.pop_back();

        diag::log ("Could not create the folder " + path);
        return;
    }

    // The parent must be expanded, or the new folder gets no tree row and selectedFolderRow cannot
    // find it.
    if (parent.isNotEmpty())
        expandedFolders.addIfNotAlreadyThere (parent);

    selectedFolder = path;
    rebuildTree();
    applyFilter();
}

// Renames on disk first, then in the library, and last in the expanded and selected paths, which
// are stored as full strings and would otherwise still name the old folder.
void PatchBrowser::renameSelectedFolder (const juce::String& path, const juce::String& text)
{
    if (path.isEmpty() || text.isEmpty())
        return;

    if (! path.containsChar ('/') || patchstorage::isInFactoryShelf (path))
    {
        diag::log ("Refusing to rename the folder " + path);
        return;
    }

    const auto parent = parentPathOf (path);
    const auto name = patchstorage::uniqueFolderName (library, parent, text);

    if (! patchstorage::isSafeFolderName (name))
    {
        diag::log ("Refusing the folder name " + name + ": it is not one folder name");
        return;
    }

    const auto target = parent.isEmpty() ? name : parent + "/" + name;

    // A failure here returns before the library is touched, so the tree keeps showing the old
    // name.
    if (! patchstorage::renameFolder (path, target))
        return;

    const auto renamed = library.renameFolder (path, text);

    for (int i = expandedFolders.size(); --i >= 0;)
    {
        const auto& entry = expandedFolders[i];

        // Swaps only the leading part. With "A/Bass" renamed to "A/Low", the entry "A/Bass/Deep"
        // keeps "/Deep" and becomes "A/Low/Deep", so open subfolders stay open.
        if (entry == path || entry.startsWith (path + "/"))
            expandedFolders.set (i, renamed + entry.substring (path.length()));
    }

    selectedFolder = renamed;
    rebuildTree();
    applyFilter();
}

void PatchBrowser::deleteSelectedFolder (const juce::String& path)
{
    if (path.isEmpty())
        return;

    if (! path.containsChar ('/') || patchstorage::isInFactoryShelf (path))
    {
        diag::log ("Refusing to delete the folder " + path);
        return;
    }

    // Nothing in the library changes unless the folder is really gone from disk.
    if (! patchstorage::deleteFolder (path))
        return;

    commitPendingNotes();
    library.removeFolder (path);
    picked.clear();
    currentRow = -1;
    removeBranch (expandedFolders, path);
    // The selection moves up to the parent. It is never empty here, since paths without a slash
    // were refused above.
    selectedFolder = parentPathOf (path);
    rebuildTree();
    applyFilter();
}
} // namespace vantorel
