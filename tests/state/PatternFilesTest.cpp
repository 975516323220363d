/*
 * Exercises the user pattern folder on a real file system: saving, reading, renaming, deleting and
 * listing patterns. The fixture asks for the folder and empties it before a test body runs, so a
 * check on the exact folder content also catches stray or temporary files. Helpers build a minimal
 * pattern document, save it, and wrap the resulting file as a list row, which the rename and
 * delete calls take. Refusals show up as an empty File, a void var or false, and the tests then
 * read the files back to prove that nothing was changed. Tests that alter the process environment
 * have to put it back for the ones that follow.
 */
#include "state/PatternFiles.h"

#include "engine/modulation/Pattern.h"
#include "state/FactoryPatterns.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <unistd.h>

namespace
{
using namespace vantorel;

// The name and the "Imported" category are starting values that a save is expected to replace, so
// a test that reads back "User" knows the save wrote it. The pitch serves as a fingerprint that
// tells one saved file from another.
juce::var documentNamed (const juce::String& name, int pitch = 48)
{
    Pattern p;
    // One note: start 0, a length of 1260 ticks, which is one step, then pitch and level.
    p.notes = { { 0, 1260, pitch, 0.8f } };

    juce::DynamicObject::Ptr settings (new juce::DynamicObject());
    settings->setProperty ("seq-gate", 0.5);

    // DynamicObject is reference counted: the returned var takes its own reference before this Ptr
    // goes out of scope, so the object outlives the function.
    juce::DynamicObject::Ptr o (new juce::DynamicObject());
    o->setProperty ("format", "vantorel-pattern");
    o->setProperty ("version", 2);
    o->setProperty ("name", name);
    o->setProperty ("category", "Imported");
    o->setProperty ("pattern", p.toVar());
    o->setProperty ("settings", juce::var (settings.get()));
    return juce::var (o.get());
}

// Lists folders and hidden files too, but does not descend, so leftovers of a failed write would
// appear here. The sort respects case: "BASS" comes before "bass", and expected lists must be
// written in that order.
juce::StringArray fileNamesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        names.add (f.getFileName());
    names.sort (false);
    return names;
}

// The fields are name, category, factory flag, factory index and file. A user row has -1 as its
// index, and its name is taken from the file name rather than from the document inside.
PatternListEntry userEntry (const juce::File& file)
{
    return { file.getFileNameWithoutExtension(), "User", false, -1, file };
}

// Checks both directions: a '\n' needs a '\r' before it and a '\r' needs a '\n' after it.
// "a\r\nb\n" fails at the second '\n'. A file that cannot be loaded leaves the block empty and so
// gives false.
bool hasOnlyCrLfLineEnds (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    const auto* data = static_cast<const char*> (bytes.getData());
    int lineEnds = 0;

    for (size_t i = 0; i < bytes.getSize(); ++i)
    {
        if (data[i] == '\n')
        {
            // The test for i == 0 comes first so that data[-1] is not read when the file opens
            // with a line feed.
            if (i == 0 || data[i - 1] != '\r')
                return false;
            ++lineEnds;
        }
        else if (data[i] == '\r' && (i + 1 == bytes.getSize() || data[i + 1] != '\n'))
            return false;
    }

    // Without a minimum, a document written on a single line would pass with no line end at all.
    return lineEnds > 3;
}

class PatternFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = userPatternFolder();
        // A fatal failure here skips the test body, and it stops the deletion below from running
        // on an empty path.
        ASSERT_NE (folder, juce::File());
        // Only the content of the pattern folder is cleared. Files that tests put elsewhere under
        // the temporary home stay.
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            f.deleteRecursively();
    }

    // Puts "inside Groove" into the document while saving as "Groove", so finding "Groove" in the
    // file proves that the save rewrote the name. The check is an EXPECT because a fatal ASSERT
    // cannot be used in a function that returns a value.
    juce::File save (const juce::String& name, int pitch = 48)
    {
        const auto file = saveUserPattern (documentNamed ("inside " + name, pitch), name);
        EXPECT_TRUE (file.existsAsFile()) << name;
        return file;
    }

    juce::File folder;
};

