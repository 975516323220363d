#include "state/PatchFolderOperations.h"

#include "platform/DiagnosticLog.h"
#include "state/PatchPaths.h"

#include <cstdio>

namespace vantorel::patchstorage
{
namespace
{
bool isShelf (const juce::String& path)
{
    return ! path.containsChar ('/');
}
} // namespace

bool createFolder (const juce::String& relativeFolderPath)
{
    if (! isSafeRelativePath (relativeFolderPath))
    {
        diag::log ("Refusing to make a folder at the unsafe path " + relativeFolderPath);
        return false;
    }

    if (isInFactoryShelf (relativeFolderPath))
    {
        diag::log ("Refusing to make a folder in the factory shelf: " + relativeFolderPath);
        return false;
    }

    const auto folder = folderFor (relativeFolderPath);

    if (folder == juce::File())
        return false;

    return folder.isDirectory() || folder.createDirectory().wasOk();
}

bool renameFolder (const juce::String& fromPath, const juce::String& toPath)
{
    for (const auto& path : {fromPath, toPath})
    {
        if (! isSafeRelativePath (path))
        {
            diag::log ("Refusing to rename a folder at the unsafe path " + path);
            return false;
        }
    }

    if (isInFactoryShelf (fromPath))
    {
        diag::log ("Refusing to rename the factory folder " + fromPath);
        return false;
    }

    if (isInFactoryShelf (toPath))
    {
        diag::log ("Refusing to move " + fromPath + " into the factory shelf: " + toPath);
        return false;
    }

    if (isShelf (fromPath))
    {
        diag::log ("Refusing to rename the shelf " + fromPath);
        return false;
    }

    if (isShelf (toPath))
    {
        diag::log ("Refusing to make the folder " + fromPath + " the shelf " + toPath);
        return false;
    }

    const auto root = patchFolder();
    const auto source = detail::folderIn (root, fromPath);
    const auto target = detail::folderIn (root, toPath);

    if (root == juce::File())
        return false;

    // Compared as the platform compares file names: with letter case on Linux, so a
    // case-only rename still moves the folder.
    if (source == target)
        return true;

    // On a volume that ignores letter case the target names the source itself; rename it in
    // place (moveFileTo would delete the target, that is the source, first).
    if (source.isDirectory() && target.isDirectory() && source.getFileIdentifier() != 0 &&
        source.getFileIdentifier() == target.getFileIdentifier())
    {
        if (std::rename (source.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
            return true;
    }
    // moveFileTo would delete whatever is at the target first; nothing is ever replaced here.
    else if (source.isDirectory() && ! target.exists() && source.moveFileTo (target))
    {
        return true;
    }

    diag::log ("Could not rename " + source.getFullPathName() + " to " + target.getFullPathName());
    return false;
}

bool deleteFolder (const juce::String& relativeFolderPath)
{
    const auto root = patchFolder();

    if (root == juce::File())
        return false;

    // The patch folder itself, which is not inside itself.
    if (relativeFolderPath.removeCharacters ("/").isEmpty())
    {
        diag::log ("Refusing to delete outside the patch folder: " + root.getFullPathName());
        return false;
    }

    if (! isSafeRelativePath (relativeFolderPath))
    {
        diag::log ("Refusing to delete a folder at the unsafe path " + relativeFolderPath);
        return false;
    }

    if (isInFactoryShelf (relativeFolderPath))
    {
        diag::log ("Refusing to delete the factory folder " + relativeFolderPath);
        return false;
    }

    if (isShelf (relativeFolderPath))
    {
        diag::log ("Refusing to delete the shelf " + relativeFolderPath);
        return false;
    }

    const auto folder = detail::folderIn (root, relativeFolderPath);

    if (! folder.isDirectory())
        return true;

    if (! detail::liesInside (folder, root))
    {
        diag::log ("Refusing to delete outside the patch folder: " + folder.getFullPathName());
        return false;
    }

    // Links inside are removed, never followed.
    if (! folder.deleteRecursively (false))
    {
        diag::log ("Could not delete " + folder.getFullPathName());
        return false;
    }

    return true;
}
} // namespace vantorel::patchstorage
