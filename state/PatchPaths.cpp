/*
 * Translates between the library's "/"-separated folder paths and files on disk. The chain starts
 * at the documents folder: when that is missing, an empty juce::File passes through libraryFolder
 * and patchFolder, and the functions built on them return empty results too. Bad names meet two
 * treatments: isSafeFolderName and isSafeRelativePath reject them, while folderIn makes them legal
 * or skips them. The mapping itself sits in detail and takes the root as an argument; folderFor
 * and fileFor supply the current one.
 */
#include "state/PatchPaths.h"

#include "platform/DiagnosticLog.h"
#include "platform/SpecialFolders.h"
#include "state/PatchFile.h"

namespace vantorel::patchstorage
{
namespace
{
// The empty name belongs with "." and ".." because none of the three names an entry of its own
// inside a folder.
bool isStepName (const juce::String& name)
{
    return name.isEmpty() || name == "." || name == "..";
}
} // namespace

juce::File libraryFolder()
{
    const auto documents = platform::documentsFolder();

    if (documents == juce::File())
        return {};

    return documents.getChildFile ("Vantorel");
}

juce::File patchFolder()
{
    const auto base = libraryFolder();

    if (base == juce::File())
    {
        diag::log ("Patch folder is unavailable: there is no documents folder");
        return {};
    }

    const auto folder = base.getChildFile ("Patches");

    if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
        diag::log ("Patch folder could not be created: " + folder.getFullPathName());

    return folder;
}

juce::File folderFor (const juce::String& relativeFolderPath)
{
    return detail::folderIn (patchFolder(), relativeFolderPath);
}

juce::String relativePath (const juce::File& folder)
{
    const auto root = patchFolder();

    if (root == juce::File() || folder == juce::File())
        return {};

    // Windows paths come back with "\", while the rest of the library splits folder paths at "/".
    return folder.getRelativePathFrom (root).replaceCharacter ('\\', '/');
}

bool isSafeFolderName (const juce::String& name)
{
    if (isStepName (name) || name.containsChar ('/') || name.containsChar ('\\'))
        return false;

    return ! isStepName (juce::File::createLegalFileName (name));
}

bool isSafeRelativePath (const juce::String& relativeFolderPath)
{
    if (relativeFolderPath.isEmpty())
        return false;

    juce::StringArray pieces;
    // Empty tokens are kept, which is how a doubled "/" is caught: "User//Bass" gives "User", ""
    // and "Bass", and the middle one is refused.
    pieces.addTokens (relativeFolderPath, "/", {});

    for (const auto& piece : pieces)
        if (! isSafeFolderName (piece))
            return false;

    return true;
}

juce::String shelfOf (const juce::String& relativeFolderPath)
{
    return relativeFolderPath.upToFirstOccurrenceOf ("/", false, false);
}

bool isInFactoryShelf (const juce::String& relativeFolderPath)
{
    // Compares the whole first component, so "Factory 2/Bass" is not in the factory shelf.
    return shelfOf (relativeFolderPath) == factoryShelfName;
}

juce::String patchFileNameFor (const juce::String& soundName)
{
    return juce::File::createLegalFileName (soundName) + patchFileExtension;
}

juce::File fileFor (const PatchEntry& entry)
{
    return detail::fileIn (patchFolder(), entry);
}

juce::File tagListFile()
{
    const auto base = libraryFolder();
    return base == juce::File() ? juce::File() : base.getChildFile ("tags.txt");
}

juce::File factoryNotesFile()
{
    const auto base = libraryFolder();
    return base == juce::File() ? juce::File() : base.getChildFile ("factory-notes.xml");
}

namespace detail
{
juce::File folderIn (const juce::File& patchRoot, const juce::String& relativeFolderPath)
{
    if (patchRoot == juce::File())
        return {};

    juce::StringArray pieces;
    pieces.addTokens (relativeFolderPath, "/", {});
    auto folder = patchRoot;

    for (const auto& piece : pieces)
    {
        // The test below needs the legal form, not the raw piece, because removing characters can
        // leave "..". With "User/../Bass" the middle piece is skipped and the result is
        // "User/Bass" below the root.
        const auto legal = juce::File::createLegalFileName (piece);

        // Steps up or in place would let a path leave the patch folder.
        if (! isStepName (legal))
            folder = childOf (folder, legal);
    }

    return folder;
}

juce::File fileIn (const juce::File& patchRoot, const PatchEntry& entry)
{
    const auto folder = folderIn (patchRoot, entry.folderPath());

    if (folder == juce::File())
        return {};

    // The expected file name is tried first because it needs no reading; the search below may open
    // every patch file in the folder.
    const auto candidate = childOf (folder, patchFileNameFor (entry.name));

    if (candidate.existsAsFile())
        return candidate;

    // Covers files whose name does not follow from the sound's name, such as one renamed on disk.
    // The name stored inside decides.
    for (const auto& file :
         folder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
    {
        if (! file.getFileName().endsWith (patchFileExtension))
            continue;

        PatchEntry found;

        if (readPatchInfo (file, found) && found.name == entry.name)
            return file;
    }

    return candidate;
}

juce::File childOf (const juce::File& folder, const juce::String& legalName)
{
    // Checked in debug builds only, so callers must pass a name that is already legal.
    jassert (! isStepName (legalName) && ! legalName.containsChar ('/'));
    return juce::File (juce::File::addTrailingSeparator (folder.getFullPathName()) + legalName);
}

bool liesInside (const juce::File& file, const juce::File& folder)
{
    // An empty folder, as patchFolder returns without a documents folder, contains nothing.
    return folder != juce::File() && file.isAChildOf (folder);
}
} // namespace detail
} // namespace vantorel::patchstorage
