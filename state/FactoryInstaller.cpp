/*
 * Writes the patches baked into the program out as files in the factory shelf of the patch folder,
 * and deletes shelf files that the bank does not hold. Resources are parsed into sounds, whose
 * "path" and "name" give the target file; an install then retires, writes and last of all records
 * the bank version in a marker. The stale checks compare that marker first, so a current shelf is
 * left alone. A mutex runs installs one after another, while an atomic flag shows other callers
 * that a background install is under way.
 */
#include "state/FactoryInstaller.h"

#include "platform/DiagnosticLog.h"
#include "state/BoundedXml.h"
#include "state/FileReplacement.h"
#include "state/PatchPaths.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <mutex>
#include <set>

namespace vantorel::patchstorage
{
namespace
{
// The marker holds a version number; a larger file is not one of ours.
constexpr juce::int64 maximumMarkerBytes = 256;

// A factory sound may only be filed in the factory shelf, below it, through safe components.
bool isInstallablePath (const juce::String& path)
{
    return isSafeRelativePath (path) && isInFactoryShelf (path);
}

// The one place where a sound becomes a file location. Retiring and installing both use it, so a
// file written by one run is found in the expected set of the next.
juce::File factorySoundFile (const juce::File& root, const FactorySound& sound)
{
    return detail::childOf (detail::folderIn (root, sound.path), patchFileNameFor (sound.name));
}

// Deletes by difference: the paths the bank would write are collected first, and a patch file that
// is not among them goes. With an empty bank the set is empty, so every patch file that passes the
// checks is deleted, a user's own included. Other files, such as the marker, stay because of the
// extension test.
void retireFrom (const juce::File& root, const juce::File& shelf, const std::vector<FactorySound>& sounds)
{
    std::set<juce::String> expected;

    for (const auto& sound : sounds)
        if (isSafeRelativePath (sound.path))
            expected.insert (factorySoundFile (root, sound).getFullPathName());

    int removed = 0;

    // Links are not followed: a linked folder may hold files that are not the shelf's to delete.
    for (const auto& file :
         shelf.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
    {
        if (! file.getFileName().endsWith (patchFileExtension) || ! detail::liesInside (file, shelf))
            continue;

        // On Windows the relative path comes with back slashes, while the check is given forward
        // ones: "Factory\Bass" is tested as "Factory/Bass".
        if (! isSafeRelativePath (
                file.getParentDirectory().getRelativePathFrom (root).replaceCharacter ('\\', '/')))
            continue;

        if (expected.count (file.getFullPathName()) != 0)
            continue;

        if (file.deleteFile())
        {
            diag::log ("Removed the retired factory sound " + file.getFullPathName());
            ++removed;
        }
        else
        {
            diag::log ("Could not remove the retired factory sound " + file.getFullPathName());
        }
    }

    if (removed > 0)
        diag::log ("Removed " + juce::String (removed) + " retired factory sound(s)");
}

juce::File markerIn (const juce::File& shelf)
{
    return shelf == juce::File() ? juce::File() : shelf.getChildFile (factoryMarkerName);
}
} // namespace

juce::File factoryShelfFolder()
{
    const auto root = patchFolder();
    return root == juce::File() ? juce::File() : root.getChildFile (factoryShelfName);
}

// Fills sound once the root tag has matched but before path and name are tested, so on false it
// may hold partial data and must not be used. The text is kept as read; line ends change only on
// installing.
bool readFactorySound (const FactoryResourceTable& table, const char* resourceName, FactorySound& sound)
{
    int size = 0;
    const auto* data = table.getNamedResource (resourceName, size);

    if (data == nullptr || size < 1)
        return false;

    const auto text = juce::String::createStringFromData (data, size);
    const auto xml = parseBoundedXml (text);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase ("VANTORELPATCH"))
        return false;

