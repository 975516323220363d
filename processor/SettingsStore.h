#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace vantorel
{
// The one settings file that the standalone program and every plug-in instance share. On Linux
// it lives beside the logs: <XDG config folder>/Vantorel/Vantorel.settings. Every change is
// saved at once, under the inter-process lock "VANTOREL.settings". With no usable config
// folder the settings are kept in memory only.
juce::PropertiesFile::Options settingsFileOptions();

juce::InterProcessLock& settingsProcessLock();

// The settings file in use: the standalone program's own file when it has set one, otherwise
// the plug-in file while some processor holds it, otherwise null (callers then neither read nor
// write). Message thread.
juce::PropertiesFile* userSettings();

// The standalone program's file while the standalone flag is set, otherwise null.
juce::PropertiesFile* standaloneSettings();

bool isRunningStandalone();
void setRunningStandalone (bool isStandalone);

// Not owned; the standalone application clears it before its file goes away.
void setStandaloneSettings (juce::PropertiesFile* settings);

// For a processor creating its editor: the process's shared plug-in file, created from the
// options on first use and shared while any holder keeps it; reloaded from disk on every call
// so changes made by other instances show up.
std::shared_ptr<juce::PropertiesFile> acquirePluginSettings();

// Reads the file again from disk. JUCE's XML parser can hang or recurse without bound on broken
// markup (see state/BoundedXml.h), and reads past the end of a file whose bytes are not valid
// UTF-8; any program of the user can write this file, so a file that is not plainly well-formed
// valid UTF-8 is first moved aside (to "Vantorel.settings.unreadable") and
// the settings keep what they held. Message thread.
bool reloadSettings (juce::PropertiesFile& settings);
} // namespace vantorel
