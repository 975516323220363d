#pragma once

#include "state/PatchEntry.h"

#include <juce_core/juce_core.h>

namespace vantorel::patchstorage
{
inline constexpr const char* patchFileExtension = ".vantorelpatch";
inline constexpr const char* factoryShelfName = "Factory";
inline constexpr const char* userShelfName = "User";

// The folder "Vantorel" in the user's documents folder, holding "Patches", "tags.txt" and
// "factory-notes.xml". juce::File() when there is no documents folder: nothing is then read
// or written anywhere (paths are never built from an empty base). Nothing is created.
juce::File libraryFolder();

// "Vantorel/Patches" in the documents folder, created when missing ("Patch folder could not
// be created: " is logged when that fails; the folder is returned anyway). juce::File() when
// there is no documents folder, logged as "Patch folder is unavailable: there is no documents
// folder". Recomputed on every call.
juce::File patchFolder();

// The folder on disk for a "/"-separated path below the patch folder: each component is made a
// legal file name; components that are then empty, "." or ".." are skipped, so the result
// always lies in the patch folder (or is the patch folder). Nothing is created.
juce::File folderFor (const juce::String& relativeFolderPath);

// The folder's path relative to the patch folder, with "/" separators.
juce::String relativePath (const juce::File& folder);

// One folder name that names exactly one entry inside its parent: not empty, no "/" or "\",
// not "." or "..", and still none of these once made a legal file name.
bool isSafeFolderName (const juce::String& name);

// A path that writers may use: at least one component, and every component a safe folder name
// (so no leading, trailing or doubled "/", no "." or ".." components).
bool isSafeRelativePath (const juce::String& relativeFolderPath);

// The first "/" component of a path (all of it when there is no "/").
juce::String shelfOf (const juce::String& relativeFolderPath);

// True when the path is the shelf "Factory" or lies below it.
bool isInFactoryShelf (const juce::String& relativeFolderPath);

// The legal file name of a sound's name with the patch extension.
juce::String patchFileNameFor (const juce::String& soundName);

// The file that holds, or will hold, the sound: the legal file name of its name in its folder,
// else the first patch file of that folder whose "name" is the sound's name exactly, else the
// expected file (not existing yet). juce::File() without a documents folder.
juce::File fileFor (const PatchEntry& entry);

// "tags.txt" and "factory-notes.xml" beside the patch folder; juce::File() without a documents
// folder.
juce::File tagListFile();
juce::File factoryNotesFile();

namespace detail
{
// The same mappings against a patch folder already worked out, so one operation asks for it
// (and logs its absence) once.
juce::File folderIn (const juce::File& patchRoot, const juce::String& relativeFolderPath);
juce::File fileIn (const juce::File& patchRoot, const PatchEntry& entry);

// folder / name, with the name taken literally (getChildFile would read "~" as home, "." and
// ".." as steps). The name must be one legal file name.
juce::File childOf (const juce::File& folder, const juce::String& legalName);

// True when the file lies below the folder at any depth (the folder itself is not inside).
bool liesInside (const juce::File& file, const juce::File& folder);
} // namespace detail
} // namespace vantorel::patchstorage
