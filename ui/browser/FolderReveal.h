#pragma once

#include <juce_core/juce_core.h>

namespace vantorel
{
// The command that shows a folder in the desktop's file browser: "xdg-open" and the folder's
// full path as its own argument, never a shell line, so no character of a folder name can
// become part of a command.
juce::StringArray revealCommandFor (const juce::File& folder);

// Runs that command on a short-lived thread of its own; the caller does not wait for it.
void revealFolderInFileBrowser (const juce::File& folder);
} // namespace vantorel
