#pragma once

#include "state/FactoryResources.h"
#include "state/PatchLibrary.h"

namespace vantorel::patchstorage
{
// The library before anything is read: the shelves "Factory" (with its default folders) and
// "User", no sounds, and the 16 default tags.
PatchLibrary defaultLibrary();

// Builds the library the browser shows: makes the default folders, installs the factory bank
// when its marker is stale, scans the shelves ("Factory", "User" and the extra ones), reads
// every patch file in them, applies the factory notes and gathers the tag vocabulary (default
// tags, the sounds' tags, then "tags.txt"). Never fails as a whole; unreadable files are left
// out and logged. Without a documents folder it returns the default tags and nothing else.
PatchLibrary load (const juce::StringArray& extraShelves, const FactoryResourceTable& factoryResources);
PatchLibrary load (const juce::StringArray& extraShelves);

// Appends a node per subfolder of the folder (hidden ones included, linked ones skipped), in
// natural name order, each scanned to its whole depth.
void scanFolders (const juce::File& folder, PatchFolder& node);
} // namespace vantorel::patchstorage
