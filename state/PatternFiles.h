#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// Pattern files (".vantorelpattern": a pattern document as multi-line JSON with CR LF line
// ends) and the user pattern folder "Patterns" beside "Patches" in the documents folder's
// "Vantorel" folder. Message thread only; nothing here throws or logs, results carry failure.

namespace vantorel
{
extern const char* const patternFileExtension; // ".vantorelpattern"

// One row of the pattern picker.
struct PatternListEntry
{
    juce::String name;
    juce::String category; // a factory category, or "User"
    bool isFactory = false;
    int factoryIndex = -1; // row of factoryPatterns(); -1 for a user pattern
    juce::File file; // the user pattern's file; empty for a factory pattern
};

// The parsed JSON of a file, or a void var for an empty path, a folder, a missing file, a file
// over the size limit, or text that is not JSON within the nesting and size limits.
juce::var readPatternFile (const juce::File& file);

// Writes `document` (which must be an object) through a temporary file beside the target that
// then replaces it; true when the target now holds the document. On any failure the target
// keeps its previous content and the temporary file is gone.
bool writePatternFile (const juce::var& document, const juce::File& file);

// Documents / "Vantorel" / "Patterns", created when missing. juce::File() when the documents
// folder is unavailable; every operation below then refuses or lists no user patterns.
juce::File userPatternFolder();

// The name as it is used for a file: trimmed, made a legal file name, without control
// characters and leading full stops (so it is never hidden, ".", ".." or a path). Empty when
// nothing usable is left.
juce::String legalPatternName (const juce::String& name);

// Saves under the legal name, replacing a user pattern of that name. Sets the document's
// "name" to the legal name and its "category" to "User" (on the caller's object). Returns the
// file written, or juce::File() when the name is unusable, the document is no object or the
// write fails.
juce::File saveUserPattern (juce::var document, const juce::String& name);

// Renames a user pattern's file and the name inside it. Refused (juce::File(), nothing
// touched) for factory entries, unusable names, files that are not user pattern files, and
// targets that are another existing file. A change of letter case only is done in place.
juce::File renameUserPattern (const PatternListEntry& entry, const juce::String& newName);

// Deletes a user pattern's file. Refused for factory entries and for any file that is not a
// pattern file directly inside the user pattern folder.
bool deleteUserPattern (const PatternListEntry& entry);

// The factory patterns in table order, then the user folder's pattern files sorted by path
// ignoring case (hidden files and sub-folders are not listed; contents are not read).
std::vector<PatternListEntry> listPatterns();

// The document behind a picker row, or a void var.
juce::var patternDocumentForEntry (const PatternListEntry& entry);
} // namespace vantorel
