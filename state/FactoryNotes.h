#pragma once

#include "state/PatchEntry.h"

#include <vector>

namespace vantorel::patchstorage
{
// "factory-notes.xml" keeps what the user changed on factory sounds (whose files are never
// written): one "Sound" element per changed sound under the root "FactoryNotes", keyed by
// "key" = folder path + "/" + name, with "notes", "rating", "favourite" and, only when the tags
// differ from the factory file's, "tags".

// The sound's key in the notes file.
juce::String factoryNoteKey (const PatchEntry& entry);

// Records the sound's notes, rating, favourite mark and tags, or drops its element when all of
// them are back to the factory state, and rewrites the whole file through a temporary file.
// A file that exists but cannot be read as factory notes is first moved aside (logged), so
// none of its notes is lost; when it cannot be moved nothing is written. True when written.
bool writeFactoryNote (const PatchEntry& entry);

// Applies the notes file to the sounds of the shelf "Factory", in order: an element with the
// sound's key sets its notes, and its rating, favourite and tags when present. factoryTags
// stays. A missing or unreadable file changes nothing.
void applyFactoryNotes (std::vector<PatchEntry>& sounds);
} // namespace vantorel::patchstorage
