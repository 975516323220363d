/*
 * Keeps user patterns as JSON files in one folder and lists them after the built-in ones. The
 * entries from listPatterns are the handles for everything else: patternDocumentForEntry loads
 * one, while renameUserPattern and deleteUserPattern first check that its file is a pattern
 * directly in that folder. New names go through legalPatternName before they become file names,
 * and documents are written by writePatternFile, which puts the new content in place once it is
 * complete. Entries are snapshots, so a rename or deletion leaves older ones out of date.
 */
#include "state/PatternFiles.h"

#include "platform/SpecialFolders.h"
#include "state/BoundedJson.h"
#include "state/FactoryPatterns.h"

#include <algorithm>
#include <string>

namespace vantorel
{
const char* const patternFileExtension = ".vantorelpattern";

namespace
{
// Only files the listing would show may be renamed or deleted, so a picker entry built from
// anything else can never move or remove a file outside the folder.
bool isUserPatternFile (const juce::File& file, const juce::File& folder)
{
    if (folder == juce::File() || file == juce::File())
        return false;

    const auto name = file.getFileName();
    // Rebuilding the path from the bare name shows that the file sits directly in the folder; one
    // in a subfolder has the same name but another path. A leading "." marks hidden files, such as
    // the temporary ones made here.
    return folder.getChildFile (name) == file && file.hasFileExtension (patternFileExtension)
           && ! name.startsWithChar ('.');
}

// Two names of one file: a case-insensitive file system (or a hard link) shows the same file
// under both. Paths that merely compare equal ignoring case are different files on Linux.
bool isSameFile (const juce::File& a, const juce::File& b)
{
    if (! a.existsAsFile() || ! b.existsAsFile())
        return false;

    const auto id = a.getFileIdentifier();
    // An identifier of 0 means that none could be obtained, so two such files do not count as the
    // same.
    return id != 0 && id == b.getFileIdentifier();
}

// Changes only the letter case of a file's name. A direct move would first delete the
// "other" name, which is this very file on a case-insensitive file system; going through a
// free temporary name avoids that.
bool moveToOtherCase (const juce::File& from, const juce::File& to)
{
    // The parking place is in the same folder, and its leading "." keeps it out of the listing:
    // "lead.vantorelpattern" waits as ".lead_rename.vantorelpattern", with a number added if that
    // name is taken.
    const auto parking = from.getParentDirectory().getNonexistentChildFile (
        "." + from.getFileNameWithoutExtension() + "_rename", from.getFileExtension(), false);

    if (! from.moveFileTo (parking))
        return false;

    if (parking.moveFileTo (to))
        return true;

    // The second move failed, so the file is sent back to its old name; the caller still gets
    // false.
    parking.moveFileTo (from);
    return false;
}

std::string withCrLf (const juce::String& text)
{
    const char* bytes = text.toRawUTF8();
    const size_t size = text.getNumBytesAsUTF8();

    std::string out;
    out.reserve (size + size / 16);

    for (size_t i = 0; i < size; ++i)
    {
        // A "\n" that already follows a "\r" is left alone, so "a\nb\r\nc" becomes "a\r\nb\r\nc",
        // and converting text twice changes nothing more.
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r'))
            out += '\r';

        out += bytes[i];
    }

    return out;
}

juce::File targetFor (const juce::File& folder, const juce::String& legalName)
{
    // The extension is appended, not swapped in, so a dot inside the name survives: "v1.2" gives
    // "v1.2.vantorelpattern".
    return folder.getChildFile (legalName + patternFileExtension);
}
} // namespace

juce::var readPatternFile (const juce::File& file)
{
    return readBoundedJsonFile (file);
}

bool writePatternFile (const juce::var& document, const juce::File& file)
{
    if (document.getDynamicObject() == nullptr || file.getFullPathName().isEmpty() || file.isDirectory())
        return false;

    const auto text = withCrLf (juce::JSON::toString (document, false));
    // The temporary file is made beside the target, and its destructor removes it if an early
    // return leaves it behind. Until the last step the target keeps its old content.
    const juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);

