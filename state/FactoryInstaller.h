#pragma once

#include "state/FactoryResources.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace vantorel
{
// One factory sound as read from its embedded resource: its "path" and "name" attributes and
// the whole patch file as text.
struct FactorySound
{
    juce::String path;
    juce::String name;
    juce::String text;
};

namespace patchstorage
{
// The bank version this build installs, and the marker file in the factory shelf that records it.
inline constexpr const char* factoryBankVersion = "1.0.2";
inline constexpr const char* factoryMarkerName = ".installed";

// The shelf folder "Factory" of the patch folder (juce::File() without a documents folder).
juce::File factoryShelfFolder();

// Reads one resource as a patch file. False when it is missing, empty, not XML, its root is not
// "VANTORELPATCH" (letter case ignored), or its "path" or "name" is empty.
bool readFactorySound (const FactoryResourceTable& table, const char* resourceName, FactorySound& sound);
bool readFactorySound (const char* resourceName, FactorySound& sound);

// Every resource whose source file ends in ".vantorelpatch", read in table order; one that does
// not read is left out and logged.
std::vector<FactorySound> factorySounds (const FactoryResourceTable& table);
std::vector<FactorySound> factorySounds();

// Deletes every patch file below the factory shelf that the given bank does not hold.
void removeRetiredFactorySounds (const std::vector<FactorySound>& sounds);

// Retires old files, writes every factory sound into its folder of the factory shelf (CR LF line
// ends, through temporary files) and writes the marker. Returns the count of sounds written;
// with no sounds at all only the retire step runs and no marker is written.
int installFactorySounds (const FactoryResourceTable& table);
int installFactorySounds();

// True when the marker exists and holds the bank version (white space around it ignored).
bool isFactoryMarkerCurrent();

// Installs when the marker is not current; returns the count written (0 when it was current).
// While a background install runs it does nothing, so a library scan meanwhile does not install
// a second time.
int installFactorySoundsIfStale (const FactoryResourceTable& table);
int installFactorySoundsIfStale();

// When the marker is not current, installs the built-in bank on a thread of its own and then calls
// done with the count on the message thread; returns false (and never calls done) when there was
// nothing to install. A first start shows its window without waiting for the bank.
bool installFactorySoundsInBackground (std::function<void (int count)> done);
// Returns once no background install is running.
void waitForBackgroundInstall();
} // namespace patchstorage
} // namespace vantorel