    sound.path = xml->getStringAttribute ("path");
    sound.name = xml->getStringAttribute ("name");
    sound.text = text;
    return sound.path.isNotEmpty() && sound.name.isNotEmpty();
}

bool readFactorySound (const char* resourceName, FactorySound& sound)
{
    return readFactorySound (builtInFactoryResources(), resourceName, sound);
}

std::vector<FactorySound> factorySounds (const FactoryResourceTable& table)
{
    std::vector<FactorySound> sounds;
    // A negative size cast to size_t would ask for a huge reservation, hence the floor of 0.
    sounds.reserve ((size_t)juce::jmax (0, table.size()));

    for (int i = 0; i < table.size(); ++i)
    {
        const juce::String filename (juce::CharPointer_UTF8 (table.originalFilename (i)));

        if (! filename.endsWithIgnoreCase (patchFileExtension))
            continue;

        FactorySound sound;

        if (readFactorySound (table, table.resourceName (i), sound))
            sounds.push_back (std::move (sound));
        else
            diag::log ("Baked-in factory sound is not a patch: " + filename);
    }

    return sounds;
}

std::vector<FactorySound> factorySounds()
{
    return factorySounds (builtInFactoryResources());
}

void removeRetiredFactorySounds (const std::vector<FactorySound>& sounds)
{
    const auto root = patchFolder();

    if (root == juce::File())
        return;

    const auto shelf = root.getChildFile (factoryShelfName);

    if (shelf.isDirectory())
        retireFrom (root, shelf, sounds);
}

int installFactorySounds (const FactoryResourceTable& table)
{
    // Installs run one at a time in the process: a library read on another thread (or in another
    // instance) may install while the user asks for a reinstall, and two writers of one file fail.
    static std::mutex installing;
    const std::lock_guard<std::mutex> hold (installing);

    const auto sounds = factorySounds (table);
    const auto root = patchFolder();

    if (root == juce::File())
        return 0;

    const auto shelf = root.getChildFile (factoryShelfName);

    if (shelf.isDirectory())
        retireFrom (root, shelf, sounds);

    if (sounds.empty())
        return 0;

    int written = 0;

    for (const auto& sound : sounds)
    {
        if (! isInstallablePath (sound.path))
        {
            diag::log ("Refusing to install a factory sound filed at " + sound.path);
            continue;
        }

        const auto folder = detail::folderIn (root, sound.path);
        const auto file = factorySoundFile (root, sound);

        if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
        {
            diag::log ("Could not make the factory shelf " + folder.getFullPathName());
            continue;
        }

        if (replaceFileWithText (file, withCrLfLineEnds (sound.text)))
            ++written;
        else
            diag::log ("Could not install the factory sound " + file.getFullPathName());
    }

    if (written > 0)
        diag::log ("Installed " + juce::String (written) + " factory sound(s)");

    // Comes last, so an install cut off part way leaves the earlier marker, and a stale one leads
    // to another install at the next check.
    replaceFileWithText (markerIn (shelf), factoryBankVersion);
    return written;
}

int installFactorySounds()
{
    return installFactorySounds (builtInFactoryResources());
}

bool isFactoryMarkerCurrent()
{
    const auto marker = markerIn (factoryShelfFolder());

    // The size is tested before loading, so an oversized file is not read into memory.
    if (marker.getFullPathName().isEmpty() || ! marker.existsAsFile()
        || marker.getSize() > maximumMarkerBytes)
        return false;

    // Equality, not order: a marker from a newer bank also counts as stale.
    return marker.loadFileAsString().trim() == factoryBankVersion;
}

namespace
{
std::atomic<bool> installingInBackground{false};
} // namespace

int installFactorySoundsIfStale (const FactoryResourceTable& table)
{
    // Does not wait for the running install, so the caller may go on with a shelf that is only
    // partly filled.
    if (installingInBackground.load())
        return 0;
    return isFactoryMarkerCurrent() ? 0 : installFactorySounds (table);
}

bool installFactorySoundsInBackground (std::function<void (int count)> done)
{
    // The marker test comes first, so a current shelf leaves the flag untouched. exchange sets the
    // flag and tells whether it was set already, so of two callers at once only one starts a
    // thread.
    if (isFactoryMarkerCurrent() || installingInBackground.exchange (true))
        return false;

    juce::Thread::launch ([done = std::move (done)]() mutable {
        const int count = installFactorySounds (builtInFactoryResources());
        // Cleared before the callback is posted, so done may still be pending when
        // waitForBackgroundInstall returns.
        installingInBackground.store (false);
        juce::MessageManager::callAsync ([done = std::move (done), count] {
            if (done)
                done (count);
        });
    });
    return true;
}

void waitForBackgroundInstall()
{
    while (installingInBackground.load())
        juce::Thread::sleep (5);
}

int installFactorySoundsIfStale()
{
    return installFactorySoundsIfStale (builtInFactoryResources());
}
} // namespace vantorel::patchstorage
