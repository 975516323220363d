#pragma once

#include <juce_core/juce_core.h>

namespace vantorel
{
// One sound of the patch library, as the browser holds it. A plain value: copies share nothing.
// Where the sound lies on disk follows from shelf and folder (see patchstorage::fileFor).
struct PatchEntry
{
    juce::String name;
    juce::String shelf;  // first component of the folder path: "Factory", "User", ...
    juce::String folder; // the rest below the shelf, "/"-separated; empty directly in the shelf
    juce::String category;
    juce::String author;
    juce::String description;
    juce::String notes;
    juce::StringArray tags;
    juce::StringArray factoryTags; // a factory sound's tags as its installed file has them
    int rating = 0;                // 0..5, 0 = not rated
    bool favourite = false;

    // shelf + "/" + folder, or the shelf alone.
    juce::String folderPath() const;

    // Same name and same folder path, letter case counting.
    bool isSameSound (const PatchEntry& other) const;

    // Moves the sound's file to the file of newName in the same folder, rewriting its "name".
    // Neither changes this entry; the caller updates its copy of the library. Both refuse the
    // shelf "Factory" and report every failure with false and one log line.
    bool renameTo (const juce::String& newName) const;
    bool remove() const;
};
} // namespace vantorel
