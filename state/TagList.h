#pragma once

#include <juce_core/juce_core.h>

namespace vantorel::patchstorage
{
// The tag list rule: split at every "|" and ",", trim each piece, drop empty pieces and every
// piece equal to an earlier one ignoring letter case (the earlier one stays).
juce::StringArray parseTagList (const juce::String& text);

// Rewrites "tags.txt": one tag a line, CR LF between lines, none after the last, UTF-8 without
// a byte-order mark, through a temporary file. True when the file was replaced. Logs nothing.
bool saveTagList (const juce::StringArray& tags);

// The tags of "tags.txt": CR and LF count as separators too; a missing or unreadable file
// gives no tags.
juce::StringArray readTagListFile();

// Appends each tag that no tag of the vocabulary equals exactly (letter case counts).
void mergeTags (juce::StringArray& vocabulary, const juce::StringArray& tags);
} // namespace vantorel::patchstorage