TEST_F (PatternFilesTest, TheFolderLiesBesideThePatchesInTheDocumentsFolder)
{
    const auto expected = test::temporaryHome().getChildFile ("Documents/Vantorel/Patterns");
    EXPECT_EQ (folder, expected);
    EXPECT_TRUE (expected.isDirectory());

    // Asking for the folder has the side effect of creating it, so the removed folder is back
    // after the next call.
    expected.deleteRecursively();
    EXPECT_TRUE (userPatternFolder().isDirectory()) << "created again on demand";
}

TEST_F (PatternFilesTest, AnUnavailableDocumentsFolderMeansNoUserPatterns)
{
    // Copied into strings before the environment changes, since the pointers from getenv may not
    // survive that. Both variables must be set when the test starts, because a std::string cannot
    // be built from null.
    const std::string home = std::getenv ("HOME");
    const std::string documents = std::getenv ("XDG_DOCUMENTS_DIR");
    test::setEnvironment ("XDG_DOCUMENTS_DIR", nullptr);
    test::setEnvironment ("HOME", "");

    // The checks up to the restore are EXPECTs on purpose: a failed ASSERT would return early and
    // leave later tests in this process without a home folder.
    EXPECT_EQ (userPatternFolder(), juce::File());
    EXPECT_EQ (saveUserPattern (documentNamed ("x"), "Nowhere"), juce::File());
    EXPECT_EQ (listPatterns().size(), (size_t) numFactoryPatterns);
    // An empty home joined carelessly with the sub-path would give a folder directly under the
    // root.
    EXPECT_FALSE (juce::File ("/Vantorel").exists());

    // Later tests find their folder through these two variables.
    test::setEnvironment ("HOME", home.c_str());
    test::setEnvironment ("XDG_DOCUMENTS_DIR", documents.c_str());
}

