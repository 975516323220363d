/*
 * Edits the in-memory folder tree and keeps the sounds filed in it in step. Paths are
 * "/"-separated with the shelf first; findFolder resolves them, and addFolder, renameFolder and
 * removeFolder build on that lookup. A sound refers to its folder by text (shelf and folder), not
 * by a pointer to a node, so renaming or removing a node has to visit the sounds as well. Both
 * name-giving operations get a free name from uniqueFolderName first and then test it with
 * isSafeFolderName before the tree is touched.
 */
#include "state/PatchLibrary.h"

#include "platform/DiagnosticLog.h"
#include "state/PatchPaths.h"

#include <algorithm>
#include <type_traits>

namespace vantorel
{
namespace
{
// "" for a top-level path (upToLastOccurrenceOf would give the whole path).
juce::String parentOf (const juce::String& path)
{
    return path.containsChar ('/') ? path.upToLastOccurrenceOf ("/", false, false) : juce::String();
}

juce::String joinPath (const juce::String& parentPath, const juce::String& name)
{
    // An empty parent gives the bare name, so the path of a shelf has no leading "/".
    return parentPath.isEmpty() ? name : parentPath + "/" + name;
}

bool isInOrBelow (const juce::String& folderPath, const juce::String& path)
{
    // The added "/" keeps siblings with a common beginning apart: "User/Bass 2" is not below
    // "User/Bass", because it does not start with "User/Bass/".
    return folderPath == path || folderPath.startsWith (path + "/");
}

// Shelves and the factory shelf's folders are not the browser's to rename or remove.
bool refusesFolderChange (const juce::String& path, const juce::String& operation)
{
    if (patchstorage::isInFactoryShelf (path))
    {
        diag::log ("Refusing to " + operation + " the factory folder " + path);
        return true;
    }

    // A path without "/" has one component, which is a shelf. An empty path ends up here too and
    // is refused.
    if (! path.containsChar ('/'))
    {
        diag::log ("Refusing to " + operation + " the shelf " + path);
        return true;
    }

    return false;
}

// Resolves one component per call: for "User/Bass/Sub" it finds "User" here, then looks for
// "Bass/Sub" among that node's children. As a template it serves both findFolder overloads, with
// Node taking on the constness of the tree. The result points into a vector, so adding or removing
// siblings can invalidate it.
template <typename Tree> auto* findIn (Tree& tree, const juce::String& path)
{
    using Node = std::remove_reference_t<decltype (tree.front())>;
    Node* node = nullptr;

    if (path.isEmpty())
        return node;

    const auto first = path.upToFirstOccurrenceOf ("/", false, false);
    const auto rest = path.fromFirstOccurrenceOf ("/", false, false);

    for (auto& candidate : tree)
    {
        if (candidate.name == first)
        {
            node = &candidate;
            break;
        }
    }

    if (node == nullptr || rest.isEmpty())
        return node;

    return findIn (node->children, rest);
}
} // namespace

namespace patchstorage
{
PatchFolder* findFolder (std::vector<PatchFolder>& tree, const juce::String& path)
{
    return findIn (tree, path);
}

const PatchFolder* findFolder (const std::vector<PatchFolder>& tree, const juce::String& path)
{
    return findIn (tree, path);
}

// A parent that does not exist counts as one without children, so the proposal then comes back
// without a suffix.
juce::String uniqueFolderName (const PatchLibrary& library, const juce::String& parentPath,
                               const juce::String& proposedName)
{
    static const std::vector<PatchFolder> none;
    const auto* parent = parentPath.isEmpty() ? nullptr : findFolder (library.folders, parentPath);
    const auto& siblings =
        parentPath.isEmpty() ? library.folders : (parent != nullptr ? parent->children : none);

    auto name = proposedName.trim();

    if (name.isEmpty())
        name = "New Folder";

    const auto isTaken = [&siblings] (const juce::String& candidate)
    {
        for (const auto& sibling : siblings)
            if (sibling.name.equalsIgnoreCase (candidate))
                return true;

        return false;
    };

    if (! isTaken (name))
        return name;

    // Counting starts at 2 because the plain name is the first: with "Pad" and "Pad 2" present,
    // "Pad" becomes "Pad 3". The loop ends because the siblings are finite and each suffix gives a
    // new candidate.
    for (int suffix = 2;; ++suffix)
    {
        const auto candidate = name + " " + juce::String (suffix);

        if (! isTaken (candidate))
            return candidate;
    }
}
} // namespace patchstorage

juce::String PatchLibrary::addFolder (const juce::String& parentPath, const juce::String& proposedName)
{
    auto* parent = parentPath.isEmpty() ? nullptr : patchstorage::findFolder (folders, parentPath);

    // An empty parentPath means the top level, where parent is null on purpose; a null parent is
    // an error just for a path that names one.
    if (parentPath.isNotEmpty() && parent == nullptr)
        return {};

    if (patchstorage::isInFactoryShelf (parentPath))
    {
        diag::log ("Refusing to add a folder to the factory folder " + parentPath);
        return {};
    }

    const auto name = patchstorage::uniqueFolderName (*this, parentPath, proposedName);

    // Tested after the suffix is added, so the text checked is exactly the text stored.
    if (! patchstorage::isSafeFolderName (name))
    {
        diag::log ("Refusing the folder name " + name + ": it is not one folder name");
        return {};
    }

    auto& siblings = parent != nullptr ? parent->children : folders;
    // Growing the vector can move the siblings, so node pointers from earlier lookups must not be
    // used after this.
    siblings.push_back ({name, {}});
    return joinPath (parentPath, name);
}

juce::String PatchLibrary::renameFolder (const juce::String& path, const juce::String& newName)
{
    auto* node = patchstorage::findFolder (folders, path);

    // Each early exit hands back the old path, so a result equal to path tells the caller that
    // nothing was renamed.
    if (node == nullptr || refusesFolderChange (path, "rename"))
        return path;

    const auto parentPath = parentOf (path);
    const auto name = patchstorage::uniqueFolderName (*this, parentPath, newName);

    if (! patchstorage::isSafeFolderName (name))
    {
        diag::log ("Refusing the folder name " + name + ": it is not one folder name");
        return path;
    }

    if (name == node->name)
        return path;

    node->name = name;
    const auto newPath = joinPath (parentPath, name);

    for (auto& sound : sounds)
    {
        const auto folderPath = sound.folderPath();

        if (! isInOrBelow (folderPath, path))
            continue;

        // Swaps the front part and keeps the rest. When "User/Bass" becomes "User/Low", a sound in
        // "User/Bass/Sub" gets "User/Low" + "/Sub"; a sound directly in the folder adds an empty
        // rest.
        const auto moved = newPath + folderPath.substring (path.length());
        // The moved path is split again at its first "/": "User/Low/Sub" gives the shelf "User"
        // and the folder "Low/Sub".
        sound.shelf = moved.upToFirstOccurrenceOf ("/", false, false);
        sound.folder = moved.fromFirstOccurrenceOf ("/", false, false);
    }

    return newPath;
}

void PatchLibrary::removeFolder (const juce::String& path)
{
    std::vector<PatchFolder>* container = &folders;

    if (path.containsChar ('/'))
    {
        auto* parent = patchstorage::findFolder (folders, parentOf (path));

        if (parent == nullptr)
            return;

        container = &parent->children;
    }

    if (refusesFolderChange (path, "remove"))
        return;

    const auto lastName = path.fromLastOccurrenceOf ("/", false, false);
    const auto before = container->size();
    // Children are held by value, so erasing the node drops its whole subtree with it.
    container->erase (std::remove_if (container->begin(), container->end(),
                                      [&lastName] (const PatchFolder& node)
                                      { return node.name == lastName; }),
                      container->end());

    // When no node had that name, the sounds stay, even those whose text still names this path.
    if (container->size() == before)
        return;

    sounds.erase (std::remove_if (sounds.begin(), sounds.end(),
                                  [&path] (const PatchEntry& sound)
                                  { return isInOrBelow (sound.folderPath(), path); }),
                  sounds.end());
}
} // namespace vantorel
