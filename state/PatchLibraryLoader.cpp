/*
 * Builds the browser's library from disk. The order of steps matters: the default folders and the
 * factory sounds must be in place before the scan, the scan decides which shelves are searched for
 * patch files, and the factory notes are applied before the sounds' tags are merged into the
 * vocabulary. Both folder walks stop at the same fixed depth and do not enter the linked folders
 * they meet.
 */
#include "state/PatchLibraryLoader.h"

#include "platform/DiagnosticLog.h"
#include "state/FactoryInstaller.h"
#include "state/FactoryNotes.h"
#include "state/PatchFile.h"
#include "state/PatchPaths.h"
#include "state/TagList.h"

#include <algorithm>

namespace vantorel::patchstorage
{
namespace
{
// Deeper trees than this are not walked: a folder loop the link check misses (a bind mount)
// must not recurse for ever.
constexpr int maximumFolderDepth = 64;

// Natural order compares runs of digits as numbers, so "Bass 2" comes before "Bass 10"; the false
// makes it ignore letter case.
bool naturalLess (const juce::String& a, const juce::String& b)
{
    return a.compareNatural (b, false) < 0;
}

// Works from the top down, so a parent is made before its children. Existing folders are left
// alone, and a default folder deleted on disk comes back at the next load.
void makeDefaultFolders (const juce::File& root, const std::vector<PatchFolder>& nodes,
                         const juce::String& parentPath)
{
    for (const auto& node : nodes)
    {
        const auto path = parentPath.isEmpty() ? node.name : parentPath + "/" + node.name;
        const auto folder = detail::folderIn (root, path);

        if (! folder.isDirectory())
            folder.createDirectory();

        makeDefaultFolders (root, node.children, path);
    }
}

void scanInto (const juce::File& folder, PatchFolder& node, int depth)
{
    // The starting folder has depth 0, so nodes are listed down to 64 levels below it, and folders
    // at that level appear without children.
    if (depth >= maximumFolderDepth)
        return;

    auto subfolders =
        folder.findChildFiles (juce::File::findDirectories, false, "*", juce::File::FollowSymlinks::no);
    // A search that does not recurse can still list a link to a folder, so links are dropped here;
    // following one could loop or lead out of the library.
    subfolders.removeIf ([] (const juce::File& f) { return f.isSymbolicLink(); });
    std::stable_sort (subfolders.begin(), subfolders.end(),
                      [] (const juce::File& a, const juce::File& b)
                      { return naturalLess (a.getFileName(), b.getFileName()); });

    for (const auto& subfolder : subfolders)
    {
        PatchFolder child{subfolder.getFileName(), {}};
        // The child is filled before it joins node.children, so no reference into that vector is
        // held while it grows.
        scanInto (subfolder, child, depth + 1);
        node.children.push_back (std::move (child));
    }
}

// Every patch file below the folder, at any depth, without entering linked folders.
void collectPatchFiles (const juce::File& folder, juce::Array<juce::File>& files, int depth)
{
    if (depth >= maximumFolderDepth)
        return;

    for (const auto& entry : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*",
                                                    juce::File::FollowSymlinks::no))
    {
        if (entry.isDirectory())
        {
            // This skips linked folders; a linked patch file is no directory and takes the other
            // branch.
            if (! entry.isSymbolicLink())
                collectPatchFiles (entry, files, depth + 1);
        }
        else if (entry.getFileName().endsWith (patchFileExtension))
        {
            files.add (entry);
        }
    }
}
} // namespace

PatchLibrary defaultLibrary()
{
    PatchLibrary library;

    PatchFolder bass{"Bass", {{"Sub", {}}, {"Reese", {}}, {"Acid", {}}}};
    PatchFolder factory{factoryShelfName, {bass}};

    for (const auto* name : {"Lead", "Pad", "Keys", "Pluck", "Percussion", "Texture", "Sequence"})
        factory.children.push_back ({name, {}});

    library.folders.push_back (std::move (factory));
    library.folders.push_back ({userShelfName, {}});

    library.tags = {"Analog",   "Digital", "Dark",    "Bright", "Wide",  "Mono",     "Soft",   "Hard",
                    "Evolving", "Short",   "Detuned", "Clean",  "Dirty", "Metallic", "Wooden", "Noisy"};
    return library;
}

void scanFolders (const juce::File& folder, PatchFolder& node)
{
    scanInto (folder, node, 0);
}

PatchLibrary load (const juce::StringArray& extraShelves, const FactoryResourceTable& factoryResources)
{
    auto library = defaultLibrary();
    const auto root = patchFolder();

    if (root == juce::File())
    {
        // The default shelves go, since no folder on disk backs them; the default tags stay.
        library.folders.clear();
        return library;
    }

    makeDefaultFolders (root, library.folders, {});
    installFactorySoundsIfStale (factoryResources);

    PatchFolder scanned;
    scanFolders (root, scanned);

    auto shelves = extraShelves;
    shelves.add (factoryShelfName);
    shelves.add (userShelfName);

    // The default tree has done its work once its folders are made. From here the folders come
    // from the scan, so those made by the user appear as well.
    library.folders.clear();

    // Top-level folders that are not shelves are dropped, and their patch files with them, since
    // the search below covers just the shelves kept. The false makes the comparison heed letter
    // case, so a folder "user" is not the shelf "User".
    for (auto& node : scanned.children)
        if (shelves.contains (node.name, false))
            library.folders.push_back (std::move (node));

    juce::Array<juce::File> files;

    // The shelf name came from a directory listing, so childOf takes it literally; folderIn would
    // make it legal first and could arrive at another folder.
    for (const auto& shelf : library.folders)
        collectPatchFiles (detail::childOf (root, shelf.name), files, 0);

    // Sorting by the full path makes the order of the sounds independent of the order in which the
    // file system lists them.
    std::stable_sort (files.begin(), files.end(),
                      [] (const juce::File& a, const juce::File& b)
                      { return naturalLess (a.getFullPathName(), b.getFullPathName()); });

    for (const auto& file : files)
    {
        // A new entry for each file, so nothing from an earlier or failed read carries over.
        PatchEntry entry;

        if (! readPatchInfo (file, entry))
        {
            diag::log ("Ignoring unreadable patch " + file.getFullPathName());
            continue;
        }

        // The tags as read from the file are kept aside here, before applyFactoryNotes works on
        // the sounds.
        if (entry.shelf == factoryShelfName)
            entry.factoryTags = entry.tags;

        library.sounds.push_back (std::move (entry));
    }

    applyFactoryNotes (library.sounds);

    for (const auto& sound : library.sounds)
        mergeTags (library.tags, sound.tags);

    mergeTags (library.tags, readTagListFile());
    return library;
}

PatchLibrary load (const juce::StringArray& extraShelves)
{
    return load (extraShelves, builtInFactoryResources());
}
} // namespace vantorel::patchstorage