TEST_F (PatternFilesTest, NamesBecomeSafeFileNames)
{
    // Illegal characters are dropped rather than replaced, then outer spaces and leading dots go
    // while inner spaces stay. "../../outside" without its slashes is "....outside" and ends as
    // "outside". A name with nothing left becomes "", which the save and rename calls treat as a
    // refusal.
    const struct
    {
        const char* given;
        const char* legal;
    } cases[] = {
        { "  Night: Drive? ", "Night Drive" },
        { "Plain", "Plain" },
        { "a/b\\c", "abc" },
        { "../../outside", "outside" },
        { ".hidden", "hidden" },
        { "tab\there", "tabhere" },
        { "new\nline", "newline" },
        { "..", "" },
        { ".", "" },
        { " ... ", "" },
        { "   ", "" },
        { ":?", "" },
        { "", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (legalPatternName (c.given), c.legal) << c.given;

    // Built with fromUTF8 because the bytes are not ASCII. The space after \xa9 also ends the hex
    // escape. Letters beyond ASCII must pass unchanged.
    const auto accented = juce::String::fromUTF8 ("Caf\xc3\xa9 Line");
    EXPECT_EQ (legalPatternName (accented), accented);
}

TEST_F (PatternFilesTest, SavesUnderTheLegalNameWithCrLfLines)
{
    // Kept in a variable because the save writes the final name and category into the caller's
    // object as well as into the file.
    auto document = documentNamed ("old");
    const auto file = saveUserPattern (document, "  Night: Drive? ");

    EXPECT_EQ (file, folder.getChildFile ("Night Drive.vantorelpattern"));
    EXPECT_EQ (document["name"].toString(), "Night Drive") << "the caller's document is updated";
    EXPECT_EQ (document["category"].toString(), "User");
    EXPECT_TRUE (hasOnlyCrLfLineEnds (file));

    const auto read = readPatternFile (file);
    EXPECT_EQ (read["name"].toString(), "Night Drive");
    EXPECT_EQ (read["category"].toString(), "User");
    // Compares the parsed patterns, so the way numbers are spelled in the file does not matter.
    EXPECT_TRUE (Pattern::fromVar (read["pattern"]) == Pattern::fromVar (document["pattern"]));
    EXPECT_EQ (fileNamesIn (folder), juce::StringArray ({ "Night Drive.vantorelpattern" })) << "no temporary file left";

    // Saving again under the same legal name replaces it.
    EXPECT_EQ (saveUserPattern (documentNamed ("again", 60), "Night Drive"), file);
    // Pitch 60 comes from the second document; 48 would mean that the first save was still in
    // place.
    EXPECT_EQ (Pattern::fromVar (readPatternFile (file)["pattern"]).notes[0].pitch, 60);
    EXPECT_EQ (fileNamesIn (folder).size(), 1);
}

TEST_F (PatternFilesTest, RefusesUnusableNamesAndDocuments)
{
    // These names have no usable character left after cleaning, so there is no file name to write
    // to.
    for (const char* name : { "   ", ":?*", "..", "." })
        EXPECT_EQ (saveUserPattern (documentNamed ("x"), name), juce::File()) << name;

    EXPECT_EQ (saveUserPattern (juce::var(), "Void"), juce::File());
    EXPECT_EQ (saveUserPattern (juce::var ("text"), "Text"), juce::File());
    // Checked before the next save, which does succeed and leaves a file.
    EXPECT_TRUE (fileNamesIn (folder).isEmpty());

    // Path pieces in a name never reach the file system.
    const auto inside = saveUserPattern (documentNamed ("x"), "../../../escape");
    EXPECT_EQ (inside.getParentDirectory(), folder);
    EXPECT_FALSE (folder.getParentDirectory().getChildFile ("escape.vantorelpattern").exists());
}

// A failed write must leave the target as it was. One good export is made first, then writes that
// cannot work are tried, and the export is read again at the end.
TEST_F (PatternFilesTest, WritesReplaceTheTargetOrLeaveIt)
{
    const auto target = folder.getChildFile ("export.vantorelpattern");
    ASSERT_TRUE (writePatternFile (documentNamed ("Export"), target));
    EXPECT_TRUE (hasOnlyCrLfLineEnds (target));
    EXPECT_EQ (readPatternFile (target)["name"].toString(), "Export");

    // A folder that carries the pattern extension: it matches by name but must not be replaced by
    // a file.
    const auto sub = folder.getChildFile ("a folder.vantorelpattern");
    ASSERT_TRUE (sub.createDirectory());
    EXPECT_FALSE (writePatternFile (documentNamed ("x"), sub));
    EXPECT_TRUE (sub.isDirectory());

    // The parent folder is missing, and the write does not create it; the final listing would show
    // it.
    EXPECT_FALSE (writePatternFile (documentNamed ("x"), folder.getChildFile ("missing/x.vantorelpattern")));
    EXPECT_FALSE (writePatternFile (documentNamed ("x"), juce::File()));
    EXPECT_FALSE (writePatternFile (juce::var(), target)) << "a void document would write over the pattern";
    EXPECT_EQ (readPatternFile (target)["name"].toString(), "Export");

    // Besides the two known entries nothing may remain, which covers temporary files of the failed
    // writes too.
    EXPECT_EQ (fileNamesIn (folder), juce::StringArray ({ "a folder.vantorelpattern", "export.vantorelpattern" }));
}

TEST_F (PatternFilesTest, ReadingRefusesWhatIsNoDocumentText)
{
    EXPECT_TRUE (readPatternFile (juce::File()).isVoid());
    EXPECT_TRUE (readPatternFile (folder).isVoid());
    EXPECT_TRUE (readPatternFile (folder.getChildFile ("missing.vantorelpattern")).isVoid());

    const auto broken = folder.getChildFile ("broken.vantorelpattern");
    // Valid up to the point where it breaks off, as a partly written file would be.
    ASSERT_TRUE (broken.replaceWithText ("{\"format\": \"vantorel-pattern\", "));
    EXPECT_TRUE (readPatternFile (broken).isVoid());

    const auto deep = folder.getChildFile ("deep.vantorelpattern");
    std::string nesting;
    // Each round adds five characters, so this makes about 500,000 bytes with 100,000 open levels.
    // The read has to come back with void; a parser that recurses once per level without a limit
    // could run out of stack.
    for (int i = 0; i < 100000; ++i)
        nesting += "{\"a\":";
    ASSERT_TRUE (deep.replaceWithText ("{\"format\": \"vantorel-pattern\", \"pattern\": " + juce::String (nesting.c_str())));
    EXPECT_TRUE (readPatternFile (deep).isVoid());

    const auto huge = folder.getChildFile ("huge.vantorelpattern");
    {
        // The block closes the stream, which flushes it, before the file is read below.
        juce::FileOutputStream out (huge);
        ASSERT_TRUE (out.openedOk());
        out << "{\"notes\": [";
        // A million entries of three bytes give just over 3 MB. The text is well-formed JSON, so
        // its size is what makes the read refuse it.
        for (int i = 0; i < 1000000; ++i)
            out << "{},";
        out << "{}]}";
    }
    EXPECT_TRUE (readPatternFile (huge).isVoid()) << "over the size limit";
}

TEST_F (PatternFilesTest, RenameMovesTheFileAndTheNameInside)
{
    const auto old = save ("Groove");
    // The new name goes through the same cleaning as a saved one: the colon and the outer spaces
    // disappear.
    const auto renamed = renameUserPattern (userEntry (old), "  Better: Groove ");

    EXPECT_EQ (renamed, folder.getChildFile ("Better Groove.vantorelpattern"));
    EXPECT_FALSE (old.exists());
    const auto read = readPatternFile (renamed);
    EXPECT_EQ (read["name"].toString(), "Better Groove");
    EXPECT_EQ (Pattern::fromVar (read["pattern"]).notes.size(), 1u);
    EXPECT_TRUE (hasOnlyCrLfLineEnds (renamed));
}

TEST_F (PatternFilesTest, RenameRefusals)
{
    // Different pitches, so that the checks at the end can tell whether either file was
    // overwritten or swapped.
    const auto mine = save ("Mine", 50);
    const auto other = save ("Other", 60);

    PatternListEntry factory { "Octave Stagger", "Bass", true, 0, {} };
    EXPECT_EQ (renameUserPattern (factory, "Stolen"), juce::File());

    EXPECT_EQ (renameUserPattern (userEntry (mine), "Other"), juce::File()) << "target exists";
    EXPECT_EQ (renameUserPattern (userEntry (mine), " ?: "), juce::File());
    // The rows here point at a file that does not exist, at the pattern folder itself and at no
    // file at all.
    EXPECT_EQ (renameUserPattern (userEntry (folder.getChildFile ("gone.vantorelpattern")), "New"), juce::File());
    EXPECT_EQ (renameUserPattern (userEntry (folder), "New"), juce::File());
    EXPECT_EQ (renameUserPattern (userEntry ({}), "New"), juce::File());

    // A file outside the folder, or another kind of file inside it, is not a user pattern.
    const auto outside = test::temporaryHome().getChildFile ("outside.vantorelpattern");
    ASSERT_TRUE (writePatternFile (documentNamed ("Outside"), outside));
    EXPECT_EQ (renameUserPattern (userEntry (outside), "Captured"), juce::File());
    EXPECT_TRUE (outside.existsAsFile());
    // In the right folder but with another extension, so location alone does not make a file a
    // user pattern.
    const auto text = folder.getChildFile ("notes.txt");
    ASSERT_TRUE (text.replaceWithText ("{}"));
    EXPECT_EQ (renameUserPattern (userEntry (text), "Text"), juce::File());

    EXPECT_EQ (Pattern::fromVar (readPatternFile (mine)["pattern"]).notes[0].pitch, 50);
    EXPECT_EQ (Pattern::fromVar (readPatternFile (other)["pattern"]).notes[0].pitch, 60);
    EXPECT_FALSE (folder.getChildFile ("Captured.vantorelpattern").exists());
}

TEST_F (PatternFilesTest, RenameToItsOwnNameRewritesTheName)
{
    const auto file = save ("Same");
    ASSERT_EQ (readPatternFile (file)["name"].toString(), "Same");

    // Plants a wrong name with writePatternFile, which stores the document as given, while
    // saveUserPattern would correct it.
    auto document = readPatternFile (file);
    document.getDynamicObject()->setProperty ("name", "Stale");
    ASSERT_TRUE (writePatternFile (document, file));

    // The target exists, yet it is the source itself, so this is not refused like the "Other" case
    // in RenameRefusals. The file stays and the name inside is brought into line with it.
    EXPECT_EQ (renameUserPattern (userEntry (file), "Same"), file);
    EXPECT_EQ (readPatternFile (file)["name"].toString(), "Same");
    EXPECT_EQ (fileNamesIn (folder), juce::StringArray ({ "Same.vantorelpattern" }));
}

// On a case-sensitive file system "Bass" and "BASS" are two files: a rename that only changes
// the case must not overwrite another pattern that happens to have that spelling.
TEST_F (PatternFilesTest, CaseOnlyRenames)
{
    const auto bass = save ("Bass", 40);
    const auto renamed = renameUserPattern (userEntry (bass), "BASS");
    EXPECT_EQ (renamed.getFileName(), "BASS.vantorelpattern");
    EXPECT_EQ (readPatternFile (renamed)["name"].toString(), "BASS");
    EXPECT_EQ (fileNamesIn (folder), juce::StringArray ({ "BASS.vantorelpattern" }));

    // "bass" is free again after the first rename, so this creates a second file. The rest of the
    // test needs a case-sensitive file system.
    const auto lower = save ("bass", 60);
    // Differs from its own name only in case, but the target is another pattern with pitch 60, so
    // the rename is refused and both files keep their notes.
    EXPECT_EQ (renameUserPattern (userEntry (renamed), "bass"), juce::File());
    EXPECT_EQ (Pattern::fromVar (readPatternFile (renamed)["pattern"]).notes[0].pitch, 40);
    EXPECT_EQ (Pattern::fromVar (readPatternFile (lower)["pattern"]).notes[0].pitch, 60);
    EXPECT_EQ (fileNamesIn (folder), juce::StringArray ({ "BASS.vantorelpattern", "bass.vantorelpattern" }));
}

// Two names of one file, as a case-insensitive file system shows it: the rename changes the
// case in place and keeps the content.
TEST_F (PatternFilesTest, CaseOnlyRenameOfOneFileWithTwoNames)
{
    const auto lead = save ("Lead", 45);
    const auto alias = folder.getChildFile ("lead.vantorelpattern");
    // A hard link gives one file two directory entries, which imitates a case-insensitive file
    // system on one that is not. POSIX rename does nothing when both names are links to the same
    // file, so a plain rename would leave "Lead" behind.
    ASSERT_EQ (::link (lead.getFullPathName().toRawUTF8(), alias.getFullPathName().toRawUTF8()), 0);

    const auto renamed = renameUserPattern (userEntry (lead), "lead");
    EXPECT_EQ (renamed, alias);
    EXPECT_EQ (fileNamesIn (folder), juce::StringArray ({ "lead.vantorelpattern" }));
    const auto read = readPatternFile (renamed);
    EXPECT_EQ (read["name"].toString(), "lead");
    EXPECT_EQ (Pattern::fromVar (read["pattern"]).notes[0].pitch, 45);
}

TEST_F (PatternFilesTest, RenameKeepsContentItCannotRead)
{
    const auto odd = folder.getChildFile ("Odd.vantorelpattern");
    // The name inside cannot be updated because there is no document to parse, so the rename must
    // move the text untouched.
    ASSERT_TRUE (odd.replaceWithText ("not json at all"));

    const auto renamed = renameUserPattern (userEntry (odd), "Even");
    EXPECT_EQ (renamed, folder.getChildFile ("Even.vantorelpattern"));
    EXPECT_EQ (renamed.loadFileAsString(), "not json at all");
    EXPECT_FALSE (odd.exists());

    // The case-only path must keep unreadable content as well. A refusal would return an empty
    // File, whose text is "" and fails the comparison.
    EXPECT_EQ (renameUserPattern (userEntry (renamed), "EVEN").loadFileAsString(), "not json at all");
}

TEST_F (PatternFilesTest, DeleteOnlyUserPatternFiles)
{
    const auto file = save ("Doomed");
    // The row carries the path of a real user file, so the factory flag alone has to prevent the
    // deletion.
    EXPECT_FALSE (deleteUserPattern ({ "Octave Stagger", "Bass", true, 0, file })) << "a factory row";
    EXPECT_TRUE (file.existsAsFile());

    const auto outside = test::temporaryHome().getChildFile ("keep.vantorelpattern");
    ASSERT_TRUE (writePatternFile (documentNamed ("Keep"), outside));
    EXPECT_FALSE (deleteUserPattern (userEntry (outside)));
    EXPECT_TRUE (outside.existsAsFile());

    const auto text = folder.getChildFile ("keep.txt");
    ASSERT_TRUE (text.replaceWithText ("x"));
    EXPECT_FALSE (deleteUserPattern (userEntry (text)));
    // Reaches the same text file through a parent step in the path, which must not get round the
    // extension check.
    EXPECT_FALSE (deleteUserPattern (userEntry (folder.getChildFile ("x/../keep.txt"))));
    EXPECT_TRUE (text.existsAsFile());

    EXPECT_TRUE (deleteUserPattern (userEntry (file)));
    EXPECT_FALSE (file.exists());
    // The row is now stale; deleting what is already gone reports false.
    EXPECT_FALSE (deleteUserPattern (userEntry (file)));
}

TEST_F (PatternFilesTest, ListsFactoryRowsThenUserFilesIgnoringCase)
{
    auto entries = listPatterns();
    const auto& table = factoryPatterns();
    // The folder is empty at this point, so the list consists of the factory table alone, in table
    // order.
    ASSERT_EQ (entries.size(), table.size());
    for (size_t i = 0; i < table.size(); ++i)
    {
        EXPECT_EQ (entries[i].name, table[i].name);
        EXPECT_EQ (entries[i].category, table[i].category);
        EXPECT_TRUE (entries[i].isFactory);
        EXPECT_EQ (entries[i].factoryIndex, (int) i);
        EXPECT_EQ (entries[i].file, juce::File());
    }

    save ("Beta");
    save ("alpha");
    save ("Gamma");
    // Files that must not be listed: another extension, a hidden file, and a pattern inside a
    // subfolder. "Delta" is listed, under its file name, although its content gives another name.
    ASSERT_TRUE (folder.getChildFile ("readme.txt").replaceWithText ("x"));
    ASSERT_TRUE (folder.getChildFile (".hidden.vantorelpattern").replaceWithText ("{}"));
    ASSERT_TRUE (folder.getChildFile ("sub").createDirectory());
    ASSERT_TRUE (writePatternFile (documentNamed ("Deep"), folder.getChildFile ("sub/Deep.vantorelpattern")));
    ASSERT_TRUE (folder.getChildFile ("Delta.vantorelpattern").replaceWithText ("{\"name\": \"Not Delta\"}"));

    entries = listPatterns();
    ASSERT_EQ (entries.size(), table.size() + 4);
    // Order that ignores case. A case-sensitive sort would put "alpha" last, after "Gamma".
    const char* expected[] = { "alpha", "Beta", "Delta", "Gamma" };
    for (size_t i = 0; i < 4; ++i)
    {
        const auto& e = entries[table.size() + i];
        EXPECT_EQ (e.name, expected[i]) << "named after the file, not its content";
        EXPECT_EQ (e.category, "User");
        EXPECT_FALSE (e.isFactory);
        EXPECT_EQ (e.factoryIndex, -1);
        EXPECT_EQ (e.file, folder.getChildFile (juce::String (expected[i]) + ".vantorelpattern"));
    }
}

TEST_F (PatternFilesTest, DocumentsBehindPickerRows)
{
    const auto entries = listPatterns();
    EXPECT_EQ (patternDocumentForEntry (entries[0])["name"].toString(), "Octave Stagger");
    // Row 50 is the last factory row: index 51 below already yields void.
    EXPECT_EQ (patternDocumentForEntry (entries[50])["name"].toString(), "Off Grid Call");

    EXPECT_TRUE (patternDocumentForEntry ({ "x", "Bass", true, 51, {} }).isVoid());
    EXPECT_TRUE (patternDocumentForEntry ({ "x", "Bass", true, -1, {} }).isVoid());
    // A user row without a file has nothing to read, so it is void like a factory row whose index
    // is out of range.
    EXPECT_TRUE (patternDocumentForEntry ({ "x", "User", false, -1, {} }).isVoid());

    const auto file = save ("Mine", 57);
    const auto document = patternDocumentForEntry (userEntry (file));
    EXPECT_EQ (document["name"].toString(), "Mine");
    EXPECT_EQ (Pattern::fromVar (document["pattern"]).notes[0].pitch, 57);
}
} // namespace
