#pragma once

#include <juce_core/juce_core.h>

namespace vantorel::platform
{
// The per-user application-data folder (on Linux the XDG config folder: $XDG_CONFIG_HOME when it
// is an absolute path, otherwise ~/.config). Returns juce::File() when no usable absolute folder
// can be had; callers treat that as "unavailable" and never build paths on it.
juce::File userAppDataFolder();

// The user's documents folder ($XDG_DOCUMENTS_DIR when it is an absolute path, otherwise JUCE's
// documents location). Returns juce::File() when unavailable, as above.
juce::File documentsFolder();
} // namespace vantorel::platform
