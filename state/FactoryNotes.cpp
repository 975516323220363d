/*
 * Keeps the user's changes to factory sounds in one XML file, apart from the sounds' own files.
 * Writing loads the whole document, changes or drops a single element and replaces the file;
 * applying reads it once and lays the stored values over sounds already loaded. Both find an
 * element by the same key, so renaming or moving a factory sound cuts it off from its stored
 * notes.
 */
#include "state/FactoryNotes.h"

#include "platform/DiagnosticLog.h"
#include "state/BoundedXml.h"
#include "state/FileReplacement.h"
#include "state/PatchFile.h"
#include "state/PatchPaths.h"
#include "state/TagList.h"

namespace vantorel::patchstorage
{
namespace
{
const juce::String notesRootTag ("FactoryNotes");

// Returns the first match, so a later element with the same key has no effect. The element stays
// owned by root, and the pointer is invalid once root is gone.
juce::XmlElement* elementWithKey (const juce::XmlElement& root, const juce::String& key)
{
    for (auto* child : root.getChildIterator())
        if (child->hasAttribute ("key") && child->getStringAttribute ("key") == key)
            return child;

    return nullptr;
}

// Keeps an unreadable notes file under a free name beside it. False when that fails.
bool moveAside (const juce::File& notesFile)
{
    const auto aside = notesFile.getSiblingFile ("factory-notes-unreadable.xml").getNonexistentSibling();

    if (! notesFile.moveFileTo (aside))
    {
        diag::log ("Could not move the unreadable factory notes aside: " + notesFile.getFullPathName());
        return false;
    }

    diag::log ("Moved the unreadable factory notes aside to " + aside.getFullPathName());
    return true;
}
} // namespace

// A sound "Deep" in the folder "Factory/Bass" gets the key "Factory/Bass/Deep".
juce::String factoryNoteKey (const PatchEntry& entry)
{
    return entry.folderPath() + "/" + entry.name;
}

bool writeFactoryNote (const PatchEntry& entry)
{
    const auto file = factoryNotesFile();

    if (file == juce::File())
        return false;

    auto root = parseBoundedXmlFile (file);

    if (root == nullptr || ! root->getTagName().equalsIgnoreCase (notesRootTag))
    {
        // A missing file also ends up here but needs no moving: it just starts an empty document.
        if (file.exists() && ! moveAside (file))
            return false;

        root = std::make_unique<juce::XmlElement> (notesRootTag);
    }

    const auto key = factoryNoteKey (entry);
    auto* element = elementWithKey (*root, key);
    const bool tagsDiffer = entry.tags != entry.factoryTags;
    const bool differs = entry.notes.isNotEmpty() || tagsDiffer || entry.rating != 0 || entry.favourite;

    if (differs)
    {
        if (element == nullptr)
        {
            element = root->createNewChildElement ("Sound");
            element->setAttribute ("key", key);
        }

        element->setAttribute ("notes", entry.notes);
        element->setAttribute ("rating", juce::String (entry.rating));
        element->setAttribute ("favourite", entry.favourite ? "1" : "0");

        // Without the attribute, applyFactoryNotes leaves the tags read from the factory file
        // alone, so they follow later changes to that file.
        if (tagsDiffer)
            element->setAttribute ("tags", entry.tags.joinIntoString ("|"));
        else
            element->removeAttribute ("tags");
    }
    else if (element != nullptr)
    {
        root->removeChildElement (element, true);
    }

    if (! file.getParentDirectory().isDirectory() && ! file.getParentDirectory().createDirectory().wasOk())
        return false;

    return replaceFileWithText (file, root->toString());
}

void applyFactoryNotes (std::vector<PatchEntry>& sounds)
{
    const auto file = factoryNotesFile();

    if (file == juce::File())
        return;

    const auto root = parseBoundedXmlFile (file);

    if (root == nullptr)
        return;

    for (auto& sound : sounds)
    {
        if (sound.shelf != factoryShelfName)
            continue;

        const auto* element = elementWithKey (*root, factoryNoteKey (sound));

        if (element == nullptr)
            continue;

        // Set without a test, so an element lacking "notes" clears them; the other fields keep
        // their value when their attribute is absent.
        sound.notes = element->getStringAttribute ("notes");

        if (element->hasAttribute ("rating"))
            sound.rating = ratingFromText (element->getStringAttribute ("rating"));

        if (element->hasAttribute ("favourite"))
            sound.favourite = favouriteFromText (element->getStringAttribute ("favourite"));

        if (element->hasAttribute ("tags"))
            sound.tags = parseTagList (element->getStringAttribute ("tags"));
    }
}
} // namespace vantorel::patchstorage
