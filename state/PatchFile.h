#pragma once

#include "state/PatchEntry.h"

#include <juce_core/juce_core.h>

namespace vantorel::patchstorage
{
// A ".vantorelpatch" file: UTF-8 XML, root "VANTORELPATCH" carrying the sound's metadata, one
// child "STATE" holding the processor's state document. The state document is passed through
// untouched: this layer never looks inside it.

// Fills the entry's metadata from the file (shelf and folder from where the file lies);
// factoryTags is left alone. False, with the entry untouched, when the file is not XML or its
// root is not "VANTORELPATCH" (letter case ignored). Logs nothing.
bool readPatchInfo (const juce::File& file, PatchEntry& entry);

// The state document of the sound's file as XML text (declaration, CR LF line ends), or empty
// text when the file does not read or has no "STATE" element with a child. Logs nothing.
juce::String readPatchState (const PatchEntry& entry);

// Writes the sound with the given state document (any XML root) to fileFor (entry), replacing
// the file through a temporary one. Refuses the shelf "Factory" and unsafe folder paths;
// every failure logs one line and returns false.
bool save (const PatchEntry& entry, const juce::String& stateXml);

// The reading rules shared by patch files and the factory notes.
int ratingFromText (const juce::String& text);     // leading decimal integer limited to 0..5, else 0
bool favouriteFromText (const juce::String& text); // first non-blank character is 1, t, T, y or Y
} // namespace vantorel::patchstorage
