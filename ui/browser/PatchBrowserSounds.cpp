/*
 * Captures the instrument's state into a new sound or over the loaded one, and loads the current
 * row's patch back into the instrument. Files go through patchstorage, while library.sounds and
 * library.folders are kept in step in memory. The loaded sound is remembered by shelf, folder and
 * name, and findLoadedSound turns that into an index when one is needed. Factory patches are not
 * overwritten: saves are refused or sent to the user shelf, and edits to a factory sound's details
 * go into a separate note.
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

// A new sound's record: shelf and folder split from the target path, the category from its
// last component.
PatchEntry newSoundFor (const juce::String& name, const juce::String& folderPath)
{
    // The path "Shelf/Bass/Sub" gives shelf "Shelf", folder "Bass/Sub" and category "Sub". Without
    // a slash the folder is empty and the category is the shelf name.
    PatchEntry entry;
    entry.name = name;
    entry.shelf = folderPath.upToFirstOccurrenceOf ("/", false, false);
    entry.folder = folderPath.fromFirstOccurrenceOf ("/", false, false);
    entry.category = folderPath.fromLastOccurrenceOf ("/", false, false);
    entry.author = "You";
    entry.description = "Saved from the current settings.";
    return entry;
}
} // namespace

void PatchBrowser::storeCurrentSound (const juce::String& name, bool asNew)
{
    // An unset callback and a failed capture both give an empty string, and nothing is changed in
    // either case.
    const auto state = captureState ? captureState() : juce::String();

    if (state.isEmpty())
    {
        diag::log ("Nothing was stored: the patch could not be read out of the instrument");
        return;
    }

    if (! asNew)
    {
        const auto index = findLoadedSound();

        // Returning here skips edited = false below, so a refused or failed save still counts as
        // unsaved.
        if (index < 0 || library.sounds[(size_t) index].shelf == factoryShelf
            || ! patchstorage::save (library.sounds[(size_t) index], state))
            return;
    }
    else
    {
        const auto folder = saveTargetFolder();

        // The folder has to exist in the tree and on disk before the patch is saved into it.
        if (folder.isNotEmpty())
            ensureFolderPath (folder);

        const auto entry = newSoundFor (name, folder);

        if (! patchstorage::save (entry, state))
            return;

        const auto same = std::find_if (library.sounds.begin(), library.sounds.end(),
                                        [&entry] (const PatchEntry& sound) { return sound.isSameSound (entry); });
        setLoadedSound (entry.shelf, entry.folder, entry.name);

        // Saving over an existing sound replaces its record, so the list does not show it twice.
        if (same != library.sounds.end())
            *same = entry;
        else
            library.sounds.push_back (entry);

        applyFilter();

        // Looked up after applyFilter, since positions in rows may have moved. If the filter hides
        // the new sound, the current row is left alone.
        const auto loaded = findLoadedSound();
        const auto row = std::find (rows.begin(), rows.end(), loaded);

        if (loaded >= 0 && row != rows.end())
        {
            currentRow = (int) (row - rows.begin());
            ensureRowVisible (currentRow);
            syncNotesEditor();
        }

        if (onSoundName)
            onSoundName (loadedName);
    }

    edited = false;

    if (onSaved)
        onSaved();

    if (onChanged)
        onChanged();

    repaint();
}

juce::String PatchBrowser::saveTargetFolder() const
{
    // Without a selected folder, or when saving from the sheet, the new sound goes beside the
    // loaded one. A loaded factory sound in "Bass" leads to "Bass" on the user shelf.
    if (selectedFolder.isEmpty() || saveFromSheet)
    {
        const auto index = findLoadedSound();

        if (index < 0)
            return userShelf;

        const auto& sound = library.sounds[(size_t) index];

        if (sound.shelf != factoryShelf)
            return sound.folderPath();

        return sound.folder.isEmpty() ? userShelf : userShelf + "/" + sound.folder;
    }

    // The slash in the prefix test keeps out a shelf whose name merely begins with the factory
    // name. Only the shelf part is swapped, so "/Bass" is carried over unchanged.
    if (selectedFolder == factoryShelf || selectedFolder.startsWith (factoryShelf + "/"))
        return userShelf + selectedFolder.substring (factoryShelf.length());

    return selectedFolder;
}

void PatchBrowser::ensureFolderPath (const juce::String& path)
{
    juce::StringArray components;
    components.addTokens (path, "/", {});
    // Doubled or trailing slashes are ignored: "A//B/" is walked as "A", then "A/B".
    components.removeEmptyStrings();

    juce::String walked, parent;

    for (const auto& component : components)
    {
        walked = walked.isEmpty() ? component : walked + "/" + component;

        if (patchstorage::findFolder (library.folders, walked) == nullptr)
        {
            // Looked up afresh at each step, because adding a folder can reallocate the vectors
            // and leave an older pointer dangling.
            auto* parentNode = parent.isEmpty() ? nullptr : patchstorage::findFolder (library.folders, parent);

            if (parent.isNotEmpty() && parentNode == nullptr)
                return;

            // A component that is not one folder name never reaches the tree or the disk.
            if (! patchstorage::isSafeFolderName (component))
            {
                diag::log ("Refusing the folder name " + component + ": it is not one folder name");
                return;
            }

            auto& siblings = parentNode != nullptr ? parentNode->children : library.folders;
            siblings.push_back ({ component, {} });
            patchstorage::createFolder (walked);
        }

        parent = walked;
    }

    // Reached only when no component was refused. Each ancestor is opened so that the target
    // folder can be seen in the tree.
    juce::String ancestor;

    for (const auto& component : components)
    {
        ancestor = ancestor.isEmpty() ? component : ancestor + "/" + component;
        expandedFolders.addIfNotAlreadyThere (ancestor);
    }

    rebuildTree();
}

void PatchBrowser::writeSoundInfo (int soundIndex)
{
    if (! juce::isPositiveAndBelow (soundIndex, (int) library.sounds.size()))
        return;

    const auto& sound = library.sounds[(size_t) soundIndex];

    if (sound.shelf == factoryShelf)
    {
        patchstorage::writeFactoryNote (sound);
        return;
    }

    // Saving writes the record together with its patch, so the patch is read back first. An
    // unreadable one stops the write rather than being replaced by an empty state.
    const auto state = patchstorage::readPatchState (sound);

    if (state.isEmpty())
        diag::log ("Could not keep the change to " + sound.name + ": its patch would not read");
    else
        patchstorage::save (sound, state);
}

void PatchBrowser::loadSelectedSound()
{
    if (loading || ! juce::isPositiveAndBelow (currentRow, (int) rows.size()))
        return;

    // Blocks re-entry if a callback below selects a row again, and is released on each return
    // path.
    const juce::ScopedValueSetter<bool> guard (loading, true);
    // A copy, so it stays valid even if a callback changes library.sounds.
    const auto sound = library.sounds[(size_t) rows[(size_t) currentRow]];
    const auto state = patchstorage::readPatchState (sound);

    if (state.isEmpty())
    {
        diag::log ("Could not read the patch for " + sound.name);
        return;
    }

    // Set only after a successful read; a failed one leaves the previous sound as the loaded one.
    setLoadedSound (sound.shelf, sound.folder, sound.name);

    if (onLoadPatch)
        onLoadPatch (state);

    if (onSoundName)
        onSoundName (sound.name);

    repaint();
}

int PatchBrowser::findLoadedSound() const
{
    if (! hasLoadedSound)
        return -1;

    for (int i = 0; i < (int) library.sounds.size(); ++i)
    {
        const auto& sound = library.sounds[(size_t) i];

        // All three must match, since a name may recur in another folder or shelf.
        if (sound.name == loadedName && sound.shelf == loadedShelf && sound.folder == loadedFolder)
            return i;
    }

    return -1;
}

PatchEntry* PatchBrowser::selectedSound()
{
    // Points into library.sounds, so it must not be kept across a change to that vector.
    return juce::isPositiveAndBelow (currentRow, (int) rows.size()) ? &library.sounds[(size_t) rows[(size_t) currentRow]]
                                                                    : nullptr;
}

const PatchEntry* PatchBrowser::selectedSound() const
{
    return const_cast<PatchBrowser*> (this)->selectedSound();
}
} // namespace vantorel
