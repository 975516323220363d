#include "state/PatchEntry.h"

#include "platform/DiagnosticLog.h"
#include "state/PatchFile.h"
#include "state/PatchPaths.h"

namespace vantorel
{
namespace
{
// Two paths that name one file: equal as the platform compares file names (with letter case
// on Linux), or, for existing files, the same file on disk (a case-insensitive volume).
bool isSameFile (const juce::File& a, const juce::File& b)
{
    if (a == b)
        return true;

    return a.existsAsFile() && b.existsAsFile() && a.getFileIdentifier() != 0 &&
           a.getFileIdentifier() == b.getFileIdentifier();
}
} // namespace

juce::String PatchEntry::folderPath() const
{
    return folder.isEmpty() ? shelf : shelf + "/" + folder;
}

bool PatchEntry::isSameSound (const PatchEntry& other) const
{
    return name == other.name && folderPath() == other.folderPath();
}

bool PatchEntry::renameTo (const juce::String& newName) const
{
    if (shelf == patchstorage::factoryShelfName)
    {
        diag::log ("Refusing to rename the factory sound " + name);
        return false;
    }

    if (! patchstorage::isSafeRelativePath (folderPath()))
    {
        diag::log ("Refusing to rename " + name + " in the unsafe folder path " + folderPath());
        return false;
    }

    auto target = *this;
    target.name = newName;

    const auto root = patchstorage::patchFolder();
    const auto oldFile = patchstorage::detail::fileIn (root, *this);
    const auto newFile = patchstorage::detail::fileIn (root, target);

    if (oldFile == juce::File() || newFile == juce::File())
        return false;

    if (isSameFile (oldFile, newFile))
    {
        if (newName == name)
            return true;

        // Only the letter case changed on a volume that ignores it, or both names make the
        // same legal file name: the new name lives in the file itself, so rewrite it there.
        const auto state = patchstorage::readPatchState (*this);

        if (state.isEmpty())
        {
            diag::log ("Could not rename " + name + ": its patch would not read");
            return false;
        }

        return patchstorage::save (target, state);
    }

    if (newFile.existsAsFile())
    {
        diag::log ("Not renaming onto " + newFile.getFullPathName() + ": something is there");
        return false;
    }

    const auto state = patchstorage::readPatchState (*this);

    if (state.isEmpty())
    {
        diag::log ("Could not rename " + name + ": its patch would not read");
        return false;
    }

    if (! patchstorage::save (target, state))
        return false;

    if (! oldFile.deleteFile())
        diag::log ("Renamed " + name + " but the old file is still there: " + oldFile.getFullPathName());

    return true;
}

bool PatchEntry::remove() const
{
    if (shelf == patchstorage::factoryShelfName)
    {
        diag::log ("Refusing to delete the factory sound " + name);
        return false;
    }

    if (! patchstorage::isSafeRelativePath (folderPath()))
    {
        diag::log ("Refusing to delete " + name + " in the unsafe folder path " + folderPath());
        return false;
    }

    const auto root = patchstorage::patchFolder();
    const auto file = patchstorage::detail::fileIn (root, *this);

    if (file == juce::File())
        return false;

    if (! patchstorage::detail::liesInside (file, root))
    {
        diag::log ("Refusing to delete outside the patch folder: " + file.getFullPathName());
        return false;
    }

    if (! file.existsAsFile())
        return true;

    if (! file.deleteFile())
    {
        diag::log ("Could not delete " + file.getFullPathName());
        return false;
    }

    return true;
}
} // namespace vantorel
