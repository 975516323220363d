/*
 * Turns the library into what the browser lists: rows holds the sound indices that pass the
 * filters, in sort order, and treeRows holds the folder rows not hidden by a collapsed parent.
 * applyFilter has to run after a change to the filters, the sort order or the sounds, and it
 * carries the selection over by sound, not by row. rebuildTree is needed when folders or their
 * expanded state change; it does not repaint, so applyFilter follows it. Both bring their scroll
 * position back into range.
 */
#include "ui/browser/PatchBrowser.h"

#include "state/PatchStorage.h"
#include "ui/browser/FolderReveal.h"
#include "ui/browser/SoundOrder.h"

#include <algorithm>

namespace vantorel
{
namespace
{
// The slash keeps "A/Bass" from also taking in "A/Bass 2".
bool isInOrBelow (const juce::String& folderPath, const juce::String& folder)
{
    return folderPath == folder || folderPath.startsWith (folder + "/");
}

// All filters must agree, and a sound must carry every chosen tag. The search text needs only one
// match among name, author, category and tags. The tags are joined with spaces, so "warm pad" also
// finds the neighbouring tags "warm" and "pad".
bool keepsSound (const PatchEntry& sound, bool favouritesOnly, const juce::String& folder,
                 const juce::StringArray& tagFilters, const juce::String& query)
{
    if (favouritesOnly && ! sound.favourite)
        return false;

    if (folder.isNotEmpty() && ! isInOrBelow (sound.folderPath(), folder))
        return false;

    for (const auto& tag : tagFilters)
        if (! sound.tags.contains (tag))
            return false;

    if (query.isEmpty())
        return true;

    return sound.name.containsIgnoreCase (query) || sound.author.containsIgnoreCase (query)
           || sound.category.containsIgnoreCase (query) || sound.tags.joinIntoString (" ").containsIgnoreCase (query);
}

// Adds a folder and then its children, depth first, so each child follows its parent in display
// order. A collapsed folder adds only its own row, whatever is expanded below it.
void appendTreeRows (std::vector<PatchBrowser::TreeRow>& rows, const PatchFolder& folder,
                     const juce::String& parentPath, int depth, const juce::StringArray& expanded)
{
    PatchBrowser::TreeRow row;
    row.name = folder.name;
    row.path = parentPath.isEmpty() ? folder.name : parentPath + "/" + folder.name;
    row.depth = depth;
    row.hasChildren = ! folder.children.empty();
    row.expanded = expanded.contains (row.path);
    rows.push_back (row);

    if (row.expanded)
        for (const auto& child : folder.children)
            appendTreeRows (rows, child, row.path, depth + 1, expanded);
}
} // namespace

void PatchBrowser::applyFilter()
{
    // Remembers the sound behind the current row, because row numbers mean nothing after the
    // rebuild. Callers that erased sounds must set currentRow to -1 first.
    const auto current = juce::isPositiveAndBelow (currentRow, (int) rows.size()) ? rows[(size_t) currentRow] : -1;

    rows.clear();
    const auto query = searchBox.getText().trim();

    for (int i = 0; i < (int) library.sounds.size(); ++i)
        if (keepsSound (library.sounds[(size_t) i], favouritesOnly, selectedFolder, tagFilters, query))
            rows.push_back (i);

    // A stable sort keeps sounds that compare equal in library order, so they do not jump about
    // between refreshes.
    std::stable_sort (rows.begin(), rows.end(), SoundOrder { &library.sounds, sortColumn, sortAscending });

    const auto at = std::find (rows.begin(), rows.end(), current);
    currentRow = (current >= 0 && at != rows.end()) ? (int) (at - rows.begin()) : -1;

    // Sounds that are filtered out also leave the selection, so an action cannot touch a sound the
    // user no longer sees.
    picked.erase (std::remove_if (picked.begin(), picked.end(),
                                  [this] (int sound) { return std::find (rows.begin(), rows.end(), sound) == rows.end(); }),
                  picked.end());

    if (picked.empty() && currentRow != -1)
        picked = { rows[(size_t) currentRow] };

    if (anchorRow >= -1)
        anchorRow = std::min (anchorRow, (int) rows.size() - 1);
    else
        anchorRow = -1;

    syncNotesEditor();

    // Keeps the last page full: 30 rows with 20 visible allow a scroll of at most 10.
    listScroll = listScroll < 0 ? 0 : std::min (listScroll, std::max (0, (int) rows.size() - visibleRowCount()));
    repaint();
}

void PatchBrowser::rebuildTree()
{
    treeRows.clear();

    for (const auto& shelf : library.folders)
        appendTreeRows (treeRows, shelf, {}, 0, expandedFolders);

    const auto fitting = treeArea.getHeight() / 18;
    treeScroll = treeScroll < 0 ? 0 : std::min (treeScroll, std::max (0, (int) treeRows.size() - fitting));
}

// Counts whole rows of 20 pixels, so a height of 409 gives 20. At least 1 is returned even before
// the list has a size, so that a page step is never zero.
int PatchBrowser::visibleRowCount() const
{
    return std::max (1, listArea.getHeight() / 20);
}

// Scrolls only as far as needed. With 10 visible rows and a scroll of 0, row 12 moves the scroll
// to 3, which puts it at the bottom.
void PatchBrowser::ensureRowVisible (int row)
{
    const auto visible = visibleRowCount();

    if (row < listScroll)
        listScroll = row;
    else if (row >= listScroll + visible)
        listScroll = row + 1 - visible;

    listScroll = listScroll < 0 ? 0 : std::min (listScroll, std::max (0, (int) rows.size() - visible));
}

// Covers the same four settings that the clear button resets in runAction. The sort order is not a
// filter.
bool PatchBrowser::hasActiveFilter() const
{
    return selectedFolder.isNotEmpty() || ! tagFilters.isEmpty() || favouritesOnly || searchBox.getText().isNotEmpty();
}

juce::File PatchBrowser::folderToReveal() const
{
    const auto root = patchstorage::patchFolder();

    if (selectedFolder.isEmpty() || root == juce::File())
        return root;

    // The selected path comes from the tree, but is still mapped component by component so it
    // can never name anything outside the patch folder.
    const auto folder = patchstorage::folderFor (selectedFolder);
    // The folder may have vanished from disk since the tree was built, in which case the patch
    // folder is shown.
    return folder.isDirectory() ? folder : root;
}

void PatchBrowser::revealSelectedFolder() const
{
    const auto folder = folderToReveal();

    if (folder != juce::File())
        revealFolderInFileBrowser (folder);
}
} // namespace vantorel
