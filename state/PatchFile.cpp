/*
 * Reads and writes patch files, keeping the metadata as attributes of the root and the processor's
 * state as an element inside "STATE". Both readers start from readPatchDocument, so they accept
 * the same files. When reading, shelf and folder come from where the file lies; the "path"
 * attribute that save writes is not consulted. Saving runs its refusals and parses the state
 * first, then makes the folder, builds the document and replaces the file.
 */
#include "state/PatchFile.h"

#include "platform/DiagnosticLog.h"
#include "state/BoundedXml.h"
#include "state/FileReplacement.h"
#include "state/PatchPaths.h"
#include "state/TagList.h"

namespace vantorel::patchstorage
{
namespace
{
// Written in exactly this spelling, but matched without regard to letter case when read.
const juce::String rootTag ("VANTORELPATCH");
const juce::String stateTag ("STATE");

// Later children with the same tag are ignored. The result belongs to the parent and is valid only
// as long as the parent's tree is.
juce::XmlElement* firstChildTagged (const juce::XmlElement& parent, const juce::String& tag)
{
    for (auto* child : parent.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (tag))
            return child;

    return nullptr;
}

// Null stands for both an unreadable file and a foreign root; callers cannot tell the two apart.
std::unique_ptr<juce::XmlElement> readPatchDocument (const juce::File& file)
{
    auto xml = parseBoundedXmlFile (file);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (rootTag))
        return {};

    return xml;
}
} // namespace

int ratingFromText (const juce::String& text)
{
    // Parsed by hand so an absurdly long number saturates instead of overflowing. The trimmed
    // copy is held here: a pointer into a temporary would dangle.
    const auto trimmed = text.trimStart();
    auto p = trimmed.getCharPointer();
    bool negative = false;

    // At most one sign is taken; a second one is no digit, so "--3" gives 0.
    if (*p == '-' || *p == '+')
        negative = (p.getAndAdvance() == '-');

    int value = 0;

    // Stopping once the value exceeds 5 keeps it at 59 or less: "37" goes 3, 37 and is limited to
    // 5, and "4.5" stops at the point with 4.
    while (juce::CharacterFunctions::isDigit (*p) && value <= 5)
        value = value * 10 + (int)(p.getAndAdvance() - '0');

    return negative ? 0 : juce::jlimit (0, 5, value);
}

bool favouriteFromText (const juce::String& text)
{
    // Blank text gives the terminating null character here, which matches none of the letters
    // below.
    const auto first = text.trimStart()[0];
    return first == '1' || first == 't' || first == 'T' || first == 'y' || first == 'Y';
}

bool readPatchInfo (const juce::File& file, PatchEntry& entry)
{
    const auto xml = readPatchDocument (file);

    if (xml == nullptr)
        return false;

    // "User/Bass/Deep" gives the shelf "User" and the folder "Bass/Deep"; "User" alone gives an
    // empty folder.
    const auto rel = relativePath (file.getParentDirectory());
    entry.shelf = rel.upToFirstOccurrenceOf ("/", false, false);
    entry.folder = rel.fromFirstOccurrenceOf ("/", false, false);

    entry.name =
        xml->hasAttribute ("name") ? xml->getStringAttribute ("name") : file.getFileNameWithoutExtension();
    // The fallback is the last folder component, "Deep" for "Bass/Deep", so entry.folder must be
    // set first. A category that is present but empty stays empty.
    entry.category = xml->hasAttribute ("category") ? xml->getStringAttribute ("category")
                                                    : entry.folder.fromLastOccurrenceOf ("/", false, false);
    entry.author = xml->getStringAttribute ("author");
    entry.description = xml->getStringAttribute ("description");
    entry.notes = xml->getStringAttribute ("notes");
    entry.rating = ratingFromText (xml->getStringAttribute ("rating"));
    entry.favourite = favouriteFromText (xml->getStringAttribute ("favourite"));
    entry.tags = parseTagList (xml->getStringAttribute ("tags"));
    return true;
}

juce::String readPatchState (const PatchEntry& entry)
{
    const auto file = fileFor (entry);

    if (file == juce::File())
        return {};

    const auto xml = readPatchDocument (file);

    if (xml == nullptr)
        return {};

    // The element points into xml, which must stay alive until the text has been made.
    const auto* state = firstChildTagged (*xml, stateTag);

    if (state == nullptr || state->getFirstChildElement() == nullptr)
        return {};

    return state->getFirstChildElement()->toString();
}

bool save (const PatchEntry& entry, const juce::String& stateXml)
{
    if (entry.shelf == factoryShelfName)
    {
        diag::log ("Refusing to write over the factory sound " + entry.name);
        return false;
    }

    if (! isSafeRelativePath (entry.folderPath()))
    {
        diag::log ("Refusing to write " + entry.name + " to the unsafe folder path " + entry.folderPath());
        return false;
    }

    const auto root = patchFolder();
    const auto file = detail::fileIn (root, entry);

    if (file == juce::File())
        return false;

    // Checked before anything is made on disk, so a refused save leaves no trace.
    auto state = parseBoundedXml (stateXml);

    if (state == nullptr)
    {
        diag::log ("Refusing to write " + file.getFullPathName() + ": the patch is not XML");
        return false;
    }

    const auto folder = file.getParentDirectory();

    // The folder must exist before the write, because replaceFileWithBytes refuses a missing one
    // rather than making it.
    if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
    {
        diag::log ("Could not make the folder for " + file.getFullPathName());
        return false;
    }

    juce::XmlElement patch (rootTag);
    patch.setAttribute ("version", "1");
    patch.setAttribute ("name", entry.name);
    patch.setAttribute ("path", entry.folderPath());
    patch.setAttribute ("category", entry.category);
    patch.setAttribute ("author", entry.author);
    patch.setAttribute ("description", entry.description);
    patch.setAttribute ("notes", entry.notes);
    // Written as it stands; the limit of 0..5 is applied on reading, by ratingFromText.
    patch.setAttribute ("rating", juce::String (entry.rating));
    patch.setAttribute ("favourite", entry.favourite ? "1" : "0");
    patch.setAttribute ("tags", entry.tags.joinIntoString ("|"));
    // The new parent takes ownership of the released state. Nesting the parsed element instead of
    // its text leaves out the state's own XML declaration, so the file has just the one at its
    // top.
    patch.createNewChildElement (stateTag)->addChildElement (state.release());

    if (! replaceFileWithText (file, patch.toString()))
    {
        diag::log ("Could not write " + file.getFullPathName());
        return false;
    }

    return true;
}
} // namespace vantorel::patchstorage
