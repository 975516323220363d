#pragma once

#include "state/PatchEntry.h"
#include "state/PatchFolder.h"

#include <vector>

namespace vantorel
{
// The whole library as the patch browser holds it, by value: the shelves with their folder
// trees, every readable sound, and the tag vocabulary. Filled by patchstorage::load; the folder
// operations below edit the model only (the matching disk operations are in
// PatchFolderOperations.h and run first, except for a new folder).
struct PatchLibrary
{
    std::vector<PatchFolder> folders; // top-level nodes: the shelves
    std::vector<PatchEntry> sounds;
    juce::StringArray tags;

    // Adds a child with a unique name under parentPath ("" = the top level) and returns its
    // path; "" when the parent does not exist, lies in the shelf "Factory", or the name is not
    // one folder name (it holds a separator or is "." or "..").
    juce::String addFolder (const juce::String& parentPath, const juce::String& proposedName);

    // Renames the node (to a unique name among its siblings) and re-files the sounds in and
    // below it; returns the new path, or the old path when nothing changed. A shelf, a folder
    // of the shelf "Factory" and names that are not one folder name are refused.
    juce::String renameFolder (const juce::String& path, const juce::String& newName);

    // Removes the node and every sound filed in or below it. Shelves and folders of the shelf
    // "Factory" are refused.
    void removeFolder (const juce::String& path);
};

namespace patchstorage
{
// The node at a "/"-separated path (names compared with letter case), or null.
PatchFolder* findFolder (std::vector<PatchFolder>& tree, const juce::String& path);
const PatchFolder* findFolder (const std::vector<PatchFolder>& tree, const juce::String& path);

// The proposal (trimmed; "New Folder" when blank), or the first of "name 2", "name 3", ...
// that no sibling under parentPath has, ignoring letter case.
juce::String uniqueFolderName (const PatchLibrary& library, const juce::String& parentPath,
                               const juce::String& proposedName);
} // namespace patchstorage
} // namespace vantorel