    {
        // The inner scope closes the stream before the file is moved over the target; Windows
        // generally refuses to move a file that is still open.
        juce::FileOutputStream out (temporary.getFile(), 16384);

        if (! out.openedOk())
            return false;

        const bool written = out.write (text.data(), text.size());
        // A write can succeed while its bytes are still in the buffer, so the status is read after
        // the flush, when an error such as a full disk has shown up.
        out.flush();

        if (! written || out.getStatus().failed())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}

juce::File userPatternFolder()
{
    const auto documents = platform::documentsFolder();

    if (documents == juce::File())
        return {};

    const auto folder = documents.getChildFile ("Vantorel").getChildFile ("Patterns");

    if (! folder.isDirectory())
        folder.createDirectory();

    return folder;
}

// Reduces typed text to a usable file name without extension: " ..My Bass? " becomes "My Bass".
// The result is empty when nothing usable is left, and both callers here treat that as a refusal.
juce::String legalPatternName (const juce::String& name)
{
    const auto legal = juce::File::createLegalFileName (name.trim());

    juce::String printable;

    for (auto p = legal.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (c >= 32 && c != 127)
            printable += juce::String::charToString (c);
    }

    auto start = printable.getCharPointer();

    // Dots at the front are dropped because isUserPatternFile leaves out names that begin with
    // one. This follows the other removals, which can bring a dot to the front.
    while (*start == '.')
        ++start;

    return juce::String (start).trim();
}

juce::File saveUserPattern (juce::var document, const juce::String& name)
{
    const auto legal = legalPatternName (name);
    auto* object = document.getDynamicObject();

    if (legal.isEmpty() || object == nullptr)
        return {};

    const auto folder = userPatternFolder();

    if (folder == juce::File())
        return {};

    // Copies of a juce::var share one object, so these two properties change in the caller's
    // document as well.
    object->setProperty ("name", legal);
    object->setProperty ("category", "User");

    // An existing pattern with the same legal name is replaced, whereas renameUserPattern refuses
    // a name that is taken.
    const auto target = targetFor (folder, legal);
    return writePatternFile (document, target) ? target : juce::File();
}

juce::File renameUserPattern (const PatternListEntry& entry, const juce::String& newName)
{
    const auto legal = legalPatternName (newName);
    const auto folder = userPatternFolder();
    const auto& old = entry.file;

    if (entry.isFactory || legal.isEmpty() || ! old.existsAsFile() || ! isUserPatternFile (old, folder))
        return {};

    const auto target = targetFor (folder, legal);
    // Three cases follow. With the same path just the stored name is rewritten; with a change of
    // case, such as "bass" to "Bass", both paths may reach one file; otherwise the target must be
    // free.
    const bool samePath = target.getFullPathName() == old.getFullPathName();
    const bool caseOnly = ! samePath && target.getFullPathName().equalsIgnoreCase (old.getFullPathName())
                          && isSameFile (target, old);

    // On a case-insensitive file system the target of a case-only change exists, because it is the
    // old file itself, so that case must not be refused here.
    if (! samePath && ! caseOnly && target.exists())
        return {};

    auto document = readPatternFile (old);

    // Content we cannot rewrite moves as it is, so the rename never destroys it.
    if (auto* object = document.getDynamicObject())
        object->setProperty ("name", legal);
    else
    {
        if (samePath)
            return old;

        if (caseOnly)
            return moveToOtherCase (old, target) ? target : juce::File();

        return old.moveFileTo (target) ? target : juce::File();
    }

    if (samePath)
        return writePatternFile (document, old) ? old : juce::File();

    // The content is rewritten under the old name first; if that fails, the file is not moved.
    if (caseOnly)
        return writePatternFile (document, old) && moveToOtherCase (old, target) ? target : juce::File();

    if (! writePatternFile (document, target))
        return {};

    // Deleted after the new file is complete, so a failed write leaves the pattern under its old
    // name.
    old.deleteFile();
    return target;
}

bool deleteUserPattern (const PatternListEntry& entry)
{
    if (entry.isFactory || ! entry.file.existsAsFile() || ! isUserPatternFile (entry.file, userPatternFolder()))
        return false;

    return entry.file.deleteFile();
}

std::vector<PatternListEntry> listPatterns()
{
    std::vector<PatternListEntry> entries;
    const auto& table = factoryPatterns();

    // The index stored here is how patternDocumentForEntry finds the pattern again, so it depends
    // on the order of the factory table.
    for (size_t i = 0; i < table.size(); ++i)
        entries.push_back ({ table[i].name, table[i].category, true, (int) i, {} });

    const auto folder = userPatternFolder();

    if (folder == juce::File() || ! folder.isDirectory())
        return entries;

    std::vector<juce::File> files;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
        if (isUserPatternFile (file, folder))
            files.push_back (file);

    // Names that differ just in letter case tie in the first comparison; the exact comparison then
    // gives them a fixed order.
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
    {
        const int order = a.getFullPathName().compareIgnoreCase (b.getFullPathName());
        return order != 0 ? order < 0 : a.getFullPathName() < b.getFullPathName();
    });

    // The name shown is the file's, not the "name" inside the document, so listing opens no
    // pattern file.
    for (const auto& file : files)
        entries.push_back ({ file.getFileNameWithoutExtension(), "User", false, -1, file });

    return entries;
}

juce::var patternDocumentForEntry (const PatternListEntry& entry)
{
    if (! entry.isFactory)
        return entry.file == juce::File() ? juce::var() : readPatternFile (entry.file);

    const auto& table = factoryPatterns();

    // Checked while still signed, as a negative index would turn into a huge one when cast to
    // size_t.
    if (entry.factoryIndex >= 0 && entry.factoryIndex < (int) table.size())
        return factoryPatternDocument (table[(size_t) entry.factoryIndex]);

    return {};
}
} // namespace vantorel
