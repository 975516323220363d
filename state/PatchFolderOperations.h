#pragma once

#include <juce_core/juce_core.h>

namespace vantorel::patchstorage
{
// Folder operations on disk, on "/"-separated paths below the patch folder. All of them refuse
// unsafe paths (empty, ".", ".." or separator-bearing components), and the shelf "Factory"
// (which only the factory installer writes) with one log line and false; renaming and deleting
// also refuse the shelves themselves.

// Makes the folder (and missing parents) unless it exists. False when that fails (not logged).
bool createFolder (const juce::String& relativeFolderPath);

// Moves the folder from one path to another. A change of letter case only is a real rename
// wherever the platform tells such names apart. Never replaces anything at the target.
bool renameFolder (const juce::String& fromPath, const juce::String& toPath);

// Deletes the folder with everything in it; true when it does not exist. The empty path (the
// patch folder itself) is refused as lying outside the patch folder.
bool deleteFolder (const juce::String& relativeFolderPath);
} // namespace vantorel::patchstorage
